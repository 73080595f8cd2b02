#pragma once

#include "voice/parts/OrvaneOscillator.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

// The oscillator's vector steps: a supersaw's lanes side by side in one vector, or one oscillator
// a lane across up to eight, and the 8x8 transposes between the two layouts. Vectors go by
// reference or through memory between these functions, all inlined by force: by value they would
// be passed differently in the AVX2 and baseline copies.
namespace oscillatorlanes
{
// The supersaw's lanes: 0..5 the side saws, 6 the main phase, 7 idle (a spread of 0, never read).
// As plain loops over the lanes the compiler vectorises over the samples instead, or keeps the
// lanes apart; these vectors keep them together.
constexpr int lanes = 8, mainLane = 6;
constexpr int maxSamples = 32; // the block form's pieces
typedef float LaneVector __attribute__ ((vector_size (lanes * sizeof (float))));
typedef std::int32_t LaneBits __attribute__ ((vector_size (lanes * sizeof (float))));
static_assert (sizeof (LaneVector) == sizeof (LaneBits));
static_assert (OrvaneOscillator::numSideSaws <= mainLane && mainLane == 6);

// A restart clears the main lane's bits.
constexpr LaneBits keepOnRestart{-1, -1, -1, -1, -1, -1, 0, -1};

// Steps the lanes' phases on, each wrapped as the one-sample form wraps its phase. (The vectors go
// by reference: by value they would be passed differently in the baseline copy.)
__attribute__ ((always_inline)) inline void advanceLanes (LaneVector& q, const LaneVector& step) noexcept
{
    const LaneVector next = q + step;
    q = next >= 1.0f ? next - 1.0f : next;
}

// The main phases of up to eight oscillators of the other waves, one a lane, stepped as
// stepMainPhase() steps one: incs holds a vector a sample, restartBits a bit an oscillator
// (restarts only); starts receives the phases before each step and wraps -1 where the phase
// wrapped, else 0, a vector a sample.
template <bool restarts>
__attribute__ ((always_inline)) inline void stepPhasesTogether (LaneVector& phase, const float* incs,
                                                                const std::uint8_t* restartBits,
                                                                float* starts, float* wraps, int n) noexcept
{
    const LaneBits laneBit{1, 2, 4, 8, 16, 32, 64, 128};
    LaneVector ph = phase;

    for (int i = 0; i < n; ++i)
    {
        if (restarts)
        {
            const std::int32_t r = restartBits[i];
            const LaneBits restart = (LaneBits{r, r, r, r, r, r, r, r} & laneBit) != 0;
            ph = (LaneVector)((LaneBits)ph & ~restart);
        }

        LaneVector inc;
        std::memcpy (&inc, incs + i * lanes, sizeof inc);
        std::memcpy (starts + i * lanes, &ph, sizeof ph);
        const LaneVector before = ph;
        advanceLanes (ph, inc);
        const LaneVector wrapped = (LaneVector)(ph < before);
        std::memcpy (wraps + i * lanes, &wrapped, sizeof wrapped);
    }

    phase = ph;
}

// The one-pole stages of up to eight oscillators, one a lane: the supersaw's high-pass, the tone
// and the warmth, their states and constants.
struct StageLanes
{
    LaneVector highPass, tone, warm;
    LaneVector toneK, warmK, lift, gain, amount, invGain;
};

// One sample of the stages in the order finishPiece() takes them: the high-pass (with highPass,
// over coefficient), the tone, and the warmth's low-pass and lift (with warmth) from input. result
// receives the tone's output, or with warmth the lifted value b, and saturated gain times b (the
// argument of endStages()' saturation).
template <bool highPass, bool warmth>
__attribute__ ((always_inline)) inline void stepStages (StageLanes& s, const LaneVector& input,
                                                        const LaneVector& coefficient, float* result,
                                                        float* saturated) noexcept
{
    LaneVector x = input;

    if (highPass)
    {
        s.highPass += coefficient * (x - s.highPass);
        x = x - s.highPass;
    }

    s.tone += s.toneK * (x - s.tone);

    if (warmth)
    {
        s.warm += s.warmK * (s.tone - s.warm);
        const LaneVector b = s.tone + s.lift * (s.tone - s.warm);
        const LaneVector g = s.gain * b;
        std::memcpy (result, &b, sizeof b);
        std::memcpy (saturated, &g, sizeof g);
    }
    else
    {
        std::memcpy (result, &s.tone, sizeof s.tone);
    }
}

// After n samples of stepStages() with warmth: the saturation and the warmth's output, in result.
__attribute__ ((always_inline)) inline void endWarmth (const StageLanes& s, float* result, float* saturated,
                                                       int n) noexcept
{
    voicemath::tanh (saturated, saturated, n * lanes);

    for (int i = 0; i < n; ++i)
    {
        LaneVector b, t;
        std::memcpy (&b, result + i * lanes, sizeof b);
        std::memcpy (&t, saturated + i * lanes, sizeof t);
        const LaneVector out = b + s.amount * (t * s.invGain - b);
        std::memcpy (result + i * lanes, &out, sizeof out);
    }
}

// Eight vectors read as the rows of a matrix, replaced by its columns.
__attribute__ ((always_inline)) inline void transposeEight (LaneVector* v) noexcept
{
    const LaneBits low{0, 8, 1, 9, 4, 12, 5, 13}, high{2, 10, 3, 11, 6, 14, 7, 15};
    const LaneBits pairsLow{0, 1, 8, 9, 4, 5, 12, 13}, pairsHigh{2, 3, 10, 11, 6, 7, 14, 15};
    const LaneBits halvesLow{0, 1, 2, 3, 8, 9, 10, 11}, halvesHigh{4, 5, 6, 7, 12, 13, 14, 15};
    LaneVector t[8], u[8];

    for (int r = 0; r < 8; r += 2)
    {
        t[r] = __builtin_shuffle (v[r], v[r + 1], low);
        t[r + 1] = __builtin_shuffle (v[r], v[r + 1], high);
    }

    for (int r = 0; r < 8; r += 4)
    {
        u[r] = __builtin_shuffle (t[r], t[r + 2], pairsLow);
        u[r + 1] = __builtin_shuffle (t[r], t[r + 2], pairsHigh);
        u[r + 2] = __builtin_shuffle (t[r + 1], t[r + 3], pairsLow);
        u[r + 3] = __builtin_shuffle (t[r + 1], t[r + 3], pairsHigh);
    }

    for (int r = 0; r < 4; ++r)
    {
        v[r] = __builtin_shuffle (u[r], u[r + 4], halvesLow);
        v[r + 4] = __builtin_shuffle (u[r], u[r + 4], halvesHigh);
    }
}

// Eight rows of samples (eight floats readable from each from every multiple of eight below n)
// as one vector a sample, a row a lane: vectors[i] lane m is rows[m][i].
__attribute__ ((always_inline)) inline void rowsToLanes (const float* const* rows, float* vectors,
                                                         int n) noexcept
{
    for (int first = 0; first < n; first += lanes)
    {
        LaneVector v[lanes];

        for (int m = 0; m < lanes; ++m)
            std::memcpy (&v[m], rows[m] + first, sizeof v[m]);

        transposeEight (v);

        for (int m = 0; m < lanes; ++m)
            std::memcpy (vectors + (first + m) * lanes, &v[m], sizeof v[m]);
    }
}

// The reverse for count rows of n samples: rows[m][i] is vectors[i] lane m. Writes n floats a row.
__attribute__ ((always_inline)) inline void lanesToRows (const float* vectors, float* const* rows, int count,
                                                         int n) noexcept
{
    for (int first = 0; first < n; first += lanes)
    {
        LaneVector v[lanes];

        for (int m = 0; m < lanes; ++m)
            std::memcpy (&v[m], vectors + (first + m) * lanes, sizeof v[m]);

        transposeEight (v);

        if (first + lanes <= n)
            for (int r = 0; r < count; ++r)
                std::memcpy (rows[r] + first, &v[r], sizeof v[r]);
        else
            for (int r = 0; r < count; ++r)
                for (int i = first; i < n; ++i)
                    rows[r][i] = v[r][i - first];
    }
}

// Whether any lane's bits are set.
__attribute__ ((always_inline)) inline bool anyLane (const LaneBits& v) noexcept
{
    std::uint64_t w[4];
    std::memcpy (w, &v, sizeof w);
    return ((w[0] | w[1]) | (w[2] | w[3])) != 0;
}

// The phases of up to eight supersaws, a supersaw a lane, lanes 0..5 its side saws and 6 its main
// phase, stepped sample by sample with their saws, the mix of those and the high-pass's
// coefficient: the steps of stepSupersawLanes() and shapeSupersaw(), each lane in its own order.
// incs and detunes hold a vector a sample; restartBits a bit a supersaw (restarts only); wraps
// (flags only) receives one, -1 where the main phase wrapped. Each sample's mix and coefficient go
// to sink (i, mix, coefficient) in the same loop, so that the stages' chains overlap the saws'
// work (sink is inlined by force).
template <bool restarts, bool flags, typename Sink>
__attribute__ ((always_inline)) inline void
stepSupersaws (LaneVector* phases, const float* incs, const float* detunes, const std::uint8_t* restartBits,
               float* wraps, int n, Sink sink) noexcept
{
    using namespace oscillatorsteps;
    static_assert (OrvaneOscillator::numSideSaws == 6);

    const LaneBits laneBit{1, 2, 4, 8, 16, 32, 64, 128};
    const LaneVector cap{0.49f, 0.49f, 0.49f, 0.49f, 0.49f, 0.49f, 0.49f, 0.49f};
    const LaneVector highPassCap{0.9f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f};
    LaneVector q[7];

    for (int k = 0; k < 7; ++k)
        q[k] = phases[k];

    for (int i = 0; i < n; ++i)
    {
        LaneVector inc, d;
        std::memcpy (&inc, incs + i * lanes, sizeof inc);
        std::memcpy (&d, detunes + i * lanes, sizeof d);

        if (restarts)
        {
            const std::int32_t r = restartBits[i];
            const LaneBits restart = (LaneBits{r, r, r, r, r, r, r, r} & laneBit) != 0;
            q[6] = (LaneVector)((LaneBits)q[6] & ~restart);
        }

        // sideIncrement (sideFactor (spread, d), inc), the spread's size times d taken from 1 or
        // added to it.
        LaneVector step[7];

#pragma GCC unroll 6
        for (int k = 0; k < 6; ++k)
        {
            const float size = sideSpread[k] < 0.0f ? -sideSpread[k] : sideSpread[k];
            const LaneVector sizeTimesD = size * d;
            const LaneVector factor = sideSpread[k] < 0.0f ? 1.0f - sizeTimesD : 1.0f + sizeTimesD;
            const LaneVector product = factor * inc;
            step[k] = cap < product ? cap : product;
        }

        step[6] = inc;

        // The saws without residuals; with them (saw (p, polyBlepSelect (p, step))) where some lane
        // is near its wrap, the residual exactly 0 elsewhere.
        LaneVector saws[7];
        LaneBits near{};

#pragma GCC unroll 7
        for (int k = 0; k < 7; ++k)
        {
            saws[k] = 2.0f * q[k] - 1.0f;
            near |= (q[k] < step[k]) | (q[k] > 1.0f - step[k]);
        }

        if (anyLane (near))
        {
#pragma GCC unroll 7
            for (int k = 0; k < 7; ++k)
            {
                const LaneVector p = q[k], s = step[k];
                const LaneBits rises = p < s;
                // p / s where it rises, (p - 1) / s elsewhere: one division for both.
                const LaneVector x = (rises ? p : p - 1.0f) / s;
                const LaneVector rising = 2.0f * x - x * x - 1.0f;
                const LaneVector falling = x * x + 2.0f * x + 1.0f;
                const LaneVector none{};
                const LaneVector blep = rises ? rising : (p > 1.0f - s ? falling : none);
                saws[k] = 2.0f * p - 1.0f - blep;
            }
        }

        LaneVector sides{};

#pragma GCC unroll 6
        for (int k = 0; k < 6; ++k)
            sides += saws[k];

        const LaneVector mix = (saws[6] + sideSawLevel * sides) * supersawLevel;
        const LaneVector product = voicemath::twoPi * inc;
        const LaneVector coefficient = highPassCap < product ? highPassCap : product;
        sink (i, mix, coefficient);

#pragma GCC unroll 6
        for (int k = 0; k < 6; ++k)
            advanceLanes (q[k], step[k]);

        const LaneVector start = q[6];
        advanceLanes (q[6], inc);

        if (flags)
        {
            const LaneVector wrapped = (LaneVector)(q[6] < start);
            std::memcpy (wraps + i * lanes, &wrapped, sizeof wrapped);
        }
    }

    for (int k = 0; k < 7; ++k)
        phases[k] = q[k];
}
} // namespace oscillatorlanes
