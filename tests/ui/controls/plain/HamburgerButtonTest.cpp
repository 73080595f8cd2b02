/*
 * Paints HamburgerButton and probes its pixels to check the face colour, the positions of the
 * three bars, and the tint that hover and press lay over the face.
 */
#include "ui/controls/plain/HamburgerButton.h"

#include "ui/controls/look/LookTestSupport.h"

#include <gtest/gtest.h>

TEST (HamburgerButtonTest, ThreeBarsOnTheFace)
{
    HamburgerButton button ("LAYERS");
    button.setSize (16, 18);

    // Drawn at scale 10, each bar 14 rows of pure bar colour; rows are probed in the middle column.
    const auto image = look_testing::paintComponent (button, 10.0f);
    const juce::Colour bar (0xFFD8D2C8u), face (0xFF302C28u);
    std::vector<int> barTops;
    bool inBar = false;
    // Records the first row of each run of bar-coloured pixels in column 80, the middle of the
    // 160-pixel-wide image.
    for (int y = 0; y < image.getHeight(); ++y)
    {
        const bool isBar = look_testing::channelDistance (image.getPixelAt (80, y), bar) <= 8;
        if (isBar && !inBar)
            barTops.push_back (y);
        inBar = isBar;
    }

    ASSERT_EQ (barTops.size(), 3u);
    // At scale 10 these tops fall at 5.5, 8.3 and 11.1 pixels of the 18-pixel button, 2.8 pixels
    // apart.
    EXPECT_NEAR (barTops[0], 55, 1);
    EXPECT_NEAR (barTops[1], 83, 1);
    EXPECT_NEAR (barTops[2], 111, 1);
    // Row 20 is 2 pixels down, above the first bar, so it shows the face.
    EXPECT_TRUE (look_testing::colourNear (image.getPixelAt (80, 20), face, 2));
    EXPECT_TRUE (look_testing::colourNear (image.getPixelAt (20, 60), face, 2)) << "bars start 4 px in";
}

TEST (HamburgerButtonTest, HoverAndPressBrightenTheFace)
{
    HamburgerButton button ("LAYERS");
    button.setSize (16, 18);
    // Sets the state, paints at scale 1 and reads a pixel 2 pixels from the top, above the bars.
    auto faceAt = [&] (juce::Button::ButtonState state)
    {
        button.setState (state);
        return look_testing::paintComponent (button).getPixelAt (8, 2);
    };
    const auto normal = faceAt (juce::Button::buttonNormal);
    const auto over = faceAt (juce::Button::buttonOver);
    const auto down = faceAt (juce::Button::buttonDown);
    EXPECT_TRUE (look_testing::colourNear (normal, juce::Colour (0xFF302C28u), 1));
    // Hover lays a faint white over the face, and pressing lays a denser white.
    EXPECT_TRUE (look_testing::colourNear (
        over, juce::Colour (0xFF302C28u).overlaidWith (juce::Colour (0x0DFFFFFFu)), 1));
    EXPECT_TRUE (look_testing::colourNear (
        down, juce::Colour (0xFF302C28u).overlaidWith (juce::Colour (0x1AFFFFFFu)), 1));
}
