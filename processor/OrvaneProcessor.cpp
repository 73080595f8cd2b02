/*
 * Joins the synthesizer's parts on two threads. On the audio thread processBlock clears the buffer
 * and then either carries out a requested panic or runs the block in order: host notes queued for
 * the keyboard, MIDI transposed with the editor's messages merged, wheel positions stored, tempo
 * chosen, layers rendered and summed, then master processing and metering. On the message thread a
 * timer replays host notes into keyboardState, whose listener sends on-screen key presses back as
 * editor MIDI, and a thread-local flag keeps the replay from echoing. Presets, the Init patch and
 * host state pass through stateStore and undoHistory.
 */
#include "processor/OrvaneProcessor.h"

#include "dsp/SafeSetting.h"
#include "params/OrvaneParameters.h"
#include "processor/presets/InitPatch.h"
#include "processor/presets/PresetFile.h"
#include "processor/presets/PresetFolders.h"
#include "processor/presets/PresetLibrary.h"
#include "processor/state/FavoritesFile.h"
#include "processor/state/ParameterRepair.h"
#include "processor/state/StepSequenceState.h"
#include "ui/editor/OrvaneEditor.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace
{
// Set on the message thread while the timer replays host notes into the keyboard state, so that
// the processor's own keyboard listener does not send them back to the audio thread.
thread_local bool updatingKeyboardStateFromHostMidi = false;

using Layers = std::array<std::unique_ptr<LayerEngine>, OrvaneParamLayout::numLayers>;

Layers makeLayers()
{
    Layers layers;

    for (auto& layer : layers)
        layer = std::make_unique<LayerEngine>();

    return layers;
}

// The class declares layers before stateStore, so stateStore is destroyed first and these pointers
// stay valid for its whole life.
std::array<StepSequencer*, StateStore::numLayers> stepSequencersOf (const Layers& layers)
{
    return {&layers[0]->getStepSequencer(), &layers[1]->getStepSequencer(), &layers[2]->getStepSequencer(),
            &layers[3]->getStepSequencer()};
}

std::array<PackedFxOrder*, StateStore::numLayers> fxOrdersOf (const Layers& layers)
{
    return {&layers[0]->getFxOrder(), &layers[1]->getFxOrder(), &layers[2]->getFxOrder(),
            &layers[3]->getFxOrder()};
}

static_assert (StateStore::numLayers == OrvaneParamLayout::numLayers);
} // namespace

// The initialiser order follows the members' declaration order, so apvts and layers already exist
// when stateStore receives them.
OrvaneProcessor::OrvaneProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , apvts (*this, nullptr, "ORVANE_PARAMS", createOrvaneParameterLayout())
    , layers (makeLayers())
    , stateStore (apvts, stepSequencersOf (layers), fxOrdersOf (layers), masterFxOrder)
{
    addListener (this);

    for (int i = 0; i < OrvaneParamLayout::numLayers; ++i)
        layers[(size_t)i]->cacheParameterPointers (apvts, layerPrefixFor (i));

    layerMix.bind (apvts);
    masterStage.bind (apvts);
    midiIntake.bind (apvts);
    globalBpm.bind (apvts, "global_bpm");
    bpmFollowHost.bind (apvts, "bpm_follow_host");

    // The listener turns on-screen key presses into editor MIDI; the timer starts at the busy
    // replay rate.
    keyboardState.addListener (this);
    startTimer (replayIntervalMs);

    // Only the standalone application loads the Init patch here; under a host the state arrives
    // through setStateInformation.
    if (wrapperType == wrapperType_Standalone)
    {
        loadInitPreset();
        openLaunchStateWindow();
    }
}

void OrvaneProcessor::openLaunchStateWindow()
{
    launchStatePending->store (true);

    // The wrapper hands over the saved state synchronously while it builds this processor, so the
    // state arrives before the message loop runs this. Without a message manager to post to there
    // is no launch to tell apart, and every state is applied.
    if (!juce::MessageManager::callAsync ([pending = launchStatePending] { pending->store (false); }))
        launchStatePending->store (false);
}

OrvaneProcessor::~OrvaneProcessor()
{
    // Helpers stop first so none is still rendering a layer while the rest is torn down; the timer
    // stops before the keyboard listener is removed.
    layerWorkers.stop();
    stopTimer();
    removeListener (this);
    keyboardState.removeListener (this);
}

const juce::String OrvaneProcessor::getName() const
{
    return "ORVANE";
}

bool OrvaneProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

juce::AudioProcessorEditor* OrvaneProcessor::createEditor()
{
    return new OrvaneEditor (*this);
}

//==============================================================================
void OrvaneProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    // The player sets these before preparing; repeating it keeps getSampleRate() right for any caller.
    setRateAndBufferSizeDetails (sampleRate, samplesPerBlock);

    layerMix.prepare (sampleRate, samplesPerBlock);

    for (auto& layer : layers)
        layer->prepare (sampleRate, samplesPerBlock);

    midiIntake.prepare (samplesPerBlock);
    clearMeters();

    masterStage.prepare (sampleRate, samplesPerBlock);

    setLatencySamples (layers[0]->getLatencySamples() + masterStage.getLatencySamples());

    // Started last, once every layer and the master stage are prepared; releaseResources and the
    // destructor stop them.
    layerWorkers.start (LayerWorkers::helpersForThisMachine());
}

void OrvaneProcessor::releaseResources()
{
    layerWorkers.stop();
}

void OrvaneProcessor::clearMeters() noexcept
{
    // Relaxed stores suffice: the meters are only displayed.
    for (auto& layer : layerPeak)
        for (auto& peak : layer)
            peak.store (0.0f, std::memory_order_relaxed);

    for (auto& peak : masterPeak)
        peak.store (0.0f, std::memory_order_relaxed);
}

// The tempo is the one the last block chose.
double OrvaneProcessor::getTailLengthSeconds() const
{
    const auto bpm = currentBpm.load (std::memory_order_relaxed);

    double layerTail = 2.0;

    for (const auto& layer : layers)
        layerTail = std::max (layerTail, layer->tailLengthSeconds (bpm));

    const auto extra = masterStage.tailExtraSeconds (bpm);

    // At least 2 s and at most 40 s: layers at 3.5 s with 1.2 s extra give 4.7 s; 39 s with 5 s
    // extra gives 40 s.
    return juce::jlimit (2.0, 40.0, layerTail + extra);
}

//==============================================================================
void OrvaneProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();
    // Cleared first, so a panic block returns silence.
    buffer.clear();

    // Exchanged so one request yields one panic block; that block skips all rendering.
    if (panicRequested.exchange (false))
    {
        performPanic (midi);
        return;
    }

    // Queued before transposition, so the keyboard shows the keys the host actually played.
    midiIntake.queueHostNotes (midi);
    const auto& layerMidi = midiIntake.transpose (midi);
    // Reads the transposed buffer, so editor wheel movements count too.
    midiIntake.storeWheelPositions (pitchWheelValue, modWheelValue);
    const auto bpm = chooseTempo();

    renderLayers (buffer, layerMidi, numSamples, bpm);

    masterStage.process (buffer, numSamples, masterFxOrder.load(), bpm, layerMix.getScratch(),
                         limiterEngaged);
    MasterStage::measure (buffer, numSamples, outputPeak, masterPeak, outputClipped);
}

// The layers that render this block render side by side when helpers run (the audio thread takes
// its share), then are summed in layer order, so the output is the same whichever thread rendered
// which layer. A layer's render touches only that layer's own state.
void OrvaneProcessor::renderLayers (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& layerMidi,
                                    int numSamples, double bpm)
{
    layerMix.beginBlock (numSamples);

    auto& jobs = layerJobs;
    jobs.count = 0;
    jobs.midi = &layerMidi;
    jobs.numSamples = numSamples;
    jobs.bpm = bpm;
    jobs.soloMask = soloMask.load();

    // Only layers for which beginLayer returns true become jobs, packed in ascending index order.
    for (int i = 0; i < OrvaneParamLayout::numLayers; ++i)
        if (layerMix.beginLayer (i, *layers[(size_t)i], layerMidi, layerPeak[i]))
            jobs.layers[(size_t)jobs.count++] = i;

    // The job data lives in a member because the static job function receives only this pointer
    // and a job number.
    layerWorkers.run (&OrvaneProcessor::renderLayerJob, this, jobs.count);

    // Summed in ascending layer index after the jobs run, whichever thread rendered each.
    for (int j = 0; j < jobs.count; ++j)
        layerMix.addLayer (jobs.layers[(size_t)j], buffer, numSamples);
}

// Static so it can be passed as a plain function; job is a position in jobs.layers, not a layer
// index: with layers 1 and 3 rendering, job 1 is layer 3.
void OrvaneProcessor::renderLayerJob (void* processor, int job) noexcept
{
    auto& p = *static_cast<OrvaneProcessor*> (processor);
    const auto& jobs = p.layerJobs;
    const auto index = jobs.layers[(size_t)job];

    p.layerMix.renderLayer (index, *p.layers[(size_t)index], *jobs.midi, jobs.numSamples, jobs.bpm,
                            jobs.soloMask, p.layerPeak[index]);
}

void OrvaneProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // A full block still runs so layer and MIDI state keep advancing; its output and meters are
    // then discarded.
    processBlock (buffer, midi);

    buffer.clear();
    outputPeak.store (0.0f);
    clearMeters();
}

void OrvaneProcessor::performPanic (juce::MidiBuffer& midi)
{
    for (auto& layer : layers)
        layer->panicReset();

    masterStage.reset();

    pitchWheelValue.store (0.0f);
    modWheelValue.store (0.0f);
    midiIntake.panic();

    // The block's incoming events are dropped too, so notes arriving with the panic are neither
    // played nor shown on the keyboard.
    midi.clear();
    outputPeak.store (0.0f);
    outputClipped.store (false);
}

double OrvaneProcessor::chooseTempo()
{
    auto bpm = (double)safesetting::held (globalBpm.load(), 40.0f, 300.0f, 120.0f);
    bool fromHost = false;

    // Any missing step (no play head, no position, no tempo) or a host tempo that is zero,
    // negative or not finite leaves the global tempo in place.
    if (bpmFollowHost.isOn())
        if (auto* host = getPlayHead())
            if (const auto position = host->getPosition())
                if (const auto hostBpm = position->getBpm())
                    if (*hostBpm > 0.0 && std::isfinite (*hostBpm))
                    {
                        bpm = *hostBpm;
                        fromHost = true;
                    }

    // Relaxed: read by getTailLengthSeconds and by the editor for display.
    currentBpm.store (bpm, std::memory_order_relaxed);
    bpmFromHost.store (fromHost, std::memory_order_relaxed);
    return bpm;
}

//==============================================================================
void OrvaneProcessor::injectMidiFromUI (const juce::MidiMessage& message)
{
    midiIntake.injectFromEditor (message);
}

void OrvaneProcessor::handleNoteOn (juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber,
                                    float velocity)
{
    // Keys the timer replays from host MIDI are not sent back to the audio thread.
    if (updatingKeyboardStateFromHostMidi)
        return;

    // Channels 1..16 give status 0x90..0x9F; out-of-range channels clamp to the ends.
    const auto status = 0x90 + juce::jlimit (0, 15, midiChannel - 1);
    // Velocity 0..1 becomes a byte: 0.5 gives lround(63.5) = 64.
    const auto velocityByte = juce::jlimit (0, 127, (int)std::lround (velocity * 127.0f));
    injectMidiFromUI (juce::MidiMessage (status, midiNoteNumber & 127, velocityByte));
}

void OrvaneProcessor::handleNoteOff (juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float)
{
    if (updatingKeyboardStateFromHostMidi)
        return;

    const auto status = 0x80 + juce::jlimit (0, 15, midiChannel - 1);
    injectMidiFromUI (juce::MidiMessage (status, midiNoteNumber & 127, 0));
}

bool OrvaneProcessor::replayHostNotes()
{
    // The previous value is restored afterwards, so a nested call does not clear the flag early.
    const auto wasUpdating = updatingKeyboardStateFromHostMidi;
    updatingKeyboardStateFromHostMidi = true;

    const bool replayed = midiIntake.replayHostNotes (keyboardState);

    updatingKeyboardStateFromHostMidi = wasUpdating;
    return replayed;
}

void OrvaneProcessor::setReplayFollowsDisplay (bool followsDisplay)
{
    // Restarts the idle countdown whichever way the replay goes.
    quietReplayTicks = 0;
    if (followsDisplay)
        stopTimer();
    else
        startTimer (replayIntervalMs);
}

void OrvaneProcessor::timerCallback()
{
    const bool replayed = replayHostNotes();

    if (replayed)
    {
        quietReplayTicks = 0;
        // Restarted only when the interval differs, since restarting also resets the timer's
        // countdown.
        if (getTimerInterval() != replayIntervalMs)
            startTimer (replayIntervalMs);
    }
    else if (quietReplayTicks < quietTicksBeforeIdle && ++quietReplayTicks == quietTicksBeforeIdle)
    {
        startTimer (idleReplayIntervalMs);
    }
}

//==============================================================================
void OrvaneProcessor::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex)
{
    // The processor listens to itself, so every parameter gesture reaches the undo history.
    undoHistory.gestureBegin (parameterIndex);
}

void OrvaneProcessor::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex)
{
    undoHistory.gestureEnd (parameterIndex);
}

void OrvaneProcessor::setLayerFxOrder (int layer, const std::array<int, 7>& order)
{
    // The host hears of a change only when stateStore accepted the order.
    if (stateStore.setLayerFxOrder (layer, order))
        updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withNonParameterStateChanged (true));
}

//==============================================================================
juce::File OrvaneProcessor::getPresetsDirectory()
{
    return PresetFolders::getPresetsDirectory();
}

juce::File OrvaneProcessor::getPresetBankDirectory (const juce::String& bank)
{
    return PresetFolders::getPresetBankDirectory (bank);
}

juce::Array<OrvanePresetInfo> OrvaneProcessor::getPresetList() const
{
    // Favourites are read from the presets folder on every call.
    return PresetLibrary::getPresetList (FavoritesFile (getPresetsDirectory()).readEntries());
}

juce::String OrvaneProcessor::getCurrentPresetName() const
{
    return InitPatch::presetNameOf (apvts.state);
}

bool OrvaneProcessor::loadPreset (const juce::File& file)
{
    if (!stateStore.loadPresetFile (file, undoHistory))
        return false;

    updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withNonParameterStateChanged (true));
    return true;
}

void OrvaneProcessor::loadInitPreset()
{
    // Taken before either path, so the whole Init load becomes one undo step against these values.
    const auto before = undoHistory.snapshot();

    if (!loadInitPatchFile (before))
        loadBuiltInitState (before);
}

bool OrvaneProcessor::loadInitPatchFile (const std::vector<float>& before)
{
    const auto file = InitPatch::fileIn (getPresetsDirectory());

    // Only a regular file is opened: a pipe there would block the reader, a folder never loads.
    if (!PresetFile::readStatus (file).isRegularFile)
        return false;

    // The file load and the switched patterns become one step against the values before the Init
    // patch, as if the load had pushed nothing. Its own push may have dropped the oldest step (at
    // the cap) and emptied the redo stack, so both are kept aside to be put back. The count, not
    // the stack's size, tells whether the load pushed: at the cap the size stays the same.
    std::optional<UndoStep> oldest;
    if (undoHistory.undoStack.size() >= UndoHistory::maxSteps)
        oldest = undoHistory.undoStack.front();
    auto redoSteps = undoHistory.redoStack;
    const auto pushesBefore = undoHistory.getPushCount();

    if (!loadPreset (file))
        return false;

    // A layer whose parameter is missing is skipped; 1.0 is the parameter's full normalised value.
    for (int layer = 0; layer < OrvaneParamLayout::numLayers; ++layer)
        if (auto* patternMode = apvts.getParameter (layerPrefixFor (layer) + "arp_pattern_mode"))
            patternMode->setValueNotifyingHost (1.0f);

    // Steps are put back only when the load pushed; the emptiness check guards pop_back.
    if (undoHistory.getPushCount() != pushesBefore && !undoHistory.undoStack.empty())
    {
        undoHistory.undoStack.pop_back();

        if (oldest.has_value())
            undoHistory.undoStack.insert (undoHistory.undoStack.begin(), std::move (*oldest));

        undoHistory.redoStack = std::move (redoSteps);
    }

    undoHistory.pushSnapshotDiff (before);
    return true;
}

void OrvaneProcessor::loadBuiltInitState (const std::vector<float>& before)
{
    auto state = InitPatch::buildStateTree (getParameters());

    for (int layer = 0; layer < OrvaneParamLayout::numLayers; ++layer)
    {
        auto& engine = *layers[(size_t)layer];
        // The patterns are reset and written into the tree before replaceState, so the tree and
        // the sequencers agree.
        engine.getStepSequencer().resetToDefault();
        StepSequenceState::replaceChild (state, engine.getStepSequencer(), layer);
        engine.getFxOrder().exchange (PackedFxOrder::defaultOrder);
    }

    masterFxOrder.exchange (PackedFxOrder::defaultOrder);
    apvts.replaceState (state);

    undoHistory.pushSnapshotDiff (before);
    updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withNonParameterStateChanged (true));
}

void OrvaneProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    stateStore.writeChunk (destData);
}

void OrvaneProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // While the launch state is ignored the blob is discarded and the Init patch loads instead.
    if (wrapperType == wrapperType_Standalone && ignoresLaunchState())
    {
        loadInitPreset();
        return;
    }

    applyStateBlob (data, sizeInBytes, false);
}

void OrvaneProcessor::applyStateBlob (const void* data, int sizeInBytes, bool undoable)
{
    stateStore.applyChunk (data, sizeInBytes, undoable, undoHistory);
}

void OrvaneProcessor::addMissingParameterDefaults (juce::ValueTree& tree) const
{
    ::addMissingParameterDefaults (tree, getParameters());
}
