/*
 * Feeds the same pseudo-random runs to two ReverbAllpass objects, one sample by sample and one
 * through processBlock, and requires identical bits and write index after every run.
 */
#include "effects/reverb/ReverbAllpass.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

// The block form gives the per-sample form's bits: runs shorter and longer than the line, runs
// that wrap, a gain change between runs and samples that are not finite.
TEST (ReverbAllpassTest, BlockFormMatchesTheSampleForm)
{
    for (const int length : {1, 2, 5, 19, 32, 37})
    {
        SCOPED_TRACE (length);
        ReverbAllpass single, block;
        single.prepare (length, 0.55f);
        block.prepare (length, 0.55f);

        // Each length gets its own seed; keeping the top 24 bits puts samples in -1 up to just
        // under 1.
        std::uint32_t seed = 12345u + (std::uint32_t)length;
        const auto next = [&seed]
        {
            seed = seed * 1664525u + 1013904223u;
            return (float)(seed >> 8) / 8388608.0f - 1.0f;
        };

        int done = 0;
        for (const int run : {1, 3, 31, 32, 33, 7, 64, 2, 50, 1, 97})
        {
            // done is 100 after the first five runs and 107 after the run of 7, so the gain
            // becomes 0.625 from the run of 64 on.
            if (done > 100)
                single.gain = block.gain = 0.625f;

            std::vector<float> x ((size_t)run);
            for (auto& sample : x)
                sample = next();
            if (run == 7)
            {
                x[2] = std::numeric_limits<float>::quiet_NaN();
                x[5] = std::numeric_limits<float>::infinity();
            }

            std::vector<float> expected (x);
            for (auto& sample : expected)
                sample = single.process (sample);
            block.processBlock (x.data(), run);

            // memcmp compares bits, so the NaN and infinity outputs of the run of 7 must match
            // too, which a float comparison of NaN would reject.
            ASSERT_EQ (std::memcmp (x.data(), expected.data(), x.size() * sizeof (float)), 0)
                << "run " << run;
            ASSERT_EQ (block.index, single.index);
            done += run;
        }
    }
}
