#include "support/LayerTestAccess.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

using namespace testing_support;

// A restart of the audio device wakes every layer: a layer that had gone idle is rendered again
// and its quiet run starts over, measured at the new rate (a quarter second: 47 blocks of 256
// samples at 48 kHz).
TEST (PrepareToPlayTest, WakesIdleLayersAndRestartsTheirQuietRun)
{
    auto processor = makePreparedProcessor();

    for (int block = 0; block < 22; ++block)
        render (*processor);

    for (int i = 0; i < OrvaneParamLayout::numLayers; ++i)
        ASSERT_TRUE (processor->layers[(size_t)i]->isIdle()) << "layer " << i + 1;

    processor->prepareToPlay (48000.0, 256);

    for (int i = 0; i < OrvaneParamLayout::numLayers; ++i)
        EXPECT_FALSE (processor->layers[(size_t)i]->isIdle()) << "layer " << i + 1;

    auto& layer = *processor->layers[0];

    for (int block = 1; block < 47; ++block)
    {
        render (*processor, 256);
        ASSERT_FALSE (LayerTestAccess::idle (layer)) << "block " << block;
    }

    render (*processor, 256);
    EXPECT_TRUE (LayerTestAccess::idle (layer));
}
