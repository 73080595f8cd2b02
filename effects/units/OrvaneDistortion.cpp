#include "effects/units/OrvaneDistortion.h"
#include "dsp/TargetClones.h"

#include "dsp/SafeSetting.h"
#include "effects/units/ClipRun.h"
#include "effects/units/UnitMath.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

// Lanes of doubles go by value only into always-inlined functions, never across a call between
// one of the wider copies and the baseline (dsp/TargetClones.h), so the note on their ABI does not
// apply.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace
{
double knee (double a, double K) noexcept
{
    const double k0 = K - 0.08, k1 = K + 0.08;
    if (a <= k0)
        return a;
    if (a <= k1)
    {
        const double t = a - k0;
        return k0 + t - 2.96875 * t * t;
    }
    return K + 0.004 + 0.1 * std::tanh ((a - k1) / 2.0);
}

// The knee's antiderivative in pieces, generic in the value type (double, or lanes of doubles
// where the comparisons pick per lane): below the top piece, and the top piece around its
// ln (1 + e) with e = exp (-2z).
template <typename V> [[gnu::always_inline]] inline V kneeIntegralBelowTop (V a, V k0) noexcept
{
    const V t = a - k0;
    return a <= k0 ? a * a / 2.0 : k0 * k0 / 2.0 + k0 * t + t * t / 2.0 - 2.96875 * t * t * t / 3.0;
}

// The argument of the top piece's exponential.
template <typename V> [[gnu::always_inline]] inline V kneeTopExponent (V a, V k1) noexcept
{
    const V z = (a - k1) / 2.0;
    return -2.0 * z;
}

// ln (1 + e) from e and, where e is not small, the library's logarithm: a cubic series replaces it
// once e is small.
template <typename V> [[gnu::always_inline]] inline V kneeSoft (V e, V logOfOnePlusE) noexcept
{
    return e < 1e-3 ? e * (1.0 - e * (0.5 - e * (1.0 / 3.0))) : logOfOnePlusE;
}

template <typename V> [[gnu::always_inline]] inline V kneeIntegralTop (V a, V K, V k0, V k1, V soft) noexcept
{
    const V r = a - k1, z = r / 2.0;
    return (k0 * k0 / 2.0 + 0.16 * k0 + 0.0128 - 0.0040533333) + (K + 0.004) * r +
           0.2 * (z + soft - 0.6931471805599453);
}

// An input's magnitude and the knee on its side (0.7 above zero, 0.6 below) with its corners.
template <typename V> [[gnu::always_inline]] inline void kneeSide (V u, V& a, V& K, V& k0, V& k1) noexcept
{
    const auto positive = u >= 0.0;
    a = positive ? u : -u;
    K = positive ? V{} + 0.7 : V{} + 0.6;
    k0 = K - 0.08;
    k1 = K + 0.08;
}

double kneeIntegral (double u) noexcept
{
    double a, K, k0, k1;
    kneeSide (u, a, K, k0, k1);
    if (a <= k1)
        return kneeIntegralBelowTop (a, k0);
    const double e = std::exp (kneeTopExponent (a, k1));
    const bool small = e < 1e-3;
    return kneeIntegralTop (a, K, k0, k1, kneeSoft (e, small ? 0.0 : std::log (1.0 + e)));
}

// Four inputs (V = cliprun::Doubles) or one (V = double) from i on: the pieces below the top, the
// top's exponent, and a flag that is 1 where the top piece applies ...
template <typename V>
[[gnu::always_inline]] inline void kneeBelowTopLanes (const double* u, double* integral, double* exponent,
                                                      double* topFlag, int i) noexcept
{
    V x, a, K, k0, k1;
    cliprun::load (x, u + i);
    kneeSide (x, a, K, k0, k1);
    cliprun::store (integral + i, kneeIntegralBelowTop (a, k0));
    cliprun::store (exponent + i, kneeTopExponent (a, k1));
    cliprun::store (topFlag + i, a <= k1 ? V{} : V{} + 1.0);
}

// ... and then the top piece where it applies, from the soft parts.
template <typename V>
[[gnu::always_inline]] inline void kneeTopLanes (const double* u, double* integral, const double* soft,
                                                 int i) noexcept
{
    V x, a, K, k0, k1, below, softPart;
    cliprun::load (x, u + i);
    cliprun::load (below, integral + i);
    cliprun::load (softPart, soft + i);
    kneeSide (x, a, K, k0, k1);
    cliprun::store (integral + i, a <= k1 ? below : kneeIntegralTop (a, K, k0, k1, softPart));
}

// The antiderivatives of up to a run of inputs, each what kneeIntegral computes, in passes: the
// pieces below the top and the top's exponent for every input, four side by side; the library's
// exponential and logarithm only for the inputs in the top piece, one after another; then the top
// piece, four side by side again.
[[gnu::always_inline]] inline void kneeIntegrals (const double* u, double* integral, int k) noexcept
{
    double exponent[cliprun::runLength], soft[cliprun::runLength], e[cliprun::runLength],
        logs[cliprun::runLength];
    int tops[cliprun::runLength], logIndices[cliprun::runLength];

    int i = 0;
    for (; i + cliprun::doublesWidth <= k; i += cliprun::doublesWidth)
        kneeBelowTopLanes<cliprun::Doubles> (u, integral, exponent, soft, i);
    for (; i < k; ++i)
        kneeBelowTopLanes<double> (u, integral, exponent, soft, i);

    // The soft parts hold 1 where the top piece applies, 0 elsewhere, until filled in below.
    int topCount = 0;
    for (i = 0; i < k; ++i)
    {
        tops[topCount] = i;
        topCount += (int)soft[i];
    }
    int logCount = 0;
    for (int j = 0; j < topCount; ++j)
    {
        e[j] = std::exp (exponent[tops[j]]);
        logs[j] = 0.0;
        logIndices[logCount] = j;
        logCount += e[j] < 1e-3 ? 0 : 1;
    }
    for (int q = 0; q < logCount; ++q)
        logs[logIndices[q]] = std::log (1.0 + e[logIndices[q]]);
    for (int j = 0; j < topCount; ++j)
        soft[tops[j]] = kneeSoft (e[j], logs[j]);

    for (i = 0; i + cliprun::doublesWidth <= k; i += cliprun::doublesWidth)
        kneeTopLanes<cliprun::Doubles> (u, integral, soft, i);
    for (; i < k; ++i)
        kneeTopLanes<double> (u, integral, soft, i);
}
} // namespace

double OrvaneDistortion::shape (double u) noexcept
{
    return u >= 0.0 ? knee (u, 0.7) : -knee (-u, 0.6);
}

double OrvaneDistortion::shapeIntegral (double u) noexcept
{
    return kneeIntegral (u);
}

ORVANE_TARGET_CLONES void OrvaneDistortion::shapeIntegrals (const double* u, double* integral, int n) noexcept
{
    for (int start = 0; start < n; start += cliprun::runLength)
        kneeIntegrals (u + start, integral + start, std::min (cliprun::runLength, n - start));
}

void OrvaneDistortion::prepare (double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate;
    stage.prepare (sampleRate, maximumBlockSize);
    const double rate = stage.getFactor() * sampleRate;
    slewScale = (float)(100000.0 / rate);
    followerDecay = (float)std::exp (-1.0 / (0.005 * rate));
    reset();
}

void OrvaneDistortion::setSettings (const Settings& s) noexcept
{
    bypassed = !s.on;
    drive = safesetting::held (s.drive, 0.0f, 1.0f, 0.35f);
    filter = safesetting::held (s.filterHz, 200.0f, 20000.0f, 6000.0f);
    level = safesetting::held (s.level, 0.0f, 1.0f, 0.15f);
    mix = safesetting::held (s.mix, 0.0f, 1.0f, 1.0f);
}

void OrvaneDistortion::reset() noexcept
{
    postState = {};
    clipMemory = {}; // the integral is 0 at 0
    stage.reset();
}

namespace
{
// The distortion's clipper in the clip-run loop: the two channels' level followers and smoothing
// side by side, then the knee's antiderivative.
struct DistortionClip
{
    float slewScale, followerDecay;

    static constexpr double threshold = 0.0001;
    static double shape (double u) noexcept { return OrvaneDistortion::shape (u); }

    void inputs (std::array<OrvaneDistortion::ClipMemory, 2>& memory, const float* xl, const float* xr, int k,
                 double* ul, double* ur) const noexcept
    {
        float followerL = memory[0].follower, smoothL = memory[0].smooth;
        float followerR = memory[1].follower, smoothR = memory[1].smooth;
        for (int i = 0; i < k; ++i)
        {
            followerL = std::max (followerL * followerDecay, std::abs (xl[i]));
            followerR = std::max (followerR * followerDecay, std::abs (xr[i]));
            const float cL = std::min (1.0f, slewScale / std::max (followerL, 0.05f));
            const float cR = std::min (1.0f, slewScale / std::max (followerR, 0.05f));
            smoothL += cL * (xl[i] - smoothL);
            smoothR += cR * (xr[i] - smoothR);
            ul[i] = smoothL;
            ur[i] = smoothR;
        }
        memory[0].follower = followerL;
        memory[0].smooth = smoothL;
        memory[1].follower = followerR;
        memory[1].smooth = smoothR;
    }

    [[gnu::always_inline]] static void integrals (const double* u, double* integral, int k) noexcept
    {
        kneeIntegrals (u, integral, k);
    }

    static float output (size_t, int, double quotient) noexcept { return (float)quotient; }
};
} // namespace

ORVANE_TARGET_CLONES void OrvaneDistortion::clipRun (std::array<ClipMemory, 2>& memory, float* left,
                                                     float* right, int n, float slewScale,
                                                     float followerDecay) noexcept
{
    DistortionClip clip{slewScale, followerDecay};
    cliprun::run (memory, left, right, n, clip);
}

void OrvaneDistortion::process (float* left, float* right, int numSamples) noexcept
{
    if (numSamples < 1 || !stage.isPrepared())
        return;
    const juce::ScopedNoDenormals noDenormals;
    if (bypassed)
    {
        stage.delayBlock (left, right, numSamples);
        return;
    }

    const float d2 = drive * drive;
    const float gain = 1.0f + 200.0f * d2 + 600.0f * d2 * d2;
    const float cF = unitmath::onePole (filter, sampleRate);
    const float wetGain = mix * level, dryGain = 1.0f - mix;
    // The low-pass states in a local copy, which the output stores cannot overwrite.
    auto post = postState;

    stage.run (
        left, right, numSamples, [gain] (int, float x) { return gain * x; },
        [this] (float* l, float* r, int n) { clipRun (clipMemory, l, r, n, slewScale, followerDecay); },
        [&] (int ch, float y, float dry)
        {
            float& lp = post[(size_t)ch];
            lp += cF * (y - lp);
            return dry * dryGain + wetGain * lp;
        });
    postState = post;
}
