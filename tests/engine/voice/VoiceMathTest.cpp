/*
 * Compares voicemath::tanh with std::tanh by relative error over -20 to 20 in steps of 1e-4, then
 * checks zero, both infinities and NaN.
 */
#include "engine/voice/VoiceMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST (VoiceMathTest, TanhMatchesTheLibraryToWithinAFewRoundings)
{
    float worst = 0.0f;

    for (int i = -200000; i <= 200000; ++i)
    {
        const float x = (float)i * 1.0e-4f; // -20 .. 20, dense around the series' switch at 0.4
        const float reference = std::tanh (x);
        const float error =
            std::fabs (voicemath::tanh (x) - reference) / std::max (std::fabs (reference), 1.0e-30f);
        // x = 0 is skipped because the reference is 0 there, which would make the relative error
        // meaningless. It is checked exactly below instead.
        worst = std::max (worst, x == 0.0f ? 0.0f : error);
    }

    EXPECT_LT (worst, 4.0e-7f);
    EXPECT_EQ (voicemath::tanh (0.0f), 0.0f);
    EXPECT_EQ (voicemath::tanh (std::numeric_limits<float>::infinity()), 1.0f);
    EXPECT_EQ (voicemath::tanh (-std::numeric_limits<float>::infinity()), -1.0f);
    EXPECT_TRUE (std::isnan (voicemath::tanh (std::numeric_limits<float>::quiet_NaN())));
}
