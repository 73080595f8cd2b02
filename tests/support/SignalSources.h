#pragma once

#include <cstdint>
#include <vector>

// Test signals for feeding units and measuring what comes out. Every source is exact: the same
// arguments give the same samples, noise included (it takes a seed).
namespace testing_support
{
// amplitude × sin (2π × frequency × n / sampleRate + phase), n = 0 .. numSamples - 1.
std::vector<float> sine (double frequency, double sampleRate, int numSamples, float amplitude = 1.0f,
                         double phase = 0.0);

// Silence with one sample of `amplitude` at `position` (none when the position is outside).
std::vector<float> impulse (int numSamples, int position = 0, float amplitude = 1.0f);

// White noise, uniform in [-amplitude, amplitude), from a generator seeded with `seed`.
std::vector<float> noise (int numSamples, std::int64_t seed, float amplitude = 1.0f);

// `signal` moved later by `samples` (earlier when negative), the gap filled with silence; the
// length stays the same.
std::vector<float> delayed (const std::vector<float>& signal, int samples);
} // namespace testing_support
