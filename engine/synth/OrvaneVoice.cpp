/*
 * Renders one synth voice. Three oscillators with cross FM, hard sync and poly-mod, plus sub,
 * noise and ring terms, are mixed into a filter whose cutoff, resonance and envelope input are
 * built per sample; gain and constant-power pan then apply on the way to the output. applySettings
 * and setLfoInputs supply the block's settings and LFO buffers, and startNote sets up glide and
 * triggers the three envelopes. renderNextBlock works in chunks: beginBlock fixes the per-call mod
 * sources, renderFilterInput fills the chunk arrays either sample by sample or in whole-chunk
 * passes, and addChunk mixes the filtered chunk in. The voice ends when its amp envelope falls
 * idle or its hard-stop fade runs out.
 */
#include "engine/synth/OrvaneVoice.h"
#include "dsp/TargetClones.h"

#include "dsp/SafeSetting.h"
#include "engine/synth/OrvaneSound.h"

#include <algorithm>
#include <cmath>

using voicemath::clamp;

namespace
{
constexpr float halfPi = 1.57079632679489661923f;
constexpr float driftRates[3] = {0.06f, 0.09f, 0.12f}; // Hz, VCO1..VCO3
constexpr float wobbleRate = 0.05f;                    // Hz
constexpr float wheelLfoRate = 5.0f;                   // Hz

// The phase is in cycles, so 0..1 is one full turn.
float sinOfCycle (float phase) noexcept
{
    return std::sin (voicemath::twoPi * phase);
}
} // namespace

OrvaneVoice::OrvaneVoice()
{
    vco1.setOn (true);
    vco2.setOn (false);
    vco3.setOn (false);
    random.setSeedRandomly();
    // Gives the voice valid rates and increments before the real prepare, with no per-voice pitch
    // offset.
    prepareVoice (44100.0, 0.0f);
}

bool OrvaneVoice::canPlaySound (juce::SynthesiserSound* sound)
{
    return dynamic_cast<OrvaneSound*> (sound) != nullptr;
}

void OrvaneVoice::setSeed (juce::int64 seed) noexcept
{
    // One seed fixes the voice's generator and all four of its sources, each seeded from its own
    // offset of it.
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
    // The drift walk's step scales with the square root of the sample period, so its spread per
    // second does not depend on the rate. At 48 kHz the root is about 0.00456, which gives a
    // walkStep of about 0.00365.
    sqrtDt = (float)std::sqrt (1.0 / newSampleRate);
    // Radians per sample of the 5 Hz wheel sine, about 0.000654 at 48 kHz.
    wheelLfoIncrement = (float)(juce::MathConstants<double>::twoPi * wheelLfoRate / newSampleRate);

    for (auto* osc : {&vco1, &vco2, &vco3})
        osc->prepare (newSampleRate);

    sub.prepare (newSampleRate);
    noise.prepare (newSampleRate);
    filter.prepare (newSampleRate);

    for (auto* env : {&filterEnv, &ampEnv, &modEnv})
        env->prepare (newSampleRate);

    // The hard-stop fade is 5 ms long and linear. At 48 kHz the step is 1/240 per sample, so the
    // gain reaches 0 after 240 samples.
    fadeStep = (float)(1.0 / (0.005 * newSampleRate));
    // voiceOffset enters staticPitch as 0.05 * character * voiceOffset semitones.
    voiceOffset = randomOffset;
}

void OrvaneVoice::applySettings (const Settings& s) noexcept
{
    using safesetting::held;

    OrvaneOscillator* oscillators[3] = {&vco1, &vco2, &vco3};
    // Character is held to 0..1 with 0.5 as the fallback, and the same value goes to the
    // oscillators, filter and envelopes.
    const auto heldCharacter = held (s.character, 0.0f, 1.0f, 0.5f);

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
        osc.setCharacter (heldCharacter);
        vcoLevels[k] = held (o.level, 0.0f, 1.0f, 0.0f);
    }

    character = heldCharacter;
    // Oscillators start at a random phase only when character is above 0.08.
    randomPhase = heldCharacter > 0.08f;

    subOn = s.subOn;
    sub.setOn (s.subOn);
    sub.setLevel (s.subLevel);

    noise.setLevel (s.noiseLevel);
    noise.setType (s.noiseType);
    noise.setPitch (s.noisePitch);
    noise.setTrack (s.noiseTrack);
    // Read after the level and type are set; when it is false, rendering skips noise.process.
    noiseOn = noise.isOn();

    ringOn = s.ringOn;
    ringLevel = held (s.ringLevel, 0.0f, 1.0f, 0.0f);
    ring1x2 = held (s.ring1x2, 0.0f, 1.0f, 1.0f);
    ring1x3 = held (s.ring1x3, 0.0f, 1.0f, 0.0f);

    filter.setCutoff (s.cutoff);
    filter.setResonance (s.resonance);
    filter.setDrive (s.drive);
    filter.setKeyTrack (s.keyTrack);
    filter.setVelocityAmount (s.filterVelocity);
    filter.setRouting (s.routing);
    filter.setType (s.filterType);
    filter.setCharacter (heldCharacter);
    // beginBlock scales this by the note's velocity to get the filter's envelope amount.
    egAmountSetting = held (s.egAmount, 0.0f, 1.0f, 0.0f);

    const std::pair<DAHDSREnvelope*, const Settings::Envelope*> envelopes[3] = {
        {&filterEnv, &s.filterEnv}, {&ampEnv, &s.ampEnv}, {&modEnv, &s.modEnv}};

    for (const auto& [env, e] : envelopes)
    {
        env->setParameters (e->delayMs, e->attackMs, e->holdMs, e->decayMs, e->sustain, e->releaseMs,
                            e->loop);
        env->setCurveAmount (heldCharacter);
    }

    // With no enabled route, rendering skips the matrix entirely. Any enabled route that reads
    // VCO2 or VCO3 forces the sample-by-sample path.
    routesUsed = false;
    routesReadOscillators = false;

    for (int r = 0; r < ModMatrix::numMatrixRows; ++r)
    {
        const auto& route = s.routes[(size_t)r];
        modMatrix.setRoute (r, route);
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

void OrvaneVoice::setLfoInputs (const float* buffer1, const float* buffer2, int length, float depth1,
                                float depth2, bool aftertouchOn) noexcept
{
    // The pointers are kept, not copied, and are read during rendering. length bounds the reads,
    // and samples past it reuse the last entry.
    lfoBuffer1 = buffer1;
    lfoBuffer2 = buffer2;
    lfoBufferLength = length;
    lfo1Depth = safesetting::held (depth1, 0.0f, 1.0f, 0.0f);
    lfo2Depth = safesetting::held (depth2, 0.0f, 1.0f, 0.0f);
    aftertouchEnabled = aftertouchOn;
}

void OrvaneVoice::startNote (int midiNoteNumber, float newVelocity, juce::SynthesiserSound*,
                             int currentPitchWheelPosition)
{
    // The note starts with the current bend already applied.
    pitchWheelMoved (currentPitchWheelPosition);

    // Equal-tempered pitch: note 69 gives 440 Hz and note 57 gives 220 Hz.
    const auto f = (float)(440.0 * std::pow (2.0, (midiNoteNumber - 69) / 12.0));

    // Glide needs a source above 10 Hz, a time above 0.1 ms and a pitch change of more than 0.1
    // Hz. In glideMode 1 it also needs a legato note.
    if (glideOn && glideSourceFrequency > 10.0f && glideTimeMs > 0.1f &&
        std::abs (glideSourceFrequency - f) > 0.1f && (glideMode != 1 || legatoNote))
    {
        // The offset is in semitones from the new note back to the source. A 220 Hz source gliding
        // to 440 Hz starts at -12, and 100 ms at 48 kHz gives 4800 samples.
        glideStartOffset = glideOffset = 12.0f * std::log2 (glideSourceFrequency / f);
        glideCounter = 0;
        glideLength = (std::int32_t) (glideTimeMs * 0.001f * (float)sampleRate);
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

    vco1.noteOn (f, randomPhase);
    vco2.noteOn (f, randomPhase);
    vco3.noteOn (f, randomPhase);
    sub.noteOn (f);
    noise.setNoteFrequency (f);
    filter.setNoteFrequency (f);
    filter.reset();

    filterEnv.trigger();
    ampEnv.trigger();
    modEnv.trigger();

    // The per-note random source lies in 0..1 and is kept below 1.
    modMatrix.sources[ModSource::noteRandom] = std::min (random.nextFloat(), 0.9999999f);

    noteFrequency = f;
    active = true;

    playingChannel = 0;

    // playingChannel is the lowest channel from 1 to 16 that isPlayingChannel reports, or 0 if
    // there is none.
    for (int channel = 1; channel <= 16 && playingChannel == 0; ++channel)
        if (isPlayingChannel (channel))
            playingChannel = channel;
}

void OrvaneVoice::stopNote (float, bool allowTailOff)
{
    // A tail-off only releases the envelopes; the note stays assigned until the amp envelope falls
    // idle.
    if (allowTailOff)
    {
        filterEnv.release();
        ampEnv.release();
        modEnv.release();
        return;
    }

    // A sounding voice fades out over 5 ms while the synth already counts it as free. A later
    // startNote clears fading, which cuts that fade short.
    if (active && !ampEnv.isIdle())
        fading = true;
    else
        resetVoice();

    playingChannel = 0;
    clearCurrentNote();
}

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
    // Called when the voice falls silent on its own, so the synth can reassign it.
    active = false;
    playingChannel = 0;
    clearCurrentNote();
}

void OrvaneVoice::pitchWheelMoved (int newPitchWheelValue)
{
    // Centre 8192 maps to 0, 0 maps to -1 and 16383 maps to about 0.99988.
    pitchWheel = (float)(newPitchWheelValue - 8192) / 8192.0f;
}

void OrvaneVoice::controllerMoved (int controllerNumber, int newControllerValue)
{
    // Only CC1, the mod wheel, and CC11, expression, are read, each scaled to 0..1; other
    // controllers are ignored.
    if (controllerNumber == 1)
        modWheel = (float)newControllerValue / 127.0f;
    else if (controllerNumber == 11)
        expression = (float)newControllerValue / 127.0f;
}

void OrvaneVoice::renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples)
{
    if (!beginBlock (numSamples))
        return;

    // Each chunk is at most chunkSize samples; the last one takes the remainder.
    for (int done = 0; done < numSamples; done += chunkSize)
    {
        const int n = std::min (chunkSize, numSamples - done);
        const int start = startSample + done;
        const int written = renderFilterInput (start, n);
        // The filter runs only over the written samples, which can be fewer than n when the voice
        // ended inside the chunk.
        filter.process (chunkX, chunkCutoff, chunkReso, chunkEnv, chunkY, written);

        // addChunk returns false once the voice has ended, which skips the remaining chunks.
        if (!addChunk (outputBuffer, start, written))
            return;
    }
}

bool OrvaneVoice::beginBlock (int numSamples) noexcept
{
    // A voice that is inactive or whose amp envelope is idle stops here, and its note is freed if
    // the synth still holds it.
    if (!active || ampEnv.isIdle())
    {
        active = false;

        if (isVoiceActive())
            endVoice();

        return false;
    }

    filter.setVelocity (velocity);
    // For example, velocity 0.5 and an EG amount of 0.8 give an envelope amount of 0.4.
    filter.setEnvAmount (velocity * egAmountSetting);

    // The filter's velocity is updated even for an empty call.
    if (numSamples < 1)
        return false;

    // Sources that stand still for the call.
    auto& sources = modMatrix.sources;
    sources[ModSource::velocity] = velocity;
    sources[ModSource::aftertouch] = aftertouchEnabled ? aftertouch : 0.0f;
    sources[ModSource::modWheel] = modWheel;
    sources[ModSource::expression] = expression;
    // Note 64 gives a key position of about 0.504.
    sources[ModSource::keyPosition] = (float)noteNumber / 127.0f;
    sources[ModSource::character] = character;

    for (int m = 0; m < 4; ++m)
        sources[(size_t)(ModSource::macro1 + m)] = macros[(size_t)m];

    return true;
}

bool OrvaneVoice::addChunk (juce::AudioBuffer<float>& outputBuffer, int start, int written) noexcept
{
    // chunkGain already holds the amp envelope, tremolo, velocity, route amp, wobble and fade.
    for (int i = 0; i < written; ++i)
        chunkY[i] *= chunkGain[i];

    const int numChannels = outputBuffer.getNumChannels();
    float* left = numChannels > 0 ? outputBuffer.getWritePointer (0) : nullptr;
    float* right = numChannels > 1 ? outputBuffer.getWritePointer (1) : nullptr;
    // Only stereo output also takes voiceGain.
    const float outGain = numChannels > 1 ? masterVolume * voiceGain : masterVolume;

    if (right != nullptr)
    {
        // The -1 sentinel lies outside the clamped 0..1 pan, so the first sample always computes
        // gains. Gains are recomputed only when the pan changes. Pan 0.5 gives about 0.7071 *
        // outGain on each side, and panL² + panR² always equals outGain².
        float lastPan = -1.0f, panL = 0.0f, panR = 0.0f;

        for (int i = 0; i < written; ++i)
        {
            if (chunkPan[i] != lastPan)
            {
                lastPan = chunkPan[i];
                const float theta = lastPan * halfPi;
                panL = std::cos (theta) * outGain;
                panR = std::sin (theta) * outGain;
            }

            const float s = chunkY[i];
            left[start + i] += s * panL;
            right[start + i] += s * panR;
        }
    }
    else if (left != nullptr)
    {
        for (int i = 0; i < written; ++i)
            left[start + i] += chunkY[i] * outGain;
    }

    // active was cleared inside the chunk when the envelope fell idle or the fade ran out.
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

    // The VCO2 and VCO3 sources are the previous sample's oscillator outputs, and only the
    // per-sample loop feeds them into the matrix.
    if (sampleBySample || routesReadOscillators)
        return renderChunkSampleBySample (k, start, n);

    return renderChunkInPasses (k, start, n);
}

OrvaneVoice::ChunkConstants OrvaneVoice::beginChunk (int n) noexcept
{
    ChunkConstants k;
    k.c = clamp (character, 0.0f, 1.0f);
    const float c = k.c;
    const float dt = invSampleRate;

    // Slow drift and amplitude wobble: sines of a few hundredths of a hertz, evaluated at the
    // chunk's ends and followed linearly in between (the curve's bend over a chunk is far below
    // float resolution of the result).
    k.slowDrift = c > 0.05f;

    if (k.slowDrift)
    {
        // Drift amplitude in semitones: at analogDrift 1 and character 1 it is ±0.25.
        const float a = 0.25f * analogDrift * c;

        for (int j = 0; j < 3; ++j)
        {
            auto& phase = driftPhases[(size_t)j];
            k.driftFrom[j] = a * sinOfCycle (phase);
            // Advancing the phase by the whole chunk makes driftFrom + driftStep * n land on the
            // end value, so the chunk's last sample hits it exactly.
            phase += driftRates[j] * dt * (float)n;
            phase -= std::floor (phase);
            k.driftStep[j] = (a * sinOfCycle (phase) - k.driftFrom[j]) / (float)n;
        }
    }

    k.wobble = analogDrift > 0.0f;

    if (k.wobble)
    {
        // At analogDrift 1 the gain wobbles by ±0.05%.
        const float a = analogDrift * 0.0005f;
        k.wobbleFrom = 1.0f + a * sinOfCycle (wobblePhase);
        wobblePhase += wobbleRate * dt * (float)n;
        wobblePhase -= std::floor (wobblePhase);
        k.wobbleStep = (1.0f + a * sinOfCycle (wobblePhase) - k.wobbleFrom) / (float)n;
    }

    // Wheel destinations: 0 is vibrato from the 5 Hz sine, 1 is a constant cutoff offset, 2 scales
    // LFO1 into pitch, and 3 is tremolo. With destination 3 and the wheel fully up, the tremolo
    // gain swings between 0.5 and 1.
    k.wheelSine = modWheel != 0.0f && (modWheelDest == 0 || modWheelDest == 3);
    k.wheelPitch = modWheelDest == 2 ? 2.0f * modWheel : 0.0f;
    k.wheelCutoff = modWheelDest == 1 ? 2.0f * modWheel : 0.0f;
    k.vibrato = modWheelDest == 0 ? 0.3f * modWheel : 0.0f;
    k.tremolo = modWheelDest == 3 ? 0.5f * modWheel : 0.0f;

    // Bend, unison detune and the per-voice offset, in semitones. A full bend with bendRange 2
    // adds +2.
    k.staticPitch = pitchWheel * bendRange + unisonDetune + 0.05f * c * voiceOffset;
    // At analogDrift 1 the walk's scale runs from 0.0075 at character 0 to 0.05 at character 1.
    k.driftScale = analogDrift * (0.0425f * c + 0.0075f);
    k.walkStep = 0.8f * sqrtDt;
    // A leak toward 0 of about 6.25e-6 per sample at 48 kHz.
    k.walkDecay = 1.0f - 0.3f * dt;
    k.on1 = vco1.isOn();
    k.on2 = vco2.isOn();
    k.on3 = vco3.isOn();
    k.sync = oscSync && k.on2;
    k.gainBase = velocity;
    // The last readable LFO index, or -1 when there is no buffer.
    k.lastLfo = lfoBufferLength - 1;
    return k;
}

inline void OrvaneVoice::lfoValuesAt (const ChunkConstants& k, int sample, float& l1,
                                      float& l2) const noexcept
{
    l1 = 0.0f;
    l2 = 0.0f;

    if (lfoBufferLength >= 1)
    {
        const int j = std::min (sample, k.lastLfo);
        l1 = lfoBuffer1 != nullptr ? lfoBuffer1[j] : 0.0f;
        l2 = lfoBuffer2 != nullptr ? lfoBuffer2[j] : 0.0f;
    }
}

inline float OrvaneVoice::nextGlideOffset() noexcept
{
    if (glideLength >= 1 && glideCounter < glideLength)
    {
        // A linear ramp from glideStartOffset to 0: halfway through, the offset is half the start
        // value.
        glideOffset = (1.0f - (float)glideCounter / (float)glideLength) * glideStartOffset;
        ++glideCounter;
    }
    else
    {
        glideOffset = 0.0f;
    }

    return glideOffset;
}

inline float OrvaneVoice::nextDriftWalk (const ChunkConstants& k) noexcept
{
    const float u = std::min (random.nextFloat(), 0.9999999f);
    // A leaky random step, held to ±3.
    driftWalk =
        voicemath::clampOrdered (driftWalk * k.walkDecay + k.walkStep * (2.0f * u - 1.0f), -3.0f, 3.0f);
    return driftWalk;
}

inline float OrvaneVoice::nextWheelSine (const ChunkConstants& k) noexcept
{
    wheelLfoPhase += wheelLfoIncrement;

    // A single subtraction is enough to wrap, because the increment is far below one turn.
    if (wheelLfoPhase > voicemath::twoPi)
        wheelLfoPhase -= voicemath::twoPi;

    // The phase keeps advancing while the sine is unused, so it stays continuous when the wheel
    // starts to move.
    return k.wheelSine ? std::sin (wheelLfoPhase) : 0.0f;
}

ORVANE_TARGET_CLONES int OrvaneVoice::renderChunkSampleBySample (const ChunkConstants& k, int start,
                                                                 int n) noexcept
{
    auto& sources = modMatrix.sources;

    int written = n;

    for (int i = 0; i < n; ++i)
    {
        float l1, l2;
        lfoValuesAt (k, start + i, l1, l2);

        const float ef = filterEnv.process();
        const float ea = ampEnv.process();
        const float em = modEnv.process();

        float dPitch = 0.0f, d1Pitch = 0.0f, d2Pitch = 0.0f, d3Pitch = 0.0f;
        float d1Pw = 0.0f, d2Pw = 0.0f, d3Pw = 0.0f;
        float dCutoff = 0.0f, dReso = 0.0f, dAmp = 0.0f, dPan = 0.0f;
        float dFm21 = 0.0f, dFm31 = 0.0f, dFm32 = 0.0f, dDepth1 = 0.0f, dDepth2 = 0.0f;

        if (routesUsed)
        {
            sources[ModSource::lfo1] = l1;
            sources[ModSource::lfo2] = l2;
            sources[ModSource::filterEnv] = ef;
            sources[ModSource::modEnv] = em;
            // These are the previous sample's outputs, because this sample's are computed after
            // the matrix runs.
            sources[ModSource::vco2] = lastVco2;
            sources[ModSource::vco3] = lastVco3;
            modMatrix.apply();
            dPitch = modMatrix.dest (ModDest::pitch);
            d1Pitch = modMatrix.dest (ModDest::vco1Pitch);
            d2Pitch = modMatrix.dest (ModDest::vco2Pitch);
            d3Pitch = modMatrix.dest (ModDest::vco3Pitch);
            d1Pw = modMatrix.dest (ModDest::vco1PulseWidth);
            d2Pw = modMatrix.dest (ModDest::vco2PulseWidth);
            d3Pw = modMatrix.dest (ModDest::vco3PulseWidth);
            dCutoff = modMatrix.dest (ModDest::cutoff);
            dReso = modMatrix.dest (ModDest::resonance);
            dAmp = modMatrix.dest (ModDest::amp);
            dPan = modMatrix.dest (ModDest::pan);
            dFm21 = modMatrix.dest (ModDest::fm2to1);
            dFm31 = modMatrix.dest (ModDest::fm3to1);
            dFm32 = modMatrix.dest (ModDest::fm3to2);
            dDepth1 = modMatrix.dest (ModDest::lfo1Depth);
            dDepth2 = modMatrix.dest (ModDest::lfo2Depth);
        }

        const float d1 = clamp (lfo1Depth + dDepth1, 0.0f, 1.0f);
        const float d2 = clamp (lfo2Depth + dDepth2, 0.0f, 1.0f);

        const float glide = nextGlideOffset();
        const float walk = nextDriftWalk (k);

        // All terms are in semitones; LFO1 at depth 1 adds 2 semitones per unit of its value.
        float pitch = glide + 12.0f * dPitch + k.staticPitch + 2.0f * d1 * l1 + k.driftScale * walk;

        const float sw = nextWheelSine (k);
        pitch += k.vibrato * sw + k.wheelPitch * l1;

        const float step = (float)(i + 1);
        const float r1 = k.slowDrift ? k.driftFrom[0] + k.driftStep[0] * step : 0.0f;
        const float r2 = k.slowDrift ? k.driftFrom[1] + k.driftStep[1] * step : 0.0f;
        const float r3 = k.slowDrift ? k.driftFrom[2] + k.driftStep[2] * step : 0.0f;

        const float pwb = l1 * pwmDepth;

        float o3 = 0.0f;

        // VCO3 runs first and takes no FM, since its output drives VCO2 and VCO1.
        if (k.on3)
            o3 = vco3.processRaw (pwb + 0.4f * d3Pw, pitch + r3 + 12.0f * d3Pitch, 0.0f);

        float o2 = 0.0f;

        if (k.on2)
        {
            // VCO2's FM takes VCO3 at this sample directly and VCO3's previous sample through the
            // poly-mod.
            const float fm2 = o3 * (fm3to2 + 0.6f * dFm32) + lastVco3 * polyModAmounts[vco3Vco2Freq];
            const float before = vco2.getPhase();
            o2 = vco2.processRaw (pwb + 0.4f * d2Pw, pitch + r2 + 12.0f * d2Pitch, fm2);

            // A drop in VCO2's phase marks a wrap, which restarts VCO1 before VCO1 renders this
            // sample.
            if (k.sync && vco2.getPhase() < before)
                vco1.resetPhase();
        }

        float o1 = 0.0f;

        if (k.on1)
        {
            const float fm1 = o2 * (fm2to1 + 0.6f * dFm21) + o3 * (fm3to1 + 0.6f * dFm31) +
                              ef * polyModAmounts[fegVco1Freq] + lastVco2 * polyModAmounts[vco2Vco1Freq] +
                              lastVco3 * polyModAmounts[vco3Vco1Freq];
            const float pw1 =
                pwb + ef * polyModAmounts[fegVco1Pw] + lastVco2 * polyModAmounts[vco2Vco1Pw] + 0.4f * d1Pw;
            o1 = vco1.processRaw (pw1, pitch + r1 + 12.0f * d1Pitch, fm1);
        }

        lastVco2 = o2;
        lastVco3 = o3;

        float x = vcoLevels[0] * o1 + vcoLevels[1] * o2 + vcoLevels[2] * o3;

        if (subOn)
            x += sub.process();

        if (ringOn)
            x += 3.0f * ringLevel * (ring1x2 * o1 * o2 + ring1x3 * o1 * o3);

        if (noiseOn)
            x += noise.process();

        chunkX[i] = x;
        chunkCutoff[i] = dCutoff + ef * polyModAmounts[fegFilter] + o2 * polyModAmounts[vco2Filter] +
                         o3 * polyModAmounts[vco3Filter] + 2.0f * d2 * l2 + k.wheelCutoff;
        chunkReso[i] = dReso;
        chunkEnv[i] = ef;

        const float trem = 1.0f - k.tremolo * (0.5f + 0.5f * sw);
        const float amp = std::max (1.0f + dAmp, 0.0f);
        float g = ea * trem * k.gainBase * amp;

        chunkPan[i] = clamp (unisonPan + 0.5f * dPan, 0.0f, 1.0f);

        if (k.wobble)
            g *= k.wobbleFrom + k.wobbleStep * step;

        if (fading)
        {
            // When the fade reaches 0 the voice resets and this sample is not written, since
            // written = i.
            fadeGain -= fadeStep;

            if (fadeGain <= 0.0f)
            {
                resetVoice();
                written = i;
                break;
            }

            g *= fadeGain;
        }

        chunkGain[i] = g;

        // Here the sample where the envelope fell idle is still written, since written = i + 1.
        if (ampEnv.isIdle())
        {
            active = false;
            written = i + 1;
            break;
        }
    }

    return written;
}

ORVANE_TARGET_CLONES int OrvaneVoice::renderChunkInPasses (const ChunkConstants& k, int start, int n) noexcept
{
    auto& sources = modMatrix.sources;

    // The amplitude envelope first: the voice ends after the sample at which it falls idle. Idle
    // is where it stays, so running it over the whole chunk changes nothing past that sample; only
    // when it got there is the chunk run again sample by sample, to find the sample.
    float ea[chunkSize];
    // A copy to rewind to if the envelope falls idle somewhere inside the chunk.
    const DAHDSREnvelope ampAtStart = ampEnv;
    ampEnv.process (ea, n);
    int idleAt = n;

    if (ampEnv.isIdle())
    {
        // Rewinds and reruns the envelope one sample at a time to find where it fell idle.
        ampEnv = ampAtStart;

        for (int i = 0; i < n && idleAt == n; ++i)
        {
            ea[i] = ampEnv.process();

            if (ampEnv.isIdle())
                idleAt = i;
        }
    }

    // How many samples every unit advances: through the sample where the envelope falls idle or
    // the hard-stop fade runs out, whichever comes first (the fade's own last sample is silent).
    int count = idleAt < n ? idleAt + 1 : n;
    // For example, with n 64 and idle at sample 10, count is 11. A fade that ends earlier shortens
    // count again below.
    int written = count;
    bool fadeEnded = false;
    const bool fadingNow = fading;
    float fadeGains[chunkSize];

    if (fadingNow)
    {
        for (int i = 0; i < count; ++i)
        {
            fadeGain -= fadeStep;
            fadeGains[i] = fadeGain;

            // For example, with fadeGain 0.01 and a step of 1/240, the gain falls to 0 or below on
            // the third sample, so count is 3 and written is 2.
            if (fadeGain <= 0.0f)
            {
                fadeEnded = true;
                count = i + 1;
                written = i;
                break;
            }
        }
    }

    // The other two envelopes for exactly those samples: a retriggered envelope starts from
    // where it stands.
    float ef[chunkSize], em[chunkSize];
    // The filter and mod envelopes advance only count samples, just as the per-sample path stops
    // where the voice ends.
    filterEnv.process (ef, count);
    modEnv.process (em, count);

    // The controls: what runs on from sample to sample first (glide, the drift walk and the
    // wheel's sine), then the matrix and everything made from them, over the whole chunk at once.
    float l1s[chunkSize], l2s[chunkSize], glides[chunkSize], walks[chunkSize], sines[chunkSize];
    float routeOut[ModDest::count][chunkSize];
    // A zero row read in place of routeOut when no route is enabled, so the passes below need no
    // branch.
    static constexpr float noRoute[chunkSize]{};

    for (int i = 0; i < count; ++i)
    {
        float l1, l2;
        lfoValuesAt (k, start + i, l1, l2);

        l1s[i] = l1;
        l2s[i] = l2;

        // Glide, walk and wheel sine each depend on their previous state, so they are stepped in
        // sample order.
        glides[i] = nextGlideOffset();

        walks[i] = nextDriftWalk (k);

        sines[i] = nextWheelSine (k);
    }

    if (routesUsed)
    {
        // Every destination a matrix row can choose (the first choice is "none"); those no
        // route writes stay 0.
        for (size_t choice = 1; choice < kMatrixDestMap.size(); ++choice)
            std::fill (routeOut[kMatrixDestMap[choice]], routeOut[kMatrixDestMap[choice]] + count, 0.0f);

        std::array<const float*, ModSource::count> perSample{};
        perSample[ModSource::lfo1] = l1s;
        perSample[ModSource::lfo2] = l2s;
        perSample[ModSource::filterEnv] = ef;
        perSample[ModSource::modEnv] = em;
        modMatrix.applyChunk (perSample, routeOut, count);

        // The sources keep the chunk's last values, as the per-sample path leaves them.
        sources[ModSource::lfo1] = l1s[count - 1];
        sources[ModSource::lfo2] = l2s[count - 1];
        sources[ModSource::filterEnv] = ef[count - 1];
        sources[ModSource::modEnv] = em[count - 1];
    }

    const auto routed = [&] (int d) -> const float* { return routesUsed ? routeOut[d] : noRoute; };
    const float *dPitch = routed (ModDest::pitch), *d1Pitch = routed (ModDest::vco1Pitch),
                *d2Pitch = routed (ModDest::vco2Pitch), *d3Pitch = routed (ModDest::vco3Pitch),
                *d1Pw = routed (ModDest::vco1PulseWidth), *d2Pw = routed (ModDest::vco2PulseWidth),
                *d3Pw = routed (ModDest::vco3PulseWidth), *dCutoff = routed (ModDest::cutoff),
                *dReso = routed (ModDest::resonance), *dAmp = routed (ModDest::amp),
                *dPan = routed (ModDest::pan), *dFm21 = routed (ModDest::fm2to1),
                *dFm31 = routed (ModDest::fm3to1), *dFm32 = routed (ModDest::fm3to2),
                *dDepth1 = routed (ModDest::lfo1Depth), *dDepth2 = routed (ModDest::lfo2Depth);

    float pitch1[chunkSize], pitch2[chunkSize], pitch3[chunkSize];
    float pw1[chunkSize], pw1Route[chunkSize], pw2[chunkSize], pw3[chunkSize];
    float fm21[chunkSize], fm31[chunkSize], fm32[chunkSize];
    float cutoffBase[chunkSize], cutoffLfo[chunkSize];

    const float depth1 = lfo1Depth, depth2 = lfo2Depth, staticPitch = k.staticPitch,
                driftScale = k.driftScale, vibrato = k.vibrato, wheelPitch = k.wheelPitch, pwm = pwmDepth,
                fmAmount32 = fm3to2, fmAmount21 = fm2to1, fmAmount31 = fm3to1,
                pwFromEnv = polyModAmounts[fegVco1Pw], cutoffFromEnv = polyModAmounts[fegFilter],
                tremolo = k.tremolo, gainBase = k.gainBase, pan = unisonPan;
    const bool slowDrift = k.slowDrift;
    const float from1 = k.driftFrom[0], from2 = k.driftFrom[1], from3 = k.driftFrom[2];
    const float step1 = k.driftStep[0], step2 = k.driftStep[1], step3 = k.driftStep[2];

    float r1s[chunkSize], r2s[chunkSize], r3s[chunkSize];

    for (int i = 0; i < count; ++i)
    {
        const float step = (float)(i + 1);
        r1s[i] = slowDrift ? from1 + step1 * step : 0.0f;
        r2s[i] = slowDrift ? from2 + step2 * step : 0.0f;
        r3s[i] = slowDrift ? from3 + step3 * step : 0.0f;
    }

    for (int i = 0; i < count; ++i)
    {
        const float l1 = l1s[i];
        const float d1 = clamp (depth1 + dDepth1[i], 0.0f, 1.0f);
        float pitch = glides[i] + 12.0f * dPitch[i] + staticPitch + 2.0f * d1 * l1 + driftScale * walks[i];
        pitch += vibrato * sines[i] + wheelPitch * l1;

        pitch3[i] = pitch + r3s[i] + 12.0f * d3Pitch[i];
        pitch2[i] = pitch + r2s[i] + 12.0f * d2Pitch[i];
        pitch1[i] = pitch + r1s[i] + 12.0f * d1Pitch[i];
    }

    for (int i = 0; i < count; ++i)
    {
        const float pwb = l1s[i] * pwm;
        pw3[i] = pwb + 0.4f * d3Pw[i];
        pw2[i] = pwb + 0.4f * d2Pw[i];
        pw1[i] = pwb + ef[i] * pwFromEnv;
        pw1Route[i] = 0.4f * d1Pw[i];
        fm32[i] = fmAmount32 + 0.6f * dFm32[i];
        fm21[i] = fmAmount21 + 0.6f * dFm21[i];
        fm31[i] = fmAmount31 + 0.6f * dFm31[i];
    }

    for (int i = 0; i < count; ++i)
    {
        const float d2 = clamp (depth2 + dDepth2[i], 0.0f, 1.0f);
        cutoffBase[i] = dCutoff[i] + ef[i] * cutoffFromEnv;
        cutoffLfo[i] = 2.0f * d2 * l2s[i];
        chunkReso[i] = dReso[i];
        chunkEnv[i] = ef[i];
    }

    for (int i = 0; i < count; ++i)
    {
        const float trem = 1.0f - tremolo * (0.5f + 0.5f * sines[i]);
        const float amp = std::max (1.0f + dAmp[i], 0.0f);
        chunkGain[i] = ea[i] * trem * gainBase * amp;
        chunkPan[i] = clamp (pan + 0.5f * dPan[i], 0.0f, 1.0f);
    }

    if (k.wobble)
    {
        const float wobbleFrom = k.wobbleFrom, wobbleStep = k.wobbleStep;

        for (int i = 0; i < count; ++i)
            chunkGain[i] *= wobbleFrom + wobbleStep * (float)(i + 1);
    }

    if (fadingNow)
        for (int i = 0; i < count; ++i)
            chunkGain[i] *= fadeGains[i];

    // The oscillators, each over the whole chunk: VCO3, then VCO2 with FM from VCO3 (this
    // sample's and, through the poly-mod, the previous one's), then VCO1 with FM from both and
    // its phase restarted where VCO2's wrapped.
    float o1[chunkSize], o2[chunkSize], o3[chunkSize];
    float previous2[chunkSize], previous3[chunkSize], fmIn[chunkSize], pwIn[chunkSize];
    std::uint8_t wraps[chunkSize];

    if (k.on3)
    {
        for (int i = 0; i < count; ++i)
            fmIn[i] = 0.0f;

        vco3.process (pw3, pitch3, fmIn, nullptr, o3, nullptr, count);
    }
    else
    {
        std::fill (o3, o3 + count, 0.0f);
    }

    // previous3[i] is VCO3's output one sample earlier, starting from lastVco3. With count 3 it is
    // {lastVco3, o3[0], o3[1]}.
    previous3[0] = lastVco3;
    std::copy (o3, o3 + count - 1, previous3 + 1);

    if (k.on2)
    {
        const float fromPrevious3 = polyModAmounts[vco3Vco2Freq];

        for (int i = 0; i < count; ++i)
            fmIn[i] = o3[i] * fm32[i] + previous3[i] * fromPrevious3;

        // wraps flags the samples where VCO2's phase wrapped; with sync on they become VCO1's
        // restarts.
        vco2.process (pw2, pitch2, fmIn, nullptr, o2, wraps, count);
    }
    else
    {
        std::fill (o2, o2 + count, 0.0f);
    }

    previous2[0] = lastVco2;
    std::copy (o2, o2 + count - 1, previous2 + 1);

    const std::uint8_t* restarts = k.sync ? wraps : nullptr;

    if (k.on1)
    {
        const float fromEnv = polyModAmounts[fegVco1Freq], fromVco2 = polyModAmounts[vco2Vco1Freq],
                    fromVco3 = polyModAmounts[vco3Vco1Freq], pwFrom2 = polyModAmounts[vco2Vco1Pw];

        for (int i = 0; i < count; ++i)
        {
            fmIn[i] = o2[i] * fm21[i] + o3[i] * fm31[i] + ef[i] * fromEnv + previous2[i] * fromVco2 +
                      previous3[i] * fromVco3;
            pwIn[i] = pw1[i] + previous2[i] * pwFrom2 + pw1Route[i];
        }

        vco1.process (pwIn, pitch1, fmIn, restarts, o1, nullptr, count);
    }
    else
    {
        std::fill (o1, o1 + count, 0.0f);

        // With VCO1 off, its phase is still restarted at each VCO2 wrap, matching the per-sample
        // path.
        if (restarts != nullptr)
            for (int i = 0; i < count; ++i)
                if (restarts[i] != 0)
                    vco1.resetPhase();
    }

    // These carry into the next chunk's poly-mod and matrix sources.
    lastVco2 = o2[count - 1];
    lastVco3 = o3[count - 1];

    // The mix into the filter, term by term, and the cutoff's oscillator terms.
    const float level1 = vcoLevels[0], level2 = vcoLevels[1], level3 = vcoLevels[2];

    for (int i = 0; i < count; ++i)
        chunkX[i] = level1 * o1[i] + level2 * o2[i] + level3 * o3[i];

    if (subOn)
        sub.addTo (chunkX, count);

    if (ringOn)
    {
        const float ring = 3.0f * ringLevel, ring12 = ring1x2, ring13 = ring1x3;

        for (int i = 0; i < count; ++i)
            chunkX[i] += ring * (ring12 * o1[i] * o2[i] + ring13 * o1[i] * o3[i]);
    }

    if (noiseOn)
        for (int i = 0; i < count; ++i)
            chunkX[i] += noise.process();

    const float cutoffFrom2 = polyModAmounts[vco2Filter], cutoffFrom3 = polyModAmounts[vco3Filter],
                wheelCutoff = k.wheelCutoff;

    for (int i = 0; i < count; ++i)
        chunkCutoff[i] =
            cutoffBase[i] + o2[i] * cutoffFrom2 + o3[i] * cutoffFrom3 + cutoffLfo[i] + wheelCutoff;

    // Either way addChunk sees active false after mixing and ends the note.
    if (fadeEnded)
        resetVoice();
    else if (idleAt < n)
        active = false;

    return written;
}
