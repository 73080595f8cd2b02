/*
 * Tests the mixer's meters at three levels. The first is the static scale meterNorm, which maps
 * decibels to a 0..1 position. The second is the static updateMeterChannel, which updates one
 * channel of a MeterDisp: the level, the peak marker with its hold counter, and the clip counter.
 * The third is the panel's timerCallback: while the panel is visible it feeds the processor's
 * layer peaks into meters 0 to 3 and the master peaks into meter 4, consumes the limiter flag, and
 * counts ticks. applyMeterFeed switches on a development feed whose text levels replace the
 * processor's readings. The panel fixture calls timerCallback by hand, so each call is one tick.
 */
#include "ui/controls/panels/LayerMixerPanel.h"

#include "processor/OrvaneProcessor.h"
#include "ui/controls/panels/LayerMixerTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// The mixer's meters: the scale, the fall, hold and clip lamp of one channel, the tick with the
// limiter flag and its cadence, and the development feed.

namespace
{
using Meter = LayerMixerPanel::MeterDisp;

class LayerMixerMetersTest : public mixer_testing::MixerTest
{
protected:
    // A hidden panel ignores its ticks, so the fixture shows the panel up front.
    LayerMixerMetersTest() { panel.setVisible (true); }

    void tick (int times = 1)
    {
        // Calls the timer handler directly instead of waiting for the timer, so tick counts are
        // exact.
        for (int i = 0; i < times; ++i)
            panel.timerCallback();
    }
};

constexpr float infinity = std::numeric_limits<float>::infinity();
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
} // namespace

TEST (LayerMixerMeterScaleTest, MapsDecibelsThroughItsEightPoints)
{
    // Readings of -60 dB and below map to 0, and 0 dB and above map to 1. In between, each value
    // must match the scale's position to within 1e-6.
    const std::pair<float, float> cases[] = {{-70.0f, 0.0f}, {-60.0f, 0.0f}, {-50.0f, 0.07f}, {-40.0f, 0.14f},
                                             {-1.5f, 0.93f}, {0.0f, 1.0f},   {3.0f, 1.0f}};
    for (const auto& [dB, position] : cases)
        EXPECT_NEAR (LayerMixerPanel::meterNorm (dB), position, 1e-6f) << dB;
}

TEST (LayerMixerMeterChannelTest, FallsKeepingSeventyEightPercent)
{
    Meter meter;
    // The first reading sets the level directly.
    LayerMixerPanel::updateMeterChannel (meter, 0, 1.0f);
    EXPECT_FLOAT_EQ (meter.level[0], 1.0f);

    // Five silent ticks leave 0.78 to the fifth power, about 0.2887, of the starting level.
    float expected = 1.0f;
    for (int tick = 0; tick < 5; ++tick)
    {
        LayerMixerPanel::updateMeterChannel (meter, 0, 0.0f);
        expected *= 0.78f;
        EXPECT_NEAR (meter.level[0], expected, 1e-6f) << tick;
    }
    EXPECT_EQ (meter.level[1], 0.0f) << "the other channel is untouched";

    LayerMixerPanel::updateMeterChannel (meter, 0, 0.5f);
    EXPECT_FLOAT_EQ (meter.level[0], 0.5f) << "instant rise";
}

TEST (LayerMixerMeterChannelTest, MarkerHoldsThirtySixTicksThenFallsAndAnEqualReadingRearms)
{
    Meter meter;
    // halfDb is about -6.02 dB, the marker value that a 0.5 reading sets.
    const float half = 0.5f, halfDb = 20.0f * std::log10 (0.5f);
    LayerMixerPanel::updateMeterChannel (meter, 1, half);
    EXPECT_FLOAT_EQ (meter.peakDb[1], halfDb);
    EXPECT_EQ (meter.peakHold[1], 36);

    // After 30 silent ticks, 6 of the 36 hold ticks are left. An equal reading then counts as a
    // new peak and resets the hold to 36.
    for (int i = 0; i < 30; ++i)
        LayerMixerPanel::updateMeterChannel (meter, 1, 0.0f);
    LayerMixerPanel::updateMeterChannel (meter, 1, half);
    EXPECT_EQ (meter.peakHold[1], 36) << "re-armed by an equal reading";

    // 36 silent ticks use up the hold with the marker unchanged. Each later tick lowers it by 2.4
    // dB.
    for (int i = 0; i < 36; ++i)
        LayerMixerPanel::updateMeterChannel (meter, 1, 0.0f);
    EXPECT_FLOAT_EQ (meter.peakDb[1], halfDb) << "held";
    LayerMixerPanel::updateMeterChannel (meter, 1, 0.0f);
    EXPECT_NEAR (meter.peakDb[1], halfDb - 2.4f, 1e-4f);
    LayerMixerPanel::updateMeterChannel (meter, 1, 0.0f);
    EXPECT_NEAR (meter.peakDb[1], halfDb - 4.8f, 1e-4f);

    // About 48 more steps of 2.4 dB would pass -120, so 100 ticks are enough to reach the floor.
    for (int i = 0; i < 100; ++i)
        LayerMixerPanel::updateMeterChannel (meter, 1, 0.0f);
    EXPECT_EQ (meter.peakDb[1], -120.0f) << "floor";
}

TEST (LayerMixerMeterChannelTest, ClipLampLightsAboveFullScaleForTwentyFourTicks)
{
    Meter meter;
    // A reading of exactly full scale leaves the lamp dark. Only a reading above 1 lights it.
    LayerMixerPanel::updateMeterChannel (meter, 0, 1.0f);
    EXPECT_EQ (meter.clipHold[0], 0);

    LayerMixerPanel::updateMeterChannel (meter, 0, 1.0001f);
    EXPECT_EQ (meter.clipHold[0], 24);
    // 23 ticks count 24 down to 1, and the 24th tick reaches 0.
    for (int i = 0; i < 23; ++i)
        LayerMixerPanel::updateMeterChannel (meter, 0, 0.0f);
    EXPECT_EQ (meter.clipHold[0], 1);
    LayerMixerPanel::updateMeterChannel (meter, 0, 0.0f);
    EXPECT_EQ (meter.clipHold[0], 0);
}

TEST_F (LayerMixerMetersTest, LimiterEventLightsBothMasterLampsOnce)
{
    processor.limiterEngaged = true;
    // One tick consumes the flag and lights both channels of meter 4, the master. Meters 0 to 3
    // stay dark.
    tick();
    EXPECT_FALSE (processor.limiterEngaged.load()) << "consumed";
    EXPECT_EQ (panel.meters[4].clipHold[0], 24);
    EXPECT_EQ (panel.meters[4].clipHold[1], 24);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (panel.meters[i].clipHold[0] + panel.meters[i].clipHold[1], 0) << i;

    tick();
    EXPECT_EQ (panel.meters[4].clipHold[0], 23);
}

TEST_F (LayerMixerMetersTest, HiddenTickChangesNothing)
{
    processor.layerPeak[0][0] = 0.5f;
    processor.limiterEngaged = true;
    panel.setVisible (false);
    // Three hidden ticks leave the level, the flag and the tick count untouched. The first visible
    // tick then reads both the stored peak and the flag.
    tick (3);

    EXPECT_EQ (panel.meters[0].level[0], 0.0f);
    EXPECT_TRUE (processor.limiterEngaged.load()) << "left for the first visible tick";
    EXPECT_EQ (panel.tickCount, 0);

    panel.setVisible (true);
    tick();
    EXPECT_FLOAT_EQ (panel.meters[0].level[0], 0.5f);
    EXPECT_EQ (panel.meters[4].clipHold[0], 24);
}

TEST_F (LayerMixerMetersTest, TicksReadEveryLayerAndTheMaster)
{
    for (int i = 0; i < 4; ++i)
    {
        // Each layer and channel gets a distinct value, so a swapped index would show.
        processor.layerPeak[i][0] = 0.1f * (float)(i + 1);
        processor.layerPeak[i][1] = 0.05f * (float)(i + 1);
    }
    processor.masterPeak[0] = 0.9f;
    processor.masterPeak[1] = 0.8f;
    tick();

    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ (panel.meters[i].level[0], 0.1f * (float)(i + 1)) << i;
        EXPECT_FLOAT_EQ (panel.meters[i].level[1], 0.05f * (float)(i + 1)) << i;
    }
    EXPECT_FLOAT_EQ (panel.meters[4].level[0], 0.9f);
    EXPECT_FLOAT_EQ (panel.meters[4].level[1], 0.8f);
}

TEST_F (LayerMixerMetersTest, MeterFollowsFiniteReadingsAfterInfiniteAndNaNOnes)
{
    // Each non-finite value goes to both a layer channel and a master channel. The meters must
    // stay finite after each one.
    for (const float bad : {infinity, notANumber, -infinity})
    {
        processor.layerPeak[2][0] = bad;
        processor.masterPeak[1] = bad;
        tick();
        EXPECT_TRUE (std::isfinite (panel.meters[2].level[0]));
        EXPECT_TRUE (std::isfinite (panel.meters[4].peakDb[1]));
    }

    processor.layerPeak[2][0] = 0.25f;
    processor.masterPeak[1] = 0.25f;
    tick();
    EXPECT_FLOAT_EQ (panel.meters[2].level[0], 0.25f);
    EXPECT_FLOAT_EQ (panel.meters[4].level[1], 0.25f);
    // 20 * log10(0.25) is about -12.04 dB, so the marker also follows the first finite reading.
    EXPECT_NEAR (panel.meters[2].peakDb[0], 20.0f * std::log10 (0.25f), 1e-4f);

    processor.layerPeak[2][0] = 0.0f;
    tick();
    // The decay starts from 0.25, which shows that no value from the bad readings was kept.
    EXPECT_FLOAT_EQ (panel.meters[2].level[0], 0.25f * 0.78f);
}

TEST_F (LayerMixerMetersTest, EveryThirdTickRefreshesTheSoloColours)
{
    // The mask is set on the processor rather than through a button. Bit 1 belongs to strip 1.
    processor.soloMask = 2; // changed elsewhere
    const auto soloColour = [&]
    { return panel.strips[1].soloButton.findColour (juce::TextButton::buttonColourId); };

    tick (2);
    // The first colour is the one the panel test calls plain, the second the soloed one. The
    // refresh happens only on the third tick.
    EXPECT_EQ (soloColour(), juce::Colour (0xff302c28));
    tick();
    EXPECT_EQ (soloColour(), juce::Colour (0xff4f3e1c));
    EXPECT_EQ (panel.tickCount, 3);
}

TEST_F (LayerMixerMetersTest, FeedTextsGiveTheirLevels)
{
    // Linear gains for -6, -12 and -3 dB, from 10 to the power dB / 20.
    const float minus6 = std::pow (10.0f, -0.3f), minus12 = std::pow (10.0f, -0.6f), minus3 = std::pow (10.0f, -0.15f);
    using Levels = std::array<std::array<float, 2>, 5>;
    // ';' separates the meters in order, and ',' separates a meter's two channels, with a single
    // value filling both. An empty meter text leaves that meter at 0. A text that is not a number
    // reads as 0 dB, that is 1. A "clip" token, in any case and with spaces around it, sets the
    // clip flag without taking a meter's place, which is why "clip;0" fills meter 3. Tokens after
    // the fifth meter are ignored.
    const struct
    {
        const char* feed;
        Levels levels;
        bool clip;
    } cases[] = {
        {"-6;-12,-3;;clip;0", {{{minus6, minus6}, {minus12, minus3}, {0, 0}, {1, 1}, {0, 0}}}, true},
        {"clip", {}, true},
        {" Clip ;-6", {{{minus6, minus6}}}, true},
        {"-120;-200;abc", {{{0, 0}, {0, 0}, {1, 1}}}, false},
        {"-6,", {{{minus6, 1}}}, false}, // an empty number text reads as 0 dB
        {"0;0;0;0;-6;-3", {{{1, 1}, {1, 1}, {1, 1}, {1, 1}, {minus6, minus6}}}, false},
        {"nan", {}, false},
        {"-inf", {}, false},
        {"", {}, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.feed);
        // A fresh panel for each case, so no feed state carries over.
        LayerMixerPanel fed (processor, nullptr);
        fed.applyMeterFeed (c.feed);
        // Any call switches the feed mode on, even with empty or unreadable text.
        EXPECT_TRUE (fed.meterDebug);
        EXPECT_EQ (fed.meterDebugClip, c.clip);
        for (int k = 0; k < 5; ++k)
            for (int ch = 0; ch < 2; ++ch)
                EXPECT_NEAR (fed.debugLevels[k][ch], c.levels[(size_t)k][(size_t)ch], 1e-6f) << k << "," << ch;
    }
}

TEST_F (LayerMixerMetersTest, FeedDrivesTheMetersWithMarkersFourDecibelsAbove)
{
    processor.layerPeak[0][0] = 0.9f; // ignored while the feed is on
    processor.limiterEngaged = true;
    panel.applyMeterFeed (" Clip ;-6");
    tick();

    EXPECT_NEAR (panel.meters[0].level[0], std::pow (10.0f, -0.3f), 1e-6f);
    // The -6 dB feed level carries a marker at -2 dB on both channels. Meter 1 has no value and
    // keeps its marker at the -120 floor.
    EXPECT_NEAR (panel.meters[0].peakDb[0], -2.0f, 1e-4f);
    EXPECT_NEAR (panel.meters[0].peakDb[1], -2.0f, 1e-4f);
    EXPECT_EQ (panel.meters[1].peakDb[0], -120.0f);
    EXPECT_EQ (panel.meters[4].clipHold[0], 24);
    EXPECT_EQ (panel.meters[4].clipHold[1], 24);
    EXPECT_TRUE (processor.limiterEngaged.load()) << "the feed stands in for the limiter flag";
    // While the feed's clip is set, the master's clip counter stays at 24 on every tick.
    tick (30);
    EXPECT_EQ (panel.meters[4].clipHold[0], 24) << "lit for good";
}

TEST_F (LayerMixerMetersTest, InfiniteFeedTextsShowSilentMeters)
{
    // Both texts read as infinite levels, since 1e999 overflows a float.
    for (const char* feed : {"inf", "1e999"})
    {
        SCOPED_TRACE (feed);
        LayerMixerPanel fed (processor, nullptr);
        fed.setSize (1064, 798);
        fed.setVisible (true);
        fed.applyMeterFeed (feed);
        fed.timerCallback();

        EXPECT_EQ (fed.meters[0].level[0], 0.0f);
        EXPECT_EQ (fed.meters[0].peakDb[0], -120.0f) << "no marker from a non-finite feed level";
        EXPECT_EQ (fed.meters[0].clipHold[0], 0);
    }
}

TEST (LayerMixerMeterFeedTest, EnvironmentTurnsTheFeedOnAtConstruction)
{
    // Each ScopedMeterFeed sets up the feed environment for its block only, and each panel reads
    // it once when it is built.
    OrvaneProcessor processor;
    {
        mixer_testing::ScopedMeterFeed unset (nullptr);
        LayerMixerPanel panel (processor, nullptr);
        EXPECT_FALSE (panel.meterDebug);
    }
    {
        mixer_testing::ScopedMeterFeed empty ("");
        LayerMixerPanel panel (processor, nullptr);
        EXPECT_TRUE (panel.meterDebug);
        EXPECT_EQ (panel.debugLevels[0][0], 0.0f);
    }
    {
        // A byte above 127 is a Latin-1 character, not a number: that token reads as 0 dB.
        mixer_testing::ScopedMeterFeed latin1 ("-6;\xE9;clip");
        LayerMixerPanel panel (processor, nullptr);
        EXPECT_TRUE (panel.meterDebug);
        EXPECT_TRUE (panel.meterDebugClip);
        EXPECT_NEAR (panel.debugLevels[0][0], std::pow (10.0f, -0.3f), 1e-6f);
        EXPECT_EQ (panel.debugLevels[1][0], 1.0f);
        EXPECT_EQ (LayerMixerPanel::latin1Text ("a\xE9"), juce::String ("a") + juce::String::charToString (0xE9));
    }
}
