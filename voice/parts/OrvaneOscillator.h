#pragma once

#include "dsp/SampleRandom.h"
#include "voice/parts/VoiceMath.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

// The oscillator's per-sample formulas, each written once: the one-sample form (processRaw) and
// the block form (process) both call these, so they give the same bits.
namespace oscillatorsteps
{
constexpr float sideSpread[6] = {-1.0f, -0.62f, -0.21f, 0.21f, 0.62f, 1.0f}; // supersaw side saws
constexpr float sideSawLevel = 0.75f;   // of the side saws against the centre one
constexpr float supersawLevel = 0.575f; // of the supersaw's sum
constexpr float detuneCurve = 1.6f;     // supersaw detune: width to this power...
constexpr float detuneRange = 0.048f;   // ...times this
constexpr float warmthLift = 0.55f;     // the warmth stage's boost above its low-pass, per unit

// The frequency: the tuned frequency times the pitch factor (2^(semitones / 12)) where the pitch
// moves, then the linear FM.
inline float frequency (float tuned, float semitones, float pitchFactor, float fm) noexcept
{
    const float pitched = semitones != 0.0f ? tuned * pitchFactor : tuned;
    return fm != 0.0f ? pitched + fm * pitched : pitched;
}

// The phase increment: the frequency held to 1 Hz .. top, over the rate.
inline float increment (float f, float top, float invRate) noexcept
{
    return (f < 1.0f ? 1.0f : std::min (f, top)) * invRate;
}

inline float triangle (float p) noexcept
{
    return p < 0.5f ? 4.0f * p - 1.0f : 3.0f - 4.0f * p;
}

inline float skewedTriangle (float p, float apex, float invApex, float invFall) noexcept
{
    return p < apex ? 2.0f * p * invApex - 1.0f : 1.0f - 2.0f * (p - apex) * invFall;
}

// A rising saw at phase p with its PolyBLEP residual.
inline float saw (float p, float blep) noexcept
{
    return 2.0f * p - 1.0f - blep;
}

inline float pulseWidth (float width, float mod) noexcept
{
    return voicemath::clamp (width + mod, 0.01f, 0.99f);
}

// The pulse at phase p of width pw, with the residuals at p and at the falling edge, DC removed.
inline float pulse (float p, float pw, float blep, float blepShifted) noexcept
{
    return (p < pw ? 1.0f : -1.0f) + blep - blepShifted - (2.0f * pw - 1.0f);
}

// The warmth stage's low-pass state for the tone filter's output; returns the lifted value its
// saturator shapes.
inline float warmthStep (float tone, float& warm, float warmCoefficient, float lift) noexcept
{
    warm += warmCoefficient * (tone - warm);
    return tone + lift * (tone - warm);
}

// The warmth stage's output from warmthStep()'s value b and tanh (gain b).
inline float warmthOutput (float b, float saturated, float amount, float invGain) noexcept
{
    return b + amount * (saturated * invGain - b);
}

// A supersaw side saw's frequency factor for the detune d, and its increment.
inline float sideFactor (float spread, float d) noexcept
{
    const float m = spread < 0.0f ? -spread : spread;
    return spread < 0.0f ? 1.0f - m * d : 1.0f + m * d;
}

inline float sideIncrement (float factor, float inc) noexcept
{
    return std::min (factor * inc, 0.49f);
}

inline float supersawMix (float centre, float sides) noexcept
{
    return (centre + sideSawLevel * sides) * supersawLevel;
}

// The coefficient of the high-pass that follows the pitch.
inline float supersawHighPassCoefficient (float inc) noexcept
{
    return std::min (voicemath::twoPi * inc, 0.9f);
}
} // namespace oscillatorsteps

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
    // Saw and pulse weights of the triangle, pulse and saw + pulse waves, in Wave order.
    static constexpr std::array<float, 3> sawWeights{0.0f, 0.0f, 1.0f};
    static constexpr std::array<float, 3> pulseWeights{0.0f, 1.0f, 0.5f};
    static constexpr int numSideSaws = 6;

    // vcoN_wave.
    enum class Wave : int
    {
        saw,
        triangle,
        pulse,
        sawPulse,
        supersaw
    };

    OrvaneOscillator() { updateDerived(); }

    // Sets the sample rate and the rate-dependent stage coefficients.
    void prepare (double newSampleRate) noexcept;

    // Makes the random start phases repeatable.
    void setSeed (juce::int64 seed) noexcept { random.setSeed (seed); }

    // Per-block settings. A value that is not finite reads as the default named here.
    void setWave (Wave wave) noexcept;
    void setPulseWidth (float width) noexcept; // held to 0.01..0.99, default 0.5
    void setOctaveIndex (int index) noexcept;  // 0..5; others play at the note's own octave
    void setTuneCents (float cents) noexcept;  // oscillator tune plus master tune, held to +-9600, default 0
    void setOn (bool shouldBeOn) noexcept { on = shouldBeOn; }
    void setShape (float apex) noexcept;             // triangle apex position, held to 0..1, default 0.5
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

    // One oscillator's arrays for processGroup(), as process() takes them.
    struct Job
    {
        OrvaneOscillator* oscillator = nullptr;
        const float* pwMod = nullptr;
        const float* pitchSemitones = nullptr;
        const float* fmIn = nullptr;
        const std::uint8_t* resetBefore = nullptr;
        float* out = nullptr;
        std::uint8_t* wrapped = nullptr;
    };

    // The oscillators of several jobs (different oscillators) over the same n samples, each bit for
    // bit what its own process() call gives. Oscillators that are on and of the kind of the first
    // such (the supersaw or another wave, with the warmth stage or without) go together, up to
    // eight at a time: their phases and their one-pole stages step side by side, so that the chains
    // from sample to sample overlap. Others run one by one. No two jobs may name the same
    // oscillator, and no array may overlap an out.
    static void processGroup (const Job* jobs, int count, int n) noexcept;

    // Hard sync: restarts the main phase.
    void resetPhase() noexcept { phase = 0.0f; }

    bool isOn() const noexcept { return on; }
    float getPhase() const noexcept { return phase; }
    float getSidePhase (int k) const noexcept { return sidePhases[(size_t)k]; }
    float getToneCoefficient() const noexcept { return toneCoefficient; }
    float getWarmthCoefficient() const noexcept { return warmthCoefficient; }

private:
    static constexpr int blockLength = 32; // the block form works in pieces of this many samples

    static constexpr int maxGroup = 8; // processGroup()'s oscillators side by side
    struct Piece;                      // one piece's work arrays

    void processPiece (const float* pwMod, const float* pitchSemitones, const float* fmIn,
                       const std::uint8_t* resetBefore, float* out, std::uint8_t* wrapped, int n) noexcept;
    static void processGroupPiece (const Job* const* jobs, int count, int offset, int n) noexcept;
    static void supersawsTogether (const Job* const* jobs, OrvaneOscillator* const* osc, Piece* pieces,
                                   int count, int offset, int n) noexcept;
    // The group's last steps, an oscillator a lane: the supersaw's high-pass (with highPass), the
    // tone and the warmth, each oscillator's output written to its job's out from offset on.
    // steps (warmth, stages, result, saturated) runs the n samples' stepStages() (oscillatorlanes),
    // warmth a std::bool_constant.
    template <bool highPass, typename Steps>
    static void stagesTogether (const Job* const* jobs, OrvaneOscillator* const* osc, int count, int offset,
                                int n, Steps steps) noexcept;

    // processPiece() in steps, which processGroupPiece() takes for several oscillators at once.
    void beginPiece (Piece& piece, const float* pwMod, const float* pitchSemitones, const float* fmIn,
                     int n) noexcept;
    static void beginPieces (OrvaneOscillator* const* osc, Piece* pieces, const float* const* pwMod,
                             const float* const* pitchSemitones, const float* const* fmIn, int count,
                             int n) noexcept;
    void stepMainPhase (Piece& piece, const std::uint8_t* resetBefore, std::uint8_t* wrapped, int n) noexcept;
    void shapePlain (Piece& piece, const float* pwMod, float* out, int n) noexcept;
    void laneIncrements (Piece& piece, int n) noexcept;
    void stepSupersawLanes (Piece& piece, const std::uint8_t* resetBefore, int n) noexcept;
    void shapeSupersaw (Piece& piece, const std::uint8_t* resetBefore, std::uint8_t* wrapped, float* mix,
                        int n) noexcept;
    void finishPiece (Piece& piece, float* out, int n) noexcept;
    bool warmthOn() const noexcept { return warmthAmount > 0.001f; }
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
    using namespace oscillatorsteps;
    using voicemath::polyBlep;

    if (!on)
        return 0.0f;

    const float pitchFactor = pitchSemitones != 0.0f ? voicemath::exp2 (pitchSemitones / 12.0f) : 1.0f;
    const float inc = increment (frequency (tunedFrequency, pitchSemitones, pitchFactor, fmIn), maxFrequency,
                                 invSampleRate);
    const float p = phase;
    float out;

    if (!supersaw)
    {
        out = 0.0f;

        if (sawAmount != 1.0f)
            out = (1.0f - sawAmount) *
                  (symmetricTriangle ? triangle (p) : skewedTriangle (p, apex, invApex, invFall));

        if (sawAmount != 0.0f)
            out += sawAmount * saw (p, polyBlep (p, inc));

        if (pulseWeight != 0.0f)
        {
            const float pw = oscillatorsteps::pulseWidth (pulseWidth, pwMod);
            float shifted = p + 1.0f - pw;
            shifted -= std::floor (shifted);
            out += pulseWeight * pulse (p, pw, polyBlep (p, inc), polyBlep (shifted, inc));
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
        const float b = warmthStep (out, warmthState, warmthCoefficient, warmthLift * warmthAmount);
        out = warmthOutput (b, voicemath::tanh (warmthGain * b), warmthAmount, invWarmthGain);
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
    using namespace oscillatorsteps;
    using voicemath::polyBlep;

    const float d = supersawDetune (pulseWidth + pwMod);
    float sides = 0.0f;

    for (int k = 0; k < numSideSaws; ++k)
    {
        const float incK = sideIncrement (sideFactor (sideSpread[k], d), inc);
        float& q = sidePhases[(size_t)k];
        sides += saw (q, polyBlep (q, incK));
        q += incK;

        if (q >= 1.0f)
            q -= 1.0f;
    }

    const float sum = supersawMix (saw (p, polyBlep (p, inc)), sides);
    supersawHighPassState += supersawHighPassCoefficient (inc) * (sum - supersawHighPassState);
    return sum - supersawHighPassState;
}

inline float OrvaneOscillator::supersawDetune (float width) noexcept
{
    if (width != lastDetuneWidth)
    {
        lastDetuneWidth = width;
        lastDetune = voicemath::pow (voicemath::clamp (width, 0.0f, 1.0f), oscillatorsteps::detuneCurve) *
                     oscillatorsteps::detuneRange;
    }

    return lastDetune;
}
