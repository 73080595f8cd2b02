/*
 * Runs a voice's filter over blocks of samples, one chunk at a time. For each chunk, controlChunk
 * turns the modulation and envelope arrays into cutoff, resonance and filter frequency.
 * coefficientsChunk then turns those frequencies into prewarped coefficients, using a cache keyed
 * on the last frequency and the filter type, and driveChunk saturates the inputs and precomputes
 * the per-sample factors. A runChunk form advances the ladder, state-variable or vowel states,
 * finishChunk applies the post stages, and guardChunk replays any chunk whose output holds a
 * non-finite sample. prepare must come first, since the sample rate's derived values feed every
 * coefficient, and writing -1 to cachedFrequency is how any change forces recomputation.
 */
#include "voice/parts/DualFilter.h"
#include "dsp/TargetClones.h"
#include "dsp/WholeChunks.h"
#include "voice/parts/FilterSteps.h"

#include "dsp/SafeSetting.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using voicemath::clamp;
using namespace filtersteps;

namespace
{
// tan of the prewarp angle (onePole false) or tan / (1 + tan) (onePole true) for n frequencies, in
// a loop that vectorises.
template <bool onePole>
ORVANE_TARGET_CLONES void prewarpArray (const float* hz, float* out, int n, double piOverSampleRate,
                                        float maxFrequency) noexcept
{
    // Each element is computed on its own with no carried state, which is what lets this loop
    // vectorise; onePole picks the form at compile time.
    for (int i = 0; i < n; ++i)
        out[i] = prewarp<onePole> (hz[i], piOverSampleRate, maxFrequency);
}

// Whether every value is finite, in a loop that vectorises.
inline bool allFinite (const float* v, int n) noexcept
{
    // The loop ORs a flag rather than returning at the first bad value, so it has no early exit
    // and can vectorise.
    std::uint32_t bad = 0;

    for (int i = 0; i < n; ++i)
    {
        std::uint32_t bits;
        std::memcpy (&bits, v + i, sizeof bits);
        // A float whose exponent bits are all ones is an infinity or a NaN, so this single mask
        // test catches both kinds.
        bad |= (bits & 0x7f800000u) == 0x7f800000u ? 1u : 0u;
    }

    return bad == 0;
}
} // namespace

void DualFilter::prepare (double newSampleRate) noexcept
{
    settings.sampleRate = newSampleRate;
    // Kept in double for the prewarp angle pi * f / fs; at 48000 Hz it is about 6.545e-5.
    settings.piOverSampleRate = 3.14159265358979323846 / newSampleRate;
    // Every prewarp call receives this as its frequency limit: 0.49 of the rate, which is 21609 Hz
    // at 44100 Hz.
    settings.maxFrequency = (float)(0.49 * newSampleRate);
    states.post.prepare (newSampleRate);
    // The sample rate enters every coefficient, so the cache is emptied here and the next chunk
    // recomputes its coefficients.
    cachedFrequency = -1.0f;
    reset();
}

void DualFilter::reset() noexcept
{
    // The post stages keep their prepared configuration: they are copied out across the wholesale
    // clearing of states, and only their own reset() runs.
    const auto post = states.post;
    states = {};
    states.post = post;
    states.post.reset();
}

void DualFilter::setCutoff (float hz) noexcept
{
    // A non-finite value reads as 9456.3 Hz; heldCutoff is what an unmodulated sample uses as its
    // cutoff, in controlChunk.
    settings.cutoff = safesetting::held (hz, minFrequency, maxCutoff, 9456.3f);
    settings.heldCutoff = clamp (settings.cutoff, minFrequency, maxCutoff);
}

void DualFilter::setDrive (float amount) noexcept
{
    settings.drive = safesetting::held (amount, 0.0f, 1.0f, 0.0f);
    // Reapplied because the clean and character drives are derived from drive and the character
    // together.
    setCharacter (settings.character);
}

void DualFilter::setCharacter (float newCharacter) noexcept
{
    newCharacter = safesetting::held (newCharacter, 0.0f, 1.0f, 0.5f);
    auto& s = settings;
    s.character = newCharacter;
    states.post.setCharacter (newCharacter);

    // w = 1 - c weights the clean ladder's extras. Example: character 0.25 gives w 0.75, clean
    // frequency scale 1.105, clean resonance scale 1.12, character resonance scale 1.03, clean
    // drive drive + 0.04125, character drive drive + 0.075, clean gain 1.02.
    const float c = clamp (newCharacter, 0.0f, 1.0f);
    s.clampedCharacter = c;
    const float w = 1.0f - c;
    const float newCleanScale = 1.0f + 0.14f * w;

    if (newCleanScale != s.cleanFrequencyScale)
        cachedFrequency = -1.0f; // the clean ladder's coefficient depends on it

    s.cleanFrequencyScale = newCleanScale;
    s.cleanResonanceScale = 1.0f + 0.16f * w;
    s.characterResonanceScale = 1.0f + 0.12f * c;
    s.cleanDrive = s.drive + 0.055f * w;
    s.characterDrive = s.drive + 0.3f * c;
    s.cleanGain = 0.9f + 0.16f * w;
}

void DualFilter::setKeyTrack (float amount) noexcept
{
    amount = safesetting::held (amount, 0.0f, 1.0f, 0.5f);

    // Only an actual change recomputes the note factor with its exp2 and log2; the same holds for
    // the other note setters below.
    if (amount != settings.keyTrack)
    {
        settings.keyTrack = amount;
        updateNoteFactor();
    }
}

void DualFilter::setVelocityAmount (float amount) noexcept
{
    amount = safesetting::held (amount, 0.0f, 1.0f, 0.0f);

    if (amount != settings.velocityAmount)
    {
        settings.velocityAmount = amount;
        updateNoteFactor();
    }
}

void DualFilter::setVelocity (float newVelocity) noexcept
{
    // Not held to a range: the velocity goes into the exponent as given.
    if (newVelocity != settings.velocity)
    {
        settings.velocity = newVelocity;
        updateNoteFactor();
    }
}

void DualFilter::setNoteFrequency (float hz) noexcept
{
    if (hz != settings.noteFrequency)
    {
        settings.noteFrequency = hz;
        updateNoteFactor();
    }
}

void DualFilter::updateNoteFactor() noexcept
{
    auto& s = settings;
    s.noteFactor = 1.0f;

    // Key tracking multiplies by (note / middleC)^keyTrack: at keyTrack 0.5, a note an octave
    // above middleC gives 2^0.5, about 1.414. A note frequency of 0 or less leaves key tracking
    // out.
    if (s.noteFrequency > 0.0f)
        s.noteFactor *= std::exp2 (std::log2 (s.noteFrequency / middleC) * s.keyTrack);

    // Velocity adds velocityAmount * (velocity - 1) * 6 octaves: amount 0.5 at velocity 0.5 gives
    // -1.5 octaves, a factor of about 0.354. Velocity 1 gives factor 1 at any amount, and amounts
    // up to 0.001 are skipped.
    if (s.velocityAmount > 0.001f)
        s.noteFactor *= std::exp2 (s.velocityAmount * (s.velocity - 1.0f) * 6.0f);
}

float DualFilter::finish (float y) noexcept
{
    y = states.post.process (y);

    // This is the guard's per-sample path: a non-finite output clears every state, post stages
    // included, and this sample reads as 0.
    if (!std::isfinite (y))
    {
        reset();
        return 0.0f;
    }

    return y;
}

ORVANE_TARGET_CLONES void DualFilter::process (const float* x, const float* cutoffMod,
                                               const float* resonanceMod, const float* env, float* out,
                                               int numSamples) noexcept
{
    // In chunks of separate passes over arrays: the control values, the coefficients and the
    // driven inputs (nothing there depends on the filter's states, so those passes vectorise),
    // the filter itself, then the post stages. A chunk that produces a non-finite sample is run
    // again sample by sample from its starting states, so the guard clears the states at exactly
    // that sample.
    Chunk c;

    for (int start = 0; start < numSamples; start += chunkSize)
    {
        // The last chunk takes whatever remains, which is fewer than chunkSize when numSamples is
        // not a multiple of it.
        const int n = std::min (chunkSize, numSamples - start);

        controlChunk (cutoffMod + start, resonanceMod + start, env + start, c, n);
        coefficientsChunk (c, n);
        driveChunk (x + start, c, n);

        // The copy is taken after the three array passes, none of which touches the filter's
        // states, so it is exactly the state the chunk starts from.
        const States saved = states;
        runPreparedChunk (c, saved, out + start, n);
    }
}

bool DualFilter::prepareChunk (const float* x, const float* cutoffMod, const float* resonanceMod,
                               const float* env, Chunk& chunk, int n) noexcept
{
    // Counts outside 1..chunkSize are refused with false, and nothing is computed for them.
    if (n < 1 || n > chunkSize)
        return false;

    controlChunk (cutoffMod, resonanceMod, env, chunk, n);
    coefficientsChunk (chunk, n);
    driveChunk (x, chunk, n);
    return true;
}

// saved must be the states from before this chunk ran, since guardChunk restores them on a
// non-finite output.
void DualFilter::runPreparedChunk (Chunk& c, const States& saved, float* y, int n) noexcept
{
    // The warm post stage's states run inside the filter's loop, beside its own.
    if (states.post.hasWarmStage())
        runChunk<true> (c, 0, n);
    else
        runChunk<false> (c, 0, n);

    finishChunk (c, saved, y, n);
}

void DualFilter::finishChunk (Chunk& c, const States& saved, float* y, int n) noexcept
{
    // The filter's raw outputs go to y first, and the post stages then work on y in place.
    std::copy (c.core, c.core + n, y);
    states.post.finishChunk (y, n);
    guardChunk (c, saved, y, n);
}

void DualFilter::guardChunk (Chunk& c, const States& saved, float* y, int n) noexcept
{
    if (!allFinite (y, n))
    {
        // The chunk is replayed from its starting states, one sample per runChunk call, reusing
        // its control, coefficient and driven arrays as they are.
        states = saved;

        for (int i = 0; i < n; ++i)
        {
            // warm is false here because finish() hands each sample to the post stages' own
            // process(). finish() clears the states at the first non-finite sample, and later
            // samples continue from the cleared states.
            runChunk<false> (c, i, i + 1);
            y[i] = finish (c.core[i]);
        }
    }
}

ORVANE_TARGET_CLONES void DualFilter::controlChunk (const float* cutoffMod, const float* resonanceMod,
                                                    const float* env, Chunk& c, int count) noexcept
{
    wholeOrPart<chunkSize> (count, [&] (const int n) __attribute__ ((always_inline)) {
        // The modulated cutoff and resonance and the filter frequency, a pass per step; the
        // exponentials are skipped where their argument is 0 (by a select, and for the whole chunk
        // when no sample needs them).
        float scale[chunkSize];
        int modulated = 0;

        for (int i = 0; i < n; ++i)
            modulated += cutoffMod[i] != 0.0f ? 1 : 0;

        if (modulated == 0)
            std::fill (c.cutoff, c.cutoff + n, settings.heldCutoff);
        else
        {
            // A modulation value m scales the cutoff by 2^(cutoffModOctaves * m).
            for (int i = 0; i < n; ++i)
                scale[i] = cutoffModOctaves * cutoffMod[i];

            voicemath::exp2 (scale, scale, n);

            // A zero modulation still takes heldCutoff, so a mixed chunk gives such a sample the
            // same value an unmodulated chunk would.
            for (int i = 0; i < n; ++i)
                c.cutoff[i] = cutoffMod[i] == 0.0f ? settings.heldCutoff
                                                   : clamp (settings.cutoff * scale[i], minFrequency, maxCutoff);
        }

        // Resonance modulation is added linearly and the sum is held to 0..1.
        for (int i = 0; i < n; ++i)
            c.resonance[i] = clamp (settings.resonance + resonanceModAmount * resonanceMod[i], 0.0f, 1.0f);

        float envOctaves[chunkSize];
        int moved = 0;

        for (int i = 0; i < n; ++i)
        {
            // The envelope shifts the cutoff by envelopeOctaves * envAmount * env octaves before
            // the note factor is applied; scale is reused below as exp2's output.
            envOctaves[i] = envelopeOctaves * settings.envAmount * env[i];
            moved += envOctaves[i] != 0.0f ? 1 : 0;
        }

        if (moved == 0)
            for (int i = 0; i < n; ++i)
                c.frequency[i] = clamp (c.cutoff[i] * settings.noteFactor, minFrequency, maxCutoff);
        else
        {
            voicemath::exp2 (envOctaves, scale, n);

            for (int i = 0; i < n; ++i)
            {
                // A zero shift keeps the cutoff exactly, with no exp2 rounding, so the result
                // matches the unmoved path bit for bit.
                const float fc = envOctaves[i] != 0.0f ? c.cutoff[i] * scale[i] : c.cutoff[i];
                c.frequency[i] = clamp (fc * settings.noteFactor, minFrequency, maxCutoff);
            }
        }

        // The last sample's values are kept in the members, where they last until the next chunk.
        cutoff = c.cutoff[n - 1];
        resonance = c.resonance[n - 1];
        frequency = c.frequency[n - 1];
    });
}

ORVANE_TARGET_CLONES void DualFilter::coefficientsChunk (Chunk& c, int count) noexcept
{
    wholeOrPart<chunkSize> (count, [&] (const int n) __attribute__ ((always_inline)) {
        // The coefficients are a function of the frequency (and of settings whose change empties the
        // cache), so only the samples whose frequency differs from the one before are computed, all
        // together; the rest repeat their predecessor's.
        const bool hasG2 = settings.type == lp24 || settings.type == vowel;

        // When at least half the samples' frequencies differ from the one before (a frequency in
        // motion), all are computed straight into the chunk: a frequency that repeats gives its
        // predecessor's coefficients again, as the cache would.
        int moves = settings.type != cachedType || c.frequency[0] != cachedFrequency ? 1 : 0;

        // A type change, or a first frequency unlike the cached one, also counts as a move.
        // Example: n = 8 with frequencies a a b b c c d d against a cached a gives moves 3, below
        // half, so the search below runs.
        for (int i = 1; i < n; ++i)
            moves += c.frequency[i] != c.frequency[i - 1] ? 1 : 0;

        if (2 * moves >= n && moves > 0)
        {
            switch (settings.type)
            {
                case lp24:
                {
                    float hz[chunkSize];

                    // g1 belongs to the clean ladder, at the frequency raised by
                    // cleanFrequencyScale and clamped again; g2 belongs to the character ladder,
                    // at the frequency itself. a2 belongs to the vowel type and is carried over
                    // unchanged.
                    for (int i = 0; i < n; ++i)
                        hz[i] = clamp (c.frequency[i] * settings.cleanFrequencyScale, minFrequency, maxCutoff);

                    prewarpArray<true> (hz, c.g1, n, settings.piOverSampleRate, settings.maxFrequency);
                    prewarpArray<true> (c.frequency, c.g2, n, settings.piOverSampleRate, settings.maxFrequency);
                    std::fill (c.a2, c.a2 + n, cachedA2);
                    break;
                }

                case vowel:
                {
                    // vowelFormantsAt takes the log2 in hz[i] and writes the two formants back
                    // into hz[i] and hz[n + i], which is why the array is twice chunkSize long.
                    float hz[2 * chunkSize];

                    // Dividing by minFrequency makes the log2 a count of octaves above it, so 4 *
                    // minFrequency gives 2.
                    for (int i = 0; i < n; ++i)
                        hz[i] = c.frequency[i] / minFrequency;

                    voicemath::log2 (hz, hz, n);

                    for (int i = 0; i < n; ++i)
                        vowelFormantsAt (hz[i], hz[i], hz[n + i], c.a2[i]);

                    prewarpArray<false> (hz, c.g1, n, settings.piOverSampleRate, settings.maxFrequency);
                    prewarpArray<false> (hz + n, c.g2, n, settings.piOverSampleRate, settings.maxFrequency);
                    break;
                }

                case lp12:
                case highPass:
                case bandPass:
                default:
                    // With a single section, only g1 follows the frequency; g2 and a2 keep the
                    // cached values.
                    prewarpArray<false> (c.frequency, c.g1, n, settings.piOverSampleRate, settings.maxFrequency);
                    std::fill (c.g2, c.g2 + n, cachedG2);
                    std::fill (c.a2, c.a2 + n, cachedA2);
                    break;
            }

            // The cache now holds the last sample's frequency and coefficients, so the next chunk
            // can compare against it.
            cachedFrequency = c.frequency[n - 1];
            cachedType = settings.type;
            cachedG1 = c.g1[n - 1];
            cachedG2 = c.g2[n - 1];
            cachedA2 = c.a2[n - 1];
            return;
        }

        if (moves == 0)
        {
            // The cached frequency throughout (the frequency held still, or pinned at an end of its
            // range): the cached coefficients, as the search below would find.
            std::fill (c.g1, c.g1 + n, cachedG1);
            std::fill (c.g2, c.g2 + n, cachedG2);
            std::fill (c.a2, c.a2 + n, cachedA2);
            return;
        }

        float changed[chunkSize]; // the frequencies computed, in order
        int slot[chunkSize];      // each sample's entry there, -1 for the cached coefficients
        int m = 0;
        float previous = cachedFrequency;
        // forced makes the first sample count as changed after a type change, even when its
        // frequency equals the cached one.
        bool forced = settings.type != cachedType;

        for (int i = 0; i < n; ++i)
        {
            const float fc = c.frequency[i];

            if (fc != previous || forced)
            {
                changed[m++] = fc;
                forced = false;
            }

            // Samples before the first change get -1 and take the cached coefficients, while a
            // repeat takes the entry of the last change. Example: cache 500 and frequencies 500
            // 500 600 600 700 give changed 600 700 and slots -1 -1 0 0 1.
            slot[i] = m - 1;
            previous = fc;
        }

        if (m > 0)
        {
            float hz[2 * chunkSize], g[2 * chunkSize], a2[chunkSize];

            switch (settings.type)
            {
                case lp24:
                    for (int j = 0; j < m; ++j)
                    {
                        hz[j] = clamp (changed[j] * settings.cleanFrequencyScale, minFrequency, maxCutoff);
                        // The first m entries are the clean ladder's scaled frequencies and the
                        // next m the character ladder's, so a single prewarp call fills both
                        // halves of g.
                        hz[m + j] = changed[j];
                    }

                    prewarpArray<true> (hz, g, 2 * m, settings.piOverSampleRate, settings.maxFrequency);
                    break;

                case vowel:
                    for (int j = 0; j < m; ++j)
                        hz[j] = changed[j] / minFrequency;

                    voicemath::log2 (hz, hz, m);

                    for (int j = 0; j < m; ++j)
                        vowelFormantsAt (hz[j], hz[j], hz[m + j], a2[j]);

                    prewarpArray<false> (hz, g, 2 * m, settings.piOverSampleRate, settings.maxFrequency);
                    break;

                case lp12:
                case highPass:
                case bandPass:
                default:
                    prewarpArray<false> (changed, g, m, settings.piOverSampleRate, settings.maxFrequency);
                    break;
            }

            for (int i = 0; i < n; ++i)
            {
                const int j = slot[i];
                c.g1[i] = j < 0 ? cachedG1 : g[j];
                // Types without a second section keep cachedG2, and only the vowel type takes a
                // new a2.
                c.g2[i] = j < 0 || !hasG2 ? cachedG2 : g[m + j];
                c.a2[i] = j < 0 || settings.type != vowel ? cachedA2 : a2[j];
            }

            // changed[m - 1] is the last sample's frequency, because every sample after the last
            // change repeated it.
            cachedFrequency = changed[m - 1];
            cachedType = settings.type;
            cachedG1 = c.g1[n - 1];
            cachedG2 = c.g2[n - 1];
            cachedA2 = c.a2[n - 1];
        }
        else
        {
            std::fill (c.g1, c.g1 + n, cachedG1);
            std::fill (c.g2, c.g2 + n, cachedG2);
            std::fill (c.a2, c.a2 + n, cachedA2);
        }
    });
}

ORVANE_TARGET_CLONES void DualFilter::driveChunk (const float* x, Chunk& c, int count) const noexcept
{
    wholeOrPart<chunkSize> (count, [&] (const int n) __attribute__ ((always_inline)) {
        // The driven inputs and the per-sample factors of the filters that need no state, as array
        // passes.
        const auto& s = settings;

        // With the drive on, the input is scaled and passed through tanh; with it off, the input
        // is copied unchanged.
        const auto driven = [&] (float* out, bool on, float gain) __attribute__ ((always_inline))
        {
            if (on)
            {
                for (int i = 0; i < n; ++i)
                    out[i] = gain * x[i];

                voicemath::tanh (out, out, n);
            }
            else
                for (int i = 0; i < n; ++i)
                    out[i] = x[i];
        };

        if (s.type == lp24)
        {
            driven (c.in1, s.cleanDrive > 0.0f, driveGain (s.cleanDrive));
            // The serial routing drives the clean ladder's output instead (in runLaddersChunk).
            driven (c.in2, s.routing != serial && s.characterDrive > 0.0f, characterDriveGain (s.characterDrive));

            int withoutFeedback = 0;

            for (int i = 0; i < n; ++i)
            {
                const float res = c.resonance[i];
                // Each ladder's feedback is the resonance times that ladder's scale and
                // ladderFeedback.
                c.kClean[i] = res * s.cleanResonanceScale * ladderFeedback;
                c.kCharacter[i] = res * s.characterResonanceScale * ladderFeedback;
                c.characterGain[i] = characterGain (res);
                c.averageAmount[i] = averageAmount (res, s.clampedCharacter);
                withoutFeedback += c.kClean[i] == 0.0f ? 1 : 0;
            }

            // Where the clean ladder has no feedback its saturator sees the driven input alone (the
            // state it would subtract is finite, the guard sees to that), so it needs no state.
            if (withoutFeedback > 0)
                voicemath::tanh (c.in1, c.uClean, n);
        }
        else
        {
            driven (c.in1, s.drive > 0.0f, driveGain (s.drive));

            if (s.type == vowel)
                for (int i = 0; i < n; ++i)
                {
                    const float res = c.resonance[i];
                    // The vowel type maps the resonance through vowelQ before the damping; both
                    // sections share k and differ only in their denominators.
                    const float k = svfDamping (vowelQ (res));
                    c.k[i] = k;
                    c.a[i] = svfDenominator (c.g1[i], k);
                    c.aBand2[i] = svfDenominator (c.g2[i], k);
                    c.gain[i] = vowelGain (res);
                }
            else
                for (int i = 0; i < n; ++i)
                {
                    const float k = svfDamping (c.resonance[i]);
                    c.k[i] = k;
                    c.a[i] = svfDenominator (c.g1[i], k);
                }
        }
    });
}

template <bool warm> void DualFilter::runChunk (Chunk& c, int begin, int end) noexcept
{
    // A switch on the type chooses the loop, and each loop is compiled separately per filter type
    // and per warm.
    switch (settings.type)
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
        case lp12:
        default:
            runStateVariableChunk<lp12, warm> (c, begin, end);
            break;
    }
}

template <bool warm>
ORVANE_TARGET_CLONES void DualFilter::runLaddersChunk (Chunk& c, int begin, int end) noexcept
{
    // The ladder pair over the chunk: only the saturators inside the feedback loops (and, with the
    // character ladder's feedback, the serial routing's, which then runs in that loop's shadow)
    // are left in the loop.
    const float ch = settings.clampedCharacter, cleanGain = settings.cleanGain;
    const bool isSerial = settings.routing == serial;
    const bool serialDriven = settings.characterDrive > 0.0f;
    const float serialFactor = characterDriveGain (settings.characterDrive);
    // Every part of the copy that this loop changes is written back after it; the svf and vowel
    // states are left as they were.
    States local = states; // a local copy, whose states stay in registers through the loop
    auto& clean = local.clean.s;
    auto& character = local.character.s;
    float& lastOutput = local.character.lastOutput;
    float& average = local.lowAverage;
    const auto tanhOf = [] (float v) { return voicemath::tanh (v); };

    const auto output = [&] (int i, float y) { c.core[i] = warm ? local.post.warmStates (y) : y; };

    int characterFeedback = 0;

    // Counted over begin..end only, so a one-sample rerun from the guard picks its path from that
    // sample alone.
    for (int i = begin; i < end; ++i)
        characterFeedback += c.kCharacter[i] != 0.0f ? 1 : 0;

    if (isSerial && serialDriven && characterFeedback == 0)
    {
        // The serial routing without the character ladder's feedback: that ladder's input is the
        // clean ladder's driven output alone, so the clean ladder runs first, that input's
        // saturator as one array pass, then the character ladder.
        for (int i = begin; i < end; ++i)
        {
            const float outClean = cleanLadder<true, false> (clean, c.in1[i], c.uClean[i], c.kClean[i],
                                                             c.g1[i], cleanGain, tanhOf);
            c.cleanOutput[i] = outClean;
            c.serialInput[i] = serialFactor * outClean;
        }

        // On this path the serial input's saturator becomes one array pass over the whole range,
        // outside the per-sample loop.
        voicemath::tanh (c.serialInput + begin, c.serialInput + begin, end - begin);

        for (int i = begin; i < end; ++i)
            output (i, characterLadder (character, lastOutput, average, c.serialInput[i], c.g2[i],
                                        c.characterGain[i], averageOn (c.resonance[i], ch),
                                        c.averageAmount[i], c.cleanOutput[i], ch));
    }
    else
    {
        // In the serial routing, the character ladder's input comes from the clean ladder's output
        // for the same sample; otherwise it is the driven in2.
        const auto characterInput = [&] (float in2, float outClean)
        { return isSerial ? serialInput<false> (outClean, serialDriven, serialFactor, tanhOf) : in2; };

        for (int i = begin; i < end; ++i)
        {
            const LadderSample x{c.in1[i],
                                 c.uClean[i],
                                 c.kClean[i],
                                 c.in2[i],
                                 c.kCharacter[i],
                                 c.g1[i],
                                 c.g2[i],
                                 c.characterGain[i],
                                 c.averageAmount[i],
                                 averageOn (c.resonance[i], ch)};
            output (i, ladderPair<true, true, false> (clean, character, lastOutput, average, x, cleanGain, ch,
                                                      tanhOf, characterInput));
        }
    }

    states.clean = local.clean;
    states.character = local.character;
    states.lowAverage = local.lowAverage;
    states.post = local.post;
}

template <int svfType, bool warm>
ORVANE_TARGET_CLONES void DualFilter::runStateVariableChunk (Chunk& c, int begin, int end) noexcept
{
    // The integrator states and post stages are worked on as local copies and written back once,
    // after the loop.
    float ic1 = states.svf.ic1, ic2 = states.svf.ic2;
    auto stages = states.post;

    for (int i = begin; i < end; ++i)
    {
        const float xd = c.in1[i], k = c.k[i];
        float low;
        const float band = svfStep (ic1, ic2, xd, c.g1[i], c.a[i], low);

        float y;

        // The output tap is chosen at compile time from svfType: high-pass, band-pass or low-pass.
        if constexpr (svfType == highPass)
            y = svfHighPass (xd, k, band, low);
        else if constexpr (svfType == bandPass)
            y = svfBandPass (k, band);
        else
            y = low;

        c.core[i] = warm ? stages.warmStates (y) : y;
    }

    states.svf = {ic1, ic2};
    states.post = stages;
}

template <bool warm>
ORVANE_TARGET_CLONES void DualFilter::runVowelChunk (Chunk& c, int begin, int end) noexcept
{
    SvfSection band1 = states.vowelBand1, band2 = states.vowelBand2;
    auto stages = states.post;

    for (int i = begin; i < end; ++i)
    {
        const float xd = c.in1[i], k = c.k[i];
        float low;
        const float bandOne = svfStep (band1.ic1, band1.ic2, xd, c.g1[i], c.a[i], low);
        // Both sections take the same driven input, and the second writes its low output over the
        // first's. Only the two band outputs feed vowelOutput.
        const float bandTwo = svfStep (band2.ic1, band2.ic2, xd, c.g2[i], c.aBand2[i], low);
        const float y = vowelOutput (k, bandOne, bandTwo, c.a2[i], c.gain[i]);
        c.core[i] = warm ? stages.warmStates (y) : y;
    }

    states.vowelBand1 = band1;
    states.vowelBand2 = band2;
    states.post = stages;
}
