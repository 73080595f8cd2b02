/*
 * Builds the deterministic test signals declared in the header. Each function returns a fresh
 * vector, and a negative sample count gives an empty one.
 */
#include "support/SignalSources.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace testing_support
{
std::vector<float> sine (double frequency, double sampleRate, int numSamples, float amplitude, double phase)
{
    std::vector<float> samples ((size_t)std::max (0, numSamples));
    // Phase advance per sample in radians: 1000 Hz at 48000 Hz gives 2π/48, one cycle every 48
    // samples.
    const auto step = juce::MathConstants<double>::twoPi * frequency / sampleRate;

    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = amplitude * (float)std::sin (step * (double)i + phase);

    return samples;
}

std::vector<float> impulse (int numSamples, int position, float amplitude)
{
    std::vector<float> samples ((size_t)std::max (0, numSamples), 0.0f);

    // Also false for every position when numSamples is zero or negative, so the empty vector is
    // never indexed.
    if (position >= 0 && position < numSamples)
        samples[(size_t)position] = amplitude;

    return samples;
}

std::vector<float> noise (int numSamples, std::int64_t seed, float amplitude)
{
    juce::Random random (seed);
    std::vector<float> samples ((size_t)std::max (0, numSamples));

    for (auto& sample : samples)
        sample = amplitude * (random.nextFloat() * 2.0f - 1.0f);

    return samples;
}

std::vector<float> delayed (const std::vector<float>& signal, int samples)
{
    const auto size = (int)signal.size();
    std::vector<float> result (signal.size(), 0.0f);

    for (int i = 0; i < size; ++i)
    {
        // With samples = 2, result[2] takes signal[0] and the first two samples stay silent; a
        // negative shift pulls later samples forward instead.
        const auto source = i - samples;

        if (source >= 0 && source < size)
            result[(size_t)i] = signal[(size_t)source];
    }

    return result;
}
} // namespace testing_support
