/*
 * Checks that SampleRandom reproduces juce::Random's float draws bit for bit across edge seeds,
 * that its batched fill matches the single draws in order without writing past the count, and that
 * generators seeded without a value get differing seeds. The batched test also makes one more
 * single draw after the batch, to check where the batch left the generator.
 */
#include "dsp/SampleRandom.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

// The recorded sounds and every seeded test depend on the draws being juce::Random's own.
TEST (SampleRandomTest, DrawsTheSameFloatsAsJuceRandom)
{
    // Zero, minus one and both int64 limits test how the seed's sign and extreme values are
    // handled.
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
            // memcmp compares the bits, so even a one-bit difference in a float fails here.
            ASSERT_EQ (0, std::memcmp (&expected, &drawn, sizeof (float)))
                << "seed " << seed << ", draw " << i;
            ASSERT_GE (drawn, 0.0f);
            ASSERT_LT (drawn, 1.0f);
        }

        EXPECT_EQ (reference.getSeed(), random.getSeed());
    }
}

// The batched draws are the single draws, in order, however the count splits into groups of
// eight, and they leave the generator where the single draws would.
TEST (SampleRandomTest, BatchedDrawsAreTheSingleDrawsInOrder)
{
    for (const juce::int64 seed : {(juce::int64)0, (juce::int64)-1, (juce::int64)0x123456789abcLL,
                                   std::numeric_limits<juce::int64>::max(), std::numeric_limits<juce::int64>::min()})
        for (const int count : {0, 1, 7, 8, 9, 15, 16, 17, 63, 64, 128, 1000})
        {
            SampleRandom single (seed), batched (seed);
            // Each vector has one extra slot: expected holds the draw that follows the batch, and
            // drawn keeps -1 there as a sentinel.
            std::vector<float> expected ((size_t)count + 1), drawn ((size_t)count + 1, -1.0f);
            for (auto& value : expected)
                value = single.nextFloat();
            batched.nextFloats (drawn.data(), count);
            ASSERT_EQ (0, std::memcmp (expected.data(), drawn.data(), (size_t)count * sizeof (float)))
                << "seed " << seed << ", " << count << " draws";
            EXPECT_EQ (drawn[(size_t)count], -1.0f) << "wrote past the count";
            // This matching draw shows the batch advanced the generator exactly count times.
            EXPECT_EQ (batched.nextFloat(), expected[(size_t)count]) << "seed " << seed << ", " << count;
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
