#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <limits>

namespace samplerandom
{
constexpr std::uint64_t multiplier = 0x5deece66dULL, increment = 11, mask = 0xffffffffffffULL;

// The generator's step taken 1..8 times: seed -> seed * multiplier[k - 1] + increment[k - 1],
// modulo 2^48.
struct Jumps
{
    std::uint64_t multiplier[8]{}, increment[8]{};
};

constexpr Jumps makeJumps() noexcept
{
    Jumps j;
    std::uint64_t m = 1, c = 0;
    for (int k = 0; k < 8; ++k)
    {
        m = (m * multiplier) & mask;
        c = (c * multiplier + increment) & mask;
        j.multiplier[k] = m;
        j.increment[k] = c;
    }
    return j;
}
} // namespace samplerandom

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
    float nextFloat() noexcept { return floatFrom ((std::uint32_t)nextInt()); }

    // n draws into out: the values, in order, of n calls of nextFloat, after which the generator
    // stands where those calls leave it. Eight draws at a time, each from the seed eight steps
    // back (the generator's step taken eight times is again a multiply and an add modulo 2^48),
    // so the eight do not wait on one another. Always inlined, so that a unit's wider copies
    // widen it too.
    [[gnu::always_inline]] inline void nextFloats (float* out, int n) noexcept
    {
        constexpr int lanes = 8;
        int i = 0;
        if (n >= lanes)
        {
            std::uint64_t state[lanes];
            const auto start = (std::uint64_t)seed;
            for (int l = 0; l < lanes; ++l)
                state[l] = (start * jumps.multiplier[l] + jumps.increment[l]) & mask;
            for (; i + lanes <= n; i += lanes)
            {
                for (int l = 0; l < lanes; ++l)
                    out[i + l] = floatFrom ((std::uint32_t)(state[l] >> 16));
                seed = (juce::int64)state[lanes - 1];
                for (int l = 0; l < lanes; ++l)
                    state[l] = (state[l] * jumps.multiplier[lanes - 1] + jumps.increment[lanes - 1]) & mask;
            }
        }
        for (; i < n; ++i)
            out[i] = nextFloat();
    }

private:
    static constexpr std::uint64_t multiplier = samplerandom::multiplier, increment = samplerandom::increment,
                                   mask = samplerandom::mask;
    static constexpr samplerandom::Jumps jumps = samplerandom::makeJumps();

    [[gnu::always_inline]] static inline float floatFrom (std::uint32_t bits) noexcept
    {
        const float result = (float)bits / ((float)std::numeric_limits<std::uint32_t>::max() + 1.0f);
        return result == 1.0f ? 1.0f - std::numeric_limits<float>::epsilon() : result;
    }

    int nextInt() noexcept
    {
        seed = (juce::int64) ((((std::uint64_t)seed) * multiplier + increment) & mask);
        return (int)(seed >> 16);
    }

    juce::int64 seed = 1;
};
