#include "effects/EffectChain.h"

#include <gtest/gtest.h>

TEST (EffectChainTest, PrepareRestoresTheDefaultOrderAndTheChainPassesSignalThrough)
{
    EffectChain chain;
    chain.setOrder (PackedFxOrder::encode ({6, 5, 4, 3, 2, 1, 0}));
    chain.prepare (48000.0, 256);
    EXPECT_EQ (chain.getOrder(), PackedFxOrder::identity());
    EXPECT_EQ (chain.getLatencySamples(), 0);

    float left[] = {0.5f, -1.0f, 2.0f};
    float right[] = {0.25f, 0.0f, -3.0f};
    chain.process (left, right, 3);
    chain.reset();

    EXPECT_EQ (left[2], 2.0f);
    EXPECT_EQ (right[0], 0.25f);
}
