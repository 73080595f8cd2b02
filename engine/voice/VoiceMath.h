#pragma once

#include <cmath>

// Small per-sample helpers shared by the voice's sound sources and filter.
namespace voicemath
{
constexpr float twoPi = 6.28318530717958647692f;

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

// Hyperbolic tangent to within a few float roundings of std::tanh, at a fraction of its cost:
// an odd series near zero (where the exponential form would cancel) and the exponential form
// elsewhere. Infinite arguments give +-1 and NaN stays NaN.
inline float tanh (float x) noexcept
{
    const float a = std::fabs (x);

    if (a < 0.4f)
    {
        // Taylor series of tanh up to x^15; the first omitted term is below 1e-9 relative here.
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

    const float t = 1.0f - 2.0f / (std::exp (2.0f * a) + 1.0f);
    return std::copysign (t, x);
}

inline float clamp (float v, float lo, float hi) noexcept
{
    return v < lo ? lo : (hi < v ? hi : v);
}
} // namespace voicemath
