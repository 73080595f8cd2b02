#include "effects/units/OrvaneOverdrive.h"
#include "dsp/TargetClones.h"

#include "dsp/SafeSetting.h"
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

double blueIntegral (double u) noexcept
{
    return u >= 0.0 ? std::sqrt (1.0 + u * u) : 1.96 * std::sqrt (1.0 + (u / 1.4) * (u / 1.4)) - 0.96;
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

double redKneeIntegral (double a) noexcept
{
    if (a <= 0.7)
        return a * a / 2.0;
    if (a < 1.3)
    {
        const double t = a - 0.7;
        return (a * a - 0.49) / 2.0 + 0.245 - t * t * t / 3.6;
    }
    const double t = a - 1.3;
    return t + 0.785 + 0.0165 * t * t;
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

float OrvaneOverdrive::clipSample (int voicing, ClipMemory& m, float x, float sagCoeff) noexcept
{
    if (voicing != red)
    {
        const float uf = x * 3.5714285f;
        const double u = uf, p = m.previous;
        const double integral = blueIntegral (u), previousValue = m.previousIntegral;
        m.previous = uf;
        m.previousIntegral = integral;
        if (std::abs (u - p) > 0.0001)
            return (float)((integral - previousValue) / (u - p));
        return (float)blueShape ((u + p) / 2.0);
    }

    m.sag += sagCoeff * (std::max (0.0f, x - 0.7f) - m.sag);
    const float bias = 0.23f - 2.68f * m.sag;
    const float uf = x + bias;
    const double u = uf, p = m.previous;
    const double integral = redIntegral (u), previousValue = m.previousIntegral;
    m.previous = uf;
    m.previousIntegral = integral;
    double out;
    if (std::abs (u - p) > 0.00001)
        out = (integral - previousValue) / (u - p);
    else
        out = redShape ((u + p) / 2.0);
    return (float)out - bias;
}

ORVANE_TARGET_CLONES void OrvaneOverdrive::clipRun (int voicing, std::array<ClipMemory, 2>& memory,
                                                    float* left, float* right, int n, float sagCoeff) noexcept
{
    constexpr int runLength = 64;
    // Per channel, element 0 holds the previous input and its antiderivative, 1..k the run's.
    double u[2][runLength + 1], integral[2][runLength + 1], out[runLength];
    float bias[2][runLength];
    float* channels[2] = {left, right};
    for (size_t ch = 0; ch < 2; ++ch)
    {
        u[ch][0] = memory[ch].previous;
        integral[ch][0] = memory[ch].previousIntegral;
    }
    const bool isRed = voicing == red;
    const double threshold = isRed ? 0.00001 : 0.0001;

    for (int start = 0; start < n; start += runLength)
    {
        const int k = std::min (runLength, n - start);

        if (isRed)
        {
            // The two sag followers side by side, so their dependency chains overlap.
            const float* xl = left + start;
            const float* xr = right + start;
            float sagL = memory[0].sag, sagR = memory[1].sag;
            for (int i = 0; i < k; ++i)
            {
                sagL += sagCoeff * (std::max (0.0f, xl[i] - 0.7f) - sagL);
                sagR += sagCoeff * (std::max (0.0f, xr[i] - 0.7f) - sagR);
                bias[0][i] = 0.23f - 2.68f * sagL;
                bias[1][i] = 0.23f - 2.68f * sagR;
                u[0][i + 1] = xl[i] + bias[0][i];
                u[1][i + 1] = xr[i] + bias[1][i];
            }
            memory[0].sag = sagL;
            memory[1].sag = sagR;
        }

        for (size_t ch = 0; ch < 2; ++ch)
        {
            float* x = channels[ch] + start;
            double* uc = u[ch];
            double* ic = integral[ch];

            if (isRed)
            {
                // redKneeIntegral (|u|), every piece computed and one chosen.
                for (int i = 1; i <= k; ++i)
                {
                    const double a = std::abs (uc[i]);
                    const double t = a - 0.7;
                    const double middle = (a * a - 0.49) / 2.0 + 0.245 - t * t * t / 3.6;
                    const double r = a - 1.3;
                    const double upper = r + 0.785 + 0.0165 * r * r;
                    ic[i] = a <= 0.7 ? a * a / 2.0 : (a < 1.3 ? middle : upper);
                }
            }
            else
            {
                // blueIntegral (u): the square root's argument, the root, then the scaling below zero.
                for (int i = 0; i < k; ++i)
                {
                    const float uf = x[i] * 3.5714285f;
                    const double v = uf;
                    const double w = v >= 0.0 ? v : v / 1.4;
                    uc[i + 1] = v;
                    ic[i + 1] = 1.0 + w * w;
                }
                unitmath::sqrt (ic + 1, k);
                for (int i = 1; i <= k; ++i)
                    ic[i] = uc[i] >= 0.0 ? ic[i] : 1.96 * ic[i] - 0.96;
            }

            if (isRed)
                unitmath::antiderivativeQuotients (uc, ic, out, k, threshold, redShape);
            else
                unitmath::antiderivativeQuotients (uc, ic, out, k, threshold, blueShape);

            if (isRed)
                for (int i = 0; i < k; ++i)
                    x[i] = (float)out[i] - bias[ch][i];
            else
                for (int i = 0; i < k; ++i)
                    x[i] = (float)out[i];

            uc[0] = uc[k];
            ic[0] = ic[k];
        }
    }
    for (size_t ch = 0; ch < 2; ++ch)
    {
        memory[ch].previous = (float)u[ch][0];
        memory[ch].previousIntegral = integral[ch][0];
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
    auto& s = blueStates;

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
    auto& s = redStates;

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
}
