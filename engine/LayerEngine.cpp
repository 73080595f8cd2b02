#include "engine/LayerEngine.h"

#include "engine/EchoTail.h"
#include "engine/synth/OrvaneSound.h"
#include "engine/synth/OrvaneVoice.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

namespace
{
// The IDs of LayerEngine::Param, and which of them are bound by the bare ID (one parameter for all
// four layers).
#define ORVANE_OWN_ROW(name, id) {id, false},
#define ORVANE_SHARED_ROW(name, id) {id, true},

struct ParamRow
{
    const char* id;
    bool shared;
};

constexpr ParamRow kParamRows[] = {ORVANE_LAYER_PARAMETERS (ORVANE_OWN_ROW, ORVANE_SHARED_ROW)};

#undef ORVANE_OWN_ROW
#undef ORVANE_SHARED_ROW

static_assert (std::size (kParamRows) == LayerEngine::numParams);
static_assert (LayerEngine::numParams == 204);

// The effect list is one run of the layer list, so the chain's values are a slice of the layer's.
constexpr bool effectParamsFormOneRun()
{
    for (size_t p = 0; p < EffectChain::paramIds.size(); ++p)
    {
        const auto& row = kParamRows[(size_t)LayerEngine::firstEffectParam + p];
        if (row.shared || std::string_view (row.id) != EffectChain::paramIds[p])
            return false;
    }
    return true;
}

static_assert (effectParamsFormOneRun());

std::int32_t saturatingAdd (std::int32_t count, int increment) noexcept
{
    const auto sum = (std::int64_t)count + (std::int64_t)std::max (0, increment);
    return (std::int32_t)std::min<std::int64_t> (sum, std::numeric_limits<std::int32_t>::max());
}
} // namespace

int LayerEngine::voicesPerNote (int voiceMode, int unisonVoices) noexcept
{
    switch (voiceMode)
    {
        case 2:
            return unisonVoices >= 3 ? unisonVoices : 2;
        case 3:
            return unisonVoices <= 3 ? 2 : (unisonVoices <= 6 ? 4 : 8);
        default:
            return unisonVoices >= 2 ? unisonVoices : 1;
    }
}

LayerEngine::LayerEngine()
{
    synth.addSound (new OrvaneSound());

    voices.reserve (numVoices);

    for (int i = 0; i < numVoices; ++i)
    {
        auto* voice = new OrvaneVoice();
        synth.addVoice (voice);
        voices.push_back (voice);
    }

    clearNoteBookkeeping();
}

LayerEngine::~LayerEngine() = default;

void LayerEngine::cacheParameterPointers (juce::AudioProcessorValueTreeState& apvts,
                                          const juce::String& prefix)
{
    for (size_t i = 0; i < params.size(); ++i)
    {
        const auto& row = kParamRows[i];
        params[i].bind (apvts, row.shared ? juce::String (row.id) : prefix + row.id);
    }
}

int LayerEngine::getNumUnboundParameters() const noexcept
{
    return (int)std::count_if (params.begin(), params.end(), [] (const auto& p) { return !p.isBound(); });
}

void LayerEngine::prepare (double newSampleRate, int blockSize)
{
    sampleRate = newSampleRate;
    synth.setCurrentPlaybackSampleRate (newSampleRate);
    synth.setMinimumRenderingSubdivisionSize (1, true);

    synth.resetControllerState();
    synth.updateActivePerformanceState (0, -1);

    const auto lfoCapacity = (size_t)std::max (blockSize, 65536);
    const auto lfoSize = (size_t)std::max (blockSize, 1);

    for (auto* buffer : {&lfoBuffer1, &lfoBuffer2})
    {
        buffer->reserve (lfoCapacity);
        buffer->assign (lfoSize, 0.0f);
    }

    monoNoteStack.reserve (128);
    noteListScratch.reserve (128);

    const auto midiBytes = (size_t)std::max (256 * blockSize, 65536);
    stagedMidi.ensureSize (midiBytes);
    synthMidi.ensureSize (midiBytes);

    arp.prepare (newSampleRate, &stepSequencer);

    fxChain.prepare (newSampleRate, blockSize);

    for (int m = 0; m < 4; ++m)
    {
        macroSmoothed[m] = params[(size_t)(macro1 + m)].load();
    }

    idle = false;
    quietSamples = 0;
    draining = false;
    drainSamples = 0;
}

void LayerEngine::process (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi, int numSamples,
                           double bpm)
{
    idle = false;

    const auto mode = (int)value (voiceMode);
    const auto perNote = voicesPerNote (mode, (int)value (unisonVoices));

    fxChain.setOrder (fxOrder.load());
    fxChain.applyParameters (readEffectParameters(), bpm);

    pushArpSettings (bpm);

    synth.velocityEnabled = isOn (velOn);

    if (lfoBuffer1.size() < (size_t)numSamples)
    {
        lfoBuffer1.resize ((size_t)numSamples, 0.0f);
        lfoBuffer2.resize ((size_t)numSamples, 0.0f);
    }

    // A new voice mode, or new voices per note outside POLY, cuts every sounding note.
    bool cutVoices = false;

    if (mode != lastVoiceMode)
    {
        cutVoices = true;
        lastVoiceMode = mode;
    }

    if (perNote != lastVoicesPerNote)
    {
        cutVoices = cutVoices || mode != 0;
        lastVoicesPerNote = perNote;
    }

    if (cutVoices)
    {
        stopAllVoicesHard();
        clearNoteBookkeeping();
        glideSourceFrequency = 0.0f;
    }

    applyArpTransitions (mode);

    stagedMidi.clear();
    arp.process (midi, numSamples, stagedMidi, sustainDown, sustainedNoteMask);

    synthMidi.clear();
    synthMidi.addEvents (stagedMidi, 0, -1, 0);

    synth.renderNextBlock (buffer, synthMidi, 0, numSamples);

    if (buffer.getNumChannels() >= 2)
        fxChain.process (buffer.getWritePointer (0), buffer.getWritePointer (1), numSamples);

    if (mode == 2 || mode == 3)
        buffer.applyGain (0.7f);

    trackSilence (buffer, numSamples);
    continueDrain (buffer, numSamples);
}

void LayerEngine::trackSilence (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    const auto magnitude = buffer.getNumChannels() > 0 ? buffer.getMagnitude (0, numSamples) : 0.0f;
    bool quiet = magnitude < 1.0e-7f;

    for (int i = 0; quiet && i < synth.getNumVoices(); ++i)
        if (auto* voice = synth.getVoice (i); voice != nullptr && voice->isVoiceActive())
            quiet = false;

    if (arp.isEnabled() && arp.hasChord())
        quiet = false;

    if (!quiet)
    {
        quietSamples = 0;
        return;
    }

    quietSamples = saturatingAdd (quietSamples, numSamples);

    if (quietSamples >= (std::int32_t) (sampleRate * 0.25))
        idle = true;
}

void LayerEngine::continueDrain (juce::AudioBuffer<float>& buffer, int numSamples)
{
    if (!draining)
        return;

    drainSamples = saturatingAdd (drainSamples, numSamples);

    if (idle)
    {
        draining = false;
        return;
    }

    if (drainSamples >= (std::int32_t) (sampleRate * 10.0))
    {
        draining = false;
        idle = true;
        fxChain.reset();
        buffer.applyGain (0.0f);
    }
}

void LayerEngine::stopAllVoicesHard()
{
    for (int i = 0; i < synth.getNumVoices(); ++i)
        if (auto* voice = synth.getVoice (i))
            voice->stopNote (0.0f, false);
}

void LayerEngine::clearNoteBookkeeping() noexcept
{
    std::fill (std::begin (heldNoteCount), std::end (heldNoteCount), 0);
    totalHeldNotes = 0;
    monoNoteStack.clear();
    currentMonoNote = -1;
}

void LayerEngine::releaseSustainOnAllChannels()
{
    for (int channel = 1; channel <= OrvaneSynth::numChannels; ++channel)
        synth.juce::Synthesiser::handleController (channel, 64, 0);
}

void LayerEngine::beginDisable()
{
    releaseSustainOnAllChannels();

    for (int channel = 1; channel <= OrvaneSynth::numChannels; ++channel)
        synth.allNotesOff (channel, true);

    arp.reset();

    sustainDown = false;
    std::fill (std::begin (sustainedNoteMask), std::end (sustainedNoteMask), (std::uint16_t)0);
    clearNoteBookkeeping();

    draining = true;
    drainSamples = 0;
}

void LayerEngine::panicReset()
{
    stopAllVoicesHard();

    clearNoteBookkeeping();
    glideSourceFrequency = 0.0f;

    arp.reset();

    fxChain.reset();

    synth.resetControllerState();
    synth.updateActivePerformanceState (0, -1);

    sustainDown = false;
    std::fill (std::begin (sustainedNoteMask), std::end (sustainedNoteMask), (std::uint16_t)0);

    releaseSustainOnAllChannels();
}

void LayerEngine::pushArpSettings (double bpm) noexcept
{
    Arpeggiator::Settings settings;
    settings.enabled = isOn (arpOn);
    settings.pattern = (int)value (arpPattern);
    settings.octaves = (int)value (arpOctaves);
    settings.gate = value (arpGate);
    settings.swing = value (arpSwing);
    settings.latch = isOn (arpLatch);
    settings.patternMode = isOn (arpPatternMode);
    settings.noteLength = value (arpNoteLength);
    settings.lengthRandom = value (arpLengthRand);
    settings.velocityRange = value (arpVelRange);
    settings.velocityBase = (int)value (arpVelBase);
    settings.velocityMode = (int)value (arpVelMode);
    settings.velocityAmount = value (arpVelAmount);
    settings.latchMode = (int)value (arpLatchMode);
    settings.rateBeats = arpNoteDivisions[(size_t)std::clamp ((int)value (arpRate), 0, 13)];

    arp.setTempo (bpm);
    arp.applySettings (settings);
}

// The arpeggiator switched on or off, or its latch off, since the last block. Switching on hands
// the keys held by the voice modes over to the arpeggiator; switching off hands the sustain pedal
// back to the synthesizer.
void LayerEngine::applyArpTransitions (int mode)
{
    const bool on = arp.enabled;
    const bool latched = arp.latch;

    if (on && !lastArpOn)
    {
        noteListScratch.clear();

        if (mode == 1 || mode == 2)
        {
            noteListScratch.assign (monoNoteStack.begin(), monoNoteStack.end());
        }
        else
        {
            for (int note = 0; note < 128; ++note)
                if (heldNoteCount[note] > 0)
                    noteListScratch.push_back (note);
        }

        std::sort (noteListScratch.begin(), noteListScratch.end());
        noteListScratch.erase (std::unique (noteListScratch.begin(), noteListScratch.end()),
                               noteListScratch.end());

        stopAllVoicesHard();
        clearNoteBookkeeping();
        releaseSustainOnAllChannels();
        arp.reset();

        for (const auto note : noteListScratch)
            arp.noteOn (note, 1);
    }
    else if (!on && lastArpOn)
    {
        stopAllVoicesHard();
        clearNoteBookkeeping();
        glideSourceFrequency = 0.0f;
        arp.reset();
        std::fill (std::begin (sustainedNoteMask), std::end (sustainedNoteMask), (std::uint16_t)0);

        if (sustainDown)
            for (int channel = 1; channel <= OrvaneSynth::numChannels; ++channel)
                synth.juce::Synthesiser::handleController (channel, 64, 127);
    }

    if (on && lastArpLatch && !latched)
    {
        stopAllVoicesHard();
        clearNoteBookkeeping();
        glideSourceFrequency = 0.0f;
        arp.latchSwitchedOff();
    }

    lastArpOn = on;
    lastArpLatch = latched;
}

double LayerEngine::tailLengthSeconds (double bpm) const
{
    const auto echo = EchoTail::read ([this] (EffectChain::Param p) -> const BoundParameter&
                                      { return params[(size_t)(firstEffectParam + p)]; },
                                      bpm);

    auto tail = 2.0;

    if (echo.reverbOn)
        tail = std::max (tail, echo.reverbSeconds);

    return std::max (tail, echo.echoSeconds());
}

EffectChain::Parameters LayerEngine::readEffectParameters() const noexcept
{
    return EffectChain::read ([this] (int p) { return params[(size_t)(firstEffectParam + p)].load(); });
}
