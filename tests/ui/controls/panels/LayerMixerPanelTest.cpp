/*
 * Tests the layer mixer panel at its design size. The fixture lays out the panel once.
 * paintPanelOnly renders only the panel's own paint, without child controls, so pixel checks see
 * just the background, the column fills and the glyphs. Other tests call the panel's mouse
 * handler, solo button callbacks and slider text conversions directly. They check the panel's hide
 * and select behaviour, the processor's solo mask and parameters, and the calls to the panel's
 * callbacks. The final test renders the whole panel with the look-and-feel and a fixed meter feed,
 * and compares it with a stored screenshot.
 */
#include "ui/controls/panels/LayerMixerPanel.h"

#include "processor/OrvaneProcessor.h"
#include "support/GoldenFile.h"
#include "ui/controls/GoldenImage.h"
#include "ui/controls/look/LookTestSupport.h"
#include "ui/controls/panels/LayerMixerTestSupport.h"

#include <gtest/gtest.h>

// The layer mixer: its box and columns, presses, solo, the value texts, the wave symbols, the
// highlighted column, the callbacks, and the whole panel against its screenshot.

namespace
{
using controls_testing::mouseEvent;

// Two renderings of the same shapes: equal but for a level of rounding here and there.
bool sameWithinALevel (const juce::Image& a, const juce::Image& b)
{
    // Images of different size are unequal straight away.
    if (a.getBounds() != b.getBounds())
        return false;

    // Every pixel must lie within a channel distance of 2, as look_testing::channelDistance
    // measures it.
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (look_testing::channelDistance (a.getPixelAt (x, y), b.getPixelAt (x, y)) > 2)
                return false;
    return true;
}

class LayerMixerPanelTest : public mixer_testing::MixerTest
{
protected:
    // resized places the child controls, which the bounds checks read.
    LayerMixerPanelTest() { panel.resized(); }

    // The panel's own drawing, without its controls.
    juce::Image paintPanelOnly()
    {
        // The third argument clears the image to transparent before painting.
        juce::Image image (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
        juce::Graphics g (image);
        panel.paint (g);
        return image;
    }
};
} // namespace

TEST_F (LayerMixerPanelTest, BoxAndColumnsInTheDesignSize)
{
    EXPECT_EQ (panel.boxOrigin(), juce::Point<int> (108, 99));
    // The layer columns are 152 by 544 pixels with a stride of 160: column A starts at 124, column
    // B at 284, with an 8-pixel gap between them. The master column has the same size at x = 776.
    // Each meter corner sits 78 pixels inside its column.
    const auto b = panel.layerColumn (1);
    EXPECT_EQ (b.getX(), 284);
    EXPECT_EQ (b.getRight() - 1, 435);
    EXPECT_EQ (b.getY(), 139);
    EXPECT_EQ (b.getBottom() - 1, 682);
    EXPECT_EQ (panel.masterColumn(), juce::Rectangle<int> (776, 139, 152, 544));
    EXPECT_EQ (panel.meterCorner (0), juce::Point<int> (202, 483));
    EXPECT_EQ (panel.meterCorner (4), juce::Point<int> (854, 483));
    EXPECT_EQ (panel.closeButton.getBounds(), juce::Rectangle<int> (924, 108, 24, 20));
    EXPECT_EQ (panel.strips[3].soloButton.getBounds(), juce::Rectangle<int> (686, 649, 52, 24));
    EXPECT_EQ (panel.masterFx->getBounds(), juce::Rectangle<int> (783, 269, 138, 182));
}

TEST_F (LayerMixerPanelTest, PressesSelectHideOrDoNothing)
{
    // The box origin is the one the layout test checks.
    const int left = 108, top = 99;
    const struct
    {
        const char* name;
        float x, y;
        int selected; // -1: none
        // Presses inside a layer column select it. The gap, the master column and the title band
        // do nothing. Presses outside the box hide the panel. top + 40 = 139 is the first pixel
        // row of a column.
        bool staysVisible;
    } cases[] = {
        {"column A, left edge", left + 16.0f, 300.0f, 0, true},
        {"column A, last pixel", left + 167.0f, 300.0f, 0, true},
        {"gap between A and B", left + 170.0f, 300.0f, -1, true},
        {"column D", left + 16.0f + 480.0f, top + 40.0f, 3, true},
        {"master column", left + 700.0f, 300.0f, -1, true},
        {"title band", left + 300.0f, top + 10.0f, -1, true},
        {"left of the box", left - 1.0f, 300.0f, -1, false},
        {"below the box", 500.0f, top + 600.0f, -1, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        panel.setVisible (true);
        int selected = -1, calls = 0;
        // The comma operator both records the layer and counts the call.
        panel.onSelectLayer = [&] (int layer) { selected = layer, ++calls; };
        panel.mouseDown (mouseEvent (panel, {c.x, c.y}));
        EXPECT_EQ (selected, c.selected);
        EXPECT_EQ (calls, c.selected >= 0 ? 1 : 0);
        EXPECT_EQ (panel.isVisible(), c.staysVisible);
    }

    panel.onSelectLayer = nullptr;
    panel.setVisible (true);
    // With onSelectLayer cleared, a press in column A calls nothing and the panel stays visible.
    panel.mouseDown (mouseEvent (panel, {left + 20.0f, 300.0f})); // nothing to call
    EXPECT_TRUE (panel.isVisible());
}

TEST_F (LayerMixerPanelTest, SoloFlipsMaskBitsAndRecolours)
{
    const auto colours = [&] (int layer)
    {
        auto& b = panel.strips[layer].soloButton;
        return std::make_pair (b.findColour (juce::TextButton::buttonColourId),
                               b.findColour (juce::TextButton::textColourOffId));
    };
    const auto soloed = std::make_pair (juce::Colour (0xff4f3e1c), juce::Colour (0xffe8c86a));
    const auto plain = std::make_pair (juce::Colour (0xff302c28), juce::Colour (0xffb8b2a6));

    // Strip i flips bit i of soloMask: strips 0 and 2 give 1 | 4 = 5, and clicking strip 0 again
    // leaves 4.
    panel.strips[0].soloButton.onClick();
    panel.strips[2].soloButton.onClick();
    EXPECT_EQ (processor.soloMask.load(), 5u);
    EXPECT_EQ (colours (0), soloed);
    EXPECT_EQ (colours (1), plain);
    EXPECT_EQ (colours (2), soloed);

    panel.strips[0].soloButton.onClick();
    EXPECT_EQ (processor.soloMask.load(), 4u);
    EXPECT_EQ (colours (0), plain);
}

TEST_F (LayerMixerPanelTest, ValueTextsAreHundredthsRoundedAwayFromZero)
{
    // Pan values show as a signed percentage. Width, level and master show a plain number. All of
    // them take value * 100, rounded half away from zero: 0.125 gives 13 and 0.005 gives 1.
    auto& pan = panel.strips[0].pan->slider;
    auto& width = panel.strips[1].width->slider;
    auto& level = panel.strips[2].level->slider;
    auto& master = panel.masterLevel->slider;

    const struct
    {
        juce::Slider& slider;
        double value;
        const char* text;
    } toText[] = {{pan, -0.5, "-50%"},  {pan, 0.125, "13%"}, {pan, -0.125, "-13%"}, {pan, 0.0, "0%"},
                  {width, 1.0, "100"},  {level, 0.005, "1"}, {master, 0.49, "49"}};
    for (const auto& c : toText)
        EXPECT_EQ (c.slider.getTextFromValue (c.value), c.text) << c.value;

    // Texts are read back as a number divided by 100, whether or not it ends in "%" or "dB" or has
    // leading spaces. Text that is not a number gives 0.
    const struct
    {
        juce::Slider& slider;
        const char* text;
        double value;
    } fromText[] = {{pan, "-25", -0.25}, {width, "50%", 0.5}, {width, "50", 0.5}, {master, " 49 dB", 0.49},
                    {level, "abc", 0.0}};
    for (const auto& c : fromText)
        EXPECT_DOUBLE_EQ (c.slider.getValueFromText (c.text), c.value) << c.text;

    // Bound to the strip's own layer, and the master fader to the master volume.
    setPlainValue ("l2_layer_width", 0.25f);
    EXPECT_DOUBLE_EQ (width.getValue(), 0.25);
    EXPECT_DOUBLE_EQ (master.getValue(), plainValue ("master_vol"));
    EXPECT_EQ (master.getTextFromValue (master.getValue()), "49");
    panel.strips[3].onButton.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (plainValue ("l4_layer_enable"), 1.0f);
}

TEST_F (LayerMixerPanelTest, WaveSymbolsOfTheSoundingSources)
{
    // Layer B: VCO 1 on (saw), VCO 2 off, VCO 3 on (square), noise on.
    setPlainValue ("l2_vco1_on", 1.0f);
    setPlainValue ("l2_vco1_wave", 0.0f);
    setPlainValue ("l2_vco2_on", 0.0f);
    setPlainValue ("l2_vco2_wave", 1.0f);
    setPlainValue ("l2_vco3_on", 1.0f);
    setPlainValue ("l2_vco3_wave", 2.0f);
    setPlainValue ("l2_noise_on", 1.0f);

    const auto column = panel.layerColumn (1);
    // A 92 by 16 band near the top of the column, where the symbols of the sounding sources are
    // drawn.
    const juce::Rectangle<int> band (column.getX() + 30, column.getY() + 28, 92, 16);

    // The band as the panel paints it, against the background with the glyphs drawn alone.
    const auto bandOf = [&] { return paintPanelOnly().getClippedImage (band).createCopy(); };
    // Fills the band with its top-left pixel, then draws only the given glyphs in the glyph
    // colour. The panel's x positions are turned into band positions, and the baseline sits 32
    // pixels below the column top.
    const auto expectedBand = [&] (std::initializer_list<std::pair<int, float>> glyphs)
    {
        auto image = paintPanelOnly().getClippedImage (band).createCopy();
        const auto background = image.getPixelAt (0, 0);
        juce::Graphics g (image);
        g.fillAll (background);
        g.setColour (juce::Colour (0xe6c8a852));
        for (const auto& [code, left] : glyphs)
            LayerMixerPanel::drawWaveGlyph (g, code, left - (float)band.getX(), (float)(column.getY() + 32 - band.getY()));
        return image;
    };
    const auto cx = (float)column.getX();

    const auto shown = bandOf();
    // VCO 2 is off, so VCO 3's square (code 2) moves into the second slot and the noise (code 9)
    // into the third. The slots sit at 51, 69 and 87 pixels into the column, 18 apart.
    EXPECT_TRUE (sameWithinALevel (shown, expectedBand ({{0, cx + 51}, {2, cx + 69}, {9, cx + 87}})));
    // The same layout with code 1 in the first slot must differ, so the comparison can tell glyphs
    // apart.
    EXPECT_FALSE (sameWithinALevel (shown, expectedBand ({{1, cx + 51}, {2, cx + 69}, {9, cx + 87}})));

    for (const auto* id : {"l2_vco1_on", "l2_vco3_on", "l2_noise_on"})
        setPlainValue (id, 0.0f);
    // With no source sounding, the band shows only the background.
    EXPECT_TRUE (sameWithinALevel (bandOf(), expectedBand ({})));
}

TEST_F (LayerMixerPanelTest, ActiveLayerColumnIsHighlighted)
{
    // A pixel 6 across and 80 down in the column, inside its fill.
    const auto fillOf = [&] (const juce::Image& image, int layer)
    {
        const auto column = panel.layerColumn (layer);
        return image.getPixelAt (column.getX() + 6, column.getY() + 80);
    };
    const juce::Colour hot (0xff2a2620), cold (0xff232019);

    const struct
    {
        const char* name;
        std::function<int()> active;
        int highlighted; // -1: none
    } cases[] = {{"no callback", nullptr, 0}, {"layer index 2", [] { return 2; }, 2}, {"7", [] { return 7; }, -1}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        panel.getActiveLayer = c.active;
        const auto image = paintPanelOnly();
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (fillOf (image, i), i == c.highlighted ? hot : cold) << i;
    }
}

TEST_F (LayerMixerPanelTest, EffectListsForwardDoubleClicksToOnOpenFx)
{
    std::vector<std::pair<int, int>> opened;
    // y = 6 * 26 + 10 = 166 lies in row 6, which holds unit 6 in the default order.
    const juce::Point<float> lastRow (40.0f, 6 * 26 + 10);
    const auto doubleClick = [&] (LayerMixerPanel::FxList& list)
    {
        list.mouseDown (mouseEvent (list, lastRow));
        list.mouseDoubleClick (mouseEvent (list, lastRow, juce::ModifierKeys::leftButtonModifier, 2));
    };

    // The first double click, made before onOpenFx is set, adds nothing. The list is expected to
    // call the panel with -1 for the master and the strip's own layer index.
    doubleClick (*panel.masterFx); // no callback installed: nothing happens
    panel.onOpenFx = [&] (int layer, int unit) { opened.emplace_back (layer, unit); };
    doubleClick (*panel.masterFx);
    doubleClick (*panel.strips[1].fx);

    EXPECT_EQ (opened, (std::vector<std::pair<int, int>>{{-1, 6}, {1, 6}}));
}

TEST_F (LayerMixerPanelTest, MatchesTheGoldenScreenshot)
{
    OrvaneLookAndFeel lookAndFeel;
    panel.setLookAndFeel (&lookAndFeel);

    // A fixed feed gives the meters set values, so the screenshot does not depend on the
    // processor's readings.
    panel.applyMeterFeed ("-6;-12,-3;;clip;0");
    panel.getActiveLayer = [] { return 2; };
    panel.strips[0].soloButton.onClick();
    for (const auto* id : {"eq_on", "delay_on", "l3_reverb_on", "l3_chorus_on", "m_reverb_on", "l2_vco2_on",
                           "l2_vco3_on", "l4_noise_on"})
        setPlainValue (id, 1.0f);
    setPlainValue ("l2_vco2_wave", 1.0f);
    setPlainValue ("l2_vco3_wave", 2.0f);
    setPlainValue ("layer_pan", -0.5f);
    setPlainValue ("l3_layer_level", 0.6f);
    processor.setLayerFxOrder (1, {6, 0, 1, 2, 3, 4, 5});
    panel.setVisible (true);
    // Three ticks reach the third tick, which refreshes the solo colours, and carry the feed
    // levels into the meters.
    for (int i = 0; i < 3; ++i)
        panel.timerCallback();

    juce::Image image (juce::Image::ARGB, 1064, 798, true);
    {
        juce::Graphics g (image);
        g.fillAll (lookAndFeel.windowBackground);
        // Unlike paintPanelOnly, this paints the child controls as well.
        panel.paintEntireComponent (g, false);
    }

    golden_testing::expectMatchesGolden (image, testing_support::goldenFile ("ui/controls/panels/golden/mixer-1x.png"),
                                         "LayerMixerPanelTest.MatchesTheGoldenScreenshot",
                                         {{"the layer columns' headers (the edited one lit)", {124, 139, 632, 50}},
                                          {"the ON and S buttons", {124, 649, 632, 24}},
                                          {"MONO and LIMIT", {776, 649, 152, 24}}});
    // The panel must not keep pointing at the local look-and-feel once that object is destroyed at
    // the end of the test.
    panel.setLookAndFeel (nullptr);
}
