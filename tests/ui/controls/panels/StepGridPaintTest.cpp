#include "ui/controls/panels/StepGrid.h"

#include "support/GoldenFile.h"
#include "ui/controls/GoldenImage.h"
#include "ui/controls/look/LookTestSupport.h"

#include <gtest/gtest.h>

// What the grid draws, checked on pixels of a rendering at the front panel's size (986 x 108:
// 30.06-pixel columns, the bar area from y 35 to 105), and the golden screenshots.

namespace
{
constexpr juce::uint32 gridPaintCell = 0xff1f1b17;   // bar cell in the cycle
constexpr juce::uint32 gridPaintBeyond = 0xff181513; // bar cell beyond it
constexpr juce::uint32 gridPaintBar = 0xffb07840;
constexpr juce::uint32 gridPaintChordBar = 0xffc07060;
constexpr juce::uint32 gridPaintPlaying = 0xffe6a65a;

class StepGridPaintTest : public ::testing::Test
{
protected:
    StepGridPaintTest()
    {
        grid.setSize (986, 108);
        grid.arpEnabled = true;
        for (auto& s : steps.steps)
            s.on = 0;
    }

    void setStep (int i, int vel, int len = 3, int tie = 0, int ch = 0)
    {
        auto& s = steps.steps[(size_t)i];
        s.on = 1;
        s.vel = (std::uint8_t)vel;
        s.len = (std::uint8_t)len;
        s.tie = (std::uint8_t)tie;
        s.ch = (std::uint8_t)ch;
    }

    juce::Image render() { return look_testing::paintComponent (grid); }

    float left (int i) const { return 24.0f + (float)i * grid.columnWidth(); }
    int centre (int i) const { return (int)(left (i) + grid.columnWidth() / 2.0f); }

    // The strongest red in a box: the step numbers' colour where the text is solid.
    static int brightestRed (const juce::Image& image, juce::Rectangle<int> box)
    {
        int most = 0;
        for (int y = box.getY(); y < box.getBottom(); ++y)
            for (int x = box.getX(); x < box.getRight(); ++x)
                most = std::max (most, (int)image.getPixelAt (x, y).getRed());
        return most;
    }

    StepSequencer steps;
    StepGrid grid{steps};
};

using look_testing::colourNear;
} // namespace

TEST_F (StepGridPaintTest, StepsBeyondTheCycleDrawNoDotTieOrBarAndDarkerNumbers)
{
    steps.cycleLength = 12;
    for (int i = 0; i < 32; ++i)
        setStep (i, 127, 3, 1, 1);

    const auto image = render();
    for (const int i : {4, 20})
    {
        const bool inCycle = i < 12;
        SCOPED_TRACE (i);
        const int cx = centre (i);
        EXPECT_EQ (colourNear (image.getPixelAt (cx, 16), juce::Colour (gridPaintChordBar), 8),
                   inCycle); // CH dot
        EXPECT_EQ (colourNear (image.getPixelAt (cx + 10, 27), juce::Colour (gridPaintBar), 8),
                   inCycle); // tie
        EXPECT_EQ (colourNear (image.getPixelAt (cx, 70), juce::Colour (gridPaintChordBar), 2),
                   inCycle); // bar
        if (!inCycle)
        {
            EXPECT_TRUE (colourNear (image.getPixelAt (cx, 70), juce::Colour (gridPaintBeyond), 2));
        }
    }

    // Step numbers 9 (in the cycle) and 13 and 29 (beyond) at full and darker colour.
    EXPECT_GE (brightestRed (image, {(int)left (8) + 1, 1, 20, 10}), 0x58); // thin glyphs never reach 0x8a
    EXPECT_LE (brightestRed (image, {(int)left (8) + 1, 1, 20, 10}), 0x8a);
    EXPECT_LE (brightestRed (image, {(int)left (12) + 1, 1, 20, 10}), 0x4a);
    EXPECT_GT (brightestRed (image, {(int)left (12) + 1, 1, 20, 10}), 0x30);
    EXPECT_LE (brightestRed (image, {(int)left (28) + 1, 1, 20, 10}), 0x4a);
    // No number on the steps between.
    EXPECT_LE (brightestRed (image, {(int)left (9) + 2, 1, 26, 10}), 0x20);
}

TEST_F (StepGridPaintTest, TheLastStepNeverDrawsATie)
{
    steps.cycleLength = 32;
    setStep (30, 100, 3, 1);
    setStep (31, 100, 3, 1);

    const auto image = render();
    EXPECT_TRUE (colourNear (image.getPixelAt (centre (30) + 15, 27), juce::Colour (gridPaintBar), 8));
    for (int x = centre (31) + 4; x < 984; ++x)
        EXPECT_FALSE (colourNear (image.getPixelAt (x, 27), juce::Colour (gridPaintBar), 40)) << x;
}

TEST_F (StepGridPaintTest, BarsShowVelocityDownToFourPercentAndTheGateLengthAsWidth)
{
    setStep (1, 1);      // 4 % of 70 pixels: from y 102.2
    setStep (2, 127, 0); // a quarter of 28.06 pixels: 7 wide
    setStep (3, 64, 1);  // half the width, about half the height
    const auto image = render();
    const int x1 = (int)left (1) + 3;

    EXPECT_TRUE (colourNear (image.getPixelAt (x1, 104), juce::Colour (gridPaintBar), 2));
    EXPECT_TRUE (colourNear (image.getPixelAt (x1, 103), juce::Colour (gridPaintBar), 2));
    EXPECT_TRUE (colourNear (image.getPixelAt (x1, 100), juce::Colour (gridPaintCell), 2));

    const int x2 = (int)left (2) + 1;
    EXPECT_TRUE (colourNear (image.getPixelAt (x2 + 5, 50), juce::Colour (gridPaintBar), 2));
    EXPECT_TRUE (colourNear (image.getPixelAt (x2 + 9, 50), juce::Colour (gridPaintCell), 2));

    const int x3 = (int)left (3) + 1;
    EXPECT_TRUE (colourNear (image.getPixelAt (x3 + 12, 90), juce::Colour (gridPaintBar), 2));
    EXPECT_TRUE (colourNear (image.getPixelAt (x3 + 16, 90), juce::Colour (gridPaintCell), 2));
    EXPECT_TRUE (colourNear (image.getPixelAt (x3 + 5, 65), juce::Colour (gridPaintCell), 2));
}

TEST_F (StepGridPaintTest, ThePlayheadLightsItsBarOnlyWhileTheArpeggiatorIsOnAndOffDims)
{
    steps.cycleLength = 12;
    setStep (4, 127);
    setStep (5, 127, 3, 0, 1);
    steps.playheadStep = 4;
    const int cx = centre (4);

    auto on = render();
    EXPECT_TRUE (colourNear (on.getPixelAt (cx, 70), juce::Colour (gridPaintPlaying), 2));
    EXPECT_TRUE (colourNear (on.getPixelAt (centre (5), 70), juce::Colour (gridPaintChordBar), 2));

    steps.playheadStep = 5; // a chord step on the playhead
    EXPECT_TRUE (colourNear (render().getPixelAt (centre (5), 70), juce::Colour (0xffe89a82), 2));

    grid.arpEnabled = false;
    const auto off = render();
    const auto cell = juce::Colour (gridPaintCell);
    EXPECT_TRUE (colourNear (off.getPixelAt (cx, 70), cell.overlaidWith (juce::Colour (0x73b07840)), 2));
    EXPECT_TRUE (
        colourNear (off.getPixelAt (centre (5), 70), cell.overlaidWith (juce::Colour (0x73c07060)), 2))
        << "no playhead while the arpeggiator is off";

    // The cycle marker keeps its full colour: the line at x 384.75 - 0.5, 1.4 wide.
    const int mx = (int)grid.cycleMarkerX();
    EXPECT_EQ (on.getPixelAt (mx, 80), off.getPixelAt (mx, 80));
    EXPECT_TRUE (colourNear (off.getPixelAt (mx, 80), juce::Colour (gridPaintBar), 12));

    // A playhead on a step that is off or beyond the cycle lights nothing.
    grid.arpEnabled = true;
    steps.steps[4].on = 0;
    steps.playheadStep = 4;
    EXPECT_TRUE (colourNear (render().getPixelAt (cx, 70), cell, 2));
}

TEST_F (StepGridPaintTest, MatchesTheGoldenScreenshots)
{
    // A seeded pattern with a 12-step cycle and the playhead on step 5, the arpeggiator on above
    // and off below, on the window background.
    juce::Random seeded (43);
    steps.randomize (seeded);
    steps.cycleLength = 12;
    steps.playheadStep = 4;
    ASSERT_EQ (steps.steps[4].on.load(), 1) << "the seed lights step 5";

    constexpr int margin = 8;
    const int sheetWidth = 986 + 2 * margin, sheetHeight = 2 * 108 + 3 * margin;

    for (const float scale : {1.0f, 1.3f})
    {
        const auto file = juce::String ("stepgrid-") + (scale == 1.0f ? "1x" : "1.3x") + ".png";
        SCOPED_TRACE (file);
        const auto sheet =
            look_testing::paintInto (juce::roundToInt ((float)sheetWidth * scale),
                                     juce::roundToInt ((float)sheetHeight * scale), scale,
                                     [&] (juce::Graphics& g)
                                     {
                                         g.fillAll (juce::Colour (0xFF1C1B1B));
                                         for (const bool enabled : {true, false})
                                         {
                                             grid.arpEnabled = enabled;
                                             juce::Graphics::ScopedSaveState state (g);
                                             g.setOrigin (margin, enabled ? margin : 108 + 2 * margin);
                                             grid.paintEntireComponent (g, false);
                                         }
                                     });
        golden_testing::expectMatchesGolden (
            sheet, testing_support::goldenFile ("ui/controls/panels/golden/" + file),
            "StepGridPaintTest.MatchesTheGoldenScreenshots");
    }
}
