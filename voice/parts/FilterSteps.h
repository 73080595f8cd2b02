#pragma once

#include "voice/parts/VoiceMath.h"

#include <algorithm>

// The voice filter's maths, each formula written once: the per-sample controls, the ladders'
// stages, the state-variable step and the vowel filter's formants. The filter's chunk passes, the
// lane group that runs several filters' ladders together (LadderGroup) and the tests' one-sample
// reference model all call these. A state is passed as plain references (a pole array may be any
// type whose [j] gives the pole's state), so that a lane of the group's arrays is a state too.
// The ladders' steps are always inlined: a loop over the group's lanes vectorises only where
// every call in it is inlined, and in a large unit the inliner's limits leave some out.
namespace filtersteps
{
constexpr float minFrequency = 20.0f;
constexpr float maxCutoff = 20000.0f;
constexpr float middleC = 261.63f;

constexpr float cutoffModOctaves = 2.0f;   // per unit of cutoff modulation
constexpr float resonanceModAmount = 0.6f; // per unit of resonance modulation
constexpr float envelopeOctaves = 10.0f;   // at full envelope amount and level
constexpr float ladderFeedback = 3.8f;     // the ladders' feedback at full resonance
constexpr float averageRate = 0.002f;      // the character ladder's low average, per sample
constexpr float averageResonance = 0.1f;   // the average runs above this resonance...
constexpr float averageCharacter = 0.05f;  // ...and this character

// Input drive of the clean ladder and of the other types, and of the character ladder.
inline float driveGain (float drive) noexcept
{
    return 1.0f + 3.0f * drive;
}

inline float characterDriveGain (float drive) noexcept
{
    return 1.0f + 4.0f * drive;
}

// The character ladder's output gain and the amount of its low average fed back, by resonance.
inline float characterGain (float resonance) noexcept
{
    return 1.2f + 0.15f * resonance;
}

inline float averageAmount (float resonance, float character) noexcept
{
    return -0.15f * resonance * character;
}

inline bool averageOn (float resonance, float character) noexcept
{
    return resonance > averageResonance && character > averageCharacter;
}

// The state-variable damping for a resonance (or the vowel filter's q).
inline float svfDamping (float q) noexcept
{
    return 2.0f - 1.85f * q;
}

// 1 / the state-variable step's denominator.
inline float svfDenominator (float g, float k) noexcept
{
    return 1.0f / (1.0f + g * (g + k));
}

inline float vowelQ (float resonance) noexcept
{
    return voicemath::clamp (0.55f + 0.42f * resonance, 0.0f, 1.0f);
}

inline float vowelGain (float resonance) noexcept
{
    return 1.15f + 0.6f * resonance;
}

// The angle of the bilinear prewarp: the frequency held to 20 Hz .. maxFrequency, times pi / rate.
inline double prewarpAngle (float hz, double piOverSampleRate, float maxFrequency) noexcept
{
    const float f = hz < minFrequency ? minFrequency : hz;
    return piOverSampleRate * (double)(maxFrequency < f ? maxFrequency : f);
}

// tan of the prewarp angle (onePole false) or tan / (1 + tan) for the one-pole stages (true).
template <bool onePole> inline float prewarp (float hz, double piOverSampleRate, float maxFrequency) noexcept
{
    double s, c;
    voicemath::sinCosQuarter (prewarpAngle (hz, piOverSampleRate, maxFrequency), s, c);
    return (float)(s / (onePole ? s + c : c));
}

// The vowel filter's formants at the filter frequency fc, from log2 (fc / 20): vowel position 0 at
// 20 Hz .. 1 at 20 kHz (ln (fc / 20) / ln 1000) across the table.
struct Formant
{
    float f1, f2, a2;
};

constexpr Formant vowelFormants[5]{{730.0f, 1090.0f, 0.6f},
                                   {530.0f, 1840.0f, 0.6f},
                                   {300.0f, 2240.0f, 0.5f},
                                   {570.0f, 840.0f, 0.55f},
                                   {330.0f, 800.0f, 0.45f}};

inline void vowelFormantsAt (float log2OfRatio, float& f1, float& f2, float& a2) noexcept
{
    const float position = log2OfRatio * (0.69314718f / 6.9077554f);
    const float xv = position < 0.0f ? 0.0f : 4.0f * std::min (position, 1.0f);
    const int i = std::clamp ((int)xv, 0, 3);
    const float f = voicemath::clamp (xv - (float)i, 0.0f, 1.0f);
    const auto& lo = vowelFormants[i];
    const auto& hi = vowelFormants[i + 1];
    f1 = lo.f1 + (hi.f1 - lo.f1) * f;
    f2 = lo.f2 + (hi.f2 - lo.f2) * f;
    a2 = lo.a2 + (hi.a2 - lo.a2) * f;
}

// A ladder's four one-pole stages from input u with coefficient g; returns the fourth output.
template <typename Poles, typename V> [[gnu::always_inline]] inline V runPoles (Poles& s, V g, V u) noexcept
{
    for (int j = 0; j < 4; ++j)
    {
        const V v = g * (u - s[j]);
        const V out = s[j] + v;
        s[j] = out + v;
        u = out;
    }

    return u;
}

// A feedback saturator: where the amount k is 0, the value without feedback. With branchFree
// both sides are computed and one chosen (for loops over lanes), otherwise the saturator runs
// only where it is needed; the value is the same.
template <bool branchFree, typename V, typename Saturated>
[[gnu::always_inline]] inline V withFeedback (V k, V without, Saturated saturated) noexcept
{
    if constexpr (branchFree)
    {
        const V fed = saturated();
        return k == 0.0f ? without : fed;
    }
    else
        return k == 0.0f ? without : saturated();
}

// The clean ladder from its driven input in1 and its feedback amount k; where k is 0 the
// saturator's value is uClean, the driven input's alone. Without feedback no sample of the
// chunk has feedback and the saturator is left out. Returns the ladder's output after its gain.
template <bool feedback, bool branchFree, typename Poles, typename Tanh>
[[gnu::always_inline]] inline float cleanLadder (Poles& clean, float in1, float uClean, float k, float g1,
                                                 float cleanGain, Tanh tanhOf) noexcept
{
    float u = uClean;

    if constexpr (feedback)
    {
        const float argument = in1 - k * clean[3];
        u = withFeedback<branchFree> (k, u, [&] { return tanhOf (argument); });
    }

    return cleanGain * runPoles (clean, g1, u);
}

// The serial routing's input of the character ladder: the clean ladder's output, through the
// character drive's saturator where that drive is on.
template <bool branchFree, typename Tanh>
[[gnu::always_inline]] inline float serialInput (float outClean, bool driven, float driveFactor,
                                                 Tanh tanhOf) noexcept
{
    if constexpr (branchFree)
    {
        const float saturated = tanhOf (driveFactor * outClean);
        return driven ? saturated : outClean;
    }
    else
        return driven ? tanhOf (driveFactor * outClean) : outClean;
}

// The character ladder's input u less its saturated feedback (amount k, of its last output);
// without feedback, as for cleanLadder().
template <bool feedback, bool branchFree, typename Tanh>
[[gnu::always_inline]] inline float characterFeedback (float u, float k, float lastOutput,
                                                       Tanh tanhOf) noexcept
{
    if constexpr (feedback)
    {
        const float argument = k * lastOutput;
        return withFeedback<branchFree> (k, u, [&] { return u - tanhOf (argument); });
    }
    else
        return u;
}

// The character ladder from its input u, its low average (as a choice between both sides) and
// the mix of both ladders' outputs; the second half of ladderPair(), for a form that runs the
// clean ladders first.
template <typename Poles>
[[gnu::always_inline]] inline float
characterLadder (Poles& character, float& lastOutput, float& average, float u, float g2, float gain,
                 bool averaging, float amount, float outClean, float mixCharacter) noexcept
{
    lastOutput = runPoles (character, g2, u);
    float outCharacter = gain * lastOutput;
    const float lastAverage = average;
    const float movedAverage = lastAverage + averageRate * (outCharacter - lastAverage);
    outCharacter = averaging ? outCharacter + movedAverage * amount : outCharacter;
    average = averaging ? movedAverage : lastAverage;
    return (1.0f - mixCharacter) * outClean + mixCharacter * outCharacter;
}

// One sample of the 24 dB low-pass's ladder pair, the character ladder's input given by
// characterInput (in2, outClean) (the parallel routings' driven input, or the serial routing's
// driven clean output). Without feedback1 (feedback2) the clean (character) ladder has no
// feedback in the sample's chunk and its saturator is left out. Returns the mixed output.
struct LadderSample
{
    float in1, uClean, kClean, in2, kCharacter, g1, g2, characterGain, averageAmount;
    bool averageOn;
};

template <bool feedback1, bool feedback2, bool branchFree, typename Poles, typename Tanh,
          typename CharacterInput>
[[gnu::always_inline]] inline float ladderPair (Poles& clean, Poles& character, float& lastOutput,
                                                float& average, const LadderSample& x, float cleanGain,
                                                float mixCharacter, Tanh tanhOf,
                                                CharacterInput characterInput) noexcept
{
    const float outClean =
        cleanLadder<feedback1, branchFree> (clean, x.in1, x.uClean, x.kClean, x.g1, cleanGain, tanhOf);
    const float u = characterFeedback<feedback2, branchFree> (characterInput (x.in2, outClean), x.kCharacter,
                                                              lastOutput, tanhOf);
    return characterLadder (character, lastOutput, average, u, x.g2, x.characterGain, x.averageOn,
                            x.averageAmount, outClean, mixCharacter);
}

// One trapezoidal state-variable step with a = svfDenominator (g, k); returns the band output,
// writes the low output.
template <typename V> inline V svfStep (V& ic1, V& ic2, V x, V g, V a, V& low) noexcept
{
    const V band = (ic1 + g * (x - ic2)) * a;
    low = ic2 + g * band;
    ic1 = 2.0f * band - ic1;
    ic2 = 2.0f * low - ic2;
    return band;
}

// The state-variable outputs: low-pass, high-pass and band-pass.
template <typename V> inline V svfHighPass (V x, V k, V band, V low) noexcept
{
    return x - k * band - low;
}

template <typename V> inline V svfBandPass (V k, V band) noexcept
{
    return k * band;
}

// The vowel filter's output from its two formant bands.
template <typename V> inline V vowelOutput (V k, V band1, V band2, V a2, V gain) noexcept
{
    return (k * band1 + a2 * (k * band2)) * gain;
}
} // namespace filtersteps
