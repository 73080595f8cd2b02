#pragma once

#include <algorithm>
#include <cstring>

// The reverb's fast approximations, each written once and generic in its value type: a float,
// or Lanes (eight or sixteen floats side by side), so that the loops over the sixteen lines run
// eight lines or sixteen samples at a time with the same operations, in the same order, as the
// one-value form.
//
// They are the reverb's own: the rational tanh here is cheaper and coarser (error below 1e-4,
// clamped to -1..1) than voicemath::tanh (the voice's, exact to a few float roundings) and
// unitmath::tanh (the effect units', through std::exp). Each gives different bits, and the
// reverb's recorded output depends on these, so they stay three, each named for what it is.
namespace reverbmath
{
constexpr float twoPi = 6.28318530717958647692f;

inline float min (float a, float b) noexcept
{
    return std::min (a, b);
}

inline float max (float a, float b) noexcept
{
    return std::max (a, b);
}

// The value's integer part (toward zero), as a value.
inline float truncated (float x) noexcept
{
    return (float)(int)x;
}

// Eight or sixteen lanes: one AVX or AVX-512 register where the code is compiled for it, several
// narrower registers elsewhere. min and max pick as the SSE instructions do (the second value on a
// tie or a NaN).
//
// A function that takes or returns lanes by value is always inlined (REVERB_LANES_INLINE): the
// AVX copy of a block function passes a 32-byte vector in a register, code built for the baseline
// passes it in memory, so an out-of-line call between the two (which an unoptimised build makes)
// would read the wrong bytes.
#define REVERB_LANES_INLINE inline __attribute__ ((always_inline))

typedef float Floats8 __attribute__ ((vector_size (32)));
typedef int Ints8 __attribute__ ((vector_size (32)));
typedef float Floats16 __attribute__ ((vector_size (64)));
typedef int Ints16 __attribute__ ((vector_size (64)));

template <int count> struct LaneTypes;
template <> struct LaneTypes<8>
{
    using Floats = Floats8;
    using Ints = Ints8;
};
template <> struct LaneTypes<16>
{
    using Floats = Floats16;
    using Ints = Ints16;
};

template <int count> struct Lanes
{
    using Floats = typename LaneTypes<count>::Floats;
    using Ints = typename LaneTypes<count>::Ints;
    Floats v;

    __attribute__ ((always_inline)) Lanes (Floats lanes) noexcept
        : v (lanes)
    {
    }

    __attribute__ ((always_inline)) Lanes (float x) noexcept
        : v (Floats{} + x)
    {
    }

    __attribute__ ((always_inline)) static Lanes load (const float* p) noexcept
    {
        Floats lanes;
        std::memcpy (&lanes, p, sizeof lanes);
        return lanes;
    }
    __attribute__ ((always_inline)) void store (float* p) const noexcept { std::memcpy (p, &v, sizeof v); }
};

using Lanes8 = Lanes<8>;
using Lanes16 = Lanes<16>;

template <int count> REVERB_LANES_INLINE Lanes<count> operator+ (Lanes<count> a, Lanes<count> b) noexcept
{
    return a.v + b.v;
}

template <int count> REVERB_LANES_INLINE Lanes<count> operator- (Lanes<count> a, Lanes<count> b) noexcept
{
    return a.v - b.v;
}

template <int count> REVERB_LANES_INLINE Lanes<count> operator* (Lanes<count> a, Lanes<count> b) noexcept
{
    return a.v * b.v;
}

template <int count> REVERB_LANES_INLINE Lanes<count> operator/ (Lanes<count> a, Lanes<count> b) noexcept
{
    return a.v / b.v;
}

template <int count> REVERB_LANES_INLINE Lanes<count> min (Lanes<count> a, Lanes<count> b) noexcept
{
    return a.v < b.v ? a.v : b.v;
}

template <int count> REVERB_LANES_INLINE Lanes<count> max (Lanes<count> a, Lanes<count> b) noexcept
{
    return a.v > b.v ? a.v : b.v;
}

template <int count> REVERB_LANES_INLINE Lanes<count> truncated (Lanes<count> x) noexcept
{
    using L = Lanes<count>;
    return __builtin_convertvector (__builtin_convertvector (x.v, typename L::Ints), typename L::Floats);
}

// sin (2 pi p) for p in -0.5..0.5, by folding into -0.25..0.25 and an odd polynomial (error
// below 4e-6).
template <typename V> REVERB_LANES_INLINE V sinOfTurn (V p) noexcept
{
    const V upper = min (p, V (0.5f) - p);
    const V q = max (upper, V (-0.5f) - upper);
    const V x = q * V (twoPi);
    const V x2 = x * x;
    return x * (V (1.0f) +
                x2 * (V (-1.0f / 6.0f) +
                      x2 * (V (1.0f / 120.0f) + x2 * (V (-1.0f / 5040.0f) + x2 * V (1.0f / 362880.0f)))));
}

// sin (2 pi p) for a phase p in 0..1.
template <typename V> REVERB_LANES_INLINE V sinOfPhase (V p) noexcept
{
    return sinOfTurn (p - truncated (p + V (0.5f)));
}

// A phase in 0..1 advanced by an increment below 1, wrapped back into 0..1.
template <typename V> REVERB_LANES_INLINE V advancePhase (V phase, V increment) noexcept
{
    const V next = phase + increment;
    return next - truncated (next);
}

// sin (x) for any moderate x.
template <typename V> REVERB_LANES_INLINE V fastSin (V x) noexcept
{
    V p = min (max (x * V (1.0f / twoPi), V (-1.0e6f)), V (1.0e6f));
    p = p - truncated (p);
    p = p - truncated (V (2.0f) * p);
    return sinOfTurn (p);
}

// tanh by a rational approximation, limited to -1..1 (error below 1e-4).
template <typename V> REVERB_LANES_INLINE V rationalTanh (V x) noexcept
{
    x = min (max (x, V (-5.0f)), V (5.0f));
    const V x2 = x * x;
    const V numerator = x * (V (135135.0f) + x2 * (V (17325.0f) + x2 * (V (378.0f) + x2)));
    const V denominator = V (135135.0f) + x2 * (V (62370.0f) + x2 * (V (3150.0f) + V (28.0f) * x2));
    return min (max (numerator / denominator, V (-1.0f)), V (1.0f));
}

// The feedback lines' saturator on a line's value u: th = tanh (u drive),
// u + ((th + 0.15 sin (3 u drive) th^2) / drive - u) amount.
template <typename V> REVERB_LANES_INLINE V saturateLine (V u, V drive, V inverseDrive, V amount) noexcept
{
    const V driven = u * drive;
    const V th = rationalTanh (driven);
    const V sine = fastSin (V (3.0f) * driven);
    const V shaped = (th + (V (0.15f) * sine) * (th * th)) * inverseDrive;
    return u + (shaped - u) * amount;
}
} // namespace reverbmath
