#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__SSE__)
#include <xmmintrin.h>
#endif

// Small per-sample helpers shared by the voice's units. The transcendental functions here agree
// with the C library's to within a few float roundings (see their tests) but are inline, so the
// compiler can interleave them with the surrounding filter and oscillator arithmetic; arguments
// outside their fast range fall back to the library.
namespace voicemath
{
constexpr float twoPi = 6.28318530717958647692f;
constexpr float log2e = 1.44269504088896340736f;

inline float clamp (float v, float lo, float hi) noexcept
{
    return v < lo ? lo : (hi < v ? hi : v);
}

// clamp() for lo <= hi, as a minimum and then a maximum: the same value for every v (a NaN passes
// through), but two instructions on x86, where the compiler otherwise detours through integer
// registers; for chains that run from sample to sample.
inline float clampOrdered (float v, float lo, float hi) noexcept
{
#if defined(__x86_64__) || defined(__SSE__)
    const __m128 capped = _mm_min_ss (_mm_set_ss (hi), _mm_set_ss (v)); // hi < v ? hi : v
    return _mm_cvtss_f32 (_mm_max_ss (_mm_set_ss (lo), capped));        // lo > capped ? lo : capped
#else
    const float capped = hi < v ? hi : v;
    return capped < lo ? lo : capped;
#endif
}

namespace detail
{
// The fast ranges of the functions below; outside them the library takes over.
inline bool inExp2Range (float x) noexcept
{
    return (x > -125.0f) & (x < 125.0f); // no short circuit: the array forms' checks vectorise
}

inline bool inLog2Range (float x) noexcept
{
    return (x >= 1.17549435e-38f) & (x <= 3.40282347e+38f);
}

// The branch-free cores. They are shared by the one-value forms and the array forms, so both give
// the same bits; the array forms' loops vectorise because nothing here branches. The cores a
// loop over vector lanes calls are always inlined: one left as a call in a large function (as the
// inliner's limits may leave it) runs its lanes one by one, and in the baseline instructions.

// 2^x for x in the fast range. x = n + f with n an integer and |f| <= 0.5; 2^f from its Taylor
// series in f ln 2 (the first omitted term is below 6e-9 relative), 2^n written into the
// exponent bits.
[[gnu::always_inline]] inline float exp2Core (float x) noexcept
{
    constexpr float roundingShift = 12582912.0f; // 1.5 x 2^23: adding it rounds to an integer
    const float n = (x + roundingShift) - roundingShift;
    const float f = x - n;

    float p = 1.5252733804059841e-5f;
    p = p * f + 1.5403530393381609e-4f;
    p = p * f + 1.3333558146428443e-3f;
    p = p * f + 9.6181291076284772e-3f;
    p = p * f + 5.5504108664821580e-2f;
    p = p * f + 2.4022650695910071e-1f;
    p = p * f + 6.9314718055994531e-1f;
    p = p * f + 1.0f;

    const std::uint32_t bits = (std::uint32_t) ((int)n + 127) << 23;
    float scale;
    std::memcpy (&scale, &bits, sizeof scale);
    return p * scale;
}

// log2 x for x in the fast range.
inline float log2Core (float x) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    const int exponent = (int)((bits >> 23) & 0xffu) - 127;
    bits = (bits & 0x7fffffu) | 0x3f800000u;
    float mantissa;
    std::memcpy (&mantissa, &bits, sizeof mantissa);

    // Above sqrt 2 the mantissa is halved and the exponent raised (both computed, one chosen).
    const bool upper = mantissa > 1.41421356f;
    const float halved = mantissa * 0.5f;
    const float m = upper ? halved : mantissa;
    const int e = exponent + (upper ? 1 : 0);

    // log2 m = 2 atanh (z) / ln 2 with z = (m - 1) / (m + 1), |z| <= 0.172; the series' first
    // omitted term is below 2e-9.
    const float z = (m - 1.0f) / (m + 1.0f);
    const float z2 = z * z;
    float p = 0.32059889797532520f;
    p = p * z2 + 0.41219858311113244f;
    p = p * z2 + 0.57707801635558535f;
    p = p * z2 + 0.96179669392597555f;
    p = p * z2 + 2.88539008177792681f;
    return (float)e + z * p;
}

// tanh near zero, |x| < 0.4: Taylor series up to x^15; the first omitted term is below 1e-9
// relative there.
[[gnu::always_inline]] inline float tanhSeries (float x) noexcept
{
    const float z = x * x;
    float p = -929569.0f / 638512875.0f;
    p = p * z + 21844.0f / 6081075.0f;
    p = p * z - 1382.0f / 155925.0f;
    p = p * z + 62.0f / 2835.0f;
    p = p * z - 17.0f / 315.0f;
    p = p * z + 2.0f / 15.0f;
    p = p * z - 1.0f / 3.0f;
    return x + x * z * p;
}

// tanh elsewhere from one exponential of a = |x|, where 2 log2(e) a is in exp2's fast range
// (a below about 43); near zero this form would cancel.
[[gnu::always_inline]] inline float tanhExponential (float x, float a) noexcept
{
    const float e = exp2Core (2.0f * 1.44269504088896340736f * a);
    return std::copysign (1.0f - 2.0f / (e + 1.0f), x);
}

// Both forms computed and one chosen, for the array form's loop; the exponential's argument is
// held in range for the lanes that take the series.
[[gnu::always_inline]] inline float tanhCore (float x) noexcept
{
    const float a = std::fabs (x);
    const float series = tanhSeries (x);
    const float exponential = tanhExponential (x, a < 0.4f ? 0.0f : a);
    return a < 0.4f ? series : exponential;
}

// Where the series or the exponential applies: |x| < 0.4, or 2 log2(e) |x| in exp2's fast range.
// The product is at least 0 (or NaN) and below 1.2 wherever |x| < 0.4, so one comparison decides.
inline bool inTanhRange (float x) noexcept
{
    return 2.0f * 1.44269504088896340736f * std::fabs (x) < 125.0f;
}
} // namespace detail

// 2^x.
inline float exp2 (float x) noexcept
{
    if (!detail::inExp2Range (x))
        return std::exp2 (x); // huge, infinite or NaN

    return detail::exp2Core (x);
}

// e^x.
inline float exp (float x) noexcept
{
    return voicemath::exp2 (x * log2e);
}

// log2 x.
inline float log2 (float x) noexcept
{
    if (!detail::inLog2Range (x))
        return std::log2 (x); // zero, negative, subnormal, infinite or NaN

    return detail::log2Core (x);
}

// x^y for x >= 0.
inline float pow (float x, float y) noexcept
{
    return voicemath::exp2 (y * voicemath::log2 (x));
}

// Hyperbolic tangent. Infinite arguments give +-1 and NaN stays NaN.
inline float tanh (float x) noexcept
{
    const float a = std::fabs (x);

    if (a < 0.4f)
        return detail::tanhSeries (x);

    if (!detail::inTanhRange (x))
        return std::isnan (x) ? x : std::copysign (1.0f, x); // 1 - 2 / (2^125 + 1) is 1 in float

    return detail::tanhExponential (x, a);
}

namespace detail
{
template <typename InRange, typename Core, typename OneValue>
inline void arrayForm (const float* in, float* out, int n, InRange inRange, Core core,
                       OneValue oneValue) noexcept
{
    int outOfRange = 0;

    for (int i = 0; i < n; ++i)
        outOfRange += inRange (in[i]) ? 0 : 1;

    if (outOfRange == 0)
        for (int i = 0; i < n; ++i)
            out[i] = core (in[i]);
    else
        for (int i = 0; i < n; ++i)
            out[i] = oneValue (in[i]);
}
} // namespace detail

// Array forms: out[i] is the one-value form of in[i], bit for bit, for n values at a time in
// loops the compiler vectorises; a run holding a value outside the fast range takes the
// one-value form throughout. in and out may be the same array.
inline void exp2 (const float* in, float* out, int n) noexcept
{
    detail::arrayForm (
        in, out, n, [] (float x) { return detail::inExp2Range (x); },
        [] (float x) { return detail::exp2Core (x); }, [] (float x) { return exp2 (x); });
}

inline void log2 (const float* in, float* out, int n) noexcept
{
    detail::arrayForm (
        in, out, n, [] (float x) { return detail::inLog2Range (x); },
        [] (float x) { return detail::log2Core (x); }, [] (float x) { return log2 (x); });
}

inline void tanh (const float* in, float* out, int n) noexcept
{
    detail::arrayForm (
        in, out, n, [] (float x) { return detail::inTanhRange (x); },
        [] (float x) { return detail::tanhCore (x); }, [] (float x) { return tanh (x); });
}

// Sine and cosine of an angle in [0, pi/2], in double precision (Taylor series to the 13th and
// 14th power; the omitted terms are below 1e-9).
inline void sinCosQuarter (double x, double& s, double& c) noexcept
{
    const double z = x * x;
    double ps = -1.0 / 6227020800.0;
    ps = ps * z + 1.0 / 39916800.0;
    ps = ps * z - 1.0 / 362880.0;
    ps = ps * z + 1.0 / 5040.0;
    ps = ps * z - 1.0 / 120.0;
    ps = ps * z + 1.0 / 6.0;
    s = x - x * z * ps;

    double pc = 1.0 / 87178291200.0;
    pc = pc * z - 1.0 / 479001600.0;
    pc = pc * z + 1.0 / 3628800.0;
    pc = pc * z - 1.0 / 40320.0;
    pc = pc * z + 1.0 / 720.0;
    pc = pc * z - 1.0 / 24.0;
    pc = pc * z + 0.5;
    c = 1.0 - z * pc;
}

// PolyBLEP residual for a wave that jumps by -2 at phase 0 (a rising saw), for a phase t in
// [0, 1) advancing by inc per sample.
inline float polyBlep (float t, float inc) noexcept
{
    if (t < inc)
    {
        const float x = t / inc;
        return 2.0f * x - x * x - 1.0f;
    }

    if (t > 1.0f - inc)
    {
        const float x = (t - 1.0f) / inc;
        return x * x + 2.0f * x + 1.0f;
    }

    return 0.0f;
}

// polyBlep() without branches, for loops the compiler vectorises: both sides are computed and
// one kept, so the value is the same bits.
inline float polyBlepSelect (float t, float inc) noexcept
{
    const float x = t / inc;
    const float rising = 2.0f * x - x * x - 1.0f;
    const float y = (t - 1.0f) / inc;
    const float falling = y * y + 2.0f * y + 1.0f;
    return t < inc ? rising : (t > 1.0f - inc ? falling : 0.0f);
}

// The rounded step of `time += dt` while every sum of the next n stays on one power of two's
// grid; false where it does not, or where a sum rounds a tie. For a positive normal time t0 of
// binade [2^e, 2^(e+1)), whose floats are the multiples of u = 2^(e-23): while the exact sum stays
// below 2^(e+1), rounding it to the nearest multiple of u adds dt rounded to a multiple of u, the
// same D every time (unless dt lies exactly halfway between two multiples, where the rounding goes
// to the even one and so depends on the time). So the n sums are t0 + D, t0 + 2D, ... as long as
// t0 + (n + 1) D < 2^(e+1); each of these products and sums is exact, so they give the serial
// sums' bits.
inline bool evenSteps (float time, float dt, int n, float& step) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &time, sizeof bits);
    const auto biasedExponent = bits >> 23; // the sign bit too: a negative time fails below

    if (biasedExponent < 24 || biasedExponent > 253)
        return false;

    const auto powerOfTwo = [] (std::uint32_t exponentBits)
    {
        const std::uint32_t b = exponentBits << 23;
        float f;
        std::memcpy (&f, &b, sizeof f);
        return f;
    };

    const float u = powerOfTwo (biasedExponent - 23);
    const float top = powerOfTwo (biasedExponent + 1);
    const float d = (time + dt) - time; // exact: both are multiples of u

    if (!(dt >= u) || !(d >= u))
        return false;

    if (std::fabs (dt - d) == 0.5f * u) // exact, as d / 2 <= dt <= 2 d
        return false;

    if (!((double)time + (double)(n + 1) * (double)d < (double)top))
        return false;

    step = d;
    return true;
}
#if defined(__x86_64__) || defined(__SSE__)
// Four lanes of a lane-minor array into four arrays of their own: column k of the n rows
// (row (i) points at lanes k = 0..3 of sample i) goes to columns[k][i], four samples at a time by
// a transpose, the rest one by one.
template <typename Row>
__attribute__ ((always_inline)) inline void fourLanesToColumns (Row row, float* const (&columns)[4], int n) noexcept
{
    const int whole = n & ~3;

    for (int i = 0; i < whole; i += 4)
    {
        __m128 r0 = _mm_loadu_ps (row (i)), r1 = _mm_loadu_ps (row (i + 1)), r2 = _mm_loadu_ps (row (i + 2)),
               r3 = _mm_loadu_ps (row (i + 3));
        _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
        _mm_storeu_ps (columns[0] + i, r0);
        _mm_storeu_ps (columns[1] + i, r1);
        _mm_storeu_ps (columns[2] + i, r2);
        _mm_storeu_ps (columns[3] + i, r3);
    }

    for (int i = whole; i < n; ++i)
        for (int k = 0; k < 4; ++k)
            columns[k][i] = row (i)[k];
}
#endif
} // namespace voicemath
