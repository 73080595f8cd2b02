// The reverb's feedback delay network: its sixteen lines' modulation, reads, allpasses, shimmer,
// gain control and feedback, sample by sample within a chunk.

#include "effects/reverb/ReverbChunkChecks.h"
#include "effects/reverb/ReverbMath.h"
#include "effects/reverb/ReverbMatrix.h"
#include "effects/reverb/VeskReverb.h"
#include "dsp/TargetClones.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The network's per-sample steps are always inlined into runNetwork, whose target they then share.
#if defined(__GNUC__)
#define REVERB_STEP inline __attribute__ ((always_inline))
#else
#define REVERB_STEP inline
#endif

using reverbchecks::allWithin;
using reverbchecks::sanitise;
using reverbmath::advancePhase;
using reverbmath::sinOfPhase;

namespace
{

using reverbmath::Lanes8;
using reverbmatrix::hadamard16;
using reverbmatrix::hadamardRows;
using reverbmatrix::samplesToLines;

// The sign of each line's input, lines 0 to 7 and 8 to 15 alike: negative for the lines with bit 1
// set.
const Lanes8 kInputSign{Lanes8::Floats{1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, -1.0f, -1.0f}};

#if defined(__SSE2__)
// Four four-lane rows stored as one sixteen-lane vector.
REVERB_LANES_INLINE void storeSixteen (__m128 a, __m128 b, __m128 c, __m128 d, float* out) noexcept
{
    const Lanes8::Floats ab = __builtin_shufflevector (a, b, 0, 1, 2, 3, 4, 5, 6, 7);
    const Lanes8::Floats cd = __builtin_shufflevector (c, d, 0, 1, 2, 3, 4, 5, 6, 7);
    const reverbmath::Floats16 all =
        __builtin_shufflevector (ab, cd, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    std::memcpy (out, &all, sizeof all);
}
#endif

// std::max (x, floor) in each lane: the floor where x lies below it, x otherwise.
template <int count>
REVERB_LANES_INLINE reverbmath::Lanes<count> atLeast (reverbmath::Lanes<count> x, float floor) noexcept
{
    const reverbmath::Lanes<count> bound (floor);
    return x.v < bound.v ? bound.v : x.v;
}

// The lines' limiter above 0.85, for a value that is not within it.
inline float limitLine (float x) noexcept
{
    const float magnitude = std::abs (x);
    if (magnitude > 0.85f)
        x = std::copysign (0.85f + 0.35f * std::tanh ((magnitude - 0.85f) / 0.35f), x);
    return sanitise (x);
}

using reverbmath::Floats16;
using reverbmath::Lanes16;

// The late sums' width: the character's stage, then the user's.
inline void applyWidth (float& sumL, float& sumR, float characterWidth, float userWidth) noexcept
{
    for (const float stageWidth : {characterWidth, userWidth})
    {
        const float mid = 0.5f * (sumL + sumR);
        const float side = 0.5f * (sumL - sumR) * stageWidth;
        sumL = mid + side;
        sumR = mid - side;
    }
}

} // namespace

REVERB_STEP void VeskReverb::gatherNeighbours (const int* whole, std::uint32_t write, float* y0, float* y1,
                                               float* y2, float* y3) const noexcept
{
    // The four samples of a read lie next to each other unless they wrap around the line's end.
    // Where the reads start in the storage is worked out for all lines at once. Each line's four
    // samples are then one row, oldest first; the rows of four lines are turned into one array per
    // neighbour, and those of all sixteen lines written as one vector, as the interpolation reads
    // them.
    const float* storage = lineStorage.data();
#if defined(__SSE2__)
    typedef std::uint32_t Indices __attribute__ ((vector_size (64)));
    Indices delays, masks, starts;
    std::memcpy (&delays, whole, sizeof delays);
    std::memcpy (&masks, lineMask.data(), sizeof masks);
    std::memcpy (&starts, lineStart.data(), sizeof starts);
    const Indices at = write - delays;
    const Indices oldest = (at - 3u) & masks;
    const Indices rowStart = starts + oldest;
    const reverbmath::Ints16 wraps = oldest > masks - 3u;
    const Lanes8::Ints wrapsEight = __builtin_shufflevector (wraps, wraps, 0, 1, 2, 3, 4, 5, 6, 7) |
                                    __builtin_shufflevector (wraps, wraps, 8, 9, 10, 11, 12, 13, 14, 15);
    const auto wrapsFour = (__m128i) (__builtin_shufflevector (wrapsEight, wrapsEight, 0, 1, 2, 3) |
                                      __builtin_shufflevector (wrapsEight, wrapsEight, 4, 5, 6, 7));

    __m128 rows[numLines];
    if (_mm_movemask_epi8 (wrapsFour) == 0)
    {
        for (int j = 0; j < numLines; ++j)
            rows[j] = _mm_loadu_ps (storage + rowStart[j]);
    }
    else
    {
        for (int j = 0; j < numLines; ++j)
        {
            const float* data = storage + starts[j];
            const std::uint32_t mask = masks[j];
            rows[j] = _mm_setr_ps (data[oldest[j]], data[(at[j] - 2) & mask], data[(at[j] - 1) & mask],
                                   data[at[j] & mask]);
        }
    }
    for (int j = 0; j < numLines; j += 4)
        _MM_TRANSPOSE4_PS (rows[j], rows[j + 1], rows[j + 2], rows[j + 3]);
    storeSixteen (rows[0], rows[4], rows[8], rows[12], y3);
    storeSixteen (rows[1], rows[5], rows[9], rows[13], y2);
    storeSixteen (rows[2], rows[6], rows[10], rows[14], y1);
    storeSixteen (rows[3], rows[7], rows[11], rows[15], y0);
#else
    for (size_t line = 0; line < numLines; ++line)
    {
        const float* data = storage + lineStart[line];
        const std::uint32_t mask = lineMask[line];
        const std::uint32_t at = write - (std::uint32_t)whole[line];
        y3[line] = data[(at - 3) & mask];
        y2[line] = data[(at - 2) & mask];
        y1[line] = data[(at - 1) & mask];
        y0[line] = data[at & mask];
    }
#endif
}

REVERB_STEP void VeskReverb::prefetchReads (const int* whole, std::uint32_t write) const noexcept
{
    // The lines are long, and their samples come back from far in the caches: the stretch that
    // the reads of the next 32 samples will want is asked for now, from the reads of this one on.
    // The reads move by about a sample per sample; touching every twelfth float reaches every
    // cache line of the stretch and a little more.
    const float* storage = lineStorage.data();
    for (size_t k = 0; k < numLines; ++k)
    {
        const std::uint32_t at = write - (std::uint32_t)whole[k];
        for (std::uint32_t ahead = 29; ahead <= 65; ahead += 12)
            __builtin_prefetch (storage + lineStart[k] + ((at + ahead) & lineMask[k]));
    }
}

// The network's steps for one sample, in the order runNetwork() takes them. They are inlined
// into it, so that they are compiled for its target.
REVERB_STEP void VeskReverb::tankInput (float& tankL, float& tankR, bool shimmerOn) noexcept
{
    // With the shimmer, the pitch-shifted feedback of the previous sample joins the tank input
    // before the diffusers.
    auto& chL = channels[0];
    auto& chR = channels[1];

    if (shimmerOn)
    {
        tankL += chL.shimmerFeedback;
        tankR += chR.shimmerFeedback;
    }

    for (size_t d = 0; d < chL.inputDiffuser.size(); ++d)
    {
        tankL = chL.inputDiffuser[d].process (tankL);
        tankR = chR.inputDiffuser[d].process (tankR);
    }
}

REVERB_STEP void VeskReverb::readLines (LineValues& o, const ChunkReads& reads, int n,
                                        LineFilters& filters) noexcept
{
    // Each line's modulated read, its low shelf and its low-pass. The four neighbours of each read
    // are gathered first; the interpolation then runs over all lines at once.
    const auto i = (size_t)n;
    const std::uint32_t write = reads.firstWrite + (std::uint32_t)n;
    LineValues y0, y1, y2, y3;
    if (n == 0)
        prefetchReads (reads.whole[i].data(), write);
    gatherNeighbours (reads.whole[i].data(), write, y0.data(), y1.data(), y2.data(), y3.data());

    const LineValues& fraction = reads.fraction[i];
    for (size_t k = 0; k < numLines; ++k)
    {
        const float c1 = 0.5f * (y2[k] - y0[k]);
        const float c2 = y0[k] - 2.5f * y1[k] + 2.0f * y2[k] - 0.5f * y3[k];
        const float c3 = 0.5f * (y3[k] - y0[k]) + 1.5f * (y1[k] - y2[k]);
        const float t = fraction[k];
        o[k] = y1[k] + t * (c1 + t * (c2 + t * c3));
    }

    for (size_t k = 0; k < numLines; ++k)
    {
        const float shelved = shelfB0 * o[k] + shelfB1 * filters.shelfX1[k] - shelfA1 * filters.shelfY1[k];
        filters.shelfX1[k] = o[k];
        filters.shelfY1[k] = shelved;
        filters.lowpass[k] += (shelved - filters.lowpass[k]) * lineLowpassCoef;
        o[k] = filters.lowpass[k];
    }
}

REVERB_STEP void VeskReverb::runModulatedAllpasses (LineValues& o, const ChunkReads& reads, int n) noexcept
{
    // The allpasses on lines 0 to 7, written at the lines' write position of sample n: reads first
    // (never at the write position, as every delay is at least one sample), then the arithmetic
    // over all eight, then the writes.
    const auto i = (size_t)n;
    const std::uint32_t write = reads.firstWrite + (std::uint32_t)n;
    std::array<float, numModulated> newer, older, written;

    for (size_t j = 0; j < numModulated; ++j)
    {
        const float* data = modulatedLines[j].start;
        const std::uint32_t mask = modulatedLines[j].mask;
        const std::uint32_t at = write - (std::uint32_t)reads.modulatedWhole[i][j];
        newer[j] = data[at & mask];
        older[j] = data[(at - 1) & mask];
    }

    const auto& fractions = reads.modulatedFraction[i];
    for (size_t j = 0; j < numModulated; ++j)
    {
        const float a = newer[j];
        const float value = a + fractions[j] * (older[j] - a);
        const float v = value - 0.5f * o[j];
        written[j] = o[j] + 0.5f * v;
        o[j] = v;
    }

    for (size_t j = 0; j < numModulated; ++j)
        modulatedLines[j].start[write & modulatedLines[j].mask] = written[j];
}

REVERB_STEP void VeskReverb::runShimmer (float& sumL, float& sumR, float shimmer) noexcept
{
    // Each side's late sum, low-passed, pitch-shifted and freed of DC, joins that sum and, for the
    // next sample, the tank input.
    const float ratios[2] = {shimmerRatio * (1.0f + shimmerDetune), shimmerRatio * (1.0f - shimmerDetune)};
    float* sums[2] = {&sumL, &sumR};

    for (size_t c = 0; c < 2; ++c)
    {
        auto& ch = channels[c];
        ch.shimmerLowpass += (*sums[c] - ch.shimmerLowpass) * shimmerLowpassCoef;
        const float shifted = ch.shifter.process (ch.shimmerLowpass, ratios[c], grainLength, grainCount);
        float y = shifted - ch.shimmerDcX1 + dcCoef * ch.shimmerDcY1;
        ch.shimmerDcX1 = shifted;
        if (!std::isfinite (y))
            y = ch.shimmerDcX1 = 0.0f;
        ch.shimmerDcY1 = y;
        *sums[c] += 0.8f * shimmer * y;
        ch.shimmerFeedback = 0.9f * shimmer * y;
    }
}

REVERB_STEP void VeskReverb::runShimmerOverChunk (float* lateL, float* lateR, const float* shimmer, int count,
                                                  float* feedbackL, float* feedbackR) noexcept
{
    // runShimmer() for every sample of a chunk that has the shimmer on throughout, one side after
    // the other: each side's low-pass first, then its pitch shifter over the whole run, then the
    // DC blocker, the sums and the feedback.
    const float ratios[2] = {shimmerRatio * (1.0f + shimmerDetune), shimmerRatio * (1.0f - shimmerDetune)};
    float* sums[2] = {lateL, lateR};
    float* feedback[2] = {feedbackL, feedbackR};
    const auto samples = (size_t)count;

    for (size_t c = 0; c < 2; ++c)
    {
        auto& ch = channels[c];
        float* sum = sums[c];
        std::array<float, chunkSize> lowpassed, shifted;
        float lowpass = ch.shimmerLowpass;
        for (size_t i = 0; i < samples; ++i)
        {
            lowpass += (sum[i] - lowpass) * shimmerLowpassCoef;
            lowpassed[i] = lowpass;
        }
        ch.shimmerLowpass = lowpass;

        ch.shifter.processRun (lowpassed.data(), shifted.data(), count, ratios[c], grainLength, grainCount);

        float dcX1 = ch.shimmerDcX1, dcY1 = ch.shimmerDcY1;
        for (size_t i = 0; i < samples; ++i)
        {
            float y = shifted[i] - dcX1 + dcCoef * dcY1;
            dcX1 = shifted[i];
            if (!std::isfinite (y))
                y = dcX1 = 0.0f;
            dcY1 = y;
            sum[i] += 0.8f * shimmer[i] * y;
            feedback[c][i] = 0.9f * shimmer[i] * y;
        }
        ch.shimmerDcX1 = dcX1;
        ch.shimmerDcY1 = dcY1;
        ch.shimmerFeedback = feedback[c][samples - 1];
    }
}

REVERB_STEP float VeskReverb::loopGainStep (float lateL, float lateR, float& envelope, float& gain) const noexcept
{
    // The automatic gain control on the feedback, with the matrix's 1/4 folded in.
    const float peak = std::max (lateL * lateL, lateR * lateR);
    envelope += (peak - envelope) * agcFall;
    const float agcTarget = envelope > 2.0f ? 0.5f : (envelope < 1.0f ? 1.0f : gain);
    gain += (agcTarget - gain) * (agcTarget < gain ? agcFall : agcRise);
    return gain * feedbackGain * 0.25f;
}

REVERB_STEP float VeskReverb::loopGain (float lateL, float lateR) noexcept
{
    return loopGainStep (lateL, lateR, agcEnvelope, agcGain);
}

REVERB_STEP void VeskReverb::feedLines (LineValues& o, float tankL, float tankR, float gain) noexcept
{
    // The feedback matrix (a 16-point Hadamard transform in natural order), the tank input, the
    // saturator, the limiter, and the writes. Up to the limiter the lines stay in two vectors.
    Lanes8 low = Lanes8::load (o.data()), high = Lanes8::load (o.data() + 8);
    hadamard16 (low, high);

    const float q = saturationAmount;
    const float s = std::min (q, 1.0f);
    const float drive = 1.0f + 8.0f * s;
    const float inScaledL = 0.18f * tankL, inScaledR = 0.18f * tankR;

    low = Lanes8 (gain) * low + kInputSign * Lanes8 (inScaledL);
    high = Lanes8 (gain) * high + kInputSign * Lanes8 (inScaledR);

    if (q >= 0.0001f)
    {
        const Lanes8 driveLanes (drive), inverseDrive (1.0f / drive), amount (s);
        low = reverbmath::saturateLine (low, driveLanes, inverseDrive, amount);
        high = reverbmath::saturateLine (high, driveLanes, inverseDrive, amount);
    }
    low.store (o.data());
    high.store (o.data() + 8);

    if (!allWithin (o.data(), numLines, 0.85f))
        for (size_t k = 0; k < numLines; ++k)
            o[k] = limitLine (o[k]);

    for (size_t k = 0; k < numLines; ++k)
        lineData[k][lineWrite & lineMask[k]] = o[k];

    ++lineWrite;
}

REVERB_STEP void VeskReverb::lateSums (const LineValues& o, float& sumL, float& sumR) noexcept
{
    sumL = 0.1875f * (o[0] + o[3] + o[4] + o[7] + o[8] + o[11] + o[12] + o[15]);
    sumR = 0.1875f * (o[1] + o[2] + o[5] + o[6] + o[9] + o[10] + o[13] + o[14]);
}

REVERB_STEP void VeskReverb::lateStage (float& sumL, float& sumR, float shimmer, float userWidth) noexcept
{
    if (shimmer > 0.0005f)
        runShimmer (sumL, sumR, shimmer);
    else
        channels[0].shimmerFeedback = channels[1].shimmerFeedback = 0.0f;

    applyWidth (sumL, sumR, characterWidth, userWidth);
}

REVERB_STEP void VeskReverb::runLoop (LineValues& o, const ChunkReads& reads, int n,
                                      const ChunkValues& values, ChunkSignals& signals,
                                      bool shimmerInLoop) noexcept
{
    const auto i = (size_t)n;
    float tankL = signals.tankL[i];
    float tankR = signals.tankR[i];
    const float shimmer = values.shimmer[i];

    if (shimmerInLoop)
        tankInput (tankL, tankR, shimmer > 0.0005f);

    runModulatedAllpasses (o, reads, n);

    float sumL, sumR;
    lateSums (o, sumL, sumR);
    lateStage (sumL, sumR, shimmer, values.width[i]);
    signals.lateL[i] = sumL;
    signals.lateR[i] = sumR;

    feedLines (o, tankL, tankR, loopGain (sumL, sumR));
}

REVERB_STEP void VeskReverb::runLoopOverChunk (std::array<LineValues, chunkSize>& outputs,
                                               const ChunkReads& reads, int count,
                                               const ChunkValues& values, ChunkSignals& signals,
                                               bool shimmerInLoop) noexcept
{
    // runLoop()'s steps, each over the whole chunk before the next: the lines' values of every
    // sample are known, and each step of a sample needs only the same sample's results of the steps
    // before it, and its own state. Only the shimmer's feedback into the tank input and the gain
    // control run sample by sample. No read of the chunk reaches its writes into the lines, so
    // those wait for its end.
    for (int n = 0; n < count; ++n)
        runModulatedAllpasses (outputs[(size_t)n], reads, n);

    // From here on the lines' values are taken as one row of samples per line, sixteen samples to
    // a vector; the samples past the count are zeroes, and stay zeroes through the steps.
    const auto used = (size_t)(count + 15) / 16 * 16;
    std::array<float, chunkSize> gains;
    for (size_t i = (size_t)count; i < used; ++i)
    {
        outputs[i] = {};
        gains[i] = signals.tankL[i] = signals.tankR[i] = 0.0f;
    }
    alignas (64) float rows[numLines][chunkSize];
    for (size_t first = 0; first < used; first += 16)
        samplesToLines (outputs[first].data(), &rows[0][first], chunkSize);

    for (size_t first = 0; first < used; first += 16)
    {
        const auto row = [&rows, first] (size_t line) noexcept __attribute__ ((always_inline))
        { return Lanes16::load (&rows[line][first]); };
        const Lanes16 quarter (0.1875f);
        (quarter * (row (0) + row (3) + row (4) + row (7) + row (8) + row (11) + row (12) + row (15)))
            .store (signals.lateL.data() + first);
        (quarter * (row (1) + row (2) + row (5) + row (6) + row (9) + row (10) + row (13) + row (14)))
            .store (signals.lateR.data() + first);
    }

    // The shimmer over the chunk first: its input is the late sums alone, which no later step of
    // the chunk changes. The feedback it leaves after each sample is kept for the tank input of
    // the next.
    std::array<float, chunkSize + 1> feedbackL, feedbackR;
    feedbackL[0] = channels[0].shimmerFeedback;
    feedbackR[0] = channels[1].shimmerFeedback;
    bool shimmerThroughout = shimmerInLoop;
    for (size_t i = 0; i < (size_t)count; ++i)
        shimmerThroughout = shimmerThroughout && values.shimmer[i] > 0.0005f;
    if (shimmerThroughout)
    {
        runShimmerOverChunk (signals.lateL.data(), signals.lateR.data(), values.shimmer.data(), count,
                             feedbackL.data() + 1, feedbackR.data() + 1);
    }
    else if (shimmerInLoop)
    {
        for (size_t i = 0; i < (size_t)count; ++i)
        {
            const float shimmer = values.shimmer[i];
            if (shimmer > 0.0005f)
                runShimmer (signals.lateL[i], signals.lateR[i], shimmer);
            else
                channels[0].shimmerFeedback = channels[1].shimmerFeedback = 0.0f;
            feedbackL[i + 1] = channels[0].shimmerFeedback;
            feedbackR[i + 1] = channels[1].shimmerFeedback;
        }
    }
    else
    {
        channels[0].shimmerFeedback = channels[1].shimmerFeedback = 0.0f;
    }

    // The gain control's state in locals: the stores into the signals could otherwise overwrite
    // it, as far as the compiler knows, and each sample would wait for it in memory.
    float envelope = agcEnvelope, agc = agcGain;
    for (size_t i = 0; i < (size_t)count; ++i)
    {
        if (shimmerInLoop && values.shimmer[i] > 0.0005f)
        {
            // The pitch-shifted feedback of the previous sample joins the tank input.
            signals.tankL[i] += feedbackL[i];
            signals.tankR[i] += feedbackR[i];
        }
        applyWidth (signals.lateL[i], signals.lateR[i], characterWidth, values.width[i]);
        gains[i] = loopGainStep (signals.lateL[i], signals.lateR[i], envelope, agc);
    }
    agcEnvelope = envelope;
    agcGain = agc;

    if (shimmerInLoop)
        diffuseTankInput (signals, count);

    // feedLines() over the rows.
    const float q = saturationAmount;
    const float s = std::min (q, 1.0f);
    const float drive = 1.0f + 8.0f * s;
    for (size_t first = 0; first < used; first += 16)
    {
        Lanes16 x[numLines] = {
            Lanes16::load (&rows[0][first]),  Lanes16::load (&rows[1][first]),  Lanes16::load (&rows[2][first]),
            Lanes16::load (&rows[3][first]),  Lanes16::load (&rows[4][first]),  Lanes16::load (&rows[5][first]),
            Lanes16::load (&rows[6][first]),  Lanes16::load (&rows[7][first]),  Lanes16::load (&rows[8][first]),
            Lanes16::load (&rows[9][first]),  Lanes16::load (&rows[10][first]), Lanes16::load (&rows[11][first]),
            Lanes16::load (&rows[12][first]), Lanes16::load (&rows[13][first]), Lanes16::load (&rows[14][first]),
            Lanes16::load (&rows[15][first])};
        hadamardRows (x);

        const Lanes16 gain = Lanes16::load (gains.data() + first);
        const Lanes16 inScaledL = Lanes16 (0.18f) * Lanes16::load (signals.tankL.data() + first);
        const Lanes16 inScaledR = Lanes16 (0.18f) * Lanes16::load (signals.tankR.data() + first);
        for (size_t k = 0; k < numLines; ++k)
            x[k] = gain * x[k] + Lanes16 ((k & 2) != 0 ? -1.0f : 1.0f) * (k < 8 ? inScaledL : inScaledR);

        if (q >= 0.0001f)
        {
            const Lanes16 driveLanes (drive), inverseDrive (1.0f / drive), amount (s);
            for (auto& line : x)
                line = reverbmath::saturateLine (line, driveLanes, inverseDrive, amount);
        }
        for (size_t k = 0; k < numLines; ++k)
            x[k].store (&rows[k][first]);
    }

    bool within = true;
    for (const auto& line : rows)
        within = within && allWithin (line, (int)used, 0.85f);
    if (!within)
        for (auto& line : rows)
            for (size_t i = 0; i < (size_t)count; ++i)
                line[i] = limitLine (line[i]);

    // Each line's samples of the chunk are one run, unless it wraps around the line's end.
    const std::uint32_t write = reads.firstWrite;
    for (size_t k = 0; k < numLines; ++k)
    {
        const std::uint32_t start = write & lineMask[k];
        const auto untilEnd = (size_t)std::min<std::uint32_t> ((std::uint32_t)count, lineMask[k] + 1 - start);
        float* data = lineData[k];
        // Whole rows of sixteen as vector stores, written out: a copy loop of unknown length
        // becomes a string move, whose start-up costs more than the copy.
        size_t i = 0;
        if (untilEnd >= 16)
        {
            Lanes16::load (&rows[k][0]).store (data + start);
            i = 16;
        }
        if (untilEnd >= 32)
        {
            Lanes16::load (&rows[k][16]).store (data + start + 16);
            i = 32;
        }
        for (; i < untilEnd; ++i)
            data[start + i] = rows[k][i];
        for (i = untilEnd; i < (size_t)count; ++i)
            data[i - untilEnd] = rows[k][i];
    }
    lineWrite = write + (std::uint32_t)count;
}

ORVANE_TARGET_CLONES void VeskReverb::stepLineLfos (int count, ChunkReads& reads) noexcept
{
    // The lines' sixteen LFOs in one vector, the modulated allpasses' eight in another.
    const Lanes16 modulation (modulationSamples * modScale);
    Lanes16 phase = Lanes16::load (linePhase.data());
    Lanes8 phaseModulated = Lanes8::load (modulatedPhase.data());
    const Lanes16 increment = Lanes16::load (lineIncrement.data());
    const Lanes8 incrementModulated = Lanes8::load (modulatedIncrement.data());
    const Lanes16 length = Lanes16::load (lineLength.data());
    const Lanes8 modulatedBases = Lanes8::load (modulatedBase.data());
    reverbmath::Ints16 shortest = reverbmath::Ints16{} + std::numeric_limits<int>::max();

    for (size_t i = 0; i < (size_t)count; ++i)
    {
        phase = advancePhase (phase, increment);
        phaseModulated = advancePhase (phaseModulated, incrementModulated);

        const Lanes16 delay = atLeast (length + sinOfPhase (phase) * modulation, 4.0f);
        const Lanes8 delayModulated =
            atLeast (modulatedBases + Lanes8 (1.8f) * sinOfPhase (phaseModulated), 1.0f);

        const reverbmath::Ints16 whole = __builtin_convertvector (delay.v, reverbmath::Ints16);
        const Lanes8::Ints wholeModulated = __builtin_convertvector (delayModulated.v, Lanes8::Ints);
        std::memcpy (reads.whole[i].data(), &whole, sizeof whole);
        std::memcpy (reads.modulatedWhole[i].data(), &wholeModulated, sizeof wholeModulated);
        (delay - Lanes16 (__builtin_convertvector (whole, reverbmath::Floats16))).store (reads.fraction[i].data());
        (delayModulated - Lanes8 (__builtin_convertvector (wholeModulated, Lanes8::Floats)))
            .store (reads.modulatedFraction[i].data());

        shortest = whole < shortest ? whole : shortest;
    }

    phase.store (linePhase.data());
    phaseModulated.store (modulatedPhase.data());
    reads.shortest = std::numeric_limits<int>::max();
    for (int lane = 0; lane < numLines; ++lane)
        reads.shortest = std::min (reads.shortest, (int)shortest[lane]);
    reads.firstWrite = lineWrite;
}

ORVANE_TARGET_CLONES void VeskReverb::runNetwork (int count, const ChunkValues& values, ChunkSignals& signals,
                                                  bool shimmerInLoop) noexcept
{
    ChunkReads reads;
    stepLineLfos (count, reads);
    LineFilters filters = lineFilters;

    if (reads.shortest >= count)
    {
        // No read of this chunk reaches a sample written in it: every line's reads, shelves and
        // low-passes run over the chunk first, the rest of the loop after.
        std::array<LineValues, chunkSize> outputs;
        for (int n = 0; n < count; ++n)
            readLines (outputs[(size_t)n], reads, n, filters);
        runLoopOverChunk (outputs, reads, count, values, signals, shimmerInLoop);
    }
    else
    {
        for (int n = 0; n < count; ++n)
        {
            LineValues o;
            readLines (o, reads, n, filters);
            runLoop (o, reads, n, values, signals, shimmerInLoop);
        }
    }
    lineFilters = filters;
}
