#pragma once

#include <cstdint>
#include <cstring>

namespace testing_support
{
// A fingerprint of a stream of samples, for tests that compare an output with one recorded
// earlier: FNV-1a over the four bytes of each value, lowest first. Equal only for equal bits.
struct OutputHash
{
    std::uint64_t value = 14695981039346656037ull;

    void add (float sample) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &sample, sizeof bits);
        for (int b = 0; b < 4; ++b)
            value = (value ^ ((bits >> (8 * b)) & 0xffu)) * 1099511628211ull;
    }

    // A double as its eight bytes, lowest first.
    void add (double sample) noexcept
    {
        std::uint64_t bits;
        std::memcpy (&bits, &sample, sizeof bits);
        for (int b = 0; b < 8; ++b)
            value = (value ^ ((bits >> (8 * b)) & 0xffu)) * 1099511628211ull;
    }
};

// Repeatable noise in -1..1 from a linear congruential generator.
struct RepeatableNoise
{
    std::uint32_t seed;

    float next() noexcept
    {
        seed = seed * 1664525u + 1013904223u;
        return (float)(seed >> 8) / 8388608.0f - 1.0f;
    }
};
} // namespace testing_support
