/*
 * Helpers shared by the effect unit tests. They make seeded noise, sines and impulses, and measure
 * RMS, gain in dB, peak magnitude and peak position over half-open sample ranges [from, to).
 * renderInBlocks feeds a stereo pair of buffers to a process callback in fixed-size blocks, the
 * way a host would. The generators are deterministic: a given seed or frequency always yields the
 * same buffer.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

// Small measuring helpers for the effect unit tests: seeded signals, levels and positions.
namespace unit_signals
{
using Buffer = std::vector<float>;

inline Buffer noise (int numSamples, std::int64_t seed, float amplitude = 1.0f)
{
    // Seeded, so the same seed and length always give the same samples.
    juce::Random random (seed);
    Buffer out ((size_t)numSamples);
    for (auto& x : out)
        x = amplitude * (2.0f * random.nextFloat() - 1.0f);
    return out;
}

inline Buffer sine (double frequency, double sampleRate, int numSamples, float amplitude = 0.5f)
{
    Buffer out ((size_t)numSamples);
    for (int i = 0; i < numSamples; ++i)
        out[(size_t)i] = amplitude * (float)std::sin (6.283185307179586 * frequency * i / sampleRate);
    return out;
}

inline Buffer impulse (int numSamples, float height = 1.0f, int at = 0)
{
    Buffer out ((size_t)numSamples, 0.0f);
    // at has to lie within [0, numSamples).
    out[(size_t)at] = height;
    return out;
}

inline double rms (const Buffer& x, int from, int to)
{
    double sum = 0.0;
    for (int i = from; i < to; ++i)
        sum += (double)x[(size_t)i] * x[(size_t)i];
    // For an empty range the divisor is held at 1, which makes the result 0 instead of a division
    // by zero.
    return std::sqrt (sum / std::max (1, to - from));
}

inline double gainDb (const Buffer& in, const Buffer& out, int from, int to)
{
    // The ratio of output RMS to input RMS: a halved level reads about −6.02 dB.
    return 20.0 * std::log10 (rms (out, from, to) / rms (in, from, to));
}

inline float peakAbs (const Buffer& x, int from, int to)
{
    float peak = 0.0f;
    for (int i = from; i < to; ++i)
        peak = std::max (peak, std::abs (x[(size_t)i]));
    return peak;
}

inline int indexOfPeak (const Buffer& x, int from, int to)
{
    // Because only a strictly larger magnitude replaces best, ties keep the earliest index, and an
    // empty range returns from.
    int best = from;
    for (int i = from; i < to; ++i)
        if (std::abs (x[(size_t)i]) > std::abs (x[(size_t)best]))
            best = i;
    return best;
}

// First index at or after from whose magnitude exceeds threshold, or -1.
inline int firstAbove (const Buffer& x, float threshold, int from = 0)
{
    for (int i = from; i < (int)x.size(); ++i)
        if (std::abs (x[(size_t)i]) > threshold)
            return i;
    return -1;
}

// Runs process (left, right, n) over both buffers in blocks of blockSize samples.
template <typename Process>
void renderInBlocks (Buffer& left, Buffer& right, int blockSize, Process&& process)
{
    const int total = (int)left.size();
    // The last block takes whatever is left: 48000 samples in blocks of 512 make 93 full blocks
    // (47616) and a final block of 384.
    for (int start = 0; start < total; start += blockSize)
        process (left.data() + start, right.data() + start, std::min (blockSize, total - start));
}
} // namespace unit_signals
