#pragma once

#include "dsp/SampleRandom.h"
#include "engine/voice/VoiceMath.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

// One of the voice's three oscillators: a saw / triangle / pulse mix or a seven-saw supersaw,
// followed by a character-dependent tone filter and a warmth stage. One sample per processRaw()
// call; the voice supplies the per-sample pulse-width offset, pitch offset and linear FM.
// Settings are pushed once per block; everything that depends only on them is derived when
// they change.
class OrvaneOscillator
{
public:
    // Frequency factors of octave indices 0..5 (index 5 is the lowest, "Lo").
    static constexpr std::array<float, 6> octaveMultipliers{0.5f, 1.0f, 2.0f, 4.0f, 8.0f, 0.125f};
    // Saw and pulse weights of waves 1..3 (wave 0 is the saw, wave 4 the supersaw).
    static constexpr std::array<float, 3> sawWeights{0.0f, 0.0f, 1.0f};
    static constexpr std::array<float, 3> pulseWeights{0.0f, 1.0f, 0.5f};
    static constexpr int numSideSaws = 6;

    OrvaneOscillator() { updateDerived(); }

    // Sets the sample rate and the rate-dependent stage coefficients.
    void prepare (double newSampleRate) noexcept;

    // Makes the random start phases repeatable.
    void setSeed (juce::int64 seed) noexcept { random.setSeed (seed); }

    // Per-block settings. A value that is not finite reads as the default named here.
    void setWave (int wave) noexcept;          // 0 saw, 1 triangle, 2 pulse, 3 saw + pulse, 4 supersaw
    void setPulseWidth (float width) noexcept; // held to 0.01..0.99, default 0.5
    void setOctaveIndex (int index) noexcept;  // 0..5; others play at the note's own octave
    void setTuneCents (float cents) noexcept;  // oscillator tune plus master tune, held to +-9600, default 0
    void setOn (bool shouldBeOn) noexcept { on = shouldBeOn; }
    void setShape (float apex) noexcept; // triangle apex position, held to 0..1, default 0.5
    void setCharacter (float newCharacter) noexcept; // held to 0..1, default 0.5

    // Starts a note: the base frequency, a random main phase when asked (else 0), new random side
    // phases and a cleared supersaw high-pass. The tone and warmth states run on, unless one of
    // them is not finite: then both start from 0.
    void noteOn (float frequency, bool randomPhase) noexcept;

    // One sample; 0 without any change of state while off.
    float processRaw (float pwMod, float pitchSemitones, float fmIn) noexcept;

    // n samples at once, bit for bit what n processRaw() calls give, with the main phase
    // restarted (as resetPhase() does) before every sample i whose resetBefore[i] is not 0
    // (resetBefore may be null: no restarts). wrapped, when not null, receives 1 for every sample
    // whose main phase ended below where it began, else 0. While off the outputs are 0 and only
    // the restarts touch the state. No array may overlap out.
    void process (const float* pwMod, const float* pitchSemitones, const float* fmIn,
                  const std::uint8_t* resetBefore, float* out, std::uint8_t* wrapped, int n) noexcept;

    // Hard sync: restarts the main phase.
    void resetPhase() noexcept { phase = 0.0f; }

    bool isOn() const noexcept { return on; }
    float getPhase() const noexcept { return phase; }
    float getSidePhase (int k) const noexcept { return sidePhases[(size_t)k]; }
    float getToneCoefficient() const noexcept { return toneCoefficient; }
    float getWarmthCoefficient() const noexcept { return warmthCoefficient; }

private:
    static constexpr int blockLength = 32; // the block form works in pieces of this many samples

    void processPiece (const float* pwMod, const float* pitchSemitones, const float* fmIn,
                       const std::uint8_t* resetBefore, float* out, std::uint8_t* wrapped, int n) noexcept;
    void renderSupersaw (const float* start, const float* inc, const float* pwMod, float* out,
                         int n) noexcept;
    float supersawWave (float p, float inc, float pwMod) noexcept;
    float drawUnit() noexcept { return std::min (random.nextFloat(), 0.9999999f); }
    void updateDerived() noexcept;
    void updateToneCoefficient() noexcept;
    float supersawDetune (float width) noexcept;

    double sampleRate = 44100.0;
    float phase = 0.0f;
    float baseFrequency = 440.0f;
    float sawWeight = 1.0f, pulseWeight = 0.0f;
    float pulseWidth = 0.5f;
    float tuneCents = 0.0f;
    bool on = true;
    float character = 0.0f;
    float shape = 0.5f;
    float toneState = 0.0f, warmthState = 0.0f;
    bool supersaw = false;
    std::array<float, numSideSaws> sidePhases{};
    float supersawHighPassState = 0.0f;
    float rateRatio = 1.0f;
    float toneCoefficient = 1.0f;
    float warmthCoefficient = 0.28f;
    std::int32_t octaveIndex = 1;
    SampleRandom random;

    // Derived from the settings above.
    float invSampleRate = 1.0f / 44100.0f;
    float maxFrequency = 0.49f * 44100.0f;
    float tunedFrequency = 440.0f; // base frequency x octave x tune
    float sawAmount = 1.0f;        // saw weight x (1 - 0.25 character)
    float warmthAmount = 1.0f;     // 1 - character
    float warmthGain = 1.45f;      // 1 + 0.45 warmth amount
    float invWarmthGain = 1.0f / 1.45f;
    bool symmetricTriangle = true; // shape exactly 0.5
    float apex = 0.5f, invApex = 2.0f, invFall = 2.0f;
    float lastDetuneWidth = -1.0f, lastDetune = 0.0f;
};

inline float OrvaneOscillator::processRaw (float pwMod, float pitchSemitones, float fmIn) noexcept
{
    using voicemath::clamp;
    using voicemath::polyBlep;

    if (!on)
        return 0.0f;

    float f = tunedFrequency;

    if (pitchSemitones != 0.0f)
        f *= voicemath::exp2 (pitchSemitones / 12.0f);

    if (fmIn != 0.0f)
        f = f + fmIn * f;

    const float inc = (f < 1.0f ? 1.0f : std::min (f, maxFrequency)) * invSampleRate;
    const float p = phase;
    float out;

    if (!supersaw)
    {
        out = 0.0f;

        if (sawAmount != 1.0f)
        {
            float tri;

            if (symmetricTriangle)
                tri = p < 0.5f ? 4.0f * p - 1.0f : 3.0f - 4.0f * p;
            else
                tri = p < apex ? 2.0f * p * invApex - 1.0f : 1.0f - 2.0f * (p - apex) * invFall;

            out = (1.0f - sawAmount) * tri;
        }

        if (sawAmount != 0.0f)
            out += sawAmount * (2.0f * p - 1.0f - polyBlep (p, inc));

        if (pulseWeight != 0.0f)
        {
            const float pw = clamp (pulseWidth + pwMod, 0.01f, 0.99f);
            float shifted = p + 1.0f - pw;
            shifted -= std::floor (shifted);
            const float pulse =
                (p < pw ? 1.0f : -1.0f) + polyBlep (p, inc) - polyBlep (shifted, inc) - (2.0f * pw - 1.0f);
            out += pulseWeight * pulse;
        }
    }
    else
    {
        out = supersawWave (p, inc, pwMod);
    }

    toneState += toneCoefficient * (out - toneState);
    out = toneState;

    if (warmthAmount > 0.001f)
    {
        warmthState += warmthCoefficient * (out - warmthState);
        const float b = out + 0.55f * warmthAmount * (out - warmthState);
        out = b + warmthAmount * (voicemath::tanh (warmthGain * b) * invWarmthGain - b);
    }

    phase = p + inc;

    if (phase >= 1.0f)
        phase -= 1.0f;

    return out;
}

// The supersaw at main phase p: six side saws around the main one, their phases advanced, then
// the high-pass that follows the pitch.
inline float OrvaneOscillator::supersawWave (float p, float inc, float pwMod) noexcept
{
    using voicemath::polyBlep;

    const float d = supersawDetune (pulseWidth + pwMod);
    const float factors[numSideSaws] = {1.0f - d,         1.0f - 0.62f * d, 1.0f - 0.21f * d,
                                        1.0f + 0.21f * d, 1.0f + 0.62f * d, 1.0f + d};
    float sides = 0.0f;

    for (int k = 0; k < numSideSaws; ++k)
    {
        const float incK = std::min (factors[k] * inc, 0.49f);
        float& q = sidePhases[(size_t)k];
        sides += 2.0f * q - 1.0f - polyBlep (q, incK);
        q += incK;

        if (q >= 1.0f)
            q -= 1.0f;
    }

    const float centre = 2.0f * p - 1.0f - polyBlep (p, inc);
    const float sum = (centre + 0.75f * sides) * 0.575f;
    const float a = std::min (voicemath::twoPi * inc, 0.9f);
    supersawHighPassState += a * (sum - supersawHighPassState);
    return sum - supersawHighPassState;
}

inline float OrvaneOscillator::supersawDetune (float width) noexcept
{
    if (width != lastDetuneWidth)
    {
        lastDetuneWidth = width;
        lastDetune = voicemath::pow (voicemath::clamp (width, 0.0f, 1.0f), 1.6f) * 0.048f;
    }

    return lastDetune;
}
