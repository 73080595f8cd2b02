#include "processor/OrvaneProcessor.h"

#include "params/OrvaneParameters.h"
#include "ui/editor/OrvaneEditor.h"

#include <algorithm>
#include <cmath>

namespace
{
// Set on the message thread while the timer replays host notes into the keyboard state, so that
// the processor's own keyboard listener does not send them back to the audio thread.
thread_local bool updatingKeyboardStateFromHostMidi = false;

constexpr double ln0001 = -6.907755278982137; // ln (0.001): echoes 60 dB down

bool isFiniteSample (float x) noexcept
{
    return std::isfinite (x);
}

int channelOf (const juce::uint8* data) noexcept
{
    return (data[0] & 0x0f) + 1;
}
} // namespace

OrvaneProcessor::OrvaneProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , apvts (*this, nullptr, "ORVANE_PARAMS", createOrvaneParameterLayout())
{
    const auto numParameters = (size_t)getParameters().size();
    gestureStartValues.assign (numParameters, 0.0f);
    gestureActive.assign (numParameters, false);

    addListener (this);

    for (int i = 0; i < numLayers; ++i)
    {
        const auto prefix = layerPrefixFor (i);
        layers[(size_t)i] = std::make_unique<LayerEngine>();
        layers[(size_t)i]->cacheParameterPointers (apvts, prefix);

        layerEnablePtr[i].bind (apvts, prefix + "layer_enable");
        layerLevelPtr[i].bind (apvts, prefix + "layer_level");
        layerPanPtr[i].bind (apvts, prefix + "layer_pan");
        layerWidthPtr[i].bind (apvts, prefix + "layer_width");
    }

    cacheMasterFxPointers();

    transposePtr.bind (apvts, "transpose");
    globalBpmPtr.bind (apvts, "global_bpm");
    bpmFollowHostPtr.bind (apvts, "bpm_follow_host");

    for (auto& channel : transposedNoteMap)
        std::fill (std::begin (channel), std::end (channel), -1);

    keyboardState.addListener (this);
    startTimer (16);

    if (wrapperType == wrapperType_Standalone)
        loadInitPreset();
}

OrvaneProcessor::~OrvaneProcessor()
{
    stopTimer();
    removeListener (this);
    keyboardState.removeListener (this);
}

void OrvaneProcessor::cacheMasterFxPointers()
{
    const auto& prefix = OrvaneParamLayout::masterPrefix;

    for (int i = 0; i < EffectChain::numParams; ++i)
        masterFxPointers[(size_t)i].bind (apvts, prefix + EffectChain::paramIds[(size_t)i]);

    masterFxPointers[masterMonoSlot].bind (apvts, prefix + "mono");
    masterFxPointers[masterLimiterSlot].bind (apvts, prefix + "limiter_on");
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

    smoothingCoeff = 1.0f - std::exp (-1.0f / ((float)sampleRate * 0.01f));

    for (int i = 0; i < numLayers; ++i)
        layerWidthSmoothed[i] = juce::jlimit (0.0f, 1.0f, layerWidthPtr[i].load());

    monoSmoothed = masterFxPointers[masterMonoSlot].load() > 0.5f ? 1.0f : 0.0f;

    limiterEnvelope = 1.0f;
    limiterReleaseCoeff = (float)std::exp (-1.0 / (0.2 * sampleRate));

    for (auto& layer : layers)
        layer->prepare (sampleRate, samplesPerBlock);

    processedMidi.ensureSize ((size_t)std::max (65536, 256 * samplesPerBlock));

    const auto scratchSamples = std::max (65536, samplesPerBlock);

    if (layerScratch.getNumChannels() != 2 || layerScratch.getNumSamples() != scratchSamples)
        layerScratch.setSize (2, scratchSamples);

    uiMidiFifo.discardAll();
    clearMeters();

    masterFx.prepare (sampleRate, samplesPerBlock);

    setLatencySamples (layers[0]->fxChain.getLatencySamples() + masterFx.getLatencySamples());
}

void OrvaneProcessor::clearMeters() noexcept
{
    for (auto& layer : layerPeak)
        for (auto& peak : layer)
            peak.store (0.0f, std::memory_order_relaxed);

    for (auto& peak : masterPeak)
        peak.store (0.0f, std::memory_order_relaxed);
}

double OrvaneProcessor::getTailLengthSeconds() const
{
    const auto bpm = currentBpm.load (std::memory_order_relaxed);

    double layerTail = 2.0;

    for (const auto& layer : layers)
        layerTail = std::max (layerTail, layer->tailLengthSeconds (bpm));

    double extra = 0.0;

    if (masterFxPointers[EffectChain::reverbOn].isBound() &&
        masterFxPointers[EffectChain::reverbOn].load() > 0.5f)
        extra = std::max (0.0, (double)masterFxPointers[EffectChain::reverbDecay].load() +
                                   (double)masterFxPointers[EffectChain::reverbPredelay].load() * 0.001);

    if (masterFxPointers[EffectChain::delayOn].isBound() &&
        masterFxPointers[EffectChain::delayOn].load() > 0.5f)
    {
        auto time = (double)masterFxPointers[EffectChain::delayTime].load() * 0.001;

        if (masterFxPointers[EffectChain::delayBpmsync].isBound() &&
            masterFxPointers[EffectChain::delayBpmsync].load() > 0.5f)
        {
            const auto note = juce::jlimit (0, 9, (int)masterFxPointers[EffectChain::delayNote].load());
            time = std::min (2.0, 60.0 / bpm * (double)LayerEngine::noteDivisions[(size_t)note]);
        }

        const auto feedback = juce::jlimit (0.0, 0.95, (double)masterFxPointers[EffectChain::delayFb].load());

        if (feedback > 0.01)
            extra = std::max (extra, time * (ln0001 / std::log (feedback) + 1.0));
    }

    return juce::jlimit (2.0, 40.0, layerTail + extra);
}

//==============================================================================
void OrvaneProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();
    buffer.clear();

    if (panicRequested.exchange (false))
    {
        performPanic (midi);
        return;
    }

    queueHostNotesForKeyboard (midi);
    transposeBlockMidi (midi);
    storeWheelPositions();
    const auto bpm = chooseTempo();

    layerScratch.setSize (2, std::max (1, numSamples), false, false, true);

    for (int i = 0; i < numLayers; ++i)
        renderLayer (i, buffer, numSamples, bpm);

    runMasterStage (buffer, numSamples, bpm);
    measureOutput (buffer, numSamples);
}

void OrvaneProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    processBlock (buffer, midi);

    buffer.clear();
    outputPeak.store (0.0f);
    clearMeters();
}

void OrvaneProcessor::performPanic (juce::MidiBuffer& midi)
{
    for (auto& layer : layers)
        layer->panicReset();

    masterFx.reset();

    pitchWheelValue.store (0.0f);
    modWheelValue.store (0.0f);
    keyboardResetPending.store (true);

    for (auto& channel : transposedNoteMap)
        std::fill (std::begin (channel), std::end (channel), -1);

    midi.clear();
    outputPeak.store (0.0f);
    outputClipped.store (false);
}

void OrvaneProcessor::queueHostNotesForKeyboard (const juce::MidiBuffer& midi)
{
    for (const auto event : midi)
    {
        if (event.numBytes < 2)
            continue;

        const auto kind = event.data[0] & 0xf0;
        const bool isNote = kind == 0x80 || kind == 0x90;
        const bool isAllOff = kind == 0xb0 && (event.data[1] == 123 || event.data[1] == 120);

        if (!(isNote || isAllOff))
            continue;

        if (!hostNoteFifo.push (juce::MidiMessage (event.data, event.numBytes, (double)event.samplePosition)))
            keyboardResetPending.store (true);
    }
}

// The editor's messages join the block at position 0, after the incoming events at that position.
// They are merged here rather than added to the host's buffer, which was not sized for them.
void OrvaneProcessor::transposeBlockMidi (const juce::MidiBuffer& midi)
{
    processedMidi.clear();

    const auto transpose = (int)transposePtr.load();
    const auto numWaiting = uiMidiFifo.getNumReady();
    bool editorMidiAdded = false;

    auto addEditorMidi = [&]
    {
        uiMidiFifo.read (numWaiting, [this, transpose] (const juce::MidiMessage& message)
                         { transposeEvent (message, 0, transpose); });

        if (uiMidiOverflow.exchange (false))
            for (int channel = 1; channel <= 16; ++channel)
                transposeEvent (juce::MidiMessage::allNotesOff (channel), 0, transpose);

        editorMidiAdded = true;
    };

    for (const auto event : midi)
    {
        if (!editorMidiAdded && event.samplePosition > 0)
            addEditorMidi();

        transposeEvent (event.getMessage(), event.samplePosition, transpose);
    }

    if (!editorMidiAdded)
        addEditorMidi();
}

void OrvaneProcessor::transposeEvent (const juce::MidiMessage& message, int samplePosition, int transpose)
{
    if (message.isNoteOn() || message.isNoteOff())
    {
        const auto channel = message.getChannel();
        const auto note = message.getNoteNumber() & 127;
        auto& openNote = transposedNoteMap[channel - 1][note];

        if (message.isNoteOn())
        {
            const auto sent = juce::jlimit (0, 127, note + transpose);

            if (openNote >= 0)
                processedMidi.addEvent (juce::MidiMessage::noteOff (channel, openNote, (juce::uint8)0),
                                        samplePosition);

            openNote = sent;
            processedMidi.addEvent (juce::MidiMessage::noteOn (channel, sent, message.getVelocity()),
                                    samplePosition);
        }
        else
        {
            const auto sent = openNote >= 0 ? openNote : juce::jlimit (0, 127, note + transpose);
            openNote = -1;
            processedMidi.addEvent (juce::MidiMessage::noteOff (channel, sent, (juce::uint8)0),
                                    samplePosition);
        }

        return;
    }

    if (message.isAllNotesOff() || message.isAllSoundOff())
    {
        auto& channelNotes = transposedNoteMap[message.getChannel() - 1];
        std::fill (std::begin (channelNotes), std::end (channelNotes), -1);
    }

    processedMidi.addEvent (message, samplePosition);
}

void OrvaneProcessor::storeWheelPositions()
{
    for (const auto event : processedMidi)
    {
        if (event.numBytes < 3)
            continue;

        const auto kind = event.data[0] & 0xf0;

        if (kind == 0xe0)
        {
            const auto position = event.data[2] * 128 + event.data[1];
            pitchWheelValue.store ((float)(position - 8192) / 8192.0f);
        }
        else if (kind == 0xb0 && event.data[1] == 1)
        {
            modWheelValue.store ((float)event.data[2] / 127.0f);
        }
        else if (kind == 0xb0 && event.data[1] == 121)
        {
            pitchWheelValue.store (0.0f);
            modWheelValue.store (0.0f);
        }
    }
}

double OrvaneProcessor::chooseTempo()
{
    auto bpm = (double)globalBpmPtr.load();
    bool fromHost = false;

    if (bpmFollowHostPtr.load() > 0.5f)
        if (auto* host = getPlayHead())
            if (const auto position = host->getPosition())
                if (const auto hostBpm = position->getBpm())
                    if (*hostBpm > 0.0 && std::isfinite (*hostBpm))
                    {
                        bpm = *hostBpm;
                        fromHost = true;
                    }

    currentBpm.store (bpm, std::memory_order_relaxed);
    bpmFromHost.store (fromHost, std::memory_order_relaxed);
    return bpm;
}

//==============================================================================
void OrvaneProcessor::renderLayer (int index, juce::AudioBuffer<float>& output, int numSamples, double bpm)
{
    auto& layer = *layers[(size_t)index];
    const bool on = layerEnablePtr[index].load() > 0.5f;

    if (on != layerWasEnabled[index])
    {
        if (on)
            layer.cancelDisable();
        else
            layer.beginDisable();

        layerWasEnabled[index] = on;
    }

    if (!on)
        forwardControllerState (layer.synth);

    if (layer.idle && (!on || processedMidi.isEmpty()))
    {
        layerPeak[index][0].store (0.0f, std::memory_order_relaxed);
        layerPeak[index][1].store (0.0f, std::memory_order_relaxed);
        return;
    }

    layerScratch.clear();
    layer.process (layerScratch, on ? processedMidi : emptyMidi, numSamples, bpm);

    applyLayerWidth (index, numSamples);

    const auto mask = soloMask.load();
    const float target = (mask == 0 || (mask & (1u << index)) != 0) ? 1.0f : 0.0f;
    const auto gain = soloGain[index];

    if (gain != target)
    {
        const auto decay = std::exp (-(float)numSamples / ((float)getSampleRate() * 0.015f));
        auto next = target + (gain - target) * decay;

        if (std::abs (next - target) < 0.001f)
            next = target;

        if (numSamples > 0 && !layerScratch.hasBeenCleared())
            for (int channel = 0; channel < layerScratch.getNumChannels(); ++channel)
                layerScratch.applyGainRamp (channel, 0, numSamples, gain, next);

        soloGain[index] = next;
    }
    else if (target == 0.0f)
    {
        layerPeak[index][0].store (0.0f, std::memory_order_relaxed);
        layerPeak[index][1].store (0.0f, std::memory_order_relaxed);
        return;
    }

    const auto level = layerLevelPtr[index].load();
    const auto pan = juce::jlimit (-1.0f, 1.0f, layerPanPtr[index].load());
    const auto gainL = std::min (1.0f, 1.0f - pan) * level;
    const auto gainR = std::min (1.0f, 1.0f + pan) * level;

    const bool hasSignal = numSamples > 0 && !layerScratch.hasBeenCleared();
    layerPeak[index][0].store (hasSignal ? layerScratch.getMagnitude (0, 0, numSamples) * gainL : 0.0f,
                               std::memory_order_relaxed);
    layerPeak[index][1].store (hasSignal ? layerScratch.getMagnitude (1, 0, numSamples) * gainR : 0.0f,
                               std::memory_order_relaxed);

    if (!hasSignal)
        return;

    if (output.getNumChannels() >= 2)
    {
        output.addFrom (0, 0, layerScratch, 0, 0, numSamples, gainL);
        output.addFrom (1, 0, layerScratch, 1, 0, numSamples, gainR);
    }
    else if (output.getNumChannels() == 1)
    {
        output.addFrom (0, 0, layerScratch, 0, 0, numSamples, level);
    }
}

// A switched-off layer still follows the wheels, pressure, aftertouch and expression, so it starts
// from the present controller state when it is switched back on.
void OrvaneProcessor::forwardControllerState (OrvaneSynth& synth)
{
    for (const auto event : processedMidi)
    {
        if (event.numBytes < 2)
            continue;

        const auto kind = event.data[0] & 0xf0;
        const auto channel = channelOf (event.data);
        const auto data2 = event.numBytes >= 3 ? (int)event.data[2] : 0;

        switch (kind)
        {
            case 0xa0:
                synth.handleAftertouch (channel, event.data[1], data2);
                break;

            case 0xb0:
                if (event.data[1] == 1 || event.data[1] == 11 || event.data[1] == 121)
                    synth.handleController (channel, event.data[1], data2);
                break;

            case 0xd0:
                synth.handleChannelPressure (channel, event.data[1]);
                break;

            case 0xe0:
                synth.handlePitchWheel (channel, data2 * 128 + event.data[1]);
                break;

            default:
                break;
        }
    }
}

void OrvaneProcessor::applyLayerWidth (int index, int numSamples)
{
    const auto width = juce::jlimit (0.0f, 1.0f, layerWidthPtr[index].load());
    auto smoothed = layerWidthSmoothed[index];

    if (smoothed == width && width == 1.0f)
        return;

    if (layerScratch.hasBeenCleared())
    {
        // Silence stays silence; only the smoother moves on.
        for (int i = 0; i < numSamples; ++i)
            smoothed += (width - smoothed) * smoothingCoeff;
    }
    else
    {
        auto* left = layerScratch.getWritePointer (0);
        auto* right = layerScratch.getWritePointer (1);

        for (int i = 0; i < numSamples; ++i)
        {
            smoothed += (width - smoothed) * smoothingCoeff;
            const auto mid = (left[i] + right[i]) * 0.5f;
            const auto side = (left[i] - right[i]) * 0.5f * smoothed;
            left[i] = mid + side;
            right[i] = mid - side;
        }
    }

    if (std::abs (smoothed - width) < 0.0001f)
        smoothed = width;

    layerWidthSmoothed[index] = smoothed;
}

//==============================================================================
void OrvaneProcessor::runMasterStage (juce::AudioBuffer<float>& output, int numSamples, double bpm)
{
    masterFx.setOrder (masterFxOrder.load());
    masterFx.applyParameters (readMasterFxParameters(), bpm);

    const auto numChannels = output.getNumChannels();

    if (numChannels >= 2)
    {
        masterFx.process (output.getWritePointer (0), output.getWritePointer (1), numSamples);
        applyMono (output, numSamples);
        applyLimiter (output, numSamples);
    }
    else if (numChannels == 1 && numSamples > 0)
    {
        layerScratch.copyFrom (0, 0, output, 0, 0, numSamples);
        layerScratch.copyFrom (1, 0, output, 0, 0, numSamples);
        masterFx.process (layerScratch.getWritePointer (0), layerScratch.getWritePointer (1), numSamples);

        auto* out = output.getWritePointer (0);
        juce::FloatVectorOperations::add (out, layerScratch.getReadPointer (0),
                                          layerScratch.getReadPointer (1), numSamples);
        juce::FloatVectorOperations::multiply (out, 0.5f, numSamples);
    }

    // Whatever the limiter does, no non-finite sample leaves the processor.
    for (int channel = 0; channel < numChannels; ++channel)
    {
        if (output.hasBeenCleared())
            break;

        auto* samples = output.getWritePointer (channel);

        for (int i = 0; i < numSamples; ++i)
            if (!isFiniteSample (samples[i]))
                samples[i] = 0.0f;
    }
}

void OrvaneProcessor::applyMono (juce::AudioBuffer<float>& output, int numSamples)
{
    const auto target = masterFxPointers[masterMonoSlot].load() > 0.5f ? 1.0f : 0.0f;
    auto smoothed = monoSmoothed;

    if (target != 1.0f && smoothed == target)
        return;

    auto* left = output.getWritePointer (0);
    auto* right = output.getWritePointer (1);

    for (int i = 0; i < numSamples; ++i)
    {
        smoothed += (target - smoothed) * smoothingCoeff;
        const auto mid = (left[i] + right[i]) * 0.5f;
        const auto side = (left[i] - right[i]) * 0.5f * (1.0f - smoothed);
        left[i] = mid + side;
        right[i] = mid - side;
    }

    if (std::abs (smoothed - target) < 0.0001f)
        smoothed = target;

    monoSmoothed = smoothed;
}

void OrvaneProcessor::applyLimiter (juce::AudioBuffer<float>& output, int numSamples)
{
    const bool active = masterFxPointers[masterLimiterSlot].load() > 0.5f;

    if (!active && limiterEnvelope <= 1.0001f)
        return;

    auto* left = output.getWritePointer (0);
    auto* right = output.getWritePointer (1);
    bool engaged = false;

    // The envelope runs as its excess over 1.0: close to 1.0 a float has too few digits for the
    // release step, which would stall about 0.0005 above 1.0 and never let the limiter settle.
    auto excess = limiterEnvelope - 1.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        excess *= limiterReleaseCoeff;

        if (active)
        {
            if (!isFiniteSample (left[i]) || !isFiniteSample (right[i]))
            {
                left[i] = 0.0f;
                right[i] = 0.0f;
            }
            else
            {
                const auto peak = std::max (std::abs (left[i]), std::abs (right[i]));

                if (peak - 1.0f > excess)
                    excess = peak - 1.0f;
            }
        }

        if (excess > 0.0f)
        {
            const auto gain = 1.0f / (1.0f + excess);
            left[i] *= gain;
            right[i] *= gain;

            if (excess > 0.001f)
                engaged = true;
        }
    }

    limiterEnvelope = 1.0f + excess;

    if (engaged)
        limiterEngaged.store (true);
}

void OrvaneProcessor::measureOutput (const juce::AudioBuffer<float>& output, int numSamples)
{
    const auto numChannels = output.getNumChannels();
    const auto peakL = (numChannels > 0 && numSamples > 0) ? output.getMagnitude (0, 0, numSamples) : 0.0f;
    const auto peakR = (numChannels > 1 && numSamples > 0) ? output.getMagnitude (1, 0, numSamples) : 0.0f;

    const auto peak = numChannels >= 2 ? std::max (peakL, peakR) : peakL;
    outputPeak.store (peak);
    masterPeak[0].store (peakL, std::memory_order_relaxed);
    masterPeak[1].store (numChannels >= 2 ? peakR : peakL, std::memory_order_relaxed);

    if (peak > 1.0f)
        outputClipped.store (true);
}

EffectChain::Parameters OrvaneProcessor::readMasterFxParameters() const noexcept
{
    return EffectChain::read ([this] (int p) { return masterFxPointers[(size_t)p].load(); });
}

//==============================================================================
void OrvaneProcessor::injectMidiFromUI (const juce::MidiMessage& message)
{
    if (!uiMidiFifo.push (message))
        uiMidiOverflow.store (true);
}

void OrvaneProcessor::handleNoteOn (juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber,
                                    float velocity)
{
    if (updatingKeyboardStateFromHostMidi)
        return;

    const auto status = 0x90 + juce::jlimit (0, 15, midiChannel - 1);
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

void OrvaneProcessor::timerCallback()
{
    const auto wasUpdating = updatingKeyboardStateFromHostMidi;
    updatingKeyboardStateFromHostMidi = true;

    const bool reset = keyboardResetPending.exchange (false);

    if (reset)
        keyboardState.reset();

    hostNoteFifo.read (hostNoteFifo.getNumReady(),
                       [this, reset] (const juce::MidiMessage& message)
                       {
                           if (!reset)
                               keyboardState.processNextMidiEvent (message);
                       });

    updatingKeyboardStateFromHostMidi = wasUpdating;
}

//==============================================================================
void OrvaneProcessor::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex)
{
    if (parameterIndex < 0 || parameterIndex >= (int)gestureStartValues.size() || applyingUndoRedo)
        return;

    if (gestureActive[(size_t)parameterIndex])
        return;

    gestureStartValues[(size_t)parameterIndex] = getParameters()[parameterIndex]->getValue();
    gestureActive[(size_t)parameterIndex] = true;
}

void OrvaneProcessor::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex)
{
    if (parameterIndex < 0 || parameterIndex >= (int)gestureStartValues.size())
        return;

    gestureActive[(size_t)parameterIndex] = false;
}

//==============================================================================
void OrvaneProcessor::loadInitPreset()
{
    for (auto* parameter : getParameters())
        parameter->setValueNotifyingHost (parameter->getDefaultValue());

    for (auto& layer : layers)
    {
        layer->stepSequencer.resetToDefault();
        layer->fxOrder.exchange (PackedFxOrder::defaultOrder);
    }

    masterFxOrder.exchange (PackedFxOrder::defaultOrder);

    updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withNonParameterStateChanged (true));
}

void OrvaneProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (const auto xml = apvts.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void OrvaneProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // The standalone application always starts on the Init patch.
    if (wrapperType == wrapperType_Standalone)
    {
        loadInitPreset();
        return;
    }

    if (const auto xml = getXmlFromBinary (data, sizeInBytes))
        if (xml->hasTagName (apvts.state.getType()))
            apvts.replaceState (juce::ValueTree::fromXml (*xml));
}
