#include "BrowserRig.h"

#include "ui/controls/look/LookTestSupport.h"
#include "ui/controls/look/OrvaneLookAndFeel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using browser_testing::BrowserTest;
using browser_testing::initRecord;
using browser_testing::localTime;
using browser_testing::Record;

namespace
{
class PresetBrowserLayoutTest : public BrowserTest
{
public:
    juce::StringArray foldersFor (int banks)
    {
        juce::StringArray folders;
        for (int i = 0; i < banks - 2; ++i) // "All" and the favourites come first
            folders.add ("Bank " + juce::String (i).paddedLeft ('0', 2));
        return folders;
    }
};
} // namespace

TEST_F (PresetBrowserLayoutTest, PanelAndColumnsFollowTheComponentSize)
{
    struct Case
    {
        int w, h;
        juce::Rectangle<int> panel;
        int bankW, listW, detailW;
    };
    const Case cases[] = {
        {851, 638, {16, 45, 819, 548}, 126, 340, 285},
        {1064, 798, {76, 125, 912, 548}, 126, 433, 285},
        {1383, 1037, {235, 244, 912, 548}, 126, 433, 285},
        {300, 300, {-10, 0, 320, 300}, 126, 144, 0}, // narrower than the panel: centred, partly outside
    };

    open ({Record ("A", "User")});
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        browser.setSize (c.w, c.h);
        EXPECT_EQ (browser.panelBounds, c.panel);

        const int left = c.panel.getX() + 18;
        const int listX = left + c.bankW + 14;
        const int detailX = listX + c.listW + (c.detailW > 0 ? 18 : 0);
        EXPECT_EQ (browser.bankButtons[0]->getBounds(),
                   juce::Rectangle<int> (left, c.panel.getY() + 72, c.bankW, 25));
        EXPECT_EQ (browser.listBox.getBounds(),
                   juce::Rectangle<int> (listX, c.panel.getY() + 104, c.listW, c.panel.getHeight() - 164));
        EXPECT_EQ (browser.nameLabel.getBounds(),
                   juce::Rectangle<int> (detailX, c.panel.getY() + 72, c.detailW, 24));
        EXPECT_EQ (browser.listDividerX, listX - 8);
        EXPECT_EQ (browser.detailDividerX, detailX - 9);
        EXPECT_EQ (browser.searchBounds.getWidth(), c.listW - 66);
        EXPECT_EQ (browser.sortButton.getRight(), listX + c.listW);
        EXPECT_EQ (browser.closeButton.getBounds(),
                   juce::Rectangle<int> (c.panel.getRight() - 40, c.panel.getY() + 13, 22, 22));

        // Bottom row: IMPORT at the left, CANCEL at the right, LOAD 10 px left of CANCEL.
        const int innerRight = left + std::max (c.panel.getWidth() - 36, 0);
        EXPECT_EQ (browser.importButton.getPosition(), juce::Point<int> (left, c.panel.getBottom() - 46));
        EXPECT_EQ (browser.cancelButton.getRight(), innerRight);
        EXPECT_EQ (browser.loadButton.getRight() + 10, browser.cancelButton.getX());
        EXPECT_EQ (browser.deleteButton.getRight(), innerRight);
    }
}

TEST_F (PresetBrowserLayoutTest, BankGapsShrinkToTwoThenButtonsToTwelve)
{
    // At 1064 x 798 the bank column starts at y 197 and is 416 px high.
    struct Case
    {
        int banks, height, gap;
    };
    const Case cases[] = {{3, 25, 6}, {12, 25, 6}, {22, 15, 4}, {25, 14, 2}, {30, 12, 2}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.banks);
        open ({}, foldersFor (c.banks));
        ASSERT_EQ (browser.bankButtons.size(), c.banks);
        for (int i = 0; i < c.banks; ++i)
            EXPECT_EQ (browser.bankButtons[i]->getBounds(),
                       juce::Rectangle<int> (94, 197 + i * (c.height + c.gap), 126, c.height))
                << "button " << i;
    }
}

// The browser as the editor shows it, over a window it dims: a selected row, the loaded row and a
// favourite. The probes catch a broken layout or a missing glyph.
TEST_F (PresetBrowserLayoutTest, PaintsPanelRowsAndHeart)
{
    OrvaneLookAndFeel look;
    browser.setLookAndFeel (&look);
    open ({initRecord(), Record ("Warm pad", "User").time (localTime (2024, 3, 7)).layers (2).arp(),
           Record ("Glass", "Demo").favourite(), Record ("Zither", "Factory")},
          {"Keys"}, "/presets/Factory/Zither.orvane");
    browser.sortNewestFirst = false;
    browser.rebuildFilter();
    selectQuietly (rowOf ("Glass"));
    ASSERT_EQ (shownNames(), juce::StringArray ("Init", "Glass", "Warm pad", "Zither"));

    const auto image = look_testing::paintComponent (browser);
    browser.setLookAndFeel (nullptr);

    using look_testing::colourNear;
    EXPECT_TRUE (colourNear (image.getPixelAt (20, 20), juce::Colour (0xF2000000), 1)); // dim fill

    // The list starts at (234, 229); rows are 28 px high and as wide as the list (433 px).
    const int listX = 234, listY = 229;
    const auto rowY = [&] (int row) { return listY + row * 28; };
    EXPECT_TRUE (colourNear (image.getPixelAt (listX + 5, rowY (1) + 14), juce::Colour (0xFFE0B248), 2));
    EXPECT_TRUE (colourNear (image.getPixelAt (listX + 200, rowY (1) + 4), juce::Colour (0xFF45392A), 2));
    EXPECT_TRUE (colourNear (image.getPixelAt (listX + 200, rowY (2) + 4), juce::Colour (0xFF201D19), 2));

    // The heart of the favourite row in its colour; another row's empty heart drawn, but not in it.
    const auto countInHeartCell = [&] (int row, const std::function<bool (juce::Colour)>& accept)
    {
        int n = 0;
        for (int y = rowY (row); y < rowY (row) + 28; ++y)
            for (int x = listX + 433 - 32; x < listX + 433 - 12; ++x)
                if (accept (image.getPixelAt (x, y)))
                    ++n;
        return n;
    };
    const auto near = [] (juce::Colour target)
    { return [target] (juce::Colour c) { return look_testing::channelDistance (c, target) < 24; }; };
    const auto awayFrom = [] (juce::Colour background)
    { return [background] (juce::Colour c) { return look_testing::channelDistance (c, background) > 8; }; };
    EXPECT_GT (countInHeartCell (1, near (juce::Colour (0xFFD4A843))), 12);
    EXPECT_EQ (countInHeartCell (2, near (juce::Colour (0xFFD4A843))), 0);
    EXPECT_GT (countInHeartCell (2, awayFrom (juce::Colour (0xFF201D19))), 20);

    // The loaded row's outline on the left edge of the unselected Zither row, not on its neighbour.
    EXPECT_GT (image.getPixelAt (listX + 4, rowY (3) + 14).getRed(),
               image.getPixelAt (listX + 4, rowY (2) + 14).getRed() + 16);
}

namespace
{
// A software renderer that also notes the text of every glyph it draws, with its x position: the
// characters are found back from the glyph numbers of the font in use.
class GlyphRecorder : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    explicit GlyphRecorder (const juce::Image& image)
        : juce::LowLevelGraphicsSoftwareRenderer (image)
    {
    }

    void drawGlyph (int glyphNumber, const juce::AffineTransform& t) override
    {
        juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (glyphNumber, t);
        const auto font = getFont();
        for (const auto c : juce::String ("0123456789/L"))
        {
            juce::Array<int> numbers;
            juce::Array<float> offsets;
            font.getGlyphPositions (juce::String::charToString (c), numbers, offsets);
            if (numbers.size() == 1 && numbers[0] == glyphNumber)
                glyphs.push_back ({c, t.getTranslationX()});
        }
    }

    // The characters drawn with their x in [from, to), left to right.
    juce::String textBetween (float from, float to) const
    {
        auto inside = glyphs;
        inside.erase (std::remove_if (inside.begin(), inside.end(),
                                      [=] (const auto& g) { return g.x < from || g.x >= to; }),
                      inside.end());
        std::sort (inside.begin(), inside.end(), [] (const auto& a, const auto& b) { return a.x < b.x; });
        juce::String text;
        for (const auto& g : inside)
            text << juce::String::charToString (g.character);
        return text;
    }

    struct Glyph
    {
        juce::juce_wchar character;
        float x;
    };
    std::vector<Glyph> glyphs;
};
} // namespace

// The date cell, left of the heart's cell, shows the month and the day of the file's local date,
// without leading zeros; a row without a time shows none.
TEST_F (PresetBrowserLayoutTest, ARowShowsTheMonthAndDayOfItsDate)
{
    struct Case
    {
        std::int64_t time;
        const char* shown;
    };
    const Case cases[] = {
        {localTime (2024, 3, 7), "3/7"},
        {localTime (2024, 7, 3), "7/3"},
        {localTime (2023, 12, 31, 23), "12/31"},
        {localTime (2025, 1, 1, 0), "1/1"},
        {0, ""},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.shown);
        open ({Record ("Pad", "User").time (c.time).layers (3)});
        const int width = browser.listBox.getVisibleRowWidth();
        juce::Image image (juce::Image::ARGB, width, 28, true);
        GlyphRecorder recorder (image);
        juce::Graphics g (recorder);
        browser.paintListBoxItem (0, g, width, 28, false);

        // Left of the heart's cell: the layer count, then the date in its 34 px cell.
        const float dateRight = (float)(width - 32);
        EXPECT_EQ (recorder.textBetween (dateRight - 34.0f, dateRight), c.time > 0 ? c.shown : "3L");
        EXPECT_EQ (recorder.textBetween (0.0f, dateRight), "3L" + juce::String (c.shown));
    }
}
