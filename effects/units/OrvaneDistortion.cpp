#include "effects/units/OrvaneDistortion.h"
#include "dsp/TargetClones.h"

#include "dsp/SafeSetting.h"
#include "effects/units/ClipRun.h"
#include "effects/units/UnitMath.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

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

double kneeIntegral (double a, double K) noexcept
{
    const double k0 = K - 0.08, k1 = K + 0.08;
    if (a <= k0)
        return a * a / 2.0;
    if (a <= k1)
    {
        const double t = a - k0;
        return k0 * k0 / 2.0 + k0 * t + t * t / 2.0 - 2.96875 * t * t * t / 3.0;
    }
    const double r = a - k1, z = r / 2.0;
    // ln (1 + e) with e = exp (-2z); a cubic series replaces the logarithm once e is small.
    const double e = std::exp (-2.0 * z);
    const double soft = e < 1e-3 ? e * (1.0 - e * (0.5 - e * (1.0 / 3.0))) : std::log (1.0 + e);
    return (k0 * k0 / 2.0 + 0.16 * k0 + 0.0128 - 0.0040533333) + (K + 0.004) * r +
           0.2 * (z + soft - 0.6931471805599453);
}
} // namespace

double OrvaneDistortion::shape (double u) noexcept
{
    return u >= 0.0 ? knee (u, 0.7) : -knee (-u, 0.6);
}

double OrvaneDistortion::shapeIntegral (double u) noexcept
{
    return u >= 0.0 ? kneeIntegral (u, 0.7) : kneeIntegral (-u, 0.6);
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

    static void integrals (const double* u, double* integral, int k) noexcept
    {
        for (int i = 0; i < k; ++i)
            integral[i] = OrvaneDistortion::shapeIntegral (u[i]);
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
