/*
 * Tests ProphetWheel's pointer handling: absolute positioning, spring-back for the bipolar pitch
 * wheel, clamping, and a wheel too short to travel. It also tests the static drawWheel, through
 * pixel probes, a comparison with and without the metal texture, and a golden image. drawnWheel
 * renders drawWheel into an image at a given scale, so painting the component can be compared with
 * drawing it directly.
 */
#include "ui/controls/plain/ProphetWheel.h"

#include "support/GoldenFile.h"
#include "ui/controls/ControlsTestSupport.h"
#include "ui/controls/GoldenImage.h"
#include "ui/controls/look/LookTestSupport.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

using namespace controls_testing;

namespace
{
juce::Image metalImage()
{
    // Decodes the panel metal PNG embedded in the binary data.
    return juce::ImageFileFormat::loadFrom (BinaryData::panel_metal_png,
                                            (size_t)BinaryData::panel_metal_pngSize);
}

// The image is the wheel's size times scale, rounded, and drawing happens in wheel units.
juce::Image drawnWheel (float width, float height, float value, bool bipolar, const juce::Image& metal,
                        float scale)
{
    return look_testing::paintInto (
        juce::roundToInt (width * scale), juce::roundToInt (height * scale), scale,
        [&] (juce::Graphics& g) { ProphetWheel::drawWheel (g, width, height, value, bipolar, metal); });
}

struct Moves
{
    std::vector<float> reported;
};
} // namespace

// At height 50 the pitch wheel's centre is y 25, with 0.42 × 46 = 19.32 pixels of travel each way.
// So y 5.68 gives +1, y 44.32 gives -1, and positions beyond these clamp. The mod wheel maps the
// same travel onto 0 to 1, so y 25 gives 0.5. The position sets the value directly rather than
// moving it by the drag's distance. On release the pitch wheel springs back to 0 and reports it,
// while the mod wheel keeps its value and reports nothing.
TEST (ProphetWheelTest, PositionsAbsolutelyAndSpringsBackWhenBipolar)
{
    struct Case
    {
        const char* name;
        bool bipolar;
        float pressY, pressValue;
        float dragY, dragValue;
        std::vector<float> afterRelease; // onChange calls of the release
        float valueAfterRelease;
    };
    const Case cases[] = {
        {"pitch, centre then top", true, 25.0f, 0.0f, 5.68f, 1.0f, {0.0f}, 0.0f},
        {"pitch, bottom then beyond", true, 44.32f, -1.0f, 60.0f, -1.0f, {0.0f}, 0.0f},
        {"pitch, a third of the way up",
         true,
         25.0f,
         0.0f,
         25.0f - 0.42f * 46.0f / 3.0f,
         1.0f / 3.0f,
         {0.0f},
         0.0f},
        {"mod, top then bottom", false, 2.0f, 1.0f, 48.0f, 0.0f, {}, 0.0f},
        {"mod, middle, kept", false, 48.0f, 0.0f, 25.0f, 0.5f, {}, 0.5f},
        {"mod, beyond the top", false, -5.0f, 1.0f, 0.0f, 1.0f, {}, 1.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ProphetWheel wheel (c.bipolar);
        wheel.setSize (16, 50);
        std::vector<float> reported;
        wheel.onChange = [&] (float v) { reported.push_back (v); };

        wheel.mouseDown (mouseEvent (wheel, {8.0f, c.pressY}));
        EXPECT_NEAR (wheel.value, c.pressValue, 1e-5f);
        wheel.mouseDrag (dragEvent (wheel, {8.0f, c.pressY}, {8.0f, c.dragY}));
        EXPECT_NEAR (wheel.value, c.dragValue, 1e-5f);
        // One report for the press and one for the drag.
        ASSERT_EQ (reported.size(), 2u);
        EXPECT_EQ (reported[1], wheel.value);

        wheel.mouseUp (dragEvent (wheel, {8.0f, c.pressY}, {8.0f, c.dragY}));
        EXPECT_EQ (std::vector<float> (reported.begin() + 2, reported.end()), c.afterRelease);
        EXPECT_NEAR (wheel.value, c.valueAfterRelease, 1e-5f);
    }
}

TEST (ProphetWheelTest, SetValueClampsWithoutCallback)
{
    ProphetWheel pitch (true), mod (false);
    int calls = 0;
    pitch.onChange = mod.onChange = [&] (float) { ++calls; };
    // setValue clamps pitch to -1 to 1 and mod to 0 to 1, and never calls onChange.
    pitch.setValue (1.5f);
    mod.setValue (-0.5f);
    EXPECT_EQ (pitch.value, 1.0f);
    EXPECT_EQ (mod.value, 0.0f);
    pitch.setValue (-0.25f);
    EXPECT_EQ (pitch.value, -0.25f);
    EXPECT_EQ (calls, 0);
}

// At height 4 the wheel has no travel, so a press and a drag must not report anything, move the
// value or make it non-finite. Painting such a wheel at 1.3 must still work.
TEST (ProphetWheelTest, WheelWithoutTravelIgnoresThePointer)
{
    for (bool bipolar : {true, false})
    {
        ProphetWheel wheel (bipolar);
        wheel.setSize (16, 4);
        wheel.setValue (bipolar ? 0.0f : 0.3f);
        int calls = 0;
        wheel.onChange = [&] (float) { ++calls; };
        wheel.mouseDown (mouseEvent (wheel, {8.0f, 2.0f}));
        wheel.mouseDrag (dragEvent (wheel, {8.0f, 2.0f}, {8.0f, 3.0f}));
        EXPECT_EQ (calls, 0);
        EXPECT_EQ (wheel.value, bipolar ? 0.0f : 0.3f);
        EXPECT_TRUE (std::isfinite (wheel.value));
        look_testing::paintComponent (wheel, 1.3f); // and a tiny wheel still paints
    }
}

TEST (ProphetWheelTest, MarkerRibMovesUpWithTheValue)
{
    // The marker is the only warm (red well above blue) rib; at scale 8 its centre row is found
    // along the wheel's middle column. Rib 0 sits at cy - 0.324 ih at full deflection.
    constexpr float scale = 8.0f, width = 16.0f, height = 50.0f;
    // ih is 48 and cy is 25, so at full deflection rib 0 sits 0.324 × 48 = 15.55 from the centre,
    // near y 9.45 or 40.55.
    const float ih = height - 2.0f, cy = 1.0f + ih / 2.0f;
    const auto metal = metalImage();

    auto markerCentre = [&] (float value, bool bipolar)
    {
        const auto image = drawnWheel (width, height, value, bipolar, metal, scale);
        const int x = juce::roundToInt (8.0f * scale);
        int bestRow = -1, bestWarmth = 0;
        // The warmest row's centre is the marker band's centre, which lies 0.38 below the rib (the
        // middle of -0.18 and 0.94), hence the subtraction in wheel units.
        for (int y = 0; y < image.getHeight(); ++y)
        {
            const auto p = image.getPixelAt (x, y);
            const int warmth = (int)p.getRed() - (int)p.getBlue();
            if (warmth > bestWarmth)
                bestWarmth = warmth, bestRow = y;
        }
        EXPECT_GT (bestWarmth, 8) << "no marker found"; // the other ribs are grey: at most about 5
        // The marker band spans y - 0.18 .. y + 0.94 around rib y.
        return (bestRow + 0.5f) / scale - 0.38f;
    };

    EXPECT_NEAR (markerCentre (0.0f, true), cy, 0.6f);
    // The mod wheel at 0.5 is centred like the pitch wheel at 0, and at 1 both wheels reach the
    // same rib position.
    EXPECT_NEAR (markerCentre (0.5f, false), cy, 0.6f);
    EXPECT_NEAR (markerCentre (1.0f, true), cy - 0.324f * ih, 0.6f);
    EXPECT_NEAR (markerCentre (1.0f, false), cy - 0.324f * ih, 0.6f);
    EXPECT_NEAR (markerCentre (-1.0f, true), cy + 0.324f * ih, 0.6f);
}

TEST (ProphetWheelTest, WithoutMetalTheSlotStripsAreDarkerButTheWheelDraws)
{
    constexpr float scale = 10.0f;
    const auto withMetal = drawnWheel (16, 50, 0.0f, true, metalImage(), scale);
    const auto withoutMetal = drawnWheel (16, 50, 0.0f, true, juce::Image(), scale);

    // The strip between the slot edge (x 3) and the wheel body (x 3.7), over the middle rows.
    auto stripBrightness = [&] (const juce::Image& image)
    {
        // At scale 10, columns 31 to 35 lie inside the 3 to 3.7 strip, and rows 150 to 349 cover y
        // 15 to 35, the middle of the wheel.
        double sum = 0.0;
        for (int y = 150; y < 350; ++y)
            for (int x = 31; x < 36; ++x)
                sum += image.getPixelAt (x, y).getBrightness();
        return sum;
    };
    // Without the metal, the strip must be at least 20 % darker.
    EXPECT_LT (stripBrightness (withoutMetal), 0.8 * stripBrightness (withMetal));

    // Everything but the slot strips is the same drawing.
    EXPECT_TRUE (
        look_testing::colourNear (withoutMetal.getPixelAt (80, 250), withMetal.getPixelAt (80, 250), 2));
    // x 1.5 lies left of the slot edge, and like the wheel's middle column it must match within 2
    // per channel.
    EXPECT_TRUE (
        look_testing::colourNear (withoutMetal.getPixelAt (15, 250), withMetal.getPixelAt (15, 250), 2));
}

TEST (ProphetWheelTest, MatchesTheGoldenImageOfBothWheels)
{
    // Pitch wheel at -1, 0, +1 and modulation wheel at 0, 0.5, 1, at the largest window scale.
    constexpr float scale = 1.3f, width = 16.0f, height = 50.0f, pitch = 24.0f;
    // Six 24-unit cells at scale 1.3 make a sheet of 187 × 65 pixels.
    juce::Image sheet (juce::Image::ARGB, juce::roundToInt (6 * pitch * scale),
                       juce::roundToInt (height * scale), true);
    {
        juce::Graphics g (sheet);
        g.fillAll (juce::Colour (0xFF1A1614u));
        const auto metal = metalImage();
        const std::pair<bool, float> wheels[] = {{true, -1.0f}, {true, 0.0f},  {true, 1.0f},
                                                 {false, 0.0f}, {false, 0.5f}, {false, 1.0f}};
        for (int i = 0; i < 6; ++i)
        {
            // Undoes each wheel's transform before the next wheel is drawn.
            juce::Graphics::ScopedSaveState state (g);
            // The translation comes before the scaling, so the 4-unit offset scales too, and wheel
            // i is drawn at (24 i + 4) × 1.3 pixels.
            g.addTransform (
                juce::AffineTransform::translation ((float)i * pitch + 4.0f, 0.0f).scaled (scale));
            ProphetWheel::drawWheel (g, width, height, wheels[i].second, wheels[i].first, metal);
        }
    }
    golden_testing::expectMatchesGolden (
        sheet, testing_support::goldenFile ("ui/controls/plain/golden/wheels-1.3x.png"),
        "ProphetWheelTest.MatchesTheGoldenImageOfBothWheels");
}

TEST (ProphetWheelTest, PaintUsesTheEmbeddedMetal)
{
    ProphetWheel wheel (false);
    wheel.setSize (16, 50);
    wheel.setValue (0.5f);
    const auto painted = look_testing::paintComponent (wheel, 4.0f);
    const auto drawn = drawnWheel (16, 50, 0.5f, false, metalImage(), 4.0f);
    // The component painted at scale 4 must give the same image as drawWheel with the embedded
    // metal at the same value.
    EXPECT_TRUE (look_testing::sameImage (painted, drawn));
}
