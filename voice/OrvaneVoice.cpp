/*
 * Implements one voice of the layer synthesizer, from its rate-dependent set-up through note start
 * and stop to block rendering. Once per block, Shared::derive() range-holds the settings and
 * applySettings() pushes them into the oscillators, sub, noise, filter, envelopes and matrix,
 * leaving `shared` pointing at the values the voice reads. renderNextBlock() runs beginBlock(),
 * which fixes the call's modulation sources, and then, for each chunk of up to 32 samples,
 * beginChunk() constants, the filter input, the filter into chunkY and addChunk(). addChunk()
 * applies gain and constant-power pan and frees the voice once `active` has dropped.
 */
#include "voice/OrvaneVoice.h"
#include "dsp/TargetClones.h"

#include "dsp/SafeSetting.h"
#include "voice/OrvaneSound.h"

#include <algorithm>
#include <cmath>

using voicemath::clamp;

namespace
{
// Maps a pan of 0..1 onto 0..pi/2. At pan 0.5 both cos and sin are about 0.707, so each side gets
// 0.707 times outGain.
constexpr float halfPi = 1.57079632679489661923f;
// Each oscillator's slow drift sine has its own rate.
constexpr float driftRates[3] = {0.06f, 0.09f, 0.12f}; // Hz, VCO1..VCO3
constexpr float wobbleRate = 0.05f;                    // Hz
constexpr float wheelLfoRate = 5.0f;                   // Hz

// The phase is in cycles, so 0.25 gives 1 and 0.5 gives 0.
float sinOfCycle (float phase) noexcept
{
    return std::sin (voicemath::twoPi * phase);
}

// sinOfCycle (phase), taken again only when the phase is not the one of the last call.
template <typename Cache> float sinOfCycle (float phase, Cache& cache) noexcept
{
    // Equality is by bit pattern. A chunk's end phase is the next chunk's start phase, so the
    // second sine taken in one beginChunk() is reused as the first in the next.
    if (!cache.holds (phase))
    {
        cache.hold (phase);
        cache.sine = sinOfCycle (phase);
    }

    return cache.sine;
}
} // namespace

// Only VCO1 starts on, and a 44.1 kHz preparation makes every coefficient usable before the host
// prepares the voice.
OrvaneVoice::OrvaneVoice()
{
    vco1.setOn (true);
    vco2.setOn (false);
    vco3.setOn (false);
    random.setSeedRandomly();
    prepareVoice (44100.0, 0.0f);
}

bool OrvaneVoice::canPlaySound (juce::SynthesiserSound* sound)
{
    return dynamic_cast<OrvaneSound*> (sound) != nullptr;
}

// Each unit gets its own seed (seed + 1 to seed + 4) derived from the one given.
void OrvaneVoice::setSeed (juce::int64 seed) noexcept
{
    random.setSeed (seed);
    vco1.setSeed (seed + 1);
    vco2.setSeed (seed + 2);
    vco3.setSeed (seed + 3);
    noise.setSeed (seed + 4);
}

void OrvaneVoice::prepareVoice (double newSampleRate, float randomOffset) noexcept
{
    sampleRate = newSampleRate;
    invSampleRate = (float)(1.0 / newSampleRate);
    // Feeds walkStep(). At 48 kHz it is about 0.004564.
    sqrtDt = (float)std::sqrt (1.0 / newSampleRate);
    // Radians per sample of the 5 Hz wheel LFO: 2π·5/44100 ≈ 0.000712 at 44.1 kHz.
    wheelLfoIncrement = (float)(juce::MathConstants<double>::twoPi * wheelLfoRate / newSampleRate);

    for (auto* osc : {&vco1, &vco2, &vco3})
        osc->prepare (newSampleRate);

    sub.prepare (newSampleRate);
    noise.prepare (newSampleRate);
    filter.prepare (newSampleRate);

    for (auto* env : {&filterEnv, &ampEnv, &modEnv})
        env->prepare (newSampleRate);

    // The per-sample step that takes fadeGain from 1 to 0 in 5 ms: 1/220.5 ≈ 0.004535 at 44.1 kHz.
    fadeStep = (float)(1.0 / (0.005 * newSampleRate));
    voiceOffset = randomOffset;
}

void OrvaneVoice::Shared::derive (const Settings& s) noexcept
{
    using safesetting::held;

    character = held (s.character, 0.0f, 1.0f, 0.5f);
    // Start phases are randomised only above character 0.08; noteOn() receives this flag.
    randomPhase = character > 0.08f;

    for (size_t k = 0; k < 3; ++k)
        vcoLevels[k] = held (s.oscillators[k].level, 0.0f, 1.0f, 0.0f);

    subOn = s.subOn;
    ringOn = s.ringOn;
    ringLevel = held (s.ringLevel, 0.0f, 1.0f, 0.0f);
    ring1x2 = held (s.ring1x2, 0.0f, 1.0f, 1.0f);
    ring1x3 = held (s.ring1x3, 0.0f, 1.0f, 0.0f);
    egAmount = held (s.egAmount, 0.0f, 1.0f, 0.0f);

    // The flags are cleared and then ORed over every route. routesReadOscillators chooses
    // sample-by-sample rendering in renderFilterInput().
    routesUsed = false;
    routesReadOscillators = false;

    for (const auto& route : s.routes)
    {
        routesUsed = routesUsed || route.enabled;
        routesReadOscillators =
            routesReadOscillators ||
            (route.enabled && (route.sourceSlot == ModSource::vco2 || route.sourceSlot == ModSource::vco3));
    }

    for (size_t k = 0; k < polyModAmounts.size(); ++k)
        polyModAmounts[k] = held (s.polyModAmounts[k], 0.0f, 1.0f, 0.0f);

    fm2to1 = held (s.fm2to1, 0.0f, 1.0f, 0.0f);
    fm3to1 = held (s.fm3to1, 0.0f, 1.0f, 0.0f);
    fm3to2 = held (s.fm3to2, 0.0f, 1.0f, 0.0f);
    analogDrift = held (s.analogDrift, 0.0f, 1.0f, 0.1f);
    bendRange = held (s.bendRange, 0.0f, 24.0f, 2.0f);
    modWheelDest = s.modWheelDest;
    masterVolume = held (s.masterVolume, 0.0f, 1.0f, 0.49f);
    glideOn = s.glideOn;
    glideMode = s.glideMode;
    glideTimeMs = held (s.glideTimeMs, 0.0f, 2000.0f, 62.3f);
    oscSync = s.oscSync;
    pwmDepth = held (s.pwmDepth, 0.0f, 1.0f, 0.0f);

    for (size_t m = 0; m < macros.size(); ++m)
        macros[m] = held (s.macros[m], 0.0f, 1.0f, 0.0f);
}

void OrvaneVoice::Shared::setLfoInputs (const float* buffer1, const float* buffer2, int length, float depth1,
                                        float depth2, bool aftertouchOn) noexcept
{
    // Only the pointers are kept, so the buffers must stay valid while the block renders.
    lfoBuffer1 = buffer1;
    lfoBuffer2 = buffer2;
    lfoBufferLength = length;
    lfo1Depth = safesetting::held (depth1, 0.0f, 1.0f, 0.0f);
    lfo2Depth = safesetting::held (depth2, 0.0f, 1.0f, 0.0f);
    aftertouchEnabled = aftertouchOn;
}

// Derives into the voice's own copy; that copy's LFO inputs are left as they were.
void OrvaneVoice::applySettings (const Settings& s) noexcept
{
    ownShared.derive (s);
    applySettings (s, ownShared);
}

void OrvaneVoice::applySettings (const Settings& s, const Shared& sharedValues) noexcept
{
    // Kept as a pointer, so sharedValues must outlive the renders that read it.
    shared = &sharedValues;
    const auto character = sharedValues.character;

    OrvaneOscillator* oscillators[3] = {&vco1, &vco2, &vco3};

    for (size_t k = 0; k < 3; ++k)
    {
        const auto& o = s.oscillators[k];
        auto& osc = *oscillators[k];
        osc.setWave (o.wave);
        osc.setPulseWidth (o.pulseWidth);
        osc.setOctaveIndex (o.octaveIndex);
        osc.setTuneCents (o.tuneCents);
        osc.setOn (o.on);
        osc.setShape (o.shape);
        osc.setCharacter (character);
    }

    sub.setOn (s.subOn);
    sub.setLevel (s.subLevel);

    noise.setLevel (s.noiseLevel);
    noise.setType (s.noiseType);
    noise.setPitch (s.noisePitch);
    noise.setTrack (s.noiseTrack);

    filter.setCutoff (s.cutoff);
    filter.setResonance (s.resonance);
    filter.setDrive (s.drive);
    filter.setKeyTrack (s.keyTrack);
    filter.setVelocityAmount (s.filterVelocity);
    filter.setRouting (s.routing);
    filter.setType (s.filterType);
    filter.setCharacter (character);

    const std::pair<DAHDSREnvelope*, const Settings::Envelope*> envelopes[3] = {
        {&filterEnv, &s.filterEnv}, {&ampEnv, &s.ampEnv}, {&modEnv, &s.modEnv}};

    for (const auto& [env, e] : envelopes)
    {
        env->setParameters (e->delayMs, e->attackMs, e->holdMs, e->decayMs, e->sustain, e->releaseMs,
                            e->loop);
        env->setCurveAmount (character);
    }

    // routes holds numMatrixRows entries, so every row index is in range.
    for (int r = 0; r < ModMatrix::numMatrixRows; ++r)
        modMatrix.setRoute (r, s.routes[(size_t)r]);
}

void OrvaneVoice::startNote (int midiNoteNumber, float newVelocity, juce::SynthesiserSound*,
                             int currentPitchWheelPosition)
{
    pitchWheelMoved (currentPitchWheelPosition);

    // Equal temperament from A4: note 69 gives 440 Hz, note 81 gives 880 Hz.
    const auto f = (float)(440.0 * std::pow (2.0, (midiNoteNumber - 69) / 12.0));

    // Glides only from a source above 10 Hz (0 means none), with a time above 0.1 ms and a pitch
    // change above 0.1 Hz. In legato mode it also needs the block's legato flag.
    if (shared->glideOn && glideSourceFrequency > 10.0f && shared->glideTimeMs > 0.1f &&
        std::abs (glideSourceFrequency - f) > 0.1f && (shared->glideMode != GlideMode::legato || legatoNote))
    {
        // The offset in semitones. Example: gliding from 220 Hz to 440 Hz gives 12·log2(0.5) =
        // -12.
        glideStartOffset = glideOffset = 12.0f * std::log2 (glideSourceFrequency / f);
        glideCounter = 0;
        // For example, 100 ms at 48 kHz gives 4800 samples.
        glideLength = (std::int32_t) (shared->glideTimeMs * 0.001f * (float)sampleRate);
    }
    else
    {
        glideStartOffset = glideOffset = 0.0f;
        glideCounter = glideLength = 0;
    }

    noteNumber = midiNoteNumber;
    velocity = newVelocity;
    fading = false;
    fadeGain = 1.0f;

    // States that run on from note to note; one that went non-finite would silence the voice.
    if (!std::isfinite (driftWalk) || !std::isfinite (lastVco2) || !std::isfinite (lastVco3))
        driftWalk = lastVco2 = lastVco3 = 0.0f;

    vco1.noteOn (f, shared->randomPhase);
    vco2.noteOn (f, shared->randomPhase);
    vco3.noteOn (f, shared->randomPhase);
    sub.noteOn (f);
    noise.setNoteFrequency (f);
    filter.setNoteFrequency (f);
    // The filter state is cleared on every note, so a retrigger does not carry the previous note's
    // filter memory.
    filter.reset();

    filterEnv.trigger();
    ampEnv.trigger();
    modEnv.trigger();

    // Kept below 1 for each note.
    modMatrix.sources[ModSource::noteRandom] = std::min (random.nextFloat(), 0.9999999f);

    noteFrequency = f;
    active = true;

    playingChannel = 0;

    // The first channel from 1 to 16 the framework reports as playing; stays 0 when none is.
    for (int channel = 1; channel <= 16 && playingChannel == 0; ++channel)
        if (isPlayingChannel (channel))
            playingChannel = channel;
}

// With tail-off the envelopes release and the note stays assigned.
void OrvaneVoice::stopNote (float, bool allowTailOff)
{
    if (allowTailOff)
    {
        filterEnv.release();
        ampEnv.release();
        modEnv.release();
        return;
    }

    // A hard stop of a sounding voice starts the 5 ms fade instead of cutting it. Either way the
    // framework's note is cleared now.
    if (active && !ampEnv.isIdle())
        fading = true;
    else
        resetVoice();

    playingChannel = 0;
    clearCurrentNote();
}

// Leaves every envelope idle and the voice silent at full fade gain.
void OrvaneVoice::resetVoice() noexcept
{
    active = false;
    fading = false;
    fadeGain = 1.0f;
    filterEnv.reset();
    ampEnv.reset();
    modEnv.reset();
}

void OrvaneVoice::endVoice() noexcept
{
    active = false;
    playingChannel = 0;
    clearCurrentNote();
}

void OrvaneVoice::pitchWheelMoved (int newPitchWheelValue)
{
    // 0 gives -1, 8192 gives 0, and 16383 gives about +0.99988.
    pitchWheel = (float)(newPitchWheelValue - 8192) / 8192.0f;
}

void OrvaneVoice::controllerMoved (int controllerNumber, int newControllerValue)
{
    // CC 1 is the mod wheel and CC 11 is expression, so 127 gives 1.0. Other controllers are
    // ignored.
    if (controllerNumber == 1)
        modWheel = (float)newControllerValue / 127.0f;
    else if (controllerNumber == 11)
        expression = (float)newControllerValue / 127.0f;
}

void OrvaneVoice::renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples)
{
    if (!beginBlock (numSamples))
        return;

    // For example, 70 samples render as chunks of 32, 32 and 6. A false from addChunk() ends the
    // call once the voice has stopped.
    for (int done = 0; done < numSamples; done += chunkSize)
    {
        const int n = std::min (chunkSize, numSamples - done);
        const int start = startSample + done;
        const int written = renderFilterInput (start, n);
        filter.process (chunkX, chunkCutoff, chunkReso, chunkEnv, chunkY, written);

        if (!addChunk (outputBuffer, start, written))
            return;
    }
}

bool OrvaneVoice::beginBlock (int numSamples) noexcept
{
    // Checked before the sample count, so an idle voice is freed even by an empty call.
    if (!active || ampEnv.isIdle())
    {
        active = false;

        if (isVoiceActive())
            endVoice();

        return false;
    }

    filter.setVelocity (velocity);
    filter.setEnvAmount (velocity * shared->egAmount);

    if (numSamples < 1)
        return false;

    // Sources that stand still for the call.
    auto& sources = modMatrix.sources;
    sources[ModSource::velocity] = velocity;
    // Reads 0 while the layer has aftertouch switched off.
    sources[ModSource::aftertouch] = shared->aftertouchEnabled ? aftertouch : 0.0f;
    sources[ModSource::modWheel] = modWheel;
    sources[ModSource::expression] = expression;
    sources[ModSource::keyPosition] = (float)noteNumber / 127.0f;
    sources[ModSource::character] = shared->character;

    // The four macros fill four consecutive source slots, starting at macro1.
    for (int m = 0; m < 4; ++m)
        sources[(size_t)(ModSource::macro1 + m)] = shared->macros[(size_t)m];

    return true;
}

bool OrvaneVoice::addChunk (juce::AudioBuffer<float>& outputBuffer, int start, int written) noexcept
{
    // The voice's gain (envelope, fade and the like, from the render) is applied before the pan.
    for (int i = 0; i < written; ++i)
        chunkY[i] *= chunkGain[i];

    const int numChannels = outputBuffer.getNumChannels();
    float* left = numChannels > 0 ? outputBuffer.getWritePointer (0) : nullptr;
    float* right = numChannels > 1 ? outputBuffer.getWritePointer (1) : nullptr;
    // A mono buffer takes masterVolume alone, without voiceGain or pan.
    const float outGain = numChannels > 1 ? shared->masterVolume * voiceGain : shared->masterVolume;

    if (right != nullptr)
    {
        // Starting at -1, outside the 0..1 pan range, forces the gains to be computed at the first
        // sample.
        float lastPan = -1.0f, panL = 0.0f, panR = 0.0f;

        const auto panGains = [&] (float pan)
        {
            lastPan = pan;
            const float theta = pan * halfPi;

            if (!panSine.holds (theta))
            {
                panSine.hold (theta);
                panSine.cosine = std::cos (theta);
                panSine.sine = std::sin (theta);
            }

            panL = panSine.cosine * outGain;
            panR = panSine.sine * outGain;
        };

        // A pan that stands over the chunk (the usual case) gives one pair of gains, taken at the
        // first sample; otherwise they follow each change.
        int moves = 0;

        // Counts the samples whose pan differs from the first one.
        for (int i = 0; i < written; ++i)
            moves += chunkPan[i] == chunkPan[0] ? 0 : 1;

        if (written > 0 && moves == 0 && chunkPan[0] != lastPan)
        {
            panGains (chunkPan[0]);
            float* const l = left + start;
            float* const r = right + start;

            for (int i = 0; i < written; ++i)
            {
                const float s = chunkY[i];
                l[i] += s * panL;
                r[i] += s * panR;
            }
        }
        else
        {
            // Gains are recomputed only at the samples where the pan changes.
            for (int i = 0; i < written; ++i)
            {
                if (chunkPan[i] != lastPan)
                    panGains (chunkPan[i]);

                const float s = chunkY[i];
                left[start + i] += s * panL;
                right[start + i] += s * panR;
            }
        }
    }
    else if (left != nullptr)
    {
        for (int i = 0; i < written; ++i)
            left[start + i] += chunkY[i] * outGain;
    }

    // `active` was cleared while the chunk rendered, so the voice is handed back to the framework
    // and the block stops.
    if (!active)
    {
        if (isVoiceActive())
            endVoice();

        return false;
    }

    return true;
}

int OrvaneVoice::renderFilterInput (int start, int n) noexcept
{
    const ChunkConstants k = beginChunk (n);

    // A route reading VCO2 or VCO3 feeds the oscillators back into themselves, so the chunk must
    // render one sample at a time.
    if (shared->routesReadOscillators)
        return renderChunkSampleBySample (k, start, n);

    return renderChunkInPasses (k, start, n);
}

OrvaneVoice::ChunkConstants OrvaneVoice::beginChunk (int n) noexcept
{
    ChunkConstants k;
    // The character is held to 0..1 once more, although derive() has already held it.
    k.c = clamp (shared->character, 0.0f, 1.0f);
    const float c = k.c;
    const float dt = invSampleRate;

    // Slow drift and amplitude wobble: sines of a few hundredths of a hertz, evaluated at the
    // chunk's ends and followed linearly in between (the curve's bend over a chunk is far below
    // float resolution of the result).
    k.slowDrift = c > 0.05f;

    if (k.slowDrift)
    {
        // Example: analogDrift 1 with character 0.5 gives an amplitude of 0.125. Each chunk's
        // drift is a straight line between the sines at its two ends.
        const float a = 0.25f * shared->analogDrift * c;

        for (int j = 0; j < 3; ++j)
        {
            auto& phase = driftPhases[(size_t)j];
            auto& cache = driftSines[(size_t)j];
            k.driftFrom[j] = a * sinOfCycle (phase, cache);
            phase += driftRates[j] * dt * (float)n;
            // Wraps the phase into 0..1 for the next chunk.
            phase -= std::floor (phase);
            k.driftStep[j] = (a * sinOfCycle (phase, cache) - k.driftFrom[j]) / (float)n;
        }
    }

    k.wobble = shared->analogDrift > 0.0f;

    if (k.wobble)
    {
        // The gain wobbles around 1 by at most 0.0005 times analogDrift.
        const float a = shared->analogDrift * 0.0005f;
        k.wobbleFrom = 1.0f + a * sinOfCycle (wobblePhase, wobbleSine);
        wobblePhase += wobbleRate * dt * (float)n;
        wobblePhase -= std::floor (wobblePhase);
        k.wobbleStep = (1.0f + a * sinOfCycle (wobblePhase, wobbleSine) - k.wobbleFrom) / (float)n;
    }

    using Wheel = WheelDestination;
    // Exactly one of the four wheel amounts can be non-zero, according to the destination. The
    // sine is needed only for vibrato or tremolo with the wheel moved.
    k.wheelSine = modWheel != 0.0f &&
                  (shared->modWheelDest == Wheel::vibrato || shared->modWheelDest == Wheel::tremolo);
    k.wheelPitch = shared->modWheelDest == Wheel::lfoDepth ? 2.0f * modWheel : 0.0f;
    k.wheelCutoff = shared->modWheelDest == Wheel::filter ? 2.0f * modWheel : 0.0f;
    k.vibrato = shared->modWheelDest == Wheel::vibrato ? 0.3f * modWheel : 0.0f;
    k.tremolo = shared->modWheelDest == Wheel::tremolo ? 0.5f * modWheel : 0.0f;

    // Example: the wheel fully up (about +1) with a 2-semitone range gives about +2. Add the
    // unison detune and this voice's fixed offset of up to ±0.05·c.
    k.staticPitch = pitchWheel * shared->bendRange + unisonDetune + 0.05f * c * voiceOffset;
    k.driftScale = shared->analogDrift * (0.0425f * c + 0.0075f);
    k.walkStep = walkStep();
    k.walkDecay = walkDecay();
    k.on1 = vco1.isOn();
    k.on2 = vco2.isOn();
    k.on3 = vco3.isOn();
    k.sync = shared->oscSync && k.on2;
    k.gainBase = velocity;
    k.lfo1 = shared->lfoBuffer1;
    k.lfo2 = shared->lfoBuffer2;
    // Comes to -1 when the layer has no LFO samples.
    k.lastLfo = shared->lfoBufferLength - 1;
    return k;
}
