#include "voice/parts/PostFilterStages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

TEST (PostFilterStagesTest, BlockFormMatchesSampleBySample)
{
    // Characters that switch either stage off (0 and 1, and just inside the thresholds) or run
    // both; an input loud enough for the saturators' exponential part, a value beyond their fast
    // range and a NaN, in calls of odd lengths.
    constexpr int n = 300;
    std::vector<float> input ((size_t)n);
    unsigned seed = 5;
    for (auto& v : input)
    {
        seed = seed * 1664525u + 1013904223u;
        v = 3.0f * ((float)(seed >> 8) / 16777216.0f - 0.5f);
    }
    input[77] = 1.0e30f;
    input[250] = std::numeric_limits<float>::quiet_NaN();
    const int lengths[] = {1, 32, 7, 33, 64, 3};

    for (const float character : {0.0f, 0.0005f, 0.002f, 0.3f, 0.5f, 0.998f, 0.9995f, 1.0f})
    {
        PostFilterStages single, block;
        for (auto* stages : {&single, &block})
        {
            stages->prepare (48000.0);
            stages->setCharacter (character);
        }

        std::vector<float> expected ((size_t)n), actual = input;
        for (int i = 0; i < n; ++i)
            expected[(size_t)i] = single.process (input[(size_t)i]);

        for (int start = 0, call = 0; start < n; ++call)
        {
            const int length = std::min (lengths[call % 6], n - start);
            block.process (actual.data() + start, length);
            start += length;
        }

        std::vector<std::uint32_t> expectedBits ((size_t)n), actualBits ((size_t)n);
        std::memcpy (expectedBits.data(), expected.data(), sizeof (float) * (size_t)n);
        std::memcpy (actualBits.data(), actual.data(), sizeof (float) * (size_t)n);
        EXPECT_EQ (actualBits, expectedBits) << "character " << character;
    }
}
