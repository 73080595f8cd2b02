#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

// Small measuring helpers for the reverb tests.
namespace reverb_measure
{
constexpr double pi = 3.14159265358979323846;

// Level of a frequency in a signal (Goertzel), as an amplitude.
inline double toneAmplitude (const std::vector<float>& signal, double frequency, double sampleRate)
{
    const double w = 2.0 * pi * frequency / sampleRate;
    const double coefficient = 2.0 * std::cos (w);
    double s1 = 0.0, s2 = 0.0;
    for (const float x : signal)
    {
        const double s0 = x + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    return 2.0 * std::sqrt (std::max (power, 0.0)) / (double)signal.size();
}

// A band-pass (constant peak gain) over a signal, to measure one band of a response.
inline std::vector<float> bandPass (const std::vector<float>& signal, double frequency, double q,
                                    double sampleRate)
{
    const double w = 2.0 * pi * frequency / sampleRate;
    const double alpha = std::sin (w) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    const double b0 = alpha / a0, b2 = -alpha / a0, a1 = -2.0 * std::cos (w) / a0, a2 = (1.0 - alpha) / a0;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    std::vector<float> out (signal.size());
    for (size_t i = 0; i < signal.size(); ++i)
    {
        const double y = b0 * signal[i] + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = signal[i];
        y2 = y1;
        y1 = y;
        out[i] = (float)y;
    }
    return out;
}

// Reverberation time in seconds from an impulse response: the backward-integrated energy decay
// between -5 dB and -35 dB, extrapolated to 60 dB.
inline double rt60 (const std::vector<float>& response, double sampleRate)
{
    std::vector<double> energy (response.size());
    double sum = 0.0;
    for (size_t i = response.size(); i-- > 0;)
    {
        sum += (double)response[i] * response[i];
        energy[i] = sum;
    }
    const double total = energy[0];
    size_t start = 0, end = 0;
    for (size_t i = 0; i < energy.size(); ++i)
    {
        const double db = 10.0 * std::log10 (energy[i] / total + 1e-300);
        if (start == 0 && db <= -5.0)
            start = i;
        if (db <= -35.0)
        {
            end = i;
            break;
        }
    }
    if (start == 0 || end <= start)
        return 0.0;

    // Least-squares slope of the decay in dB per sample.
    double sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
    const double n = (double)(end - start);
    for (size_t i = start; i < end; ++i)
    {
        const double x = (double)i;
        const double y = 10.0 * std::log10 (energy[i] / total);
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    return -60.0 / slope / sampleRate;
}

// The largest sample-to-sample step of a signal.
inline float largestStep (const std::vector<float>& signal, size_t from, size_t to)
{
    float largest = 0.0f;
    for (size_t i = std::max<size_t> (from, 1); i < std::min (to, signal.size()); ++i)
        largest = std::max (largest, std::abs (signal[i] - signal[i - 1]));
    return largest;
}
} // namespace reverb_measure
