#include "support/AudioMeasure.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

using namespace testing_support;

// Switching the limiter off while it holds the gain down does not jump back to full gain: the
// reduction releases with its 200 ms time constant, and only once it has settled does the signal
// pass untouched. While off, the limiter no longer catches new peaks.
TEST (LimiterReleaseTest, SwitchedOffWhileReducingItReleasesGradually)
{
    auto processor = makePreparedProcessor();
    auto& signal = addSignal (*processor, 0, 2.0f, 2.0f);

    auto out = render (*processor);
    ASSERT_EQ (out.getSample (0, 511), 1.0f) << "the limiter holds 2.0 at 1.0";

    setParam (*processor, "m_limiter_on", 0.0f);
    signal.left = signal.right = 0.5f;
    out = render (*processor);

    EXPECT_NEAR (out.getSample (0, 0), 0.25f, 1.0e-4f) << "still reduced by the held envelope";
    EXPECT_NEAR (out.getSample (1, 0), 0.25f, 1.0e-4f);
    EXPECT_GT (out.getSample (0, 511), out.getSample (0, 0)) << "and releasing";

    // One second after the switch (86 blocks) the excess envelope has fallen by e^-5.
    for (int block = 1; block < 86; ++block)
        out = render (*processor);

    EXPECT_NEAR (out.getSample (0, 511), 0.5f / (1.0f + std::exp (-5.0f)), 2.0e-3f);

    // A louder signal now is not caught: the envelope goes on falling.
    signal.left = signal.right = 3.0f;
    out = render (*processor);
    EXPECT_GT (peak (Samples (out, 0)), 2.9f);

    // Two seconds after the switch the reduction has settled and the signal passes unchanged.
    for (int block = 87; block <= 172; ++block)
        out = render (*processor);

    EXPECT_EQ (out.getSample (0, 0), 3.0f);
    EXPECT_EQ (out.getSample (1, 511), 3.0f);
}
