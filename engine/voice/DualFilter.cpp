/*
 * Runs a voice filter that is either two saturating ladders blended by a character setting, a
 * state-variable low-, high- or band-pass, or two parallel band sections that follow vowel
 * formants. Setters keep derived values current: character and drive set the ladders' scales and
 * drives, and key tracking and velocity fold into noteFactor. Each sample goes through control
 * (cutoff modulation, envelope and note factor), cached coefficients, the driven input, the filter
 * and the post stage; the block form does the same in chunks of array passes. A non-finite output
 * clears every state, and the block form re-runs that chunk sample by sample so this happens at
 * the same sample.
 */
#include "engine/voice/DualFilter.h"
#include "dsp/TargetClones.h"

#include "dsp/SafeSetting.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using voicemath::clamp;

namespace
{
constexpr float minFrequency = 20.0f;
constexpr float maxCutoff = 20000.0f;
// Key tracking pivots here: a note at this frequency leaves the cutoff unchanged.
constexpr float middleC = 261.63f;

// The angle of the bilinear prewarp: the frequency held to 20 Hz .. maxFrequency, times pi / rate.
inline double prewarpAngle (float hz, double piOverSampleRate, float maxFrequency) noexcept
{
    // At 48 kHz and 1000 Hz the angle is pi * 1000 / 48000, about 0.0654 radians.
    const float f = hz < minFrequency ? minFrequency : hz;
    return piOverSampleRate * (double)(maxFrequency < f ? maxFrequency : f);
}

// tan of the angle (onePole false) or tan / (1 + tan) (onePole true) for n frequencies, in a loop
// that vectorises; the same operations as the one-value forms.
template <bool onePole>
ORVANE_TARGET_CLONES void prewarpArray (const float* hz, float* out, int n, double piOverSampleRate,
                                        float maxFrequency) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        double s, c;
        voicemath::sinCosQuarter (prewarpAngle (hz[i], piOverSampleRate, maxFrequency), s, c);
        // Dividing both terms by c turns s / (s + c) into tan / (1 + tan).
        out[i] = (float)(s / (onePole ? s + c : c));
    }
}

// The vowel filter's formants at the filter frequency fc, from log2 (fc / 20): vowel position 0 at
// 20 Hz .. 1 at 20 kHz (ln (fc / 20) / ln 1000) across the table.
inline void vowelFormantsAt (float log2OfRatio, float& f1, float& f2, float& a2) noexcept
{
    // For fc = 632 Hz, log2 (31.6) is about 4.98, position about 0.5, xv = 2, i = 2, f = 0: the
    // third table entry alone.
    const float position = log2OfRatio * (0.69314718f / 6.9077554f);
    // Below 20 Hz the logarithm is negative and the position is held at 0; at 20 kHz xv = 4, i is
    // clamped to 3 and f = 1, so the fifth entry is read.
    const float xv = position < 0.0f ? 0.0f : 4.0f * std::min (position, 1.0f);
    const int i = std::clamp ((int)xv, 0, 3);
    const float f = clamp (xv - (float)i, 0.0f, 1.0f);
    const auto& lo = DualFilter::vowelFormants[(size_t)i];
    const auto& hi = DualFilter::vowelFormants[(size_t)i + 1];
    f1 = lo.f1 + (hi.f1 - lo.f1) * f;
    f2 = lo.f2 + (hi.f2 - lo.f2) * f;
    a2 = lo.a2 + (hi.a2 - lo.a2) * f;
}

// Whether every value is finite, in a loop that vectorises.
inline bool allFinite (const float* v, int n) noexcept
{
    std::uint32_t bad = 0;

    for (int i = 0; i < n; ++i)
    {
        std::uint32_t bits;
        std::memcpy (&bits, v + i, sizeof bits);
        // An all-ones exponent marks infinity or NaN; the flags are ORed rather than returned
        // early so the loop has no branch.
        bad |= (bits & 0x7f800000u) == 0x7f800000u ? 1u : 0u;
    }

    return bad == 0;
}
} // namespace

void DualFilter::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    piOverSampleRate = 3.14159265358979323846 / newSampleRate;
    // At 0.49 of the rate the prewarp angle stays below 0.49 pi, short of pi / 2 where tan grows
    // without bound.
    maxFrequency = (float)(0.49 * newSampleRate);
    post.prepare (newSampleRate);
    // No filter frequency is negative (control clamps it to at least 20 Hz), so -1 forces the next
    // coefficient computation.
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
    cutoffSetting = safesetting::held (hz, minFrequency, maxCutoff, 9456.3f);
    // cutoffSetting is the base for modulated cutoffs; heldCutoffSetting is used as is when a
    // sample has no cutoff modulation.
    heldCutoffSetting = clamp (cutoffSetting, minFrequency, maxCutoff);
}

void DualFilter::setDrive (float amount) noexcept
{
    drive = safesetting::held (amount, 0.0f, 1.0f, 0.0f);
    // Drive enters cleanDrive and characterDrive, so the character-derived values are recomputed
    // with the new drive.
    setCharacter (character);
}

void DualFilter::setCharacter (float newCharacter) noexcept
{
    newCharacter = safesetting::held (newCharacter, 0.0f, 1.0f, 0.5f);
    character = newCharacter;
    post.setCharacter (newCharacter);

    const float c = clamp (newCharacter, 0.0f, 1.0f);
    clampedCharacter = c;
    // w weights the clean ladder: at character 0.5 the clean frequency scale is 1.07, clean
    // resonance 1.08, character resonance 1.06, clean drive drive + 0.0275, character drive drive
    // + 0.15 and clean gain 0.98.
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
    amount = safesetting::held (amount, 0.0f, 1.0f, 0.5f);

    // noteFactor is recomputed only on a change, as in each setter below, so repeating a value
    // costs no exponentials.
    if (amount != keyTrack)
    {
        keyTrack = amount;
        updateNoteFactor();
    }
}

void DualFilter::setVelocityAmount (float amount) noexcept
{
    amount = safesetting::held (amount, 0.0f, 1.0f, 0.0f);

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
    // With key tracking 0.5 and a note an octave above middle C the factor is 2^0.5, about 1.41;
    // velocity amount 1 at velocity 0.5 multiplies it by 2^-3 = 0.125, and velocity 1 leaves it
    // alone.
    noteFactor = 1.0f;

    if (noteFrequency > 0.0f)
        noteFactor *= std::exp2 (std::log2 (noteFrequency / middleC) * keyTrack);

    // Velocity amounts at or below 0.001 count as off and skip the exponential.
    if (velocityAmount > 0.001f)
        noteFactor *= std::exp2 (velocityAmount * (velocity - 1.0f) * 6.0f);
}

void DualFilter::prewarp (float hz, double& s, double& c) const noexcept
{
    voicemath::sinCosQuarter (prewarpAngle (hz, piOverSampleRate, maxFrequency), s, c);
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
    // A cutoff modulation of 0.5 doubles the cutoff (one octave); exactly zero takes the held
    // setting and skips the exponential.
    cutoff = cutoffMod == 0.0f
                 ? heldCutoffSetting
                 : clamp (cutoffSetting * voicemath::exp2 (2.0f * cutoffMod), minFrequency, maxCutoff);
    resonance = clamp (resonanceSetting + 0.6f * resonanceMod, 0.0f, 1.0f);

    float fc = cutoff;
    // Envelope amount 0.5 at envelope level 0.2 raises the frequency by one octave.
    const float envOctaves = 10.0f * envAmount * env;

    if (envOctaves != 0.0f)
        fc *= voicemath::exp2 (envOctaves);

    // Key and velocity scaling come after the envelope, and the clamp keeps the result within 20
    // Hz .. 20 kHz.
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

    // The cache is keyed on frequency and type; setters that change another input of the
    // coefficients reset cachedFrequency instead.
    if (fc != cachedFrequency || type != cachedType)
    {
        cachedFrequency = fc;
        cachedType = type;

        switch (type)
        {
            case lp24:
                // The clean ladder runs at its scaled frequency, the character ladder at fc
                // itself.
                cachedG1 = prewarpOnePole (clamp (fc * cleanFrequencyScale, minFrequency, maxCutoff));
                cachedG2 = prewarpOnePole (fc);
                break;

            case vowel:
            {
                float f1, f2;
                // The vowel position comes from fc; each formant gets its own tan, and its blend
                // weight lands directly in cachedA2.
                vowelFormantsAt (voicemath::log2 (fc / minFrequency), f1, f2, cachedA2);
                cachedG1 = prewarpTan (f1);
                cachedG2 = prewarpTan (f2);
                break;
            }

            default:
                // The state-variable types use g1 alone; cachedG2 and cachedA2 keep their earlier
                // values.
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

    // Clearing every state keeps a non-finite value from circulating in the feedback paths; the
    // sample comes out as silence.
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
        // With cleanDrive 0.5 the clean input is tanh (2.5 x).
        c.in1 = cleanDrive > 0.0f ? voicemath::tanh ((1.0f + 3.0f * cleanDrive) * x) : x;
        // The serial routing drives the clean ladder's output instead (in runLadders).
        c.in2 =
            routing != 1 && characterDrive > 0.0f ? voicemath::tanh ((1.0f + 4.0f * characterDrive) * x) : x;
        // Feedback is resonance times 3.8 and the ladder's scale: full resonance at character 0.5
        // gives kClean = 3.8 * 1.08 = 4.104.
        c.kClean = c.resonance * cleanResonanceScale * 3.8f;
        c.kCharacter = c.resonance * characterResonanceScale * 3.8f;
        // Without resonance the clean ladder's saturator sees the driven input alone (the state
        // it would subtract is finite, the guard sees to that), so it needs no state.
        c.uClean = c.kClean == 0.0f ? voicemath::tanh (c.in1) : 0.0f;
    }
    else
    {
        // The other types drive their single input from drive alone.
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
    // The order matters: coefficients need control's frequency, and the driven input needs its
    // resonance.
    auto c = control (cutoffMod, resonanceMod, env);
    computeCoefficients (c);
    driveInput (c, x);
    return finish (run (c));
}

DualFilter::States DualFilter::saveStates() const noexcept
{
    // The post stage is part of the saved states because its warm stage runs inside the chunk
    // loops.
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

ORVANE_TARGET_CLONES void DualFilter::process (const float* x, const float* cutoffMod,
                                               const float* resonanceMod, const float* env, float* out,
                                               int numSamples) noexcept
{
    // In chunks of separate passes over arrays: the control values, the coefficients and the
    // driven inputs (nothing there depends on the filter's states, so those passes vectorise),
    // the filter itself, then the post stages. A chunk that produces a non-finite sample is run
    // again sample by sample from its starting states, so the guard clears the states at exactly
    // that sample, as the one-sample form does.
    Chunk c;

    for (int start = 0; start < numSamples; start += chunkSize)
    {
        // The last chunk takes whatever samples remain.
        const int n = std::min (chunkSize, numSamples - start);

        controlChunk (cutoffMod + start, resonanceMod + start, env + start, c, n);
        coefficientsChunk (c, n);
        driveChunk (x + start, c, n);

        // States are saved after the control, coefficient and drive passes, which touch no filter
        // or post state, so they are the chunk's starting states.
        runPreparedChunk (c, saveStates(), out + start, n);
    }
}

void DualFilter::runPreparedChunk (Chunk& c, const States& saved, float* y, int n) noexcept
{
    // The warm post stage's states run inside the filter's loop, beside its own.
    if (post.hasWarmStage())
        runChunk<true> (c, 0, n);
    else
        runChunk<false> (c, 0, n);

    finishChunk (c, saved, y, n);
}

void DualFilter::finishChunk (Chunk& c, const States& saved, float* y, int n) noexcept
{
    std::copy (c.core, c.core + n, y);
    post.finishChunk (y, n);
    guardChunk (c, saved, y, n);
}

void DualFilter::guardChunk (Chunk& c, const States& saved, float* y, int n) noexcept
{
    if (!allFinite (y, n))
    {
        // Restoring also rewinds the post stage, so the one-sample path through finish() repeats
        // the post processing from the chunk's start.
        restoreStates (saved);

        for (int i = 0; i < n; ++i)
        {
            // The chunk's control, coefficient and drive arrays are still valid; only the states
            // are run again, and finish() clears them at the first non-finite sample, the rest
            // continuing from there.
            runChunk<false> (c, i, i + 1);
            y[i] = finish (c.core[i]);
        }
    }
}

ORVANE_TARGET_CLONES void DualFilter::controlChunk (const float* cutoffMod, const float* resonanceMod,
                                                    const float* env, Chunk& c, int n) noexcept
{
    // The one-sample form's control(), a pass per step; the exponentials are skipped where that
    // form skips them (by a select, and for the whole chunk when no sample needs them).
    float scale[chunkSize];
    int modulated = 0;

    for (int i = 0; i < n; ++i)
        modulated += cutoffMod[i] != 0.0f ? 1 : 0;

    // With no sample modulated the chunk needs no exponentials at all.
    if (modulated == 0)
        std::fill (c.cutoff, c.cutoff + n, heldCutoffSetting);
    else
    {
        for (int i = 0; i < n; ++i)
            scale[i] = 2.0f * cutoffMod[i];

        // The exponential is taken for every sample, but the select below keeps the held setting
        // where modulation is zero, as the one-sample form does.
        voicemath::exp2 (scale, scale, n);

        for (int i = 0; i < n; ++i)
            c.cutoff[i] = cutoffMod[i] == 0.0f ? heldCutoffSetting
                                               : clamp (cutoffSetting * scale[i], minFrequency, maxCutoff);
    }

    for (int i = 0; i < n; ++i)
        c.resonance[i] = clamp (resonanceSetting + 0.6f * resonanceMod[i], 0.0f, 1.0f);

    float envOctaves[chunkSize];
    int moved = 0;

    for (int i = 0; i < n; ++i)
    {
        envOctaves[i] = 10.0f * envAmount * env[i];
        moved += envOctaves[i] != 0.0f ? 1 : 0;
    }

    if (moved == 0)
        for (int i = 0; i < n; ++i)
            c.frequency[i] = clamp (c.cutoff[i] * noteFactor, minFrequency, maxCutoff);
    else
    {
        // scale is reused here as the output of the envelope's exponentials.
        voicemath::exp2 (envOctaves, scale, n);

        for (int i = 0; i < n; ++i)
        {
            const float fc = envOctaves[i] != 0.0f ? c.cutoff[i] * scale[i] : c.cutoff[i];
            c.frequency[i] = clamp (fc * noteFactor, minFrequency, maxCutoff);
        }
    }

    // The fields are left with the last sample's values, as n calls of control() would leave them.
    cutoff = c.cutoff[n - 1];
    resonance = c.resonance[n - 1];
    frequency = c.frequency[n - 1];
}

ORVANE_TARGET_CLONES void DualFilter::coefficientsChunk (Chunk& c, int n) noexcept
{
    // The coefficients are a function of the frequency (and of settings whose change empties the
    // cache), so only the samples whose frequency differs from the one before are computed, all
    // together; the rest repeat their predecessor's.
    float changed[chunkSize]; // the frequencies computed, in order
    int slot[chunkSize];      // each sample's entry there, -1 for the cached coefficients
    int m = 0;
    // Starting from the cached frequency lets leading samples reuse the cache: frequencies 500,
    // 500, 800, 800 with 500 cached give m = 1, changed = {800} and slots -1, -1, 0, 0.
    float previous = cachedFrequency;
    // A type change forces the first sample to be computed even when its frequency matches the
    // cache.
    bool forced = type != cachedType;

    for (int i = 0; i < n; ++i)
    {
        const float fc = c.frequency[i];

        if (fc != previous || forced)
        {
            changed[m++] = fc;
            forced = false;
        }

        slot[i] = m - 1;
        previous = fc;
    }

    if (m > 0)
    {
        // Ladder and vowel types place two frequencies per change: the first m for g1, the next m
        // for g2.
        float hz[2 * chunkSize], g[2 * chunkSize], a2[chunkSize];

        switch (type)
        {
            case lp24:
                for (int j = 0; j < m; ++j)
                {
                    hz[j] = clamp (changed[j] * cleanFrequencyScale, minFrequency, maxCutoff);
                    hz[m + j] = changed[j];
                }

                prewarpArray<true> (hz, g, 2 * m, piOverSampleRate, maxFrequency);
                break;

            case vowel:
                for (int j = 0; j < m; ++j)
                    hz[j] = changed[j] / minFrequency;

                // The log is taken in place; vowelFormantsAt takes its position by value, so
                // writing f1 over hz[j] is read-safe.
                voicemath::log2 (hz, hz, m);

                for (int j = 0; j < m; ++j)
                    vowelFormantsAt (hz[j], hz[j], hz[m + j], a2[j]);

                prewarpArray<false> (hz, g, 2 * m, piOverSampleRate, maxFrequency);
                break;

            default:
                // State-variable types compute only the m changed frequencies.
                prewarpArray<false> (changed, g, m, piOverSampleRate, maxFrequency);
                break;
        }

        const bool hasG2 = type == lp24 || type == vowel;

        for (int i = 0; i < n; ++i)
        {
            const int j = slot[i];
            c.g1[i] = j < 0 ? cachedG1 : g[j];
            // For state-variable types g2 stays the cached value, as computeCoefficients leaves
            // it.
            c.g2[i] = j < 0 || !hasG2 ? cachedG2 : g[m + j];
            c.a2[i] = j < 0 || type != vowel ? cachedA2 : a2[j];
        }

        // Any change after the last entry would have added one, so changed[m - 1] is the last
        // sample's frequency.
        cachedFrequency = changed[m - 1];
        cachedType = type;
        cachedG1 = c.g1[n - 1];
        cachedG2 = c.g2[n - 1];
        cachedA2 = c.a2[n - 1];
    }
    else
    {
        // With nothing changed every sample reuses the cached coefficients.
        std::fill (c.g1, c.g1 + n, cachedG1);
        std::fill (c.g2, c.g2 + n, cachedG2);
        std::fill (c.a2, c.a2 + n, cachedA2);
    }
}

ORVANE_TARGET_CLONES void DualFilter::driveChunk (const float* x, Chunk& c, int n) const noexcept
{
    // driveInput() and the per-sample factors of the filters that need no state, as array passes.
    if (type == lp24)
    {
        const float cleanFactor = 1.0f + 3.0f * cleanDrive;
        const float characterFactor = 1.0f + 4.0f * characterDrive;

        if (cleanDrive > 0.0f)
        {
            for (int i = 0; i < n; ++i)
                c.in1[i] = cleanFactor * x[i];

            voicemath::tanh (c.in1, c.in1, n);
        }
        else
            for (int i = 0; i < n; ++i)
                c.in1[i] = x[i];

        // The serial routing drives the clean ladder's output instead (in runLaddersChunk).
        if (routing != 1 && characterDrive > 0.0f)
        {
            for (int i = 0; i < n; ++i)
                c.in2[i] = characterFactor * x[i];

            voicemath::tanh (c.in2, c.in2, n);
        }
        else
            for (int i = 0; i < n; ++i)
                c.in2[i] = x[i];

        int withoutFeedback = 0;

        for (int i = 0; i < n; ++i)
        {
            const float res = c.resonance[i];
            c.kClean[i] = res * cleanResonanceScale * 3.8f;
            c.kCharacter[i] = res * characterResonanceScale * 3.8f;
            // Per-sample forms of runLadders' character gain and low-average amount, which need no
            // state.
            c.characterGain[i] = 1.2f + 0.15f * res;
            c.averageAmount[i] = -0.15f * res * clampedCharacter;
            withoutFeedback += c.kClean[i] == 0.0f ? 1 : 0;
        }

        // Where the clean ladder has no feedback its saturator sees the driven input alone.
        if (withoutFeedback > 0)
            voicemath::tanh (c.in1, c.uClean, n);
    }
    else
    {
        if (drive > 0.0f)
        {
            const float factor = 1.0f + 3.0f * drive;

            for (int i = 0; i < n; ++i)
                c.in1[i] = factor * x[i];

            voicemath::tanh (c.in1, c.in1, n);
        }
        else
            for (int i = 0; i < n; ++i)
                c.in1[i] = x[i];

        if (type == vowel)
            for (int i = 0; i < n; ++i)
            {
                const float res = c.resonance[i];
                // At full resonance q = 0.97 and k = 2 - 1.85 * 0.97, about 0.205.
                const float q = clamp (0.55f + 0.42f * res, 0.0f, 1.0f);
                const float k = 2.0f - 1.85f * q;
                const float g1 = c.g1[i], g2 = c.g2[i];
                c.k[i] = k;
                // Each section's factor depends only on its g and k, so it is computed here rather
                // than in the stateful loop.
                c.a[i] = 1.0f / (1.0f + g1 * (g1 + k));
                c.aBand2[i] = 1.0f / (1.0f + g2 * (g2 + k));
                c.gain[i] = 1.15f + 0.6f * res;
            }
        else
            for (int i = 0; i < n; ++i)
            {
                // k falls from 2 at no resonance to 0.15 at full resonance.
                const float k = 2.0f - 1.85f * c.resonance[i];
                const float g = c.g1[i];
                c.k[i] = k;
                c.a[i] = 1.0f / (1.0f + g * (g + k));
            }
    }
}

template <bool warm> void DualFilter::runChunk (Chunk& c, int begin, int end) noexcept
{
    switch (type)
    {
        case lp24:
            runLaddersChunk<warm> (c, begin, end);
            break;
        case vowel:
            runVowelChunk<warm> (c, begin, end);
            break;
        case highPass:
            runStateVariableChunk<highPass, warm> (c, begin, end);
            break;
        case bandPass:
            runStateVariableChunk<bandPass, warm> (c, begin, end);
            break;
        default:
            runStateVariableChunk<lp12, warm> (c, begin, end);
            break;
    }
}

template <bool warm>
ORVANE_TARGET_CLONES void DualFilter::runLaddersChunk (Chunk& c, int begin, int end) noexcept
{
    // runLadders() over the chunk: only the saturators inside the feedback loops (and, with the
    // character ladder's feedback, the serial routing's, which then runs in that loop's shadow)
    // are left in the loop.
    const float ch = clampedCharacter;
    // The same thresholds as runLadders: the low average applies above character 0.05 and
    // resonance 0.1.
    const bool averaging = ch > 0.05f;
    const bool serial = routing == 1;
    const bool serialDriven = characterDrive > 0.0f;
    const float serialFactor = 1.0f + 4.0f * characterDrive;
    // The states are copied in and written back at the end, so a one-sample call from the guard
    // carries them on to the next.
    Ladder clean = ladderClean, characterLadder = ladderCharacter;
    float average = lowAverage;
    auto stages = post; // local copies, whose states stay in registers through the loop

    const auto mix = [&] (int i, float outClean, float outCharacter)
    {
        if (c.resonance[i] > 0.1f && averaging)
        {
            average += 0.002f * (outCharacter - average);
            outCharacter += average * c.averageAmount[i];
        }

        const float y = (1.0f - ch) * outClean + ch * outCharacter;
        c.core[i] = warm ? stages.warmStates (y) : y;
    };

    int characterFeedback = 0;

    for (int i = begin; i < end; ++i)
        characterFeedback += c.kCharacter[i] != 0.0f ? 1 : 0;

    // This branch is taken only when no sample in the range has character feedback, so the
    // character ladder's input never depends on its own output.
    if (serial && serialDriven && characterFeedback == 0)
    {
        // The serial routing without the character ladder's feedback: that ladder's input is the
        // clean ladder's driven output alone, so the clean ladder runs first, that input's
        // saturator as one array pass, then the character ladder.
        for (int i = begin; i < end; ++i)
        {
            const float kClean = c.kClean[i];
            const float uClean =
                kClean == 0.0f ? c.uClean[i] : voicemath::tanh (c.in1[i] - kClean * clean.s[3]);
            const float outClean = cleanGain * clean.run (uClean, c.g1[i]);
            c.cleanOutput[i] = outClean;
            c.serialInput[i] = serialFactor * outClean;
        }

        // The serial saturator runs once over the range instead of inside the clean ladder's loop.
        voicemath::tanh (c.serialInput + begin, c.serialInput + begin, end - begin);

        for (int i = begin; i < end; ++i)
        {
            characterLadder.lastOutput = characterLadder.run (c.serialInput[i], c.g2[i]);
            mix (i, c.cleanOutput[i], c.characterGain[i] * characterLadder.lastOutput);
        }

        ladderClean = clean;
        ladderCharacter = characterLadder;
        lowAverage = average;
        post = stages;
        return;
    }

    for (int i = begin; i < end; ++i)
    {
        const float kClean = c.kClean[i];
        const float uClean = kClean == 0.0f ? c.uClean[i] : voicemath::tanh (c.in1[i] - kClean * clean.s[3]);
        const float outClean = cleanGain * clean.run (uClean, c.g1[i]);

        float in = c.in2[i];

        // Serial routing replaces the character input with the clean ladder's output, saturated
        // when character drive is on.
        if (serial)
            in = serialDriven ? voicemath::tanh (serialFactor * outClean) : outClean;

        const float kCharacter = c.kCharacter[i];
        // The character feedback is saturated before it is subtracted, unlike the clean ladder's,
        // which saturates the difference.
        const float uCharacter =
            kCharacter == 0.0f ? in : in - voicemath::tanh (kCharacter * characterLadder.lastOutput);
        characterLadder.lastOutput = characterLadder.run (uCharacter, c.g2[i]);
        mix (i, outClean, c.characterGain[i] * characterLadder.lastOutput);
    }

    ladderClean = clean;
    ladderCharacter = characterLadder;
    lowAverage = average;
    post = stages;
}

template <int svfType, bool warm>
ORVANE_TARGET_CLONES void DualFilter::runStateVariableChunk (Chunk& c, int begin, int end) noexcept
{
    float ic1 = svf.ic1, ic2 = svf.ic2;
    auto stages = post;

    for (int i = begin; i < end; ++i)
    {
        const float xd = c.in1[i], g = c.g1[i], k = c.k[i];
        const float band = (ic1 + g * (xd - ic2)) * c.a[i];
        const float low = ic2 + g * band;
        // Each integrator's state becomes twice its new output minus its old state.
        ic1 = 2.0f * band - ic1;
        ic2 = 2.0f * low - ic2;

        float y;

        // The output type is chosen at compile time, so the loop has no branch per sample.
        if constexpr (svfType == highPass)
            y = xd - k * band - low;
        else if constexpr (svfType == bandPass)
            y = k * band;
        else
            y = low;

        c.core[i] = warm ? stages.warmStates (y) : y;
    }

    svf.ic1 = ic1;
    svf.ic2 = ic2;
    post = stages;
}

template <bool warm>
ORVANE_TARGET_CLONES void DualFilter::runVowelChunk (Chunk& c, int begin, int end) noexcept
{
    SvfSection band1 = vowelBand1, band2 = vowelBand2;
    auto stages = post;

    for (int i = begin; i < end; ++i)
    {
        const float xd = c.in1[i], k = c.k[i];
        const float g1 = c.g1[i], g2 = c.g2[i];

        // Both sections take the same driven input in parallel, each with its own g and
        // normalising factor.
        const float bandOne = (band1.ic1 + g1 * (xd - band1.ic2)) * c.a[i];
        const float lowOne = band1.ic2 + g1 * bandOne;
        band1.ic1 = 2.0f * bandOne - band1.ic1;
        band1.ic2 = 2.0f * lowOne - band1.ic2;

        const float bandTwo = (band2.ic1 + g2 * (xd - band2.ic2)) * c.aBand2[i];
        const float lowTwo = band2.ic2 + g2 * bandTwo;
        band2.ic1 = 2.0f * bandTwo - band2.ic1;
        band2.ic2 = 2.0f * lowTwo - band2.ic2;

        // The second band's output is weighted by a2 and the sum scaled by the resonance-dependent
        // gain.
        const float y = (k * bandOne + c.a2[i] * (k * bandTwo)) * c.gain[i];
        c.core[i] = warm ? stages.warmStates (y) : y;
    }

    vowelBand1 = band1;
    vowelBand2 = band2;
    post = stages;
}

float DualFilter::runLadders (const Control& control) noexcept
{
    const float c = clampedCharacter;
    const float res = control.resonance;

    // With no clean feedback the precomputed saturator output from driveInput is used.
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

    // A slow average of the character output is subtracted in proportion to resonance and
    // character.
    if (res > 0.1f && c > 0.05f)
    {
        lowAverage += 0.002f * (outCharacter - lowAverage);
        outCharacter += lowAverage * (-0.15f * res * c);
    }

    // Character 0.25 gives 0.75 of the clean output plus 0.25 of the character output.
    return (1.0f - c) * outClean + c * outCharacter;
}

float DualFilter::runStateVariable (const Control& control) noexcept
{
    const float xd = control.in1;
    // The same k as driveChunk's state-variable pass: 2 at no resonance, 0.15 at full.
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
    // Both sections write low, which the vowel output does not read; only their band outputs are
    // used.
    const float b1 = k * vowelBand1.run (xd, control.g1, k, low);
    const float b2 = k * vowelBand2.run (xd, control.g2, k, low);

    return (b1 + control.a2 * b2) * (1.15f + 0.6f * res);
}
