/*
 * Tests rotary knob drawing: panel indicator geometry, indicator angles, calibration offsets keyed
 * by component ID, the precedence of the dark-knob flags, and placement of a knob image. Each test
 * calls drawRotarySlider into an image and compares measured coverage and centroids with values
 * worked out from the knob area. drawKnob sizes the slider before painting so the drawing sees the
 * bounds the test assumes, and measureUnits converts pixel measures back to slider units.
 * SeamLookAndFeel lets the tests supply the knob image and the calibration table, including a blue
 * disc image whose colour separates it from the bright indicator.
 */
#include "ui/controls/look/LookTestSupport.h"

#include "ui/controls/look/LookHintKeys.h"

using namespace look_testing;
namespace Keys = LookHintKeys;

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

// Sizes the slider first, then draws at (0, 0) with that size; the default scale 4 turns a 60 x 60
// slider into a 240 x 240 image.
juce::Image drawKnob (OrvaneLookAndFeel& lookAndFeel, juce::Slider& slider, int width, int height,
                      float proportion, float startAngle, float endAngle, float scale = 4.0f)
{
    slider.setSize (width, height);
    return paintInto (
        juce::roundToInt ((float)width * scale), juce::roundToInt ((float)height * scale), scale,
        [&] (juce::Graphics& g)
        { lookAndFeel.drawRotarySlider (g, 0, 0, width, height, proportion, startAngle, endAngle, slider); });
}

// The indicator pointing straight up (angle 0).
juce::Image drawKnobUpright (OrvaneLookAndFeel& lookAndFeel, juce::Slider& slider, int width, int height)
{
    // Proportion 0 with both angles 0 puts the indicator at angle 0 whatever the value mapping
    // does.
    return drawKnob (lookAndFeel, slider, width, height, 0.0f, 0.0f, 0.0f);
}

// Coverage in slider units (the images are painted four times enlarged).
Coverage measureUnits (const juce::Image& image, int fullAlpha,
                       const std::function<bool (juce::Colour)>& select = {})
{
    // At scale 4 one slider unit covers 16 pixels, so the area divides by 16 and the centroid by
    // 4.
    auto c = measureCoverage (image, fullAlpha, select);
    c.total /= 16.0;
    c.centroid /= 4.0;
    return c;
}

// Coverage of the row of image pixels through y (slider units), in slider units of width.
double rowWidthAt (const juce::Image& image, double y, int fullAlpha)
{
    // The row index truncates y times 4, so y 23.88 reads pixel row 95; dividing the summed
    // weights by 4 gives the width in units.
    const int row = (int)(y * 4.0);
    double sum = 0.0;
    for (int x = 0; x < image.getWidth(); ++x)
        sum += image.getPixelAt (x, row).getAlpha() / (double)fullAlpha;
    return sum / 4.0;
}

bool isBright (juce::Colour c)
{
    // Bright means red above 200: the indicator in these images, never the disc, whose red is
    // 0x20.
    return c.getRed() > 200;
}

// Alpha of the panel indicator, so a fully covered indicator pixel weighs exactly 1 in coverage
// sums.
constexpr int panelIndicatorAlpha = 0xE0;
} // namespace

TEST (OrvaneLookAndFeelKnobTest, PanelIndicatorGeometryFollowsNameAndHeight)
{
    struct Case
    {
        const char* name;
        int width, height;
        juce::Rectangle<float> area; // the knob area the rules give
        float barWidth, gap, length;
        juce::Point<float> pivotShift;
    };
    // The first three names differ only in case and surrounding characters, yet all expect the
    // 3.2-wide bar and 14-unit inset; CUTOFF switches between two sizes at a height of 39 versus
    // 40.
    const Case cases[] = {
        {"CHARACTER", 80, 80, {14, 14, 52, 52}, 3.2f, 0.08f, 0.6f, {-1.0f, 0.0f}},
        {"Character", 80, 38, {14, 14, 52, 10}, 3.2f, 0.08f, 0.6f, {-1.0f, 0.0f}},
        {"xcharacterx", 60, 120, {14, 14, 32, 92}, 3.2f, 0.08f, 0.6f, {-1.0f, 0.0f}},
        {"CUTOFF", 60, 39, {2, 2, 56, 31}, 1.8f, 0.18f, 0.48f, {-2.2f, -0.6f}},
        {"CUTOFF", 60, 40, {10, 10, 40, 20}, 2.2f, 0.18f, 0.48f, {-2.2f, -0.6f}},
    };

    OrvaneLookAndFeel lookAndFeel;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + " " + juce::String (c.width) + "x" + juce::String (c.height));
        juce::Slider slider (c.name);
        const auto image = drawKnobUpright (lookAndFeel, slider, c.width, c.height);

        // Worked for CHARACTER at 80 x 80: r 26, pivot (39, 40), bar top 40 - 26 x 0.92 = 16.08,
        // length 15.6, so the centroid is expected at y 23.88.
        const float r = std::min (c.area.getWidth(), c.area.getHeight()) / 2.0f;
        const auto pivot = c.area.getCentre() + c.pivotShift;
        const float barTop = pivot.y - r * (1.0f - c.gap);
        const float barLength = c.length * r;
        // Corners are rounded with radius 0.45 x bar width; four quarter-circle corners take (4 -
        // pi) c^2 from the rectangle, about 1.78 of 49.92 units for CHARACTER.
        const float corner = 0.45f * c.barWidth;

        const auto measured = measureUnits (image, panelIndicatorAlpha);
        EXPECT_NEAR (measured.centroid.x, pivot.x, 0.05);
        EXPECT_NEAR (measured.centroid.y, barTop + barLength / 2.0f, 0.05);
        // The area is allowed 3 per cent either way for antialiasing.
        EXPECT_NEAR (measured.total, c.barWidth * barLength - (4.0f - pi) * corner * corner,
                     0.03 * measured.total);
        // The bar's width in its middle row must match the nominal width within 0.15 units.
        EXPECT_NEAR (rowWidthAt (image, barTop + barLength / 2.0f, panelIndicatorAlpha), c.barWidth, 0.15);

        // The bar's own colour, probed in its middle: a dark bar on the light panel art.
        const auto middle = image.getPixelAt (juce::roundToInt (pivot.x * 4.0f),
                                              juce::roundToInt ((barTop + barLength / 2.0f) * 4.0f));
        EXPECT_TRUE (colourNear (middle, juce::Colour (0xE014110F), 3));
    }
}

TEST (OrvaneLookAndFeelKnobTest, IndicatorPointsAtTheStartAndEndAngles)
{
    OrvaneLookAndFeel lookAndFeel;
    // The end angle 2.8 pi points the same way as 0.8 pi, which the remainder below accounts for.
    const float start = 1.2f * pi, end = 2.8f * pi;

    for (bool dark : {false, true})
    {
        juce::Slider slider ("LEVEL");
        Keys::dark.set (slider, dark);
        // Both flags go together, so the dark case draws only the indicator, turning about the
        // area centre with no pivot shift.
        Keys::renderedDarkIndicatorOnly.set (slider, dark);

        // 80 x 80: area (10, 10, 60, 60), r 30; the panel indicator's pivot is shifted.
        const juce::Point<double> pivot =
            dark ? juce::Point<double> (40.0, 40.0) : juce::Point<double> (37.8, 39.4);

        for (auto [proportion, angle] : {std::pair{0.0f, start}, std::pair{1.0f, end}})
        {
            SCOPED_TRACE (juce::String (dark ? "dark " : "panel ") + juce::String (proportion));
            // fullAlpha 1 weights each pixel by its raw alpha; only the centroid is used, so the
            // scale of the weights does not matter.
            const auto measured =
                measureUnits (drawKnob (lookAndFeel, slider, 80, 80, proportion, start, end), 1);
            const auto d = measured.centroid - pivot;
            // atan2 of x against minus y measures the angle clockwise from straight up, the
            // convention of JUCE rotary angles.
            const double measuredAngle = std::atan2 (d.x, -d.y);
            // remainder folds the difference into -pi to pi, so 2.8 pi and a measured 0.8 pi
            // compare as equal.
            EXPECT_NEAR (std::remainder (measuredAngle - angle, 2.0 * pi), 0.0, 0.01);
        }
    }
}

TEST (OrvaneLookAndFeelKnobTest, CalibrationEntryReplacesBothOffsetsOfPanelKnobsOnly)
{
    SeamLookAndFeel lookAndFeel;
    // One entry keyed CUTOFF and one keyed by the empty string; the cases expect the second never
    // to apply.
    lookAndFeel.calibration = {{"CUTOFF", {4.0f, 0.0f}}, {"", {7.0f, 7.0f}}};

    const auto centroidOf = [&] (const juce::String& id, bool dark, juce::Point<float> offsets)
    {
        juce::Slider slider ("CUTOFF");
        // The slider name stays CUTOFF in every case; as the cases show, only the component ID
        // takes part in the lookup.
        slider.setComponentID (id);
        Keys::dark.set (slider, dark);
        Keys::renderedDarkIndicatorOnly.set (slider, dark);
        Keys::renderedIndicatorOffsetX.set (slider, offsets.x);
        Keys::renderedIndicatorOffsetY.set (slider, offsets.y);
        // Only the centroid is kept, so shifts of the indicator read directly as offsets in slider
        // units.
        return measureUnits (drawKnobUpright (lookAndFeel, slider, 60, 60), 1).centroid;
    };

    // Baselines with ID NONE and zero offsets; each case subtracts the baseline of its own style.
    const auto panelBase = centroidOf ("NONE", false, {});
    const auto darkBase = centroidOf ("NONE", true, {});

    struct Case
    {
        const char* name;
        const char* id;
        bool dark;
        juce::Point<double> expectedShift;
    };
    // Properties (-3, 5) are set in every case: a matching entry replaces both with (4, 0),
    // including the 0 for y, and otherwise the properties apply unchanged.
    const Case cases[] = {
        {"entry replaces both properties", "CUTOFF", false, {4.0, 0.0}},
        {"lookup is case-sensitive", "cutoff", false, {-3.0, 5.0}},
        {"an empty ID never matches", "", false, {-3.0, 5.0}},
        {"dark knobs ignore the file", "CUTOFF", true, {-3.0, 5.0}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto shift = centroidOf (c.id, c.dark, {-3.0f, 5.0f}) - (c.dark ? darkBase : panelBase);
        EXPECT_NEAR (shift.x, c.expectedShift.x, 0.02);
        EXPECT_NEAR (shift.y, c.expectedShift.y, 0.02);
    }
}

namespace
{
// A stand-in for the knob image: an opaque blue disc of the image's 82-pixel diameter at its anchor.
juce::Image makeDiscImage()
{
    // Disc of radius 41 centred at (74.5, 71.5) in a 139 x 144 transparent image, so only disc
    // pixels are painted.
    juce::Image image (juce::Image::ARGB, 139, 144, true);
    juce::Graphics g (image);
    g.setColour (juce::Colour (0xFF2060A0));
    g.fillEllipse (74.5f - 41.0f, 71.5f - 41.0f, 82.0f, 82.0f);
    return image;
}

bool isDisc (juce::Colour c)
{
    // True for the disc's colour (blue 160, red 32); since blue cannot exceed 255, any pixel with
    // red above 195, including every one isBright accepts, fails.
    return c.getBlue() > c.getRed() + 60;
}
} // namespace

TEST (OrvaneLookAndFeelKnobTest, DarkKnobStylesInTheirPrecedence)
{
    SeamLookAndFeel lookAndFeel;
    lookAndFeel.knobImage = makeDiscImage();

    // Each paint starts from a fresh dark PAN slider, applies the case's flags, and draws 66 x 46
    // at proportion 0.3 and scale 4.
    const auto paint = [&] (std::function<void (juce::Slider&)> setUp)
    {
        juce::Slider slider ("PAN");
        Keys::dark.set (slider, true);
        setUp (slider);
        return drawKnob (lookAndFeel, slider, 66, 46, 0.3f, 1.2f * pi, 2.8f * pi);
    };
    const auto countDisc = [] (const juce::Image& image)
    { return measureCoverage (image, 255, isDisc).total; };

    // The image flag alone draws the disc image, well over 100 disc pixels.
    const auto image = paint ([] (auto& s) { Keys::renderedDarkKnobImage.set (s, true); });
    EXPECT_GT (countDisc (image), 100.0) << "image knob";

    const auto indicatorOnly = paint (
        [] (auto& s)
        {
            Keys::renderedDarkKnobImage.set (s, true);
            Keys::renderedDarkIndicatorOnly.set (s, true);
        });
    // Indicator-only drops the image entirely but keeps a bright indicator.
    EXPECT_EQ (countDisc (indicatorOnly), 0.0);
    EXPECT_GT (measureCoverage (indicatorOnly, 255, isBright).total, 10.0) << "only the indicator";

    const auto hidden = paint (
        [] (auto& s)
        {
            Keys::renderedDarkKnobImage.set (s, true);
            Keys::renderedDarkIndicatorOnly.set (s, true);
            Keys::renderedDarkIndicatorHidden.set (s, true);
        });
    // Hidden together with indicator-only leaves nothing painted.
    EXPECT_TRUE (isBlank (hidden));

    const auto hiddenAlone = paint (
        [] (auto& s)
        {
            Keys::renderedDarkKnobImage.set (s, true);
            Keys::renderedDarkIndicatorHidden.set (s, true);
        });
    EXPECT_TRUE (sameImage (hiddenAlone, image)) << "hidden counts only with indicator-only";

    // Without a decodable image the knob is drawn.
    const auto drawn = paint ([] (auto&) {});
    // drawn was painted before the image is cleared and without the image flag; after clearing,
    // the image flag must give that identical drawn knob, with no disc pixels and over 1000
    // painted pixels.
    lookAndFeel.knobImage = {};
    EXPECT_TRUE (sameImage (paint ([] (auto& s) { Keys::renderedDarkKnobImage.set (s, true); }), drawn));
    EXPECT_EQ (countDisc (drawn), 0.0);
    EXPECT_GT (measureCoverage (drawn).total, 1000.0);
}

TEST (OrvaneLookAndFeelKnobTest, ImageKnobPlacesTheImageButTurnsTheIndicatorAroundTheKnob)
{
    SeamLookAndFeel lookAndFeel;
    lookAndFeel.knobImage = makeDiscImage();

    // 100 x 100: area (10, 10, 80, 80), R = 0.98 x 40 = 39.2; scale 0.5 gives a disc 39.2 across.
    const auto paint = [&] (juce::Point<float> imageOffset)
    {
        // Image scale 0.5 and the image offsets move only the image.
        juce::Slider slider ("AMT");
        Keys::dark.set (slider, true);
        Keys::renderedDarkKnobImage.set (slider, true);
        Keys::renderedDarkKnobScale.set (slider, 0.5);
        Keys::renderedDarkKnobOffsetX.set (slider, imageOffset.x);
        Keys::renderedDarkKnobOffsetY.set (slider, imageOffset.y);
        // An indicator offset of 1 in x moves its pivot from (50, 50) to (51, 50).
        Keys::renderedIndicatorOffsetX.set (slider, 1.0);
        return drawKnob (lookAndFeel, slider, 100, 100, 0.0f, 0.0f, 0.0f);
    };

    // The disc is expected at the area centre (50, 50) plus the image offset (6, -4), i.e. (56,
    // 46), with radius 19.6 and area pi x 19.6^2, about 1207 units.
    const auto shifted = paint ({6.0f, -4.0f});
    const auto disc = measureUnits (shifted, 255, isDisc);
    EXPECT_NEAR (disc.centroid.x, 56.0, 0.2);
    EXPECT_NEAR (disc.centroid.y, 46.0, 0.2);
    EXPECT_NEAR (disc.total, pi * 19.6 * 19.6, 0.03 * disc.total);

    // Indicator: Ri = 39.2 x 0.5 x 0.76; bar from 0.76 Ri to 0.22 Ri above the pivot (51, 50).
    const double ri = 39.2 * 0.5 * 0.76;
    // ri is 14.896, so the bar's midpoint, 0.49 ri = 7.30 above the pivot, puts the centroid at y
    // 42.70.
    const auto indicator = measureUnits (shifted, 0xF5, isBright);
    EXPECT_NEAR (indicator.centroid.x, 51.0, 0.05);
    EXPECT_NEAR (indicator.centroid.y, 50.0 - 0.49 * ri, 0.1);

    // Without the image offset the indicator lands in the same place, so the image offset does not
    // move it.
    const auto unshifted = measureUnits (paint ({}), 0xF5, isBright);
    EXPECT_NEAR (unshifted.centroid.x, indicator.centroid.x, 0.01);
    EXPECT_NEAR (unshifted.centroid.y, indicator.centroid.y, 0.01);
}

TEST (OrvaneLookAndFeelKnobTest, EmbeddedImageDiscCoversTheDrawnKnobAtMixerSize)
{
    const auto& embedded = OrvaneLookAndFeel::embeddedDarkKnobImage();
    // Every later probe depends on the built-in image, so the test stops at once if it is invalid.
    ASSERT_TRUE (embedded.isValid()) << "the embedded dark-knob image does not decode";

    SeamLookAndFeel lookAndFeel;
    lookAndFeel.knobImage = embedded;

    // A mixer knob's slider: 66 x 46, area (10, 10, 46, 26), R = 0.98 x 13 about (33, 23).
    juce::Slider slider ("PAN");
    Keys::dark.set (slider, true);
    Keys::renderedDarkKnobImage.set (slider, true);
    Keys::renderedDarkIndicatorHidden.set (slider, false);
    // Drawn at scale 1, so image pixels equal slider units.
    const auto image = drawKnob (lookAndFeel, slider, 66, 46, 0.5f, 1.2f * pi, 2.8f * pi, 1.0f);

    // R is 12.74; probes go 1 unit inside it and 1.5 units outside it.
    const double R = 0.98 * 13.0;
    const juce::Point<double> centre (33.0, 23.0);
    const auto alphaAt = [&] (double radius, double angle)
    {
        // The angle runs clockwise from straight up, and the probed pixel is the truncated
        // position.
        const auto p = centre + juce::Point<double> (std::sin (angle), -std::cos (angle)) * radius;
        return image.getPixelAt ((int)p.x, (int)p.y).getAlpha();
    };

    // 72 steps of 5 degrees all the way round.
    for (int step = 0; step < 72; ++step)
    {
        const double angle = step * 2.0 * pi / 72.0;
        EXPECT_GT (alphaAt (R - 1.0, angle), 0xC0) << "inside the circle at " << step * 5 << " degrees";

        // The shadow falls to the lower left; elsewhere the disc ends at the circle.
        const bool shadowSide = angle > pi * 0.75 && angle < pi * 1.9;
        // The outside check is skipped between 135 and 342 degrees (0.75 pi to 1.9 pi); the inside
        // check runs at every step.
        if (!shadowSide)
        {
            EXPECT_LT (alphaAt (R + 1.5, angle), 0x80) << "outside the circle at " << step * 5 << " degrees";
        }
    }
}
