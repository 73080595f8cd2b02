#include "effects/units/OrvaneDistortion.h"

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
    drive = s.drive;
    filter = s.filterHz;
    level = s.level;
    mix = s.mix;
}

void OrvaneDistortion::reset() noexcept
{
    postState = {};
    clipMemory = {}; // the integral is 0 at 0
    stage.reset();
}

float OrvaneDistortion::clipSample (ClipMemory& m, float x, float slewScale, float followerDecay) noexcept
{
    m.follower = std::max (m.follower * followerDecay, std::abs (x));
    const float k = std::min (1.0f, slewScale / std::max (m.follower, 0.05f));
    m.smooth += k * (x - m.smooth);

    // The integral at the previous input is kept from the previous sample.
    const double u = m.smooth, p = m.previous;
    const double integral = shapeIntegral (u), previousValue = m.previousIntegral;
    m.previous = m.smooth;
    m.previousIntegral = integral;
    if (std::abs (u - p) > 0.0001)
        return (float)((integral - previousValue) / (u - p));
    return (float)shape ((u + p) / 2.0);
}

void OrvaneDistortion::clipRun (ClipMemory& m, float* data, int n, float slewScale,
                                float followerDecay) noexcept
{
    constexpr int runLength = 64;
    // Element 0 holds the previous input and its antiderivative, 1..k the run's.
    double u[runLength + 1], integral[runLength + 1], out[runLength];
    u[0] = m.previous;
    integral[0] = m.previousIntegral;

    for (int start = 0; start < n; start += runLength)
    {
        const int k = std::min (runLength, n - start);
        float* x = data + start;

        float follower = m.follower, smooth = m.smooth;
        for (int i = 0; i < k; ++i)
        {
            follower = std::max (follower * followerDecay, std::abs (x[i]));
            const float c = std::min (1.0f, slewScale / std::max (follower, 0.05f));
            smooth += c * (x[i] - smooth);
            u[i + 1] = smooth;
        }
        m.follower = follower;
        m.smooth = smooth;

        for (int i = 1; i <= k; ++i)
            integral[i] = shapeIntegral (u[i]);
        for (int i = 0; i < k; ++i)
            out[i] = (integral[i + 1] - integral[i]) / (u[i + 1] - u[i]);
        // Where the input hardly moved, the curve at the midpoint instead.
        for (int i = 0; i < k; ++i)
            if (!(std::abs (u[i + 1] - u[i]) > 0.0001))
                out[i] = shape ((u[i + 1] + u[i]) / 2.0);
        for (int i = 0; i < k; ++i)
            x[i] = (float)out[i];

        u[0] = u[k];
        integral[0] = integral[k];
    }
    m.previous = (float)u[0];
    m.previousIntegral = integral[0];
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

    stage.run (
        left, right, numSamples, [gain] (int, float x) { return gain * x; },
        [this] (float* l, float* r, int n)
        {
            clipRun (clipMemory[0], l, n, slewScale, followerDecay);
            clipRun (clipMemory[1], r, n, slewScale, followerDecay);
        },
        [&] (int ch, float y, float dry)
        {
            float& lp = postState[(size_t)ch];
            lp += cF * (y - lp);
            return dry * dryGain + wetGain * lp;
        });
}
