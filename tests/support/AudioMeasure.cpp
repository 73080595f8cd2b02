/*
 * Implements the sample measurements. Each function walks a Samples view, once or once per lag,
 * sums in double and only reads through the view's pointer. The autocorrelation pitch estimator
 * and delayBetween score lags with the same normalised correlation, product / sqrt (energyA ×
 * energyB) over the overlapping samples. levelDbAt reports its result through decibels.
 */
#include "support/AudioMeasure.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace testing_support
{
Samples Samples::part (int start, int count) const noexcept
{
    // start is clamped to 0..size. With size 100, a start of 120 gives an empty part at the end
    // and a start of -5 begins at 0; a count past the end is cut to what remains.
    const auto first = juce::jlimit (0, size, start);
    const auto available = size - first;
    return {data + first, count < 0 ? available : std::min (count, available)};
}

float rms (Samples samples) noexcept
{
    if (samples.size <= 0)
        return 0.0f;

    double sum = 0.0;

    for (int i = 0; i < samples.size; ++i)
        sum += (double)samples.data[i] * (double)samples.data[i];

    return (float)std::sqrt (sum / samples.size);
}

float peak (Samples samples) noexcept
{
    float largest = 0.0f;

    // A comparison with a NaN sample is false, so a NaN leaves the result unchanged.
    for (int i = 0; i < samples.size; ++i)
        largest = std::max (largest, std::abs (samples.data[i]));

    return largest;
}

double decibels (double gain) noexcept
{
    // The cutoff 1e-15 is itself -300 dB, so the result meets the floor there; zero and negative
    // gains also read -300.
    return gain > 1.0e-15 ? 20.0 * std::log10 (gain) : -300.0;
}

double levelDbAt (Samples samples, double frequency, double sampleRate)
{
    // Two samples at least, since the window step divides by size - 1.
    if (samples.size < 2)
        return decibels (0.0);

    const auto step = juce::MathConstants<double>::twoPi * frequency / sampleRate;
    const auto windowStep = juce::MathConstants<double>::twoPi / (double)(samples.size - 1);
    std::complex<double> sum;
    double windowSum = 0.0;

    for (int i = 0; i < samples.size; ++i)
    {
        // A Hann window, zero at both ends. At 48000 Hz a 1000 Hz probe turns by 2π/48 per sample.
        const auto window = 0.5 - 0.5 * std::cos (windowStep * i);
        sum += window * (double)samples.data[i] * std::polar (1.0, -step * i);
        windowSum += window;
    }

    // A sine of amplitude A puts A / 2 of the window's sum into the coefficient at its frequency.
    return decibels (2.0 * std::abs (sum) / windowSum);
}

double pitchByZeroCrossings (Samples samples, double sampleRate) noexcept
{
    double first = -1.0, last = -1.0;
    int crossings = 0;

    for (int i = 1; i < samples.size; ++i)
    {
        const auto a = samples.data[i - 1], b = samples.data[i];

        if (a < 0.0f && b >= 0.0f)
        {
            // Linear interpolation: a = -0.2 and b = 0.6 put the crossing 0.25 past i - 1. a - b
            // is never zero because a < 0 <= b.
            const auto position = (double)(i - 1) + (double)a / (double)(a - b);

            if (crossings == 0)
                first = position;

            last = position;
            ++crossings;
        }
    }

    if (crossings < 2)
        return 0.0;

    // crossings - 1 periods span last - first samples. Three crossings, the first at 10.0 and the
    // last at 110.0, at 48000 Hz give 2 × 48000 / 100 = 960 Hz.
    return (double)(crossings - 1) * sampleRate / (last - first);
}

double pitchByAutocorrelation (Samples samples, double sampleRate, double minFrequency, double maxFrequency)
{
    // At 48000 Hz with the defaults the lags run from 9 to 2400. maxLag is also held to half the
    // run, so every lag keeps at least half the samples in its overlap.
    const auto minLag = std::max (1, (int)std::floor (sampleRate / maxFrequency));
    const auto maxLag = std::min (samples.size / 2, (int)std::ceil (sampleRate / minFrequency));

    if (maxLag <= minLag + 1)
        return 0.0;

    // Normalised autocorrelation for lags minLag - 1 .. maxLag + 1, so that every lag tried has
    // both neighbours.
    std::vector<double> correlation ((size_t)(maxLag + 2), 0.0);

    for (int lag = minLag - 1; lag <= maxLag + 1; ++lag)
    {
        double product = 0.0, energyA = 0.0, energyB = 0.0;

        for (int i = 0; i + lag < samples.size; ++i)
        {
            const auto a = (double)samples.data[i], b = (double)samples.data[i + lag];
            product += a * b;
            energyA += a * a;
            energyB += b * b;
        }

        if (lag >= 0 && energyA > 0.0 && energyB > 0.0)
            correlation[(size_t)lag] = product / std::sqrt (energyA * energyB);
    }

    double best = 0.0;

    for (int lag = minLag; lag <= maxLag; ++lag)
        best = std::max (best, correlation[(size_t)lag]);

    if (best <= 0.0)
        return 0.0;

    // Multiples of the period correlate about as well as the period itself: take the first peak
    // that comes close to the best.
    for (int lag = minLag; lag <= maxLag; ++lag)
    {
        const auto here = correlation[(size_t)lag];
        const auto before = correlation[(size_t)(lag - 1)], after = correlation[(size_t)(lag + 1)];

        if (here < 0.9 * best || here < before || here < after)
            continue;

        // The vertex of the parabola through the three points. before 0.8, here 1.0 and after 0.9
        // give curvature -0.3 and an offset of about 0.17 toward the larger neighbour; a flat or
        // upward curve keeps the whole lag.
        const auto curvature = before - 2.0 * here + after;
        const auto offset = curvature < 0.0 ? 0.5 * (before - after) / curvature : 0.0;
        return sampleRate / ((double)lag + offset);
    }

    // Reached when no lag near the best is a local peak, for example when the best sits at a range
    // edge with a larger neighbour beyond it.
    return 0.0;
}

int firstNonZero (Samples samples, float threshold) noexcept
{
    for (int i = 0; i < samples.size; ++i)
        if (std::abs (samples.data[i]) > threshold)
            return i;

    return -1;
}

int delayBetween (Samples reference, Samples later, int maxLag)
{
    int bestLag = 0;
    // Starts below the lowest possible score of -1, so the first lag is always taken; the strict
    // comparison keeps the most negative lag among equal scores.
    double best = -2.0;

    for (int lag = -maxLag; lag <= maxLag; ++lag)
    {
        double product = 0.0, energyA = 0.0, energyB = 0.0;

        for (int i = std::max (0, -lag); i < reference.size && i + lag < later.size; ++i)
        {
            const auto a = (double)reference.data[i], b = (double)later.data[i + lag];
            product += a * b;
            energyA += a * a;
            energyB += b * b;
        }

        const auto score = energyA > 0.0 && energyB > 0.0 ? product / std::sqrt (energyA * energyB) : -1.0;

        if (score > best)
        {
            best = score;
            bestLag = lag;
        }
    }

    return bestLag;
}
} // namespace testing_support
