/*
 * Checks that MacroSmoother moves each of four macro values toward its target by the share 1 −
 * e^(−samples / (rate / 100)) per advance() call, a 10 ms time constant, so a block's share
 * depends on its own length and sample rate. It also checks that reset() sets the values at once
 * with no smoothing.
 */
#include "voice/mod/MacroSmoother.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (MacroSmootherTest, EachBlockCoversTheTenMillisecondShareOfTheDistance)
{
    MacroSmoother macros;
    macros.reset ({0.0f, 1.0f, 0.5f, 0.0f});

    // 512 samples at 44.1 kHz: 1 - e^(-512 / 441) = 0.6868.
    macros.advance ({1.0f, 0.0f, 0.5f, -1.0f}, 512, 44100.0);
    const float k = 1.0f - std::exp (-512.0f / 441.0f);
    EXPECT_NEAR (macros[0], k, 1.0e-6f);
    EXPECT_NEAR (macros[1], 1.0f - k, 1.0e-6f);
    EXPECT_EQ (macros[2], 0.5f);
    EXPECT_NEAR (macros[3], -k, 1.0e-6f);
    EXPECT_NEAR (k, 0.6868f, 1.0e-4f);

    // A second block of another length uses its own share.
    macros.advance ({1.0f, 0.0f, 0.5f, -1.0f}, 64, 48000.0);
    const float k2 = 1.0f - std::exp (-64.0f / 480.0f);
    // After the first block macro 0 sits at k, so the second block closes k2 of the remaining
    // distance 1 − k.
    EXPECT_NEAR (macros[0], k + k2 * (1.0f - k), 1.0e-6f);

    macros.reset ({0.2f, 0.2f, 0.2f, 0.2f});
    EXPECT_EQ (macros[3], 0.2f);
}
