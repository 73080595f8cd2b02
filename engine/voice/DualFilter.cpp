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
    piOverSampleRate = (float)(3.14159265358979323846 / newSampleRate);
    maxFrequency = (float)(0.49 * newSampleRate);
    post.prepare (newSampleRate);
    lastLadderFc = lastSvfFc = -1.0f;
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
        lastLadderFc = -1.0f; // the clean ladder's coefficient depends on it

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

float DualFilter::warp (float hz) const noexcept
{
    const float f = hz < minFrequency ? minFrequency : hz;
    return std::tan (piOverSampleRate * std::min (f, maxFrequency));
}

float DualFilter::process (float x, float cutoffMod, float resonanceMod, float env) noexcept
{
    cutoff = cutoffMod == 0.0f
                 ? heldCutoffSetting
                 : clamp (cutoffSetting * std::exp2 (2.0f * cutoffMod), minFrequency, maxCutoff);
    resonance = clamp (resonanceSetting + 0.6f * resonanceMod, 0.0f, 1.0f);

    float fc = cutoff;
    const float envOctaves = 10.0f * envAmount * env;

    if (envOctaves != 0.0f)
        fc *= std::exp2 (envOctaves);

    fc = clamp (fc * noteFactor, minFrequency, maxCutoff);
    frequency = fc;

    float y;

    switch (type)
    {
        case lp24:
            y = processLadders (x, fc);
            break;
        case vowel:
            y = processVowel (x, fc);
            break;
        default:
            y = processStateVariable (x, fc);
            break;
    }

    y = post.process (y);

    if (!std::isfinite (y))
    {
        reset();
        return 0.0f;
    }

    return y;
}

float DualFilter::processLadders (float x, float fc) noexcept
{
    if (fc != lastLadderFc)
    {
        lastLadderFc = fc;
        const float tClean = warp (clamp (fc * cleanFrequencyScale, minFrequency, maxCutoff));
        const float tCharacter = warp (fc);
        gClean = tClean / (1.0f + tClean);
        gCharacter = tCharacter / (1.0f + tCharacter);
    }

    const float c = clampedCharacter;

    const float kClean = resonance * cleanResonanceScale * 3.8f;
    const float xa = cleanDrive > 0.0f ? voicemath::tanh ((1.0f + 3.0f * cleanDrive) * x) : x;
    const float uClean = voicemath::tanh (xa - kClean * ladderClean.s[3]);
    const float outClean = cleanGain * ladderClean.run (uClean, gClean);

    float in = routing == 1 ? outClean : x;

    if (characterDrive > 0.0f)
        in = voicemath::tanh ((1.0f + 4.0f * characterDrive) * in);

    const float kCharacter = resonance * characterResonanceScale * 3.8f;
    const float uCharacter = in - voicemath::tanh (kCharacter * ladderCharacter.lastOutput);
    ladderCharacter.lastOutput = ladderCharacter.run (uCharacter, gCharacter);
    float outCharacter = (1.2f + 0.15f * resonance) * ladderCharacter.lastOutput;

    if (resonance > 0.1f && c > 0.05f)
    {
        lowAverage += 0.002f * (outCharacter - lowAverage);
        outCharacter += lowAverage * (-0.15f * resonance * c);
    }

    return (1.0f - c) * outClean + c * outCharacter;
}

float DualFilter::processStateVariable (float x, float fc) noexcept
{
    if (fc != lastSvfFc)
    {
        lastSvfFc = fc;
        gSvf = warp (fc);
    }

    const float xd = drive > 0.0f ? voicemath::tanh ((1.0f + 3.0f * drive) * x) : x;
    const float k = 2.0f - 1.85f * resonance;
    float low;
    const float band = svf.run (xd, gSvf, k, low);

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

float DualFilter::processVowel (float x, float fc) noexcept
{
    const float position = std::log (fc / minFrequency) / 6.9077554f;
    const float xv = position < 0.0f ? 0.0f : 4.0f * std::min (position, 1.0f);
    const int i = std::clamp ((int)xv, 0, 3);
    const float f = clamp (xv - (float)i, 0.0f, 1.0f);
    const auto& lo = vowelFormants[(size_t)i];
    const auto& hi = vowelFormants[(size_t)i + 1];
    const float f1 = lo.f1 + (hi.f1 - lo.f1) * f;
    const float f2 = lo.f2 + (hi.f2 - lo.f2) * f;
    const float a2 = lo.a2 + (hi.a2 - lo.a2) * f;

    const float q = clamp (0.55f + 0.42f * resonance, 0.0f, 1.0f);
    const float k = 2.0f - 1.85f * q;
    const float xd = drive > 0.0f ? voicemath::tanh ((1.0f + 3.0f * drive) * x) : x;

    float low;
    const float b1 = k * vowelBand1.run (xd, warp (f1), k, low);
    const float b2 = k * vowelBand2.run (xd, warp (f2), k, low);

    return (b1 + a2 * b2) * (1.15f + 0.6f * resonance);
}
