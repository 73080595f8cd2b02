#include "dsp/SampleRandom.h"

#include <gtest/gtest.h>

#include <cstring>

// The recorded sounds and every seeded test depend on the draws being juce::Random's own.
TEST (SampleRandomTest, DrawsTheSameFloatsAsJuceRandom)
{
    for (const juce::int64 seed :
         {(juce::int64)0, (juce::int64)1, (juce::int64)-1, (juce::int64)0x123456789abcLL,
          std::numeric_limits<juce::int64>::max(), std::numeric_limits<juce::int64>::min()})
    {
        juce::Random reference (seed);
        SampleRandom random;
        random.setSeed (seed);

        for (int i = 0; i < 100000; ++i)
        {
            const float expected = reference.nextFloat(), drawn = random.nextFloat();
            ASSERT_EQ (0, std::memcmp (&expected, &drawn, sizeof (float)))
                << "seed " << seed << ", draw " << i;
            ASSERT_GE (drawn, 0.0f);
            ASSERT_LT (drawn, 1.0f);
        }

        EXPECT_EQ (reference.getSeed(), random.getSeed());
    }
}

TEST (SampleRandomTest, RandomSeedsDiffer)
{
    SampleRandom a, b;
    EXPECT_NE (a.getSeed(), b.getSeed());

    const auto before = a.getSeed();
    a.setSeedRandomly();
    EXPECT_NE (before, a.getSeed());
}
