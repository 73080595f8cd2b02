#include "engine/voice/DualFilter.h"

#include <algorithm>
#include <cmath>

using voicemath::clamp;

namespace
{
constexpr float minFrequency = 20.0f;
constexpr float maxCutoff = 20000.0f;
constexpr float middleC = 261.63f;
} // namespace

void DualFilter::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    piOverSampleRate = 3.14159265358979323846 / newSampleRate;
    maxFrequency = (float)(0.49 * newSampleRate);
    post.prepare (newSampleRate);
    cachedFrequency = -1.0f;
    reset();
}

void DualFilter::reset() noexcept
{
    ladderClean = {};
    ladderCharacter = {};
    lowAverage = 0.0f;
    svf = {};
    vowelBand1 = {};
    vowelBand2 = {};
    post.reset();
}

void DualFilter::setCutoff (float hz) noexcept
{
    cutoffSetting = hz;
    heldCutoffSetting = clamp (hz, minFrequency, maxCutoff);
}

void DualFilter::setDrive (float amount) noexcept
{
    drive = amount;
    setCharacter (character);
}

void DualFilter::setCharacter (float newCharacter) noexcept
{
    character = newCharacter;
    post.setCharacter (newCharacter);

    const float c = clamp (newCharacter, 0.0f, 1.0f);
    clampedCharacter = c;
    const float w = 1.0f - c;
    const float newCleanScale = 1.0f + 0.14f * w;

    if (newCleanScale != cleanFrequencyScale)
        cachedFrequency = -1.0f; // the clean ladder's coefficient depends on it

    cleanFrequencyScale = newCleanScale;
    cleanResonanceScale = 1.0f + 0.16f * w;
    characterResonanceScale = 1.0f + 0.12f * c;
    cleanDrive = drive + 0.055f * w;
    characterDrive = drive + 0.3f * c;
    cleanGain = 0.9f + 0.16f * w;
}

void DualFilter::setKeyTrack (float amount) noexcept
{
    if (amount != keyTrack)
    {
        keyTrack = amount;
        updateNoteFactor();
    }
}

void DualFilter::setVelocityAmount (float amount) noexcept
{
    if (amount != velocityAmount)
    {
        velocityAmount = amount;
        updateNoteFactor();
    }
}

void DualFilter::setVelocity (float newVelocity) noexcept
{
    if (newVelocity != velocity)
    {
        velocity = newVelocity;
        updateNoteFactor();
    }
}

void DualFilter::setNoteFrequency (float hz) noexcept
{
    if (hz != noteFrequency)
    {
        noteFrequency = hz;
        updateNoteFactor();
    }
}

void DualFilter::updateNoteFactor() noexcept
{
    noteFactor = 1.0f;

    if (noteFrequency > 0.0f)
        noteFactor *= std::exp2 (std::log2 (noteFrequency / middleC) * keyTrack);

    if (velocityAmount > 0.001f)
        noteFactor *= std::exp2 (velocityAmount * (velocity - 1.0f) * 6.0f);
}

void DualFilter::prewarp (float hz, double& s, double& c) const noexcept
{
    const float f = hz < minFrequency ? minFrequency : hz;
    voicemath::sinCosQuarter (piOverSampleRate * (double)std::min (f, maxFrequency), s, c);
}

float DualFilter::prewarpTan (float hz) const noexcept
{
    double s, c;
    prewarp (hz, s, c);
    return (float)(s / c);
}

float DualFilter::prewarpOnePole (float hz) const noexcept
{
    double s, c;
    prewarp (hz, s, c); // tan / (1 + tan)
    return (float)(s / (s + c));
}

DualFilter::Control DualFilter::control (float cutoffMod, float resonanceMod, float env) noexcept
{
    cutoff = cutoffMod == 0.0f
                 ? heldCutoffSetting
                 : clamp (cutoffSetting * voicemath::exp2 (2.0f * cutoffMod), minFrequency, maxCutoff);
    resonance = clamp (resonanceSetting + 0.6f * resonanceMod, 0.0f, 1.0f);

    float fc = cutoff;
    const float envOctaves = 10.0f * envAmount * env;

    if (envOctaves != 0.0f)
        fc *= voicemath::exp2 (envOctaves);

    fc = clamp (fc * noteFactor, minFrequency, maxCutoff);
    frequency = fc;

    Control c{};
    c.frequency = fc;
    c.resonance = resonance;
    return c;
}

void DualFilter::computeCoefficients (Control& c) noexcept
{
    const float fc = c.frequency;

    if (fc != cachedFrequency || type != cachedType)
    {
        cachedFrequency = fc;
        cachedType = type;

        switch (type)
        {
            case lp24:
                cachedG1 = prewarpOnePole (clamp (fc * cleanFrequencyScale, minFrequency, maxCutoff));
                cachedG2 = prewarpOnePole (fc);
                break;

            case vowel:
            {
                // Vowel position 0 at 20 Hz .. 1 at 20 kHz: ln (fc / 20) / ln 1000.
                const float position = voicemath::log2 (fc / minFrequency) * (0.69314718f / 6.9077554f);
                const float xv = position < 0.0f ? 0.0f : 4.0f * std::min (position, 1.0f);
                const int i = std::clamp ((int)xv, 0, 3);
                const float f = clamp (xv - (float)i, 0.0f, 1.0f);
                const auto& lo = vowelFormants[(size_t)i];
                const auto& hi = vowelFormants[(size_t)i + 1];
                cachedG1 = prewarpTan (lo.f1 + (hi.f1 - lo.f1) * f);
                cachedG2 = prewarpTan (lo.f2 + (hi.f2 - lo.f2) * f);
                cachedA2 = lo.a2 + (hi.a2 - lo.a2) * f;
                break;
            }

            default:
                cachedG1 = prewarpTan (fc);
                break;
        }
    }

    c.g1 = cachedG1;
    c.g2 = cachedG2;
    c.a2 = cachedA2;
}

float DualFilter::finish (float y) noexcept
{
    y = post.process (y);

    if (!std::isfinite (y))
    {
        reset();
        return 0.0f;
    }

    return y;
}

void DualFilter::driveInput (Control& c, float x) const noexcept
{
    if (type == lp24)
    {
        c.in1 = cleanDrive > 0.0f ? voicemath::tanh ((1.0f + 3.0f * cleanDrive) * x) : x;
        // The serial routing drives the clean ladder's output instead (in runLadders).
        c.in2 =
            routing != 1 && characterDrive > 0.0f ? voicemath::tanh ((1.0f + 4.0f * characterDrive) * x) : x;
        c.kClean = c.resonance * cleanResonanceScale * 3.8f;
        c.kCharacter = c.resonance * characterResonanceScale * 3.8f;
        // Without resonance the clean ladder's saturator sees the driven input alone (the state
        // it would subtract is finite, the guard sees to that), so it needs no state.
        c.uClean = c.kClean == 0.0f ? voicemath::tanh (c.in1) : 0.0f;
    }
    else
    {
        c.in1 = drive > 0.0f ? voicemath::tanh ((1.0f + 3.0f * drive) * x) : x;
    }
}

float DualFilter::run (const Control& c) noexcept
{
    switch (type)
    {
        case lp24:
            return runLadders (c);
        case vowel:
            return runVowel (c);
        default:
            return runStateVariable (c);
    }
}

float DualFilter::process (float x, float cutoffMod, float resonanceMod, float env) noexcept
{
    auto c = control (cutoffMod, resonanceMod, env);
    computeCoefficients (c);
    driveInput (c, x);
    return finish (run (c));
}

DualFilter::States DualFilter::saveStates() const noexcept
{
    return {ladderClean, ladderCharacter, lowAverage, svf, vowelBand1, vowelBand2, post};
}

void DualFilter::restoreStates (const States& states) noexcept
{
    ladderClean = states.clean;
    ladderCharacter = states.character;
    lowAverage = states.lowAverage;
    svf = states.svf;
    vowelBand1 = states.vowelBand1;
    vowelBand2 = states.vowelBand2;
    post = states.post;
}

void DualFilter::process (const float* x, const float* cutoffMod, const float* resonanceMod, const float* env,
                          float* out, int numSamples) noexcept
{
    // In chunks of separate passes, so that successive samples overlap in the processor: the
    // control values, coefficients and driven inputs (nothing there depends on the filter's
    // states), the filter itself, then the post stages. A chunk that produces a non-finite
    // sample is run again sample by sample from its starting states, so the guard clears the
    // states at exactly that sample, as the one-sample form does.
    constexpr int chunk = 32;
    Control controls[chunk];
    float core[chunk];

    for (int start = 0; start < numSamples; start += chunk)
    {
        const int n = std::min (chunk, numSamples - start);

        for (int i = 0; i < n; ++i)
            controls[i] = control (cutoffMod[start + i], resonanceMod[start + i], env[start + i]);

        for (int i = 0; i < n; ++i)
        {
            computeCoefficients (controls[i]);
            driveInput (controls[i], x[start + i]);
        }

        const auto saved = saveStates();

        for (int i = 0; i < n; ++i)
            core[i] = run (controls[i]);

        bool allFinite = true;

        for (int i = 0; i < n; ++i)
        {
            const float y = post.process (core[i]);
            out[start + i] = y;
            allFinite = allFinite & std::isfinite (y);
        }

        if (!allFinite)
        {
            restoreStates (saved);

            for (int i = 0; i < n; ++i)
                out[start + i] = finish (run (controls[i]));
        }
    }
}

float DualFilter::runLadders (const Control& control) noexcept
{
    const float c = clampedCharacter;
    const float res = control.resonance;

    const float uClean = control.kClean == 0.0f
                             ? control.uClean
                             : voicemath::tanh (control.in1 - control.kClean * ladderClean.s[3]);
    const float outClean = cleanGain * ladderClean.run (uClean, control.g1);

    float in = control.in2;

    if (routing == 1)
        in = characterDrive > 0.0f ? voicemath::tanh ((1.0f + 4.0f * characterDrive) * outClean) : outClean;

    // Without resonance tanh (0 x output) is 0 and the input passes unchanged.
    const float uCharacter = control.kCharacter == 0.0f
                                 ? in
                                 : in - voicemath::tanh (control.kCharacter * ladderCharacter.lastOutput);
    ladderCharacter.lastOutput = ladderCharacter.run (uCharacter, control.g2);
    float outCharacter = (1.2f + 0.15f * res) * ladderCharacter.lastOutput;

    if (res > 0.1f && c > 0.05f)
    {
        lowAverage += 0.002f * (outCharacter - lowAverage);
        outCharacter += lowAverage * (-0.15f * res * c);
    }

    return (1.0f - c) * outClean + c * outCharacter;
}

float DualFilter::runStateVariable (const Control& control) noexcept
{
    const float xd = control.in1;
    const float k = 2.0f - 1.85f * control.resonance;
    float low;
    const float band = svf.run (xd, control.g1, k, low);

    switch (type)
    {
        case highPass:
            return xd - k * band - low;
        case bandPass:
            return k * band;
        default:
            return low;
    }
}

float DualFilter::runVowel (const Control& control) noexcept
{
    const float res = control.resonance;
    const float q = clamp (0.55f + 0.42f * res, 0.0f, 1.0f);
    const float k = 2.0f - 1.85f * q;
    const float xd = control.in1;

    float low;
    const float b1 = k * vowelBand1.run (xd, control.g1, k, low);
    const float b2 = k * vowelBand2.run (xd, control.g2, k, low);

    return (b1 + control.a2 * b2) * (1.15f + 0.6f * res);
}
