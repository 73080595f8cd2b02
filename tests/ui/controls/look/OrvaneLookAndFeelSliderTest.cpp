#include "ui/controls/look/LookTestSupport.h"

#include "ui/controls/look/LookHintKeys.h"

using namespace look_testing;
namespace Keys = LookHintKeys;

namespace
{
using Style = juce::Slider::SliderStyle;

// Minimum position 0 and maximum the slider width are passed for every style, vertical ones
// included; only sliderPos changes per case.
juce::Image drawLinear (OrvaneLookAndFeel& lookAndFeel, juce::Slider& slider, int width, int height,
                        float sliderPos, float scale = 1.0f)
{
    slider.setSize (width, height);
    return paintInto (juce::roundToInt ((float)width * scale), juce::roundToInt ((float)height * scale),
                      scale,
                      [&] (juce::Graphics& g)
                      {
                          lookAndFeel.drawLinearSlider (g, 0, 0, width, height, sliderPos, 0.0f, (float)width,
                                                        slider.getSliderStyle(), slider);
                      });
}
} // namespace

TEST (OrvaneLookAndFeelSliderTest, CycleSliderFillsUpToItsThumb)
{
    OrvaneLookAndFeel lookAndFeel;
    juce::Slider slider (Style::LinearHorizontal, juce::Slider::NoTextBox);
    Keys::orvaneCycleSlider.set (slider, true);

    // Track (1, 4, 98, 8) in a 100 x 16 slider.
    const auto left = drawLinear (lookAndFeel, slider, 100, 16, -20.0f);
    // A position of -20 lies before the track, so no fill is drawn and the thumb sits at the
    // track's left end, pixel 1.
    EXPECT_TRUE (colourNear (left.getPixelAt (20, 8), juce::Colour (0xFF47413B), 0))
        << "no fill left of the track";
    EXPECT_TRUE (colourNear (left.getPixelAt (1, 8), juce::Colour (0xFFF0EEE6), 2))
        << "thumb at the left end";

    const auto middle = drawLinear (lookAndFeel, slider, 100, 16, 50.0f);
    // Expected fill: the accent at alpha 0x61 composited over the track colour.
    const auto filled =
        juce::Colour (0xFF47413B).overlaidWith (juce::Colour (0xFFD4A843).withAlpha ((juce::uint8)0x61));
    // At position 50, pixel 20 lies inside the fill, 80 on bare track beyond it, and 50 under the
    // thumb.
    EXPECT_TRUE (colourNear (middle.getPixelAt (20, 8), filled, 2));
    EXPECT_TRUE (colourNear (middle.getPixelAt (80, 8), juce::Colour (0xFF47413B), 0));
    EXPECT_TRUE (colourNear (middle.getPixelAt (50, 8), juce::Colour (0xFFF0EEE6), 2));

    // Eight high at least, on the same centre line.
    const auto flat = drawLinear (lookAndFeel, slider, 100, 10, 80.0f);
    // A 10-high slider still gets an 8-high track centred at y 5, so rows 2 and 7 both read the
    // track colour.
    EXPECT_TRUE (colourNear (flat.getPixelAt (90, 2), juce::Colour (0xFF47413B), 0));
    EXPECT_TRUE (colourNear (flat.getPixelAt (90, 7), juce::Colour (0xFF47413B), 0));
}

TEST (OrvaneLookAndFeelSliderTest, MarkersOnlyCountForTheirOwnStyles)
{
    OrvaneLookAndFeel lookAndFeel;

    struct Case
    {
        const char* name;
        Style style;
        const LookHintKeys::Flag* marker;
    };
    // Each marker on a style it does not serve must leave the image identical to an unmarked
    // slider's, and that image must not be blank.
    const Case cases[] = {
        {"cycle marker on a bar", Style::LinearBar, &Keys::orvaneCycleSlider},
        {"dark fader marker on a horizontal slider", Style::LinearHorizontal, &Keys::orvaneDarkFader},
        {"panel value box marker on a vertical bar", Style::LinearBarVertical, &Keys::orvanePanelValueBox},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::Slider plain (c.style, juce::Slider::NoTextBox);
        juce::Slider marked (c.style, juce::Slider::NoTextBox);
        c.marker->set (marked, true);

        const auto framework = drawLinear (lookAndFeel, plain, 80, 30, 15.0f);
        EXPECT_FALSE (isBlank (framework));
        EXPECT_TRUE (sameImage (drawLinear (lookAndFeel, marked, 80, 30, 15.0f), framework));
    }
}

TEST (OrvaneLookAndFeelSliderTest, FaderMarkerAloneDrawsNothingButTheDarkFaderWins)
{
    OrvaneLookAndFeel lookAndFeel;

    // The fader marker alone blanks the drawing for every style tried, including Rotary passed
    // through drawLinearSlider.
    for (auto style : {Style::LinearVertical, Style::LinearHorizontal, Style::LinearBar, Style::Rotary})
    {
        juce::Slider slider (style, juce::Slider::NoTextBox);
        Keys::orvaneFader.set (slider, true);
        EXPECT_TRUE (isBlank (drawLinear (lookAndFeel, slider, 40, 200, 100.0f))) << (int)style;
    }

    juce::Slider mixerFader (Style::LinearVertical, juce::Slider::NoTextBox);
    Keys::orvaneFader.set (mixerFader, true);
    // Adding the dark fader marker makes the fader draw; for position 150 its cap centre line
    // reads on row 149.
    Keys::orvaneDarkFader.set (mixerFader, true);
    const auto image = drawLinear (lookAndFeel, mixerFader, 40, 200, 150.0f);
    EXPECT_TRUE (colourNear (image.getPixelAt (20, 149), juce::Colour (0xFFE8DFD2), 0))
        << "the cap's centre line";
}

TEST (OrvaneLookAndFeelSliderTest, DarkFaderFillsFromTheBottomAndItsCapFollowsTheValue)
{
    OrvaneLookAndFeel lookAndFeel;
    juce::Slider slider (Style::LinearVertical, juce::Slider::NoTextBox);
    Keys::orvaneDarkFader.set (slider, true);

    // Track (17, 6, 6, 188); the cap covers the position +- 8.
    const juce::Colour track (0xFF191714);
    // Filled track: the fill colour at alpha 0xCC over the track.
    const auto filled = track.overlaidWith (juce::Colour (0xCC96762C));

    const auto image = drawLinear (lookAndFeel, slider, 40, 200, 100.0f);
    EXPECT_TRUE (colourNear (image.getPixelAt (20, 60), track, 0)) << "empty above the value";
    EXPECT_TRUE (colourNear (image.getPixelAt (20, 150), filled, 2)) << "filled below it";
    // For position 100 the cap's centre line covers rows 99 and 100, and its body reaches x 5,
    // wider than the track's columns 17 to 22.
    for (int row : {99, 100})
        EXPECT_TRUE (colourNear (image.getPixelAt (20, row), juce::Colour (0xFFE8DFD2), 0)) << row;
    EXPECT_TRUE (colourNear (image.getPixelAt (5, 100), juce::Colour (0xFF37322B), 0)) << "cap body";

    // Beyond the track's top the fill stops at the track but the cap goes on.
    const auto above = drawLinear (lookAndFeel, slider, 40, 200, 3.0f);
    // Position 3 lies above the track top at y 6: y 60 is still filled because the fill runs up to
    // the track's top, and y 2 shows the cap's centre line.
    EXPECT_TRUE (colourNear (above.getPixelAt (20, 60), filled, 2));
    EXPECT_TRUE (colourNear (above.getPixelAt (20, 2), juce::Colour (0xFFE8DFD2), 0));
}

namespace
{
// Counts the glyphs of a text of separate strokes ("IIII") by runs of painted columns.
int countStrokes (const juce::Image& image)
{
    // A run starts at each painted column that follows an unpainted one, so strokes that touch
    // would count as one.
    int runs = 0;
    bool inRun = false;
    for (int x = 0; x < image.getWidth(); ++x)
    {
        bool painted = false;
        for (int y = 0; y < image.getHeight() && !painted; ++y)
            painted = image.getPixelAt (x, y).getAlpha() > 0x80;

        runs += painted && !inRun ? 1 : 0;
        inRun = painted;
    }
    return runs;
}

int paintedWidth (const juce::Image& image)
{
    // First and last columns holding a pixel over alpha 0x80; a blank image gives width 0.
    int first = -1, last = -1;
    for (int x = 0; x < image.getWidth(); ++x)
        for (int y = 0; y < image.getHeight(); ++y)
            if (image.getPixelAt (x, y).getAlpha() > 0x80)
            {
                first = first < 0 ? x : first;
                last = x;
                break;
            }
    return first < 0 ? 0 : last - first + 1;
}
} // namespace

TEST (OrvaneLookAndFeelSliderTest, HeaderValueBoxSqueezesItsTextDownToFiftyFivePercent)
{
    OrvaneLookAndFeel lookAndFeel;
    juce::Slider slider (Style::LinearBar, juce::Slider::NoTextBox);
    Keys::orvaneHeaderValueBox.set (slider, true);
    slider.setColour (juce::Slider::textBoxTextColourId, juce::Colours::black);

    const juce::String text ("IIIIIIIIIIIIIIIIIIII"); // twenty strokes
    slider.textFromValueFunction = [text] (double) { return text; };
    // Reference width of the caption at 14-point bold, in slider units.
    const float textWidth = juce::Font (14.0f, juce::Font::bold).getStringWidthFloat (text);
    constexpr float scale = 4.0f;

    const auto paintWithBox = [&] (float boxWidth)
    {
        // The slider is two units wider than the requested box width, rounded up.
        const int width = (int)std::ceil (boxWidth) + 2;
        return drawLinear (lookAndFeel, slider, width, 20, 0.0f, scale);
    };

    // Fits: no squeeze.
    const auto wide = paintWithBox (textWidth * 1.5f);
    EXPECT_EQ (countStrokes (wide), 20);
    // Painted width is divided by the scale to get slider units, with 2 units of slack.
    EXPECT_NEAR (paintedWidth (wide) / scale, textWidth, 2.0f);

    // Squeezed to fit.
    const auto narrower = paintWithBox (textWidth * 0.7f);
    // At 70 per cent all twenty strokes still show, and the text is squeezed to the box width.
    EXPECT_EQ (countStrokes (narrower), 20);
    EXPECT_NEAR (paintedWidth (narrower) / scale, textWidth * 0.7f, 2.0f);

    // Needs 30 %: stops at 55 %, and the strokes that do not fit are left out.
    const auto narrowest = paintWithBox (textWidth * 0.3f);
    // Needing 30 per cent, the squeeze stops at 55 per cent, so about 20 x 0.3 / 0.55 = 10.9
    // strokes fit.
    EXPECT_NEAR (countStrokes (narrowest), 20 * 0.3f / 0.55f, 1.5f);
}

TEST (OrvaneLookAndFeelSliderTest, PanelValueBoxShowsTheSlidersTextWithoutBackground)
{
    OrvaneLookAndFeel lookAndFeel;
    juce::Slider slider (Style::LinearBar, juce::Slider::NoTextBox);
    Keys::orvanePanelValueBox.set (slider, true);
    slider.setColour (juce::Slider::textBoxTextColourId, juce::Colours::red); // not used here
    slider.textFromValueFunction = [] (double) { return juce::String ("III"); };

    // 40 x 14 at scale 4 gives 160 x 56 pixels; pixel (4, 4), one unit in from the corner, must
    // stay transparent, so no background is drawn.
    const auto image = drawLinear (lookAndFeel, slider, 40, 14, 0.0f, 4.0f);
    EXPECT_EQ (countStrokes (image), 3);
    EXPECT_EQ (image.getPixelAt (4, 4).getAlpha(), 0);

    // Every opaque pixel must equal the fixed caption colour exactly; ASSERT stops at the first
    // mismatch instead of reporting each pixel.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (const auto p = image.getPixelAt (x, y); p.getAlpha() == 0xFF)
            {
                ASSERT_TRUE (colourNear (p, juce::Colour (0xFF2A2520), 0));
            }
}
