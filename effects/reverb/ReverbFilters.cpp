/*
 * Turns corner frequencies, gains and time constants into filter coefficients for the reverb's
 * first-order shelves, peaking biquads, one-pole low-passes and smoothers. The shelves go through
 * the bilinear transform with a prewarped corner, and every design limits its frequency to 0.49 of
 * the sample rate.
 */
#include "effects/reverb/ReverbFilters.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double pi = 3.14159265358979323846;

double warpedCorner (double sampleRate, double frequency) noexcept
{
    // Prewarped bilinear corner; the 0.49 limit keeps the tangent's angle below pi/2 so it stays
    // finite (at 48000 Hz, 30000 Hz becomes 23520 Hz).
    return std::tan (pi * std::min (frequency, 0.49 * sampleRate) / sampleRate);
}
} // namespace

void ReverbFilters::designLowShelf (FirstOrder& section, double sampleRate, double frequency,
                                    double gainDb) noexcept
{
    const double t = warpedCorner (sampleRate, frequency);
    const double g = std::pow (10.0, gainDb / 20.0);

    // Either branch gives a gain of g at 0 Hz: with z = 1 the ratio (b0 + b1) / (1 + a1) works out
    // to g t / t for a boost and t / u for a cut.
    if (gainDb >= 0.0)
    {
        section.b0 = (float)((1.0 + g * t) / (1.0 + t));
        section.b1 = (float)((g * t - 1.0) / (1.0 + t));
        section.a1 = (float)((t - 1.0) / (1.0 + t));
    }
    else
    {
        // A cut divides t by g instead, so its pole moves rather than its zero; at -6 dB g is
        // about 0.501 and u is about 2t.
        const double u = t / g;
        section.b0 = (float)((1.0 + t) / (1.0 + u));
        section.b1 = (float)((t - 1.0) / (1.0 + u));
        section.a1 = (float)((u - 1.0) / (1.0 + u));
    }
}

void ReverbFilters::designUpperShelf (FirstOrder& section, double sampleRate, double frequency,
                                      double gainDb) noexcept
{
    const double t = warpedCorner (sampleRate, frequency);
    const double g = std::pow (10.0, gainDb / 20.0);
    section.b0 = (float)((1.0 + g * t) / (1.0 + t));
    section.b1 = (float)((1.0 - g * t) / (1.0 + t));
    section.a1 = (float)((1.0 - t) / (1.0 + t));
}

void ReverbFilters::designPeak (Biquad& section, double sampleRate, double frequency, double a,
                                double q) noexcept
{
    const double w = 2.0 * pi * std::min (frequency, 0.49 * sampleRate) / sampleRate;
    const double alpha = std::sin (w) / (2.0 * q);
    // Every coefficient is divided by a0 = 1 + alpha / a, so a1 equals b1.
    const double norm = 1.0 + alpha / a;
    section.b0 = (float)((1.0 + alpha * a) / norm);
    section.b1 = (float)(-2.0 * std::cos (w) / norm);
    section.b2 = (float)((1.0 - alpha * a) / norm);
    section.a1 = section.b1;
    section.a2 = (float)((1.0 - alpha / a) / norm);
}

float ReverbFilters::onePoleCoefficient (double sampleRate, double frequency) noexcept
{
    return (float)(1.0 - std::exp (-2.0 * pi * std::min (frequency, 0.49 * sampleRate) / sampleRate));
}

float ReverbFilters::smootherCoefficient (double sampleRate, double tauSeconds) noexcept
{
    const double samples = tauSeconds * sampleRate;
    // At 48000 Hz, tau 0.01 s gives 480 samples and a coefficient of about 0.00208.
    return samples > 0.0 ? (float)(1.0 - std::exp (-1.0 / samples)) : 1.0f;
}
