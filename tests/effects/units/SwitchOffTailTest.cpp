/*
 * Checks the tail that keeps a ringing unit running after it is switched off. setOn reports
 * whether the on/off state changed, and only switching off starts a tail. advance counts samples
 * and returns true on the call that ends the tail, after which the unit is bypassed again. A fixed
 * tail ends at its length; a silent tail needs its minimum and an unbroken span of quiet blocks,
 * or else it ends at its maximum. Switching on, or calling end(), cancels a running tail and
 * clears its count.
 */
#include "effects/units/SwitchOffTail.h"

#include <gtest/gtest.h>

#include <vector>

// The shared on/off state of the ringing units: the rule that ends a tail at its boundaries, and
// the switches that start and end one.
TEST (SwitchOffTailTest, FixedTailEndsAtItsLength)
{
    SwitchOffTail<FixedTail> tail{FixedTail{0.3}};
    // 0.3 s at 1000 Hz gives 300 samples, so advance(299) leaves one sample and advance(1) reaches
    // 300 and ends the tail.
    tail.prepare (1000.0); // 300 samples
    EXPECT_TRUE (tail.isBypassed());
    EXPECT_EQ (OnOffChange::switchedOn, tail.setOn (true));
    // Asking for the state the tail already has reports no change.
    EXPECT_EQ (OnOffChange::none, tail.setOn (true));
    // While the unit is on, no tail is running; a tail runs only after switching off.
    EXPECT_FALSE (tail.isActive());

    EXPECT_EQ (OnOffChange::switchedOff, tail.setOn (false));
    EXPECT_TRUE (tail.isActive());
    EXPECT_FALSE (tail.advance (299));
    EXPECT_TRUE (tail.advance (1));
    EXPECT_FALSE (tail.isActive());
    EXPECT_TRUE (tail.isBypassed());
}

TEST (SwitchOffTailTest, SilentTailNeedsItsMinimumAndUnbrokenSilenceOrItsMaximum)
{
    const auto startedTail = []
    {
        SwitchOffTail<SilentTail> tail{SilentTail{2.0, 0.25, 10.0, 0.001f}};
        tail.prepare (100.0); // minimum 200, silence 25, maximum 1000 samples
        tail.setOn (true);
        tail.setOn (false);
        // Each case below calls this and gets a tail of its own, just switched off, so no count
        // carries over between cases.
        return tail;
    };

    struct Block
    {
        int samples;
        float peak;
        bool ends;
    };
    struct Case
    {
        const char* what;
        std::vector<Block> blocks;
    };
    // Traces: 190 loud plus 10 silent samples reach the 200 minimum with only 10 of the 25 silent,
    // and 15 more end it at 215. In the third case the 0.5 block at 181 restarts the silence, so
    // 24 silent samples fall short and the 25th ends it at 206.
    const Case cases[] = {
        {"silent from the start: ends at the minimum", {{199, 0.0f, false}, {1, 0.0f, true}}},
        {"silence short of its span at the minimum",
         {{190, 1.0f, false}, {10, 0.0f, false}, {15, 0.0f, true}}},
        {"a loud block starts the silence again",
         {{180, 0.0f, false}, {1, 0.5f, false}, {24, 0.0f, false}, {1, 0.0f, true}}},
        {"the threshold itself counts as sound", {{300, 0.001f, false}}},
        {"never silent: ends at the maximum", {{999, 1.0f, false}, {1, 1.0f, true}}},
    };

    for (const auto& c : cases)
    {
        auto tail = startedTail();
        for (const auto& block : c.blocks)
            EXPECT_EQ (block.ends, tail.advance (block.samples, block.peak)) << c.what;
        // A tail whose last block did not end it must still be active; one that ended must not be.
        EXPECT_EQ (!c.blocks.back().ends, tail.isActive()) << c.what;
    }
}

TEST (SwitchOffTailTest, SwitchingOnEndsTheTailAndSwitchingOffAgainCountsAfresh)
{
    SwitchOffTail<FixedTail> tail{FixedTail{1.0}};
    tail.prepare (100.0);
    tail.setOn (true);
    tail.setOn (false);
    EXPECT_FALSE (tail.advance (60));

    tail.setOn (true);
    EXPECT_FALSE (tail.isActive());
    tail.setOn (false);
    EXPECT_FALSE (tail.advance (60)); // 60 of 100, not 120
    // The count restarts at each switch-off.
    EXPECT_EQ (60, tail.samplesRun());

    tail.end();
    EXPECT_FALSE (tail.isActive());
    EXPECT_TRUE (tail.isBypassed());
    // end() also clears the count.
    EXPECT_EQ (0, tail.samplesRun());
}
