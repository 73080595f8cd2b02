#include "effects/units/OrvaneOverdrive.h"
#include "dsp/TargetClones.h"

#include "dsp/SafeSetting.h"
#include "effects/units/ClipRun.h"
#include "effects/units/UnitMath.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace
{
// BLUE: u / sqrt(1 + u^2) above zero, saturating at -1.4 below.
double blueShape (double u) noexcept
{
    return u >= 0.0 ? u / std::sqrt (1.0 + u * u) : u / std::sqrt (1.0 + (u / 1.4) * (u / 1.4));
}

// BLUE's antiderivative in two steps around its square root, so that a run can take the roots
// two at a time: the root's argument, then the antiderivative from the root.
inline double blueRootArgument (double u) noexcept
{
    const double w = u >= 0.0 ? u : u / 1.4;
    return 1.0 + w * w;
}

inline double blueIntegralFromRoot (double u, double root) noexcept
{
    return u >= 0.0 ? root : 1.96 * root - 0.96;
}

double blueIntegral (double u) noexcept
{
    return blueIntegralFromRoot (u, std::sqrt (blueRootArgument (u)));
}

// RED: linear to 0.7, a parabola reaching 1 at 1.3, then a slope of 0.033; odd.
double redKnee (double a) noexcept
{
    if (a <= 0.7)
        return a;
    if (a < 1.3)
        return a - (a - 0.7) * (a - 0.7) / 1.2;
    return 1.0 + 0.033 * (a - 1.3);
}

// Every piece computed and one chosen, so that a run's loop over it has no branches.
inline double redKneeIntegral (double a) noexcept
{
    const double t = a - 0.7;
    const double middle = (a * a - 0.49) / 2.0 + 0.245 - t * t * t / 3.6;
    const double r = a - 1.3;
    const double upper = r + 0.785 + 0.0165 * r * r;
    return a <= 0.7 ? a * a / 2.0 : (a < 1.3 ? middle : upper);
}

double redShape (double u) noexcept
{
    return u >= 0.0 ? redKnee (u) : -redKnee (-u);
}

double redIntegral (double u) noexcept
{
    return redKneeIntegral (std::abs (u));
}
} // namespace

double OrvaneOverdrive::shape (int voicing, double u) noexcept
{
    return voicing == red ? redShape (u) : blueShape (u);
}

double OrvaneOverdrive::shapeIntegral (int voicing, double u) noexcept
{
    return voicing == red ? redIntegral (u) : blueIntegral (u);
}

void OrvaneOverdrive::prepare (double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate;
    stage.prepare (sampleRate, maximumBlockSize);
    c1900 = unitmath::onePole (1900.0, sampleRate);
    c2000 = unitmath::onePole (2000.0, sampleRate);
    c630 = unitmath::onePole (630.0, sampleRate);
    c900 = unitmath::onePole (900.0, sampleRate);
    c10 = unitmath::onePole (10.0, sampleRate);
    c1210 = unitmath::onePole (1210.0, sampleRate);
    c893 = unitmath::onePole (893.0, sampleRate);
    c12 = unitmath::onePole (12.0, sampleRate);
    cSag = (float)(1.0 - std::exp (-1.0 / (0.2 * stage.getFactor() * sampleRate)));
    reset();
}

void OrvaneOverdrive::setSettings (const Settings& s) noexcept
{
    bypassed = !s.on;
    drive = safesetting::held (s.drive, 0.0f, 1.0f, 0.14f);
    tone = safesetting::held (s.tone, 0.0f, 1.0f, 0.9f);
    level = safesetting::held (s.level, 0.0f, 1.0f, 0.3f);
    mix = safesetting::held (s.mix, 0.0f, 1.0f, 1.0f);
    const int next = unitmath::truncatedIndex (s.mode, 0, 1) > 0 ? red : blue;
    if (next != mode)
    {
        mode = next;
        clearClipperMemory();
    }
}

void OrvaneOverdrive::reset() noexcept
{
    blueStates = {};
    redStates = {};
    clearClipperMemory();
    stage.reset();
}

void OrvaneOverdrive::clearClipperMemory() noexcept
{
    const double integralAtZero = mode == red ? redIntegral (0.0) : blueIntegral (0.0);
    for (auto& memory : clipMemory)
        memory = {0.0f, integralAtZero, 0.0f};
}

void OrvaneOverdrive::process (float* left, float* right, int numSamples) noexcept
{
    if (numSamples < 1 || !stage.isPrepared())
        return;
    const juce::ScopedNoDenormals noDenormals;
    if (bypassed)
        stage.delayBlock (left, right, numSamples);
    else if (mode == red)
        processRed (left, right, numSamples);
    else
        processBlue (left, right, numSamples);
}

namespace
{
// BLUE in the clip-run loop: the input scaled, then the antiderivative through its square root
// (the root's argument, the roots, then the scaling below zero).
struct BlueClip
{
    static constexpr double threshold = 0.0001;
    static double shape (double u) noexcept { return blueShape (u); }

    static void inputs (std::array<OrvaneOverdrive::ClipMemory, 2>&, const float* xl, const float* xr, int k,
                        double* ul, double* ur) noexcept
    {
        for (int i = 0; i < k; ++i)
        {
            ul[i] = xl[i] * 3.5714285f;
            ur[i] = xr[i] * 3.5714285f;
        }
    }

    static void integrals (const double* u, double* integral, int k) noexcept
    {
        for (int i = 0; i < k; ++i)
            integral[i] = blueRootArgument (u[i]);
        unitmath::sqrt (integral, k);
        for (int i = 0; i < k; ++i)
            integral[i] = blueIntegralFromRoot (u[i], integral[i]);
    }

    static float output (size_t, int, double quotient) noexcept { return (float)quotient; }
};

// RED in the clip-run loop: the two sag followers side by side and the biased inputs, then the
// knee's antiderivative; the bias is taken off again.
struct RedClip
{
    explicit RedClip (float sagCoefficient) noexcept
        : sagCoeff (sagCoefficient)
    {
    }

    static constexpr double threshold = 0.00001;
    static double shape (double u) noexcept { return redShape (u); }

    void inputs (std::array<OrvaneOverdrive::ClipMemory, 2>& memory, const float* xl, const float* xr, int k,
                 double* ul, double* ur) noexcept
    {
        float sagL = memory[0].sag, sagR = memory[1].sag;
        for (int i = 0; i < k; ++i)
        {
            sagL += sagCoeff * (std::max (0.0f, xl[i] - 0.7f) - sagL);
            sagR += sagCoeff * (std::max (0.0f, xr[i] - 0.7f) - sagR);
            bias[0][i] = 0.23f - 2.68f * sagL;
            bias[1][i] = 0.23f - 2.68f * sagR;
            ul[i] = xl[i] + bias[0][i];
            ur[i] = xr[i] + bias[1][i];
        }
        memory[0].sag = sagL;
        memory[1].sag = sagR;
    }

    static void integrals (const double* u, double* integral, int k) noexcept
    {
        for (int i = 0; i < k; ++i)
            integral[i] = redKneeIntegral (std::abs (u[i]));
    }

    float output (size_t channel, int i, double quotient) const noexcept
    {
        return (float)quotient - bias[channel][(size_t)i];
    }

    float sagCoeff;
    float bias[2][cliprun::runLength]; // written by inputs before output reads it
};
} // namespace

ORVANE_TARGET_CLONES void OrvaneOverdrive::clipRun (int voicing, std::array<ClipMemory, 2>& memory,
                                                    float* left, float* right, int n, float sagCoeff) noexcept
{
    if (voicing == red)
    {
        RedClip clip (sagCoeff);
        cliprun::run (memory, left, right, n, clip);
    }
    else
    {
        BlueClip clip;
        cliprun::run (memory, left, right, n, clip);
    }
}

void OrvaneOverdrive::processBlue (float* left, float* right, int numSamples) noexcept
{
    const float d = unitmath::clampFloat (drive, 0.0f, 1.0f);
    const float preGain = 1.0f + 180.0f * std::pow (d, 1.45f);
    const float wA = 1.0f - 0.07f * d, wB = d + 0.09f;
    const float G = (1.0f + 0.93f * d) * 2.76f / (8.6f * (d + 0.09f) + 1.0f - 0.07f * d);
    const float T = std::pow (10.0f, (tone - 0.5f) * 22.7f / 20.0f) - 1.0f;
    const float wetGain = mix * level, dryGain = 1.0f - mix;
    // The filters' states in a local copy: the stores into the output and the stage's buffers could
    // otherwise overwrite them, as far as the compiler knows, and every sample would wait for them
    // in memory.
    auto s = blueStates;

    stage.run (
        left, right, numSamples,
        [&] (int channel, float x)
        {
            const auto ch = (size_t)channel;
            s[0][ch] += c1900 * (x - s[0][ch]);
            s[1][ch] += c2000 * ((x - s[0][ch]) - s[1][ch]);
            return preGain * s[1][ch];
        },
        [this] (float* l, float* r, int n) { clipRun (blue, clipMemory, l, r, n, cSag); },
        [&] (int channel, float y, float dry)
        {
            const auto ch = (size_t)channel;
            s[2][ch] += c630 * (y - s[2][ch]);
            s[3][ch] += c10 * (s[2][ch] - s[3][ch]);
            const float m = G * (wA * dry + wB * (s[2][ch] - s[3][ch]));
            s[4][ch] += c900 * (m - s[4][ch]);
            const float wet = m + T * (m - s[4][ch]);
            return dry * dryGain + wetGain * wet;
        });
    blueStates = s;
}

void OrvaneOverdrive::processRed (float* left, float* right, int numSamples) noexcept
{
    const float d = unitmath::clampFloat (drive, 0.0f, 1.0f);
    const double g = std::pow (10.0, 36.0 * std::pow ((double)d, 1.2) / 20.0);
    const double A = 0.25 * g;
    const double D =
        A <= 1.0 ? 1.0
                 : (2.0 / unitmath::pi) * (std::asin (1.0 / A) + (1.0 / A) * std::sqrt (1.0 - 1.0 / (A * A)));
    const float G = (float)(2.19 * (1.0 - 0.135 * d) / std::max (g * D, 0.05));
    const double x5 = ((double)tone - 0.5) * 24.0 / 20.0;
    const float T = (float)(std::pow (10.0, x5) - 1.0);
    const float cT =
        (float)(1.0 - std::exp (-unitmath::twoPi * 3000.0 * std::sqrt (std::pow (10.0, x5)) / sampleRate));
    const float preGain = (float)g * 0.864f;
    const float wetGain = mix * level, dryGain = 1.0f - mix;
    // The filters' states in a local copy: the stores into the output and the stage's buffers could
    // otherwise overwrite them, as far as the compiler knows, and every sample would wait for them
    // in memory.
    auto s = redStates;

    stage.run (
        left, right, numSamples,
        [&] (int channel, float x)
        {
            const auto ch = (size_t)channel;
            s[0][ch] += c1210 * (x - s[0][ch]);
            return preGain * (x + 0.355f * (x - s[0][ch]));
        },
        [this] (float* l, float* r, int n) { clipRun (red, clipMemory, l, r, n, cSag); },
        [&] (int channel, float y, float dry)
        {
            const auto ch = (size_t)channel;
            s[1][ch] += c893 * (y - s[1][ch]);
            const float q = 1.157f * (y - 0.262f * (y - s[1][ch]));
            s[2][ch] += c12 * (q - s[2][ch]);
            const float w = G * (q - s[2][ch]);
            s[3][ch] += cT * (w - s[3][ch]);
            const float wet = w + T * (w - s[3][ch]);
            return dry * dryGain + wetGain * wet;
        });
    redStates = s;
}
