#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <limits>

// juce::Random's generator and float draw, inline: the same seed gives the same sequence, bit for
// bit, but a draw made every sample costs a few instructions instead of a call into the library.
class SampleRandom
{
public:
    SampleRandom() { setSeedRandomly(); }
    // A generator at a given seed, for a draw made from a seed kept elsewhere.
    explicit SampleRandom (juce::int64 initialSeed) noexcept
        : seed (initialSeed)
    {
    }

    void setSeed (juce::int64 newSeed) noexcept { seed = newSeed; }

    void setSeedRandomly() { seed = juce::Random().getSeed(); }

    juce::int64 getSeed() const noexcept { return seed; }

    // Uniform in [0, 1).
    float nextFloat() noexcept
    {
        const float result =
            (float)(std::uint32_t)nextInt() / ((float)std::numeric_limits<std::uint32_t>::max() + 1.0f);
        return result == 1.0f ? 1.0f - std::numeric_limits<float>::epsilon() : result;
    }

private:
    int nextInt() noexcept
    {
        seed = (juce::int64) ((((std::uint64_t)seed) * 0x5deece66dULL + 11) & 0xffffffffffffULL);
        return (int)(seed >> 16);
    }

    juce::int64 seed = 1;
};
