/*
 * Runs one layer: a synthesizer with numVoices voices, two LFOs, an arpeggiator, voice modes and
 * an effect chain. cacheParameterPointers() binds the settings and prepare() sizes the buffers;
 * both must run before process(). Each block, process() pushes settings, renders the LFOs, stages
 * MIDI through the arpeggiator and voice modes, renders the voices, applies effects and tracks
 * silence. lastArpOn and lastArpLatch carry the arpeggiator switches from block to block, so
 * transitions act once on their edge.
 */
#include "layer/LayerEngine.h"

#include "layer/EchoTail.h"
#include "voice/OrvaneSound.h"

#include <algorithm>

LayerEngine::LayerEngine()
{
    synth.addSound (new OrvaneSound());

    voices.reserve (numVoices);

    for (int i = 0; i < numVoices; ++i)
    {
        // Each voice goes to synth and is also kept in voices, so settings can be pushed to it
        // directly.
        auto* voice = new OrvaneVoice();
        synth.addVoice (voice);
        voices.push_back (voice);
    }
}

LayerEngine::~LayerEngine() = default;

void LayerEngine::cacheParameterPointers (juce::AudioProcessorValueTreeState& apvts,
                                          const juce::String& prefix)
{
    settings.bind (apvts, prefix);
}

void LayerEngine::prepare (double newSampleRate, int blockSize)
{
    sampleRate = newSampleRate;
    synth.setCurrentPlaybackSampleRate (newSampleRate);
    // A subdivision of 1 with strict mode splits rendering at every event's exact sample.
    synth.setMinimumRenderingSubdivisionSize (1, true);

    synth.resetControllerState();
    synth.updateActivePerformanceState (0, -1);

    // The framework passes a new rate to the voices only when it changed; every voice gets its
    // rate, coefficients and fixed random offset here whatever the rate was before.
    thread_local juce::Random offsetRandom = []
    {
        juce::Random r;
        r.setSeedRandomly();
        return r;
    }();

    // The thread_local generator is seeded once per thread. Each voice draws its own fixed offset
    // in [-1, 1).
    for (auto* voice : voices)
        voice->prepareVoice (newSampleRate, 2.0f * std::min (offsetRandom.nextFloat(), 0.9999999f) - 1.0f);

    lfo1.prepare (newSampleRate);
    lfo2.prepare (newSampleRate);

    // Reserving at least 65536 samples lets renderLfos() grow the buffers without reallocating for
    // blocks up to that size. A size of at least 1 keeps data() usable.
    const auto lfoCapacity = (size_t)std::max (blockSize, 65536);
    const auto lfoSize = (size_t)std::max (blockSize, 1);

    for (auto* buffer : {&lfoBuffer1, &lfoBuffer2})
    {
        buffer->reserve (lfoCapacity);
        buffer->assign (lfoSize, 0.0f);
    }

    voiceModes.prepare (blockSize);
    noteListScratch.reserve (128);
    stagedMidi.ensureSize ((size_t)std::max (256 * blockSize, 65536));

    arp.prepare (newSampleRate, &stepSequencer);

    fxChain.prepare (newSampleRate, blockSize);

    macros.reset (settings.macroTargets());

    silence.prepare (newSampleRate);
}

void LayerEngine::process (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi, int numSamples,
                           double bpm)
{
    // Order matters here. Macros advance before pushVoiceSettings() reads their values, and the
    // LFOs render before the voices play.
    silence.beginBlock();

    const auto mode = settings.readVoiceMode();
    const auto perNote = settings.voicesPerNote (mode);

    macros.advance (settings.macroTargets(), numSamples, sampleRate);
    pushVoiceSettings (mode);
    voiceModes.spreadUnison (mode, perNote, settings.detuneAmount(), settings.panSpread());
    pushEffectSettings (bpm);
    pushArpSettings (bpm);
    renderLfos (midi, numSamples, bpm);

    voiceModes.followModeChange (mode, perNote);
    // Arpeggiator switches are handled before staging, so notes handed to it this block are
    // already held when it runs.
    applyArpTransitions();
    stageMidi (midi, numSamples);
    voiceModes.run (stagedMidi, arp.isEnabled());
    voiceModes.handOverGlide();

    synth.renderNextBlock (buffer, voiceModes.getSynthMidi(), 0, numSamples);

    runEffects (buffer, numSamples, mode);
    trackSilence (buffer, numSamples);
}

void LayerEngine::pushVoiceSettings (VoiceMode mode)
{
    const auto voiceSettings = settings.voiceSettings (mode, macros.getValues());
    voiceShared.derive (voiceSettings);

    for (auto* voice : voices)
        voice->applySettings (voiceSettings, voiceShared);
}

void LayerEngine::pushEffectSettings (double bpm)
{
    fxChain.setOrder (fxOrder.load());
    fxChain.applyParameters (settings.effectParameters(), bpm);
}

void LayerEngine::pushArpSettings (double bpm) noexcept
{
    arp.setTempo (bpm);
    arp.applySettings (settings.arpSettings());
}

// The LFO settings, then both LFOs over the block (the block's note-ons retrigger them), handed to
// the voices' shared values with the depths and the aftertouch switch; and the synthesizer's
// velocity switch.
void LayerEngine::renderLfos (const juce::MidiBuffer& midi, int numSamples, double bpm)
{
    lfo1.applySettings (settings.lfoSettings (0), bpm, noteDivisions);
    lfo2.applySettings (settings.lfoSettings (1), bpm, noteDivisions);

    synth.velocityEnabled = settings.velocityOn();
    const auto depth1 = settings.lfoDepth (0);
    const auto depth2 = settings.lfoDepth (1);
    const auto aftertouchOn = settings.aftertouchOn();

    // Growing both buffers together keeps their sizes equal for renderBlock.
    if (lfoBuffer1.size() < (size_t)numSamples)
    {
        lfoBuffer1.resize ((size_t)numSamples, 0.0f);
        lfoBuffer2.resize ((size_t)numSamples, 0.0f);
    }

    OrvaneLFO::renderBlock (lfo1, lfo2, midi, numSamples, lfoBuffer1.data(), lfoBuffer2.data());
    const bool hasSamples = numSamples > 0;

    // With no samples, the voices get null pointers instead of empty buffers.
    voiceShared.setLfoInputs (hasSamples ? lfoBuffer1.data() : nullptr,
                              hasSamples ? lfoBuffer2.data() : nullptr, numSamples, depth1, depth2,
                              aftertouchOn);
}

// Switching the arpeggiator on hands the keys held by the voice modes over to it; switching it
// off hands the sustain pedal back to the synthesizer; switching latch off leaves only the keys
// still held.
void LayerEngine::applyArpTransitions()
{
    const bool on = arp.enabled;
    const bool latched = arp.latch;

    // This branch runs on the block where the arpeggiator turns on: held keys are collected, the
    // voices are cut, and the keys are replayed into the arpeggiator.
    if (on && !lastArpOn)
    {
        voiceModes.collectHeldNotes (noteListScratch);
        voiceModes.stopAllVoicesHard();
        voiceModes.forgetNotes();
        voiceModes.setSynthSustain (false);
        arp.reset();

        for (const auto note : noteListScratch)
            arp.noteOn (note, 1);
    }
    else if (!on && lastArpOn)
    {
        voiceModes.stopAllVoicesHard();
        voiceModes.forgetNotes();
        voiceModes.forgetGlideSource();
        arp.reset();

        auto& pedal = voiceModes.sustainPedal();
        // Pedal-held notes are cleared, and sustain is restored to the synth only if the pedal is
        // still down.
        std::fill (std::begin (pedal.heldBack), std::end (pedal.heldBack), (std::uint16_t)0);

        if (pedal.down)
            voiceModes.setSynthSustain (true);
    }

    // This runs when latch turns off while the arpeggiator stays on; this check follows the on/off
    // handling above.
    if (on && lastArpLatch && !latched)
    {
        voiceModes.stopAllVoicesHard();
        voiceModes.forgetNotes();
        voiceModes.forgetGlideSource();
        arp.latchSwitchedOff();
    }

    lastArpOn = on;
    lastArpLatch = latched;
}

// The arpeggiator's notes while it is on, else the block's own events.
void LayerEngine::stageMidi (const juce::MidiBuffer& midi, int numSamples)
{
    stagedMidi.clear();
    auto& pedal = voiceModes.sustainPedal();
    arp.process (midi, numSamples, stagedMidi, pedal.down, pedal.heldBack);
}

// The layer's effects in place, then the unison level: UNISON and P-UNI play 0.7 down.
void LayerEngine::runEffects (juce::AudioBuffer<float>& buffer, int numSamples, VoiceMode mode)
{
    // A buffer with fewer than two channels skips the effects but still gets the unison gain.
    if (buffer.getNumChannels() >= 2)
        fxChain.process (buffer.getWritePointer (0), buffer.getWritePointer (1), numSamples);

    // 0.7 is about -3.1 dB.
    if (voicemode::isUnison (mode))
        buffer.applyGain (0.7f);
}

// The quiet run and the drain; a drain cut off silences the block and the effect tails.
void LayerEngine::trackSilence (juce::AudioBuffer<float>& buffer, int numSamples)
{
    // The layer counts as sounding while any voice is active or the arpeggiator holds a chord.
    silence.track (buffer, numSamples,
                   [this] { return anyVoiceActive() || (arp.isEnabled() && arp.hasChord()); });

    // When the drain is cut off, the effect tails are reset and this block is silenced.
    if (silence.continueDrain (numSamples))
    {
        fxChain.reset();
        buffer.applyGain (0.0f);
    }
}

bool LayerEngine::anyVoiceActive() const
{
    // This walks synth's voices rather than the voices list, skipping null entries.
    for (int i = 0; i < synth.getNumVoices(); ++i)
        if (auto* voice = synth.getVoice (i); voice != nullptr && voice->isVoiceActive())
            return true;

    return false;
}

void LayerEngine::beginDisable()
{
    // Sustain is released first, so that allNotesOff with tail-off lets every channel's voices
    // release.
    voiceModes.setSynthSustain (false);

    for (int channel = 1; channel <= OrvaneSynth::numChannels; ++channel)
        synth.allNotesOff (channel, true);

    arp.reset();

    voiceModes.sustainPedal().forget();
    voiceModes.forgetNotes();

    // The drain starts after notes are released, so their tails are tracked until silence.
    silence.beginDrain();
}

void LayerEngine::panicReset()
{
    // Unlike beginDisable(), this cuts voices with no tail and also resets the effects and
    // controller state.
    voiceModes.stopAllVoicesHard();
    voiceModes.forgetNotes();
    voiceModes.forgetGlideSource();

    arp.reset();

    fxChain.reset();

    synth.resetControllerState();
    synth.updateActivePerformanceState (0, -1);

    voiceModes.sustainPedal().forget();
    voiceModes.setSynthSustain (false);
}

void LayerEngine::followControllers (const juce::MidiBuffer& midi)
{
    for (const auto event : midi)
    {
        if (event.numBytes < 2)
            continue;

        // The low nibble is the channel, made 1-based; a two-byte message gets data2 0.
        const auto kind = event.data[0] & 0xf0;
        const auto channel = (event.data[0] & 0x0f) + 1;
        const auto data2 = event.numBytes >= 3 ? (int)event.data[2] : 0;

        switch (kind)
        {
            case 0xa0:
                synth.handleAftertouch (channel, event.data[1], data2);
                break;

            case 0xb0:
                // Only CC 1, 11 and 121 pass to the synth; note messages are never forwarded here.
                if (event.data[1] == 1 || event.data[1] == 11 || event.data[1] == 121)
                    synth.handleController (channel, event.data[1], data2);
                break;

            case 0xd0:
                synth.handleChannelPressure (channel, event.data[1]);
                break;

            case 0xe0:
                // The 14-bit bend is built from its two bytes: data 0x00, 0x40 gives 64 x 128 =
                // 8192.
                synth.handlePitchWheel (channel, data2 * 128 + event.data[1]);
                break;

            default:
                break;
        }
    }
}

double LayerEngine::tailLengthSeconds (double bpm) const
{
    const auto echo = EchoTail::read (
        [this] (EffectChain::Param p) -> const BoundParameter&
        { return settings.parameter ((LayerSettings::Param) (LayerSettings::firstEffectParam + p)); },
        bpm);

    // The tail is never shorter than 2 s.
    auto tail = 2.0;

    if (echo.reverbOn)
        tail = std::max (tail, echo.reverbSeconds);

    // Example: a 0.5 s delay with feedback 0.5 needs ln 0.001 / ln 0.5, about 9.97 repeats, so
    // about 4.98 s.
    return std::max (tail, echo.echoSeconds());
}
