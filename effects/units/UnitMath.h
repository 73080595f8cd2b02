#pragma once

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#include <immintrin.h>
#define ORVANE_UNITMATH_WIDE_SQRT 1
#endif

// Small helpers shared by the effect units: one-pole coefficients, the cubic line read, the
// guard that keeps a bad input sample out of every state, and the parameter truncation.
namespace unitmath
{
constexpr double twoPi = 6.283185307179586;
constexpr double pi = 3.141592653589793;

// One-pole coefficient for a corner frequency: s += c (x - s).
inline float onePole (double frequency, double sampleRate) noexcept
{
    return (float)(1.0 - std::exp (-twoPi * frequency / sampleRate));
}

// A non-finite sample becomes 0 before it reaches a line, a filter or a feedback loop.
inline float finiteOrZero (float x) noexcept
{
    return std::isfinite (x) ? x : 0.0f;
}

// Truncates a plain parameter value toward zero and holds it to lo..hi; a non-finite value
// reads as lo.
inline int truncatedIndex (float value, int lo, int hi) noexcept
{
    if (!(value > (float)lo))
        return lo;
    if (value >= (float)hi)
        return hi;
    return (int)value;
}

namespace detail
{
// The parts of tanh below: the bounds of its three forms, the series near zero, and the value from
// the library's exponential of 2x.
constexpr float tanhSeriesBelow = 0.004f, tanhSaturatedAbove = 20.0f;

[[gnu::always_inline]] inline float tanhSeries (float x) noexcept
{
    return x * (1.0f - x * x * (1.0f / 3.0f));
}

[[gnu::always_inline]] inline float tanhFromExponential (float exponential) noexcept
{
    return 1.0f - 2.0f / (exponential + 1.0f);
}
} // namespace detail

// tanh through one exponential (the library's tanhf is several times slower); absolute error
// below 1e-7.
inline float tanh (float x) noexcept
{
    using namespace detail;
    if (std::abs (x) < tanhSeriesBelow)
        return tanhSeries (x);
    if (x > tanhSaturatedAbove)
        return 1.0f;
    if (x < -tanhSaturatedAbove)
        return -1.0f;
    return tanhFromExponential (std::exp (2.0f * x));
}

// tanh of n values in place, each bit for bit what tanh above gives: first the library's
// exponentials for the values that need one, one call after another, then the rest of every
// value's formula side by side. Always inlined, so that the units' wider copies widen it too.
[[gnu::always_inline]] inline void tanhInPlace (float* values, int n) noexcept
{
    using namespace detail;
    constexpr int chunk = 64;
    float exponentials[chunk];
    for (int start = 0; start < n; start += chunk)
    {
        const int k = n - start < chunk ? n - start : chunk;
        float* x = values + start;
        for (int i = 0; i < k; ++i)
        {
            const float a = x[i];
            const bool viaExponential =
                !(std::abs (a) < tanhSeriesBelow) && !(a > tanhSaturatedAbove) && !(a < -tanhSaturatedAbove);
            exponentials[i] = viaExponential ? std::exp (2.0f * a) : 0.0f;
        }
        for (int i = 0; i < k; ++i)
        {
            const float a = x[i];
            const float small = tanhSeries (a), large = tanhFromExponential (exponentials[i]);
            x[i] = std::abs (a) < tanhSeriesBelow
                       ? small
                       : (a > tanhSaturatedAbove ? 1.0f : (a < -tanhSaturatedAbove ? -1.0f : large));
        }
    }
}

#if defined(ORVANE_UNITMATH_WIDE_SQRT)
namespace detail
{
// Four square roots at a time, for processors with AVX: a call of its own, as the caller may be
// compiled for a processor without.
__attribute__ ((target ("avx"), noinline)) inline int sqrtFours (double* values, int n) noexcept
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
        _mm256_storeu_pd (values + i, _mm256_sqrt_pd (_mm256_loadu_pd (values + i)));
    return i;
}
} // namespace detail
#endif

// Square roots of n values in place, four or two at a time where the processor has a vector
// square root (correctly rounded either way, so the bits are those of std::sqrt).
inline void sqrt (double* values, int n) noexcept
{
    int i = 0;
#if defined(ORVANE_UNITMATH_WIDE_SQRT)
    if (__builtin_cpu_supports ("avx"))
        i = detail::sqrtFours (values, n);
#endif
#if defined(__SSE2__)
    for (; i + 2 <= n; i += 2)
        _mm_storeu_pd (values + i, _mm_sqrt_pd (_mm_loadu_pd (values + i)));
#endif
    for (; i < n; ++i)
        values[i] = std::sqrt (values[i]);
}

// The antiderivative form of a waveshaper over a run of k samples: with u[0] and integral[0] the
// previous sample's input and antiderivative, out[i] = (integral[i + 1] - integral[i]) /
// (u[i + 1] - u[i]), or the curve at the midpoint where the input moved by no more than
// `threshold`. The quotients are computed in one loop, the rare fallback patched afterwards, in a
// run that has one.
template <typename Shape>
inline void antiderivativeQuotients (const double* u, const double* integral, double* out, int k,
                                     double threshold, Shape shape) noexcept
{
    int anyClose = 0;
    for (int i = 0; i < k; ++i)
    {
        out[i] = (integral[i + 1] - integral[i]) / (u[i + 1] - u[i]);
        anyClose |= std::abs (u[i + 1] - u[i]) > threshold ? 0 : 1;
    }

    if (anyClose != 0)
        for (int i = 0; i < k; ++i)
            if (!(std::abs (u[i + 1] - u[i]) > threshold))
                out[i] = shape ((u[i + 1] + u[i]) / 2.0);
}

inline float clampFloat (float value, float lo, float hi) noexcept
{
    return value < lo ? lo : (value > hi ? hi : value);
}

// The cubic read below in its two parts: the four taps' positions in a circular line of `length`
// and the fraction for a position in 0 .. length ...
[[gnu::always_inline]] inline float cubicTaps (int length, float position, int& i0, int& i1, int& i2,
                                               int& i3) noexcept
{
    int i = (int)position;
    const float t = position - (float)i;
    if (i >= length)
        i -= length;
    i0 = i == 0 ? length - 1 : i - 1;
    i1 = i;
    i2 = i + 1 >= length ? i + 1 - length : i + 1;
    i3 = i + 2 >= length ? i + 2 - length : i + 2;
    return t;
}

// ... and the 4-point Catmull-Rom interpolation between the taps' values.
[[gnu::always_inline]] inline float cubicInterpolate (float x0, float x1, float x2, float x3, float t) noexcept
{
    return x1 + t * (0.5f * (x2 - x0) + t * ((x0 - 2.5f * x1 + 2.0f * x2 - 0.5f * x3) +
                                             t * (0.5f * (x3 - x0) + 1.5f * (x1 - x2))));
}

// Reads a circular line at a fractional position with 4-point Catmull-Rom interpolation.
// position must lie in 0 .. length.
inline float cubicRead (const float* line, int length, float position) noexcept
{
    int i0, i1, i2, i3;
    const float t = cubicTaps (length, position, i0, i1, i2, i3);
    return cubicInterpolate (line[i0], line[i1], line[i2], line[i3], t);
}

// The cubic reads of a run of n samples (up to maxRun) from circular lines of `length` written
// alike: sample i reads delays[i] (0 .. length) behind the write position position + i, wrapped,
// from each line into its row of outs. The taps' positions come first, then their values, then
// the interpolation, so that the position and interpolation arithmetic runs lane by lane; each
// value is cubicRead's bit for bit.
template <std::size_t maxRun, std::size_t numLines>
[[gnu::always_inline]] inline void cubicReadRun (const float* const (&lines)[numLines], int length, int position,
                                                 const float* delays, int n, float* const (&outs)[numLines]) noexcept
{
    const float lengthF = (float)length;
    int taps[4][maxRun];
    float fractions[maxRun];
    for (int i = 0; i < n; ++i)
    {
        const int at = position + i < length ? position + i : position + i - length;
        float pos = (float)at - delays[i];
        pos = pos < 0.0f ? pos + lengthF : pos;
        fractions[i] = cubicTaps (length, pos, taps[0][i], taps[1][i], taps[2][i], taps[3][i]);
    }

    for (std::size_t line = 0; line < numLines; ++line)
    {
        float values[4][maxRun];
        for (std::size_t tap = 0; tap < 4; ++tap)
            for (int i = 0; i < n; ++i)
                values[tap][i] = lines[line][taps[tap][i]];
        for (int i = 0; i < n; ++i)
            outs[line][i] = cubicInterpolate (values[0][i], values[1][i], values[2][i], values[3][i], fractions[i]);
    }
}
} // namespace unitmath
