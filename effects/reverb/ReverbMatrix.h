#pragma once

#include "effects/reverb/ReverbMath.h"

#include <cstddef>
#include <cstring>

// The feedback matrix of the reverb's sixteen lines, a 16-point Hadamard transform, in the two
// layouts the network uses: one sample's lines in two vectors of eight lanes, or sixteen samples
// at a time with one vector per line; and the turn from the first layout to the second.
namespace reverbmatrix
{
using reverbmath::Floats16;
using reverbmath::Lanes16;
using reverbmath::Lanes8;

// (the lanes of v in the order given) + v * signs: one butterfly stage of the Hadamard transform
// within each vector, each lane paired with the one the order names (a sign of -1 makes it the
// difference, exactly as a - b).
template <int... order> REVERB_LANES_INLINE Lanes8 butterfly (Lanes8 v, Lanes8 signs) noexcept
{
    return Lanes8 (__builtin_shufflevector (v.v, v.v, order...)) + v * signs;
}

// The 16-point Hadamard transform in natural (Sylvester) order, in place on lines 0 to 7 (low) and
// 8 to 15 (high): H[i][j] = (-1)^popcount (i & j), unscaled. Its stages pair lanes 1, 2, 4 and 8
// apart, in that order, each sum and difference as the one-value butterfly a + b, a - b.
REVERB_LANES_INLINE void hadamard16 (Lanes8& low, Lanes8& high) noexcept
{
    const Lanes8 pairs{Lanes8::Floats{1.0f, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f}};
    const Lanes8 twos{Lanes8::Floats{1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, -1.0f, -1.0f}};
    const Lanes8 fours{Lanes8::Floats{1.0f, 1.0f, 1.0f, 1.0f, -1.0f, -1.0f, -1.0f, -1.0f}};
    for (auto* v : {&low, &high})
    {
        *v = butterfly<1, 0, 3, 2, 5, 4, 7, 6> (*v, pairs);
        *v = butterfly<2, 3, 0, 1, 6, 7, 4, 5> (*v, twos);
        *v = butterfly<4, 5, 6, 7, 0, 1, 2, 3> (*v, fours);
    }
    const Lanes8 sum = low + high, difference = low - high;
    low = sum;
    high = difference;
}

// Two-source shuffles of sixteen lanes, as the AVX-512 unpacks work within each four-lane block:
// the first two and the last two lanes of each block of a and b interleaved, by one lane or by
// pairs.
#define REVERB_UNPACK_LOW(a, b) __builtin_shufflevector (a, b, 0, 16, 1, 17, 4, 20, 5, 21, 8, 24, 9, 25, 12, 28, 13, 29)
#define REVERB_UNPACK_HIGH(a, b) __builtin_shufflevector (a, b, 2, 18, 3, 19, 6, 22, 7, 23, 10, 26, 11, 27, 14, 30, 15, 31)
#define REVERB_PAIRS_LOW(a, b) __builtin_shufflevector (a, b, 0, 1, 16, 17, 4, 5, 20, 21, 8, 9, 24, 25, 12, 13, 28, 29)
#define REVERB_PAIRS_HIGH(a, b) __builtin_shufflevector (a, b, 2, 3, 18, 19, 6, 7, 22, 23, 10, 11, 26, 27, 14, 15, 30, 31)
// Blocks 0 and 2 of a, then of b; blocks 1 and 3 of a, then of b.
#define REVERB_BLOCKS_EVEN(a, b) __builtin_shufflevector (a, b, 0, 1, 2, 3, 8, 9, 10, 11, 16, 17, 18, 19, 24, 25, 26, 27)
#define REVERB_BLOCKS_ODD(a, b) __builtin_shufflevector (a, b, 4, 5, 6, 7, 12, 13, 14, 15, 20, 21, 22, 23, 28, 29, 30, 31)

// Sixteen samples' values of the sixteen lines (one row of sixteen floats per sample) turned into
// one row per line: line k's sixteen samples at lines + k * lineStride.
inline void samplesToLines (const float* samples, float* lines, size_t lineStride) noexcept
{
    // Within each group of four samples, each four-lane block b of t[4 g + m] holds line 4 b + m
    // of the group's samples; the blocks of the four groups are then gathered per line.
    Floats16 t[16];
    for (size_t g = 0; g < 4; ++g)
    {
        Floats16 a, b, c, d;
        std::memcpy (&a, samples + 64 * g, sizeof a);
        std::memcpy (&b, samples + 64 * g + 16, sizeof b);
        std::memcpy (&c, samples + 64 * g + 32, sizeof c);
        std::memcpy (&d, samples + 64 * g + 48, sizeof d);
        const Floats16 abLow = REVERB_UNPACK_LOW (a, b), abHigh = REVERB_UNPACK_HIGH (a, b);
        const Floats16 cdLow = REVERB_UNPACK_LOW (c, d), cdHigh = REVERB_UNPACK_HIGH (c, d);
        t[4 * g] = REVERB_PAIRS_LOW (abLow, cdLow);
        t[4 * g + 1] = REVERB_PAIRS_HIGH (abLow, cdLow);
        t[4 * g + 2] = REVERB_PAIRS_LOW (abHigh, cdHigh);
        t[4 * g + 3] = REVERB_PAIRS_HIGH (abHigh, cdHigh);
    }
    for (size_t m = 0; m < 4; ++m)
    {
        const Floats16 evenAB = REVERB_BLOCKS_EVEN (t[m], t[4 + m]), oddAB = REVERB_BLOCKS_ODD (t[m], t[4 + m]);
        const Floats16 evenCD = REVERB_BLOCKS_EVEN (t[8 + m], t[12 + m]);
        const Floats16 oddCD = REVERB_BLOCKS_ODD (t[8 + m], t[12 + m]);
        Lanes16 (REVERB_BLOCKS_EVEN (evenAB, evenCD)).store (lines + m * lineStride);
        Lanes16 (REVERB_BLOCKS_EVEN (oddAB, oddCD)).store (lines + (4 + m) * lineStride);
        Lanes16 (REVERB_BLOCKS_ODD (evenAB, evenCD)).store (lines + (8 + m) * lineStride);
        Lanes16 (REVERB_BLOCKS_ODD (oddAB, oddCD)).store (lines + (12 + m) * lineStride);
    }
}

// The feedback matrix of hadamard16() on rows of sixteen samples, one row per line: each stage's
// butterflies pair the same lines, sample by sample, with the same operations.
REVERB_LANES_INLINE void hadamardRows (Lanes16 (&x)[16]) noexcept
{
    for (size_t distance = 1; distance < 8; distance *= 2)
    {
        Lanes16 before[16] = {x[0], x[1], x[2],  x[3],  x[4],  x[5],  x[6],  x[7],
                              x[8], x[9], x[10], x[11], x[12], x[13], x[14], x[15]};
        for (size_t k = 0; k < 16; ++k)
            x[k] = before[k ^ distance] + before[k] * Lanes16 ((k & distance) != 0 ? -1.0f : 1.0f);
    }
    for (size_t k = 0; k < 8; ++k)
    {
        const Lanes16 low = x[k], high = x[k + 8];
        x[k] = low + high;
        x[k + 8] = low - high;
    }
}

#undef REVERB_UNPACK_LOW
#undef REVERB_UNPACK_HIGH
#undef REVERB_PAIRS_LOW
#undef REVERB_PAIRS_HIGH
#undef REVERB_BLOCKS_EVEN
#undef REVERB_BLOCKS_ODD
} // namespace reverbmatrix
