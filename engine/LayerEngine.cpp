/*
 * Runs one synth layer per block. It binds the layer's parameters by ID, then turns them into
 * voice settings, a unison detune and pan table, effect chain values, arpeggiator settings and LFO
 * settings. Incoming MIDI goes through the arpeggiator into stagedMidi. The voice-mode stage then
 * rewrites it into synthMidi, which the Synthesiser renders, and the effect chain, unison gain and
 * silence tracking follow. The note bookkeeping (held counts, mono stack, current note, sustain
 * mask and pedal) and glideSourceFrequency persist across blocks and are shared by the MIDI stage,
 * the arp transitions and the reset paths. prepare must run before process.
 */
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

// One row per parameter, in LayerEngine::Param order: its ID and whether it is bound without the
// layer prefix.
struct ParamRow
{
    const char* id;
    bool shared;
};

// The static_asserts below tie this table's length to numParams, so a parameter added to the list
// must also change the expected count of 204.
constexpr ParamRow kParamRows[] = {ORVANE_LAYER_PARAMETERS (ORVANE_OWN_ROW, ORVANE_SHARED_ROW)};

#undef ORVANE_OWN_ROW
#undef ORVANE_SHARED_ROW

static_assert (std::size (kParamRows) == LayerEngine::numParams);
static_assert (LayerEngine::numParams == 204);

// The effect list is one run of the layer list, so the chain's values are a slice of the layer's.
constexpr bool effectParamsFormOneRun()
{
    // Each effect ID must sit, per-layer rather than shared, at firstEffectParam + p in the same
    // order, so readEffectParameters and tailLengthSeconds can index params by that offset.
    for (size_t p = 0; p < EffectChain::paramIds.size(); ++p)
    {
        const auto& row = kParamRows[(size_t)LayerEngine::firstEffectParam + p];
        if (row.shared || std::string_view (row.id) != EffectChain::paramIds[p])
            return false;
    }
    return true;
}

static_assert (effectParamsFormOneRun());

// Negative increments count as zero and the sum clamps at the int32 maximum, so a long silence or
// drain never wraps the counter: INT32_MAX - 10 plus 512 stays INT32_MAX.
std::int32_t saturatingAdd (std::int32_t count, int increment) noexcept
{
    const auto sum = (std::int64_t)count + (std::int64_t)std::max (0, increment);
    return (std::int32_t)std::min<std::int64_t> (sum, std::numeric_limits<std::int32_t>::max());
}
} // namespace

// Mode 2 uses at least two voices per note. Mode 3 rounds to 2, 4 or 8, so 5 unison voices give 4
// and 7 give 8. Any other mode uses the unison count, at least 1.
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
    // The Synthesiser takes ownership of the sound and voices; the voices vector keeps raw
    // pointers for direct per-block access.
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
        // Shared rows use the bare ID so all four layers land on one parameter; the others get the
        // layer prefix put in front of the ID.
        params[i].bind (apvts, row.shared ? juce::String (row.id) : prefix + row.id);
    }
}

int LayerEngine::getNumUnboundParameters() const noexcept
{
    // A parameter stays unbound when binding found nothing under its ID, so a nonzero result shows
    // IDs missing from the tree.
    return (int)std::count_if (params.begin(), params.end(), [] (const auto& p) { return !p.isBound(); });
}

void LayerEngine::prepare (double newSampleRate, int blockSize)
{
    sampleRate = newSampleRate;
    synth.setCurrentPlaybackSampleRate (newSampleRate);
    // A strict subdivision of one sample makes the Synthesiser split rendering at each MIDI
    // event's exact sample position.
    synth.setMinimumRenderingSubdivisionSize (1, true);

    synth.resetControllerState();
    synth.updateActivePerformanceState (0, -1);

    // The framework passes a new rate to the voices only when it changed; every voice gets its
    // rate, coefficients and fixed random offset here whatever the rate was before.
    thread_local juce::Random offsetRandom = []
    {
        // Seeded once per thread and reused, so successive prepares keep drawing new offsets
        // instead of restarting one sequence.
        juce::Random r;
        r.setSeedRandomly();
        return r;
    }();

    // The draw is capped just below 1 and mapped into -1..1, so 0.25 gives -0.5.
    for (auto* voice : voices)
        voice->prepareVoice (newSampleRate, 2.0f * std::min (offsetRandom.nextFloat(), 0.9999999f) - 1.0f);

    lfo1.prepare (newSampleRate);
    lfo2.prepare (newSampleRate);

    // Capacity of at least 65536 lets process grow the LFO buffers to larger blocks without
    // reallocating up to that size; the size itself starts at the block size, at least 1,
    // zero-filled.
    const auto lfoCapacity = (size_t)std::max (blockSize, 65536);
    const auto lfoSize = (size_t)std::max (blockSize, 1);

    for (auto* buffer : {&lfoBuffer1, &lfoBuffer2})
    {
        buffer->reserve (lfoCapacity);
        buffer->assign (lfoSize, 0.0f);
    }

    // 128 slots cover every MIDI note, so these lists do not allocate during processing.
    monoNoteStack.reserve (128);
    noteListScratch.reserve (128);

    // 256 bytes per sample of the block, at least 64 KiB: a 512-sample block reserves 131072 bytes
    // for each MIDI buffer.
    const auto midiBytes = (size_t)std::max (256 * blockSize, 65536);
    stagedMidi.ensureSize (midiBytes);
    synthMidi.ensureSize (midiBytes);

    arp.prepare (newSampleRate, &stepSequencer);

    fxChain.prepare (newSampleRate, blockSize);

    macros.reset (macroTargets());

    // A fresh prepare starts neither idle nor draining, with both counters at zero.
    idle = false;
    quietSamples = 0;
    draining = false;
    drainSamples = 0;
}

void LayerEngine::process (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi, int numSamples,
                           double bpm)
{
    idle = false;

    // The unison count defaults to 4 within 1..16 and is then rounded per mode by voicesPerNote.
    const auto mode = index (voiceMode, 0, 3, 0);
    const auto perNote = voicesPerNote (mode, index (unisonVoices, 1, 16, 4));

    // The macros advance before readVoiceSettings, which copies macros.getValues() into the voice
    // settings.
    macros.advance (macroTargets(), numSamples, sampleRate);
    updateVoiceParams (mode);
    updateUnisonTable (mode, perNote);

    fxChain.setOrder (fxOrder.load());
    fxChain.applyParameters (readEffectParameters(), bpm);

    // pushArpSettings runs before applyArpTransitions, which reads the arpeggiator's enabled and
    // latch flags to compare with the previous block.
    pushArpSettings (bpm);

    lfo1.applySettings ({value (lfo1Rate), value (lfo1Wave), value (lfo1Delay), isOn (lfo1Sync),
                         isOn (lfo1Bpmsync), value (lfo1Note)},
                        bpm, noteDivisions);
    lfo2.applySettings ({value (lfo2Rate), value (lfo2Wave), value (lfo2Delay), isOn (lfo2Sync),
                         isOn (lfo2Bpmsync), value (lfo2Note)},
                        bpm, noteDivisions);

    synth.velocityEnabled = isOn (velOn);
    const auto depth1 = value (lfo1Depth);
    const auto depth2 = value (lfo2Depth);
    const auto aftertouchOn = isOn (atOn);

    // The buffers only grow; past the reserved capacity this allocates.
    if (lfoBuffer1.size() < (size_t)numSamples)
    {
        lfoBuffer1.resize ((size_t)numSamples, 0.0f);
        lfoBuffer2.resize ((size_t)numSamples, 0.0f);
    }

    OrvaneLFO::renderBlock (lfo1, lfo2, midi, numSamples, lfoBuffer1.data(), lfoBuffer2.data());
    // With no samples the voices get null LFO pointers rather than pointers into empty buffers.
    const bool hasSamples = numSamples > 0;

    for (auto* voice : voices)
        voice->setLfoInputs (hasSamples ? lfoBuffer1.data() : nullptr,
                             hasSamples ? lfoBuffer2.data() : nullptr, numSamples, depth1, depth2,
                             aftertouchOn);

    // A new voice mode, or new voices per note outside POLY, cuts every sounding note.
    bool cutVoices = false;

    if (mode != lastVoiceMode)
    {
        cutVoices = true;
        lastVoiceMode = mode;
    }

    // The voice count per note can change in mode 0 without cutting, since plain polyphony does
    // not spread notes over channels.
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

    // Transitions run before the arpeggiator processes this block's MIDI, so keys handed over on
    // switch-on are already in its chord.
    applyArpTransitions (mode);

    stagedMidi.clear();
    arp.process (midi, numSamples, stagedMidi, sustainDown, sustainedNoteMask);

    // The voice-mode stage rebuilds synthMidi from stagedMidi; handOverGlide runs after it so the
    // voices get this block's glide source and legato flag before rendering.
    const bool legato = runVoiceModeStage (mode, perNote, arp.isEnabled());
    handOverGlide (mode, legato);

    synth.renderNextBlock (buffer, synthMidi, 0, numSamples);

    // The effect chain needs both a left and a right channel; a mono buffer skips it.
    if (buffer.getNumChannels() >= 2)
        fxChain.process (buffer.getWritePointer (0), buffer.getWritePointer (1), numSamples);

    // The unison modes stack several voices per note, so their output is lowered by 0.7.
    if (mode == 2 || mode == 3)
        buffer.applyGain (0.7f);

    // trackSilence comes first because continueDrain ends the drain on the idle flag it sets.
    trackSilence (buffer, numSamples);
    continueDrain (buffer, numSamples);
}

void LayerEngine::trackSilence (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    const auto magnitude = buffer.getNumChannels() > 0 ? buffer.getMagnitude (0, numSamples) : 0.0f;
    // The block counts as quiet only if its peak over all channels is below 1e-7, no voice is
    // active and the arpeggiator holds no chord.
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

    // Any sound resets the count; quiet blocks add up until 0.25 s has passed, 12000 samples at 48
    // kHz, and then the layer is idle.
    quietSamples = saturatingAdd (quietSamples, numSamples);

    if (quietSamples >= (std::int32_t) (sampleRate * 0.25))
        idle = true;
}

void LayerEngine::continueDrain (juce::AudioBuffer<float>& buffer, int numSamples)
{
    // Draining only runs after beginDisable. It ends quietly once trackSilence reports idle.
    if (!draining)
        return;

    drainSamples = saturatingAdd (drainSamples, numSamples);

    if (idle)
    {
        draining = false;
        return;
    }

    // After 10 s without reaching idle (441000 samples at 44.1 kHz) the layer is forced idle, the
    // effect chain cleared and this block silenced.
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

// Pedal state, the sustain mask and the glide source are not touched here; callers clear those
// themselves when needed.
void LayerEngine::clearNoteBookkeeping() noexcept
{
    std::fill (std::begin (heldNoteCount), std::end (heldNoteCount), 0);
    totalHeldNotes = 0;
    monoNoteStack.clear();
    currentMonoNote = -1;
}

void LayerEngine::releaseSustainOnAllChannels()
{
    // Calls the base Synthesiser handler directly, so OrvaneSynth's own controller handling is
    // bypassed, and lifts the pedal on every channel a layer uses.
    for (int channel = 1; channel <= OrvaneSynth::numChannels; ++channel)
        synth.juce::Synthesiser::handleController (channel, 64, 0);
}

void LayerEngine::beginDisable()
{
    // Notes are released with tail-off, and draining lets continueDrain wait for the tails and
    // effects to fall silent.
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
    // Unlike beginDisable this cuts voices and effect tails at once and clears every note, pedal
    // and glide state.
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
    // Each choice is clamped into its range with a default. The rate index, 0..13 with default 5,
    // selects an entry of arpNoteDivisions.
    settings.pattern = index (arpPattern, 0, 6, 0);
    settings.octaves = index (arpOctaves, 1, 4, 1);
    settings.gate = value (arpGate);
    settings.swing = value (arpSwing);
    settings.latch = isOn (arpLatch);
    settings.patternMode = isOn (arpPatternMode);
    settings.noteLength = value (arpNoteLength);
    settings.lengthRandom = value (arpLengthRand);
    settings.velocityRange = value (arpVelRange);
    settings.velocityBase = index (arpVelBase, 1, 127, 100);
    settings.velocityMode = index (arpVelMode, 0, 2, 0);
    settings.velocityAmount = value (arpVelAmount);
    settings.latchMode = index (arpLatchMode, 0, 2, 2);
    settings.rateBeats = arpNoteDivisions[(size_t)index (arpRate, 0, 13, 5)];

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

        // Modes 1 and 2 keep held keys in the mono stack; the other modes keep per-note counts.
        // Sorting and removing duplicates gives the arpeggiator each key once.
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

        // The keys now sounding are cut and the pedal lifted before the arpeggiator is reset and
        // given the collected keys.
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

        // With the pedal still down, CC 64 at 127 is re-sent on every channel so the synthesizer
        // sustains again as if the pedal had just been pressed.
        if (sustainDown)
            for (int channel = 1; channel <= OrvaneSynth::numChannels; ++channel)
                synth.juce::Synthesiser::handleController (channel, 64, 127);
    }

    // Latch turned off while the arpeggiator is running: the latched notes stop at once.
    if (on && lastArpLatch && !latched)
    {
        stopAllVoicesHard();
        clearNoteBookkeeping();
        glideSourceFrequency = 0.0f;
        arp.latchSwitchedOff();
    }

    // Remembered so the next block sees only changes.
    lastArpOn = on;
    lastArpLatch = latched;
}

double LayerEngine::tailLengthSeconds (double bpm) const
{
    const auto echo = EchoTail::read ([this] (EffectChain::Param p) -> const BoundParameter&
                                      { return params[(size_t)(firstEffectParam + p)]; },
                                      bpm);

    // At least 2 s; the reverb length counts only when reverb is on, and the echo length always
    // counts. Reverb 4.5 s on with echo 3 s gives 4.5 s.
    auto tail = 2.0;

    if (echo.reverbOn)
        tail = std::max (tail, echo.reverbSeconds);

    return std::max (tail, echo.echoSeconds());
}

EffectChain::Parameters LayerEngine::readEffectParameters() const noexcept
{
    // Effect parameter p is read from params[firstEffectParam + p], valid because of the one-run
    // check above.
    return EffectChain::read ([this] (int p) { return params[(size_t)(firstEffectParam + p)].load(); });
}

namespace
{
// The parameter families are runs of the same length: oscillators, envelopes, matrix rows.
constexpr int oscillatorStride = LayerEngine::vco2Pw - LayerEngine::vco1Pw;
constexpr int envelopeStride = LayerEngine::aegDelay - LayerEngine::fegDelay;
constexpr int matrixStride = LayerEngine::mod2Src - LayerEngine::mod1Src;
static_assert (oscillatorStride == 7 && LayerEngine::vco3Pw - LayerEngine::vco2Pw == 7);
static_assert (envelopeStride == 7 && LayerEngine::megDelay - LayerEngine::aegDelay == 7);
static_assert (matrixStride == 3 && LayerEngine::mod6Src - LayerEngine::mod1Src == 15);
static_assert (LayerEngine::pmVco3Filter - LayerEngine::pmFegVco1freq == 8);

float noteHz (int note) noexcept
{
    // Equal temperament around A4: note 69 gives 440 Hz, 81 gives 880 Hz, 57 gives 220 Hz.
    return (float)(440.0 * std::pow (2.0, (note - 69) / 12.0));
}

bool isNoteOn (const juce::uint8* data, int numBytes) noexcept
{
    // A note-on with velocity 0 is not a note-on here; isNoteOff counts it as a note-off.
    return numBytes >= 3 && (data[0] & 0xf0) == 0x90 && data[2] > 0;
}

bool isNoteOff (const juce::uint8* data, int numBytes) noexcept
{
    return numBytes >= 3 && ((data[0] & 0xf0) == 0x80 || ((data[0] & 0xf0) == 0x90 && data[2] == 0));
}

// The controller number of a control change, else -1.
int controllerOf (const juce::uint8* data, int numBytes) noexcept
{
    return numBytes >= 3 && (data[0] & 0xf0) == 0xb0 ? data[1] : -1;
}
} // namespace

OrvaneVoice::Settings LayerEngine::readVoiceSettings (int mode) const noexcept
{
    OrvaneVoice::Settings s;
    // The master tune is added to each oscillator's own tune, so 10 and -20 cents give -10 cents.
    const auto masterTuneCents = safesetting::held (value (masterTune), -100.0f, 100.0f, 0.0f);

    auto effectiveCharacter = safesetting::held (value (character), 0.0f, 1.0f, 0.5f);

    // The unison modes keep character at 0.28 or above.
    if (mode == 2 || mode == 3)
        effectiveCharacter = std::max (effectiveCharacter, 0.28f);

    s.character = effectiveCharacter;

    for (int k = 0; k < 3; ++k)
    {
        auto& o = s.oscillators[(size_t)k];
        // Oscillator k reads the vco1 IDs shifted by k times 7.
        const int step = k * oscillatorStride;
        o.pulseWidth = juce::jlimit (0.01f, 0.99f, value (offset (vco1Pw, step)));
        o.octaveIndex = index (offset (vco1Oct, step), 0, 5, 1);
        o.tuneCents = safesetting::held (value (offset (vco1Tune, step)), -100.0f, 100.0f, 0.0f) + masterTuneCents;
        o.level = value (offset (vco1Level, step));
        o.on = isOn (offset (vco1On, step));
        o.shape = value (offset (vco1Shape, step));
        o.wave = index (offset (vco1Wave, step), 0, 4, 0);
    }

    s.fm2to1 = value (fm2to1);
    s.fm3to1 = value (fm3to1);
    s.fm3to2 = value (fm3to2);
    s.ringOn = isOn (ringmodOn);
    s.ringLevel = value (ringmodLevel);
    s.ring1x2 = value (ringmod1x2);
    s.ring1x3 = value (ringmod1x3);
    s.subOn = isOn (subOn);
    s.subLevel = value (subLevel);
    s.noiseLevel = value (noiseLevel);
    s.noiseType = index (noiseType, 0, 1, 0);
    s.noisePitch = juce::jlimit (0.0f, 1.0f, value (noisePitch));
    s.noiseTrack = juce::jlimit (0.0f, 1.0f, value (noiseTrack));
    s.cutoff = value (filterCutoff);
    s.resonance = value (filterReso);
    s.egAmount = value (filterEgAmt);
    s.drive = value (filterDrive);
    s.keyTrack = value (filterKeytrack);
    s.filterVelocity = value (filterVel);
    s.routing = index (filterRouting, 0, 2, 0);
    s.filterType = index (filterType, 0, 4, 0);

    OrvaneVoice::Settings::Envelope* envelopes[3] = {&s.filterEnv, &s.ampEnv, &s.modEnv};

    // Filter, amp and mod envelopes follow each other at a stride of 7, starting from the filter
    // envelope's IDs.
    for (int e = 0; e < 3; ++e)
    {
        const int step = e * envelopeStride;
        *envelopes[e] = {value (offset (fegDelay, step)),    value (offset (fegAttack, step)),
                         value (offset (fegHold, step)),     value (offset (fegDecay, step)),
                         value (offset (fegSustain, step)),  value (offset (fegRelease, step)),
                         index (offset (fegLoop, step), 0, 3, 0)};
    }

    // The nine poly-mod amounts are contiguous from pmFegVco1freq, which the static_assert checks.
    for (int k = 0; k < 9; ++k)
        s.polyModAmounts[(size_t)k] = value (offset (pmFegVco1freq, k));

    s.analogDrift = value (analogDrift);
    s.bendRange = value (pitchBendRange);
    s.modWheelDest = index (modWheelDest, 0, 3, 0);
    s.masterVolume = value (masterVol);
    s.glideOn = isOn (glideOn);
    s.glideTimeMs = value (glideTime);
    s.glideMode = index (glideMode, 0, 1, 0);
    s.oscSync = isOn (oscSync);
    s.pwmDepth = value (pwmDepth);

    // Each matrix row has source, destination and amount, 3 IDs apart from the previous row.
    for (int r = 0; r < ModMatrix::numMatrixRows; ++r)
    {
        const int step = r * matrixStride;
        s.routes[(size_t)r] = ModRoute::fromMatrixRow (
            value (offset (mod1Src, step)), value (offset (mod1Dest, step)), value (offset (mod1Amt, step)));
    }

    s.macros = macros.getValues();
    return s;
}

void LayerEngine::updateVoiceParams (int mode)
{
    // Every voice gets the same settings, every block.
    const auto settings = readVoiceSettings (mode);

    for (auto* voice : voices)
        voice->applySettings (settings);
}

void LayerEngine::updateUnisonTable (int mode, int perNote)
{
    const bool unison = mode == 2 || mode == 3;
    const auto detune = safesetting::held (value (unisonDetune), 0.0f, 100.0f, 30.0f);
    const auto spread = safesetting::held (value (stereoSpread), 0.0f, 1.0f, 0.5f);

    for (int c = 1; c <= OrvaneSynth::numChannels; ++c)
    {
        float t = 0.0f;
        // Only channels 1..perNote of a unison mode are spread; the rest stay centered with no
        // detune.
        const bool used = unison && c <= perNote && perNote >= 2;

        if (used)
            t = 2.0f * ((float)(c - 1) / (float)(perNote - 1) - 0.5f);

        synth.unisonDetune[(size_t)c] = used ? t * detune / 200.0f : 0.0f;
        synth.unisonPan[(size_t)c] = used ? t * spread * 0.5f + 0.5f : 0.5f;
    }

    // Unison gain falls with the fourth root of the voice count: 4 voices give about 0.707 and 8
    // about 0.595.
    const float gain = unison ? 1.0f / std::pow ((float)perNote, 0.25f) : 1.0f;

    for (auto* voice : voices)
    {
        voice->voiceGain = gain;
        // Sounding voices pick up their channel's new values at once; idle voices, or a channel
        // outside the table, get neutral values.
        const int c = voice->isVoiceActive() ? voice->getPlayingChannel() : 0;
        const bool known = c >= 1 && c <= OrvaneSynth::numChannels;
        voice->unisonDetune = known ? synth.unisonDetune[(size_t)c] : 0.0f;
        voice->unisonPan = known ? synth.unisonPan[(size_t)c] : 0.5f;
    }
}

void LayerEngine::addChannelMessage (int status, int channelIndex, int data1, int data2, int samplePosition)
{
    // channelIndex is zero-based and capped at 15 before it goes into the status nibble: status
    // 0x90 with index 2 becomes 0x92.
    const juce::uint8 bytes[3] = {(juce::uint8) (status | std::min (channelIndex, 15)), (juce::uint8)data1,
                                  (juce::uint8)data2};
    synthMidi.addEvent (bytes, 3, samplePosition);
}

void LayerEngine::addToChannels (const juce::uint8* data, int numBytes, int samplePosition, int perNote)
{
    if (numBytes < 1)
        return;

    // System and longer messages carry no channel nibble to rewrite, so they are copied unchanged
    // once per voice.
    if (data[0] >= 0xf0 || numBytes > 3)
    {
        for (int k = 0; k < perNote; ++k)
            synthMidi.addEvent (data, numBytes, samplePosition);

        return;
    }

    juce::uint8 bytes[3]{};
    std::copy (data, data + numBytes, bytes);

    // Channel messages are sent once per unison channel, with each copy's channel set to k.
    for (int k = 0; k < perNote; ++k)
    {
        bytes[0] = (juce::uint8) ((data[0] & 0xf0) | std::min (k, 15));
        synthMidi.addEvent (bytes, numBytes, samplePosition);
    }
}

void LayerEngine::releaseMonoNote (int note, int samplePosition, int perNote, bool& legato)
{
    // Removing the note first keeps the stack free of released keys even when the note was not
    // sounding.
    monoNoteStack.erase (std::remove (monoNoteStack.begin(), monoNoteStack.end(), note), monoNoteStack.end());

    if (note != currentMonoNote)
        return;

    // The last held key released: each channel gets a note-off, and the next note starts without
    // glide.
    if (monoNoteStack.empty())
    {
        for (int k = 0; k < perNote; ++k)
            addChannelMessage (0x80, k, note, 0, samplePosition);

        currentMonoNote = -1;
        glideSourceFrequency = 0.0f;
        return;
    }

    // Other keys are still held: the sound is cut, and the most recent remaining key retriggers as
    // legato, gliding from the released note. Hold 60, then 64, then release 64: the glide goes
    // from 64's pitch to 60.
    for (int k = 0; k < perNote; ++k)
        addChannelMessage (0xb0, k, 120, 0, samplePosition);

    legato = true;
    glideSourceFrequency = noteHz (note);
    currentMonoNote = monoNoteStack.back();

    int velocityByte = monoNoteVelocity[currentMonoNote];
    // A stored velocity of 0 means none was recorded and becomes 100.
    velocityByte = velocityByte == 0 ? 100 : std::min (velocityByte, 127);

    for (int k = 0; k < perNote; ++k)
        addChannelMessage (0x90, k, currentMonoNote, velocityByte, samplePosition);
}

bool LayerEngine::runVoiceModeStage (int mode, int perNote, bool arpeggiating)
{
    synthMidi.clear();
    bool legato = false;
    const bool stacked = mode == 1 || mode == 2;
    // Mode 0 passes events through on their own channel, mode 1 plays one channel, and the unison
    // modes use one channel per voice.
    const int channels = mode == 0 ? 1 : (mode == 1 ? 1 : perNote);

    for (const auto event : stagedMidi)
    {
        const auto* data = event.data;
        const int numBytes = event.numBytes;
        const int p = event.samplePosition;
        const bool noteOn = isNoteOn (data, numBytes);
        const bool noteOff = isNoteOff (data, numBytes);
        const int controller = controllerOf (data, numBytes);
        // The high bit of the data byte is masked, so the note always indexes the 128-entry
        // tables.
        const int note = numBytes >= 2 ? (data[1] & 0x7f) : 0;

        if (!stacked)
        {
            if (noteOn)
            {
                // legato is set when a key goes down while any other is still held.
                legato = legato || totalHeldNotes > 0;
                ++heldNoteCount[note];
                ++totalHeldNotes;
            }
            else if (noteOff)
            {
                // Unmatched note-offs are ignored, so counts never go negative.
                if (heldNoteCount[note] >= 1)
                {
                    --heldNoteCount[note];
                    --totalHeldNotes;
                }
            }
            else if (controller == 64)
            {
                sustainDown = data[2] >= 64;
            }
            else if (controller == 120 || controller == 123)
            {
                clearNoteBookkeeping();
                sustainDown = false;
            }

            // Mode 0 forwards events untouched; the other non-stacked mode copies notes and
            // controllers to every unison channel.
            if (mode == 0)
                synthMidi.addEvent (data, numBytes, p);
            else if (noteOn)
                for (int k = 0; k < channels; ++k)
                    addChannelMessage (0x90, k, note, std::min ((int)data[2], 127), p);
            else if (noteOff)
                for (int k = 0; k < channels; ++k)
                    addChannelMessage (0x80, k, note, 0, p);
            else
                addToChannels (data, numBytes, p, channels);

            continue;
        }

        if (noteOn)
        {
            // Stacked modes play the most recent key. A new key glides from the sounding one, cuts
            // it on every channel, and moves to the top of the stack even when already held.
            if (currentMonoNote >= 0)
                glideSourceFrequency = noteHz (currentMonoNote);

            legato = currentMonoNote >= 0;

            for (int k = 0; k < channels; ++k)
                addChannelMessage (0xb0, k, 120, 0, p);

            monoNoteStack.erase (std::remove (monoNoteStack.begin(), monoNoteStack.end(), note),
                                 monoNoteStack.end());
            monoNoteStack.push_back (note);

            if (!arpeggiating)
                sustainedNoteMask[note] = 0;

            currentMonoNote = note;
            monoNoteVelocity[note] = data[2];

            for (int k = 0; k < channels; ++k)
                addChannelMessage (0x90, k, note, std::min ((int)data[2], 127), p);

            continue;
        }

        if (noteOff)
        {
            // With the pedal down and no arpeggiator, the channel bit is recorded and the key
            // stays in the stack and sounding until the pedal lifts.
            if (!arpeggiating && sustainDown)
                sustainedNoteMask[note] |= (std::uint16_t) (1u << (data[0] & 0x0f));
            else
                releaseMonoNote (note, p, channels, legato);

            continue;
        }

        if (controller == 64 && data[2] >= 64)
        {
            sustainDown = true;
        }
        else if (controller == 64)
        {
            sustainDown = false;

            if (!arpeggiating)
            {
                // Sustained keys other than the sounding one leave the stack first. Releasing the
                // sounding key last then either ends the sound or retriggers a key that is truly
                // still held.
                for (int y = 0; y < 128; ++y)
                {
                    if (y != currentMonoNote && sustainedNoteMask[y] != 0)
                    {
                        sustainedNoteMask[y] = 0;
                        releaseMonoNote (y, p, channels, legato);
                    }
                }

                if (currentMonoNote >= 0 && sustainedNoteMask[currentMonoNote] != 0)
                {
                    sustainedNoteMask[currentMonoNote] = 0;
                    releaseMonoNote (currentMonoNote, p, channels, legato);
                }
            }
        }
        else if (controller == 120 || controller == 123)
        {
            // All-notes-off or all-sound-off clears the mono state and the pedal, then still goes
            // to every channel.
            monoNoteStack.clear();
            currentMonoNote = -1;
            glideSourceFrequency = 0.0f;
            legato = false;
            sustainDown = false;
            std::fill (std::begin (sustainedNoteMask), std::end (sustainedNoteMask), (std::uint16_t)0);
        }

        addToChannels (data, numBytes, p, channels);
    }

    // Non-stacked modes leave the mono stack empty, so switching to a stacked mode starts without
    // stale keys.
    if (!stacked)
    {
        monoNoteStack.clear();
        currentMonoNote = -1;
    }

    return legato;
}

void LayerEngine::handOverGlide (int mode, bool legato)
{
    // Each voice receives this block's glide source and legato flag before rendering.
    for (auto* voice : voices)
    {
        voice->glideSourceFrequency = glideSourceFrequency;
        voice->legatoNote = legato;
    }

    // Stacked modes set the glide source in runVoiceModeStage. In modes 0 and 3 the last note-on
    // rendered this block becomes the source for the next.
    if (mode != 0 && mode != 3)
        return;

    int lastNote = -1;

    for (const auto event : synthMidi)
        if (isNoteOn (event.data, event.numBytes))
            lastNote = event.data[1];

    if (lastNote >= 0)
        glideSourceFrequency = noteHz (lastNote);
}
