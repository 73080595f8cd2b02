/*
 * Tests how the look-and-feel paints text buttons, toggle switches, lit lamp toggles and combo
 * boxes by rendering each into an image through the shared helpers, then probing single pixels,
 * alpha maxima or whole-image equality. Most cases render four times enlarged, so one drawing unit
 * spans four image pixels and a probe at a fixed column lands in a single layer. Style is chosen
 * per component through hint keys or colours set before painting. The look-and-feel is attached
 * for each paint and detached again before the component goes out of scope.
 */
#include "ui/controls/look/LookTestSupport.h"

#include "ui/controls/look/LookHintKeys.h"

#include <optional>

using namespace look_testing;
namespace Keys = LookHintKeys;

namespace
{
// Buttons are painted four times enlarged, so a one-unit outline covers whole pixels: image
// column 2 holds only the outline, the centre only the fill.
constexpr float scale = 4.0f;
// At scale 4 the rendered button is 160 x 48 pixels, so the vertical middle probed below is row 24
// and the horizontal middle is column 80.
constexpr int buttonWidth = 40, buttonHeight = 12;

// One row of the style table: setUp marks or colours the button, state is forced just before
// painting, and an empty fill or outline skips that probe.
struct ButtonCase
{
    const char* name;
    std::function<void (juce::TextButton&)> setUp;
    juce::Button::ButtonState state;
    std::optional<juce::uint32> fill;
    std::optional<juce::uint32> outline;
    // Largest per-channel difference colourNear accepts; 0 demands an exact match.
    int tolerance;
};

const juce::uint32 lightOutline = 0x4C2A2520; // textPrimary at alpha 0x4C
// Fill expected for every light-style button and combo box in the tables below.
const juce::uint32 panelBackground = 0xFFFAF6F0;

// Sets the button colour, which on unmarked buttons decides between the dark and light style in
// the cases below.
void colour (juce::TextButton& b, juce::uint32 argb)
{
    b.setColour (juce::TextButton::buttonColourId, juce::Colour (argb));
}
} // namespace

TEST (OrvaneLookAndFeelButtonTest, TextButtonFillAndOutlineFollowStyleAndState)
{
    // The cases bracket the style threshold: 0x4D (77) as the brightest channel gives the light
    // style, while 0x4C (76) gives the dark one, which then fills with the button's own colour; an
    // explicit dark flag decides regardless of colour.
    const ButtonCase cases[] = {
        {"unmarked, default colour: dark", [] (auto&) {}, juce::Button::buttonNormal, 0xFF302C28, 0xFF3A3530,
         0},
        {"dark false: light", [] (auto& b) { Keys::dark.set (b, false); }, juce::Button::buttonNormal,
         panelBackground, lightOutline, 3},
        {"dark true wins over a light colour",
         [] (auto& b)
         {
             // With the dark flag set, even a light colour keeps that colour as the fill and takes
             // the dark outline.
             Keys::dark.set (b, true);
             colour (b, 0xFFE8E0D0);
         },
         juce::Button::buttonNormal, 0xFFE8E0D0, 0xFF3A3530, 0},
        {"unmarked, light colour: light", [] (auto& b) { colour (b, 0xFFE8E0D0); },
         juce::Button::buttonNormal, panelBackground, lightOutline, 3},
        {"brightest byte 77: light", [] (auto& b) { colour (b, 0xFF4D2010); }, juce::Button::buttonNormal,
         panelBackground, lightOutline, 3},
        {"brightest byte 76: dark", [] (auto& b) { colour (b, 0xFF4C2010); }, juce::Button::buttonNormal,
         0xFF4C2010, 0xFF3A3530, 0},
        {"dark pressed: brighter 0.15", [] (auto&) {}, juce::Button::buttonDown, 0xFF4B4744, 0xFF3A3530, 1},
        {"dark hovered: brighter 0.08", [] (auto&) {}, juce::Button::buttonOver, 0xFF3F3B37, 0xFF3A3530, 1},
        {"light pressed: darker 0.05", [] (auto& b) { Keys::dark.set (b, false); }, juce::Button::buttonDown,
         0xFFEEEAE4, lightOutline, 3},
        {"light hovered: darker 0.02", [] (auto& b) { Keys::dark.set (b, false); }, juce::Button::buttonOver,
         0xFFF5F1EB, lightOutline, 3},
        {"dark toggled: accent outline",
         [] (auto& b) { b.setToggleState (true, juce::dontSendNotification); }, juce::Button::buttonNormal,
         std::nullopt, 0xFFD4A843, 0},
        {"light toggled: accent outline",
         [] (auto& b)
         {
             // With the switch on, the accent outline replaces the light outline; the fill is not
             // checked.
             Keys::dark.set (b, false);
             b.setToggleState (true, juce::dontSendNotification);
         },
         juce::Button::buttonNormal, std::nullopt, 0xFFD4A843, 0},
    };

    // One look-and-feel serves every case; each button is attached to it only for its own paint.
    OrvaneLookAndFeel lookAndFeel;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::TextButton button;
        button.setLookAndFeel (&lookAndFeel);
        button.setSize (buttonWidth, buttonHeight);
        // setUp runs after sizing and before setState, so a case's toggle state or colour is in
        // place when the state is forced.
        c.setUp (button);
        button.setState (c.state);

        // paintComponent paints the whole button into a transparent image, so pixels the drawing
        // does not reach keep alpha 0.
        const auto image = paintComponent (button, scale);
        const int midY = image.getHeight() / 2;

        if (c.fill)
        {
            // The centre probe lies well inside the outline, so it reads only the fill.
            EXPECT_TRUE (colourNear (image.getPixelAt (image.getWidth() / 2, midY), juce::Colour (*c.fill),
                                     c.tolerance));
        }
        if (c.outline)
        {
            EXPECT_TRUE (colourNear (image.getPixelAt (2, midY), juce::Colour (*c.outline), c.tolerance));
        }

        // Detaches the button from the shared look-and-feel before the button leaves scope at the
        // end of the iteration.
        button.setLookAndFeel (nullptr);
    }
}

TEST (OrvaneLookAndFeelButtonTest, TransparentButtonShowsOnlyAWashWhileHoveredOrPressed)
{
    OrvaneLookAndFeel lookAndFeel;
    juce::TextButton button;
    button.setLookAndFeel (&lookAndFeel);
    button.setSize (buttonWidth, buttonHeight);
    // The transparent flag makes the button draw no body at all when idle; the dark flag set next
    // is expected to change nothing.
    Keys::transparentButton.set (button, true);
    Keys::dark.set (button, true); // ignored: the wash has no style

    // In the normal state every pixel keeps alpha 0.
    EXPECT_TRUE (isBlank (paintComponent (button, scale)));

    // Hover gives a wash of alpha 0x0F and press 0x1F at the centre, while column 2, where other
    // buttons draw their outline, stays transparent.
    for (auto [state, alpha] :
         {std::pair{juce::Button::buttonOver, 0x0F}, std::pair{juce::Button::buttonDown, 0x1F}})
    {
        button.setState (state);
        const auto image = paintComponent (button, scale);
        EXPECT_EQ (image.getPixelAt (image.getWidth() / 2, image.getHeight() / 2).getAlpha(), alpha);
        EXPECT_EQ (image.getPixelAt (2, image.getHeight() / 2).getAlpha(), 0) << "no outline";
    }

    button.setLookAndFeel (nullptr);
}

TEST (OrvaneLookAndFeelButtonTest, CaptionOfADisabledButtonStaysFaint)
{
    OrvaneLookAndFeel lookAndFeel;
    juce::Component parent;
    // The look-and-feel is set on the parent only; the button finds it through its parent.
    parent.setLookAndFeel (&lookAndFeel);
    juce::TextButton button ("MENU");
    parent.addAndMakeVisible (button);
    button.setBounds (0, 0, 60, 20);
    // A white caption colour makes the brightest pixel's alpha depend only on how the caption is
    // faded: 0xFF when enabled.
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::white);

    const auto maxAlphaOfCaption = [&]
    {
        // Only drawButtonText is called, so the image holds the caption alone; 240 x 80 pixels at
        // scale 4 cover the button's 60 x 20 units.
        const auto image =
            paintInto (240, 80, scale,
                       [&] (juce::Graphics& g) { lookAndFeel.drawButtonText (g, button, false, false); });
        int maxAlpha = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                maxAlpha = std::max (maxAlpha, (int)image.getPixelAt (x, y).getAlpha());
        return maxAlpha;
    };

    EXPECT_EQ (maxAlphaOfCaption(), 0xFF);

    button.setEnabled (false);
    // Disabled, the brightest caption pixel drops to alpha 0x59.
    EXPECT_EQ (maxAlphaOfCaption(), 0x59);

    button.setEnabled (true);
    // Re-enabling the button but disabling the parent gives the same faint caption, because a JUCE
    // component reports itself disabled while any parent is disabled.
    parent.setEnabled (false);
    EXPECT_EQ (maxAlphaOfCaption(), 0x59) << "a disabled parent disables the caption too";

    parent.setLookAndFeel (nullptr);
}

TEST (OrvaneLookAndFeelButtonTest, FontsFollowTheirHeights)
{
    OrvaneLookAndFeel lookAndFeel;
    juce::TextButton button;

    // Text button fonts are 0.55 of the button height: 20 gives 11 and 16 gives 8.8, and they are
    // not bold; the popup menu font is 12 high.
    EXPECT_FLOAT_EQ (lookAndFeel.getTextButtonFont (button, 20).getHeight(), 11.0f);
    EXPECT_FLOAT_EQ (lookAndFeel.getTextButtonFont (button, 16).getHeight(), 8.8f);
    EXPECT_FALSE (lookAndFeel.getTextButtonFont (button, 16).isBold());
    EXPECT_FLOAT_EQ (lookAndFeel.getPopupMenuFont().getHeight(), 12.0f);
}

TEST (OrvaneLookAndFeelButtonTest, SwitchLooksTheSameHoveredAndPressed)
{
    OrvaneLookAndFeel lookAndFeel;

    // All four combinations of style and toggle state are checked; a fresh switch per combination
    // keeps one case's state out of the next.
    for (bool dark : {false, true})
    {
        for (bool on : {false, true})
        {
            SCOPED_TRACE (juce::String (dark ? "dark " : "light ") + (on ? "on" : "off"));
            juce::ToggleButton toggle ("MONO");
            toggle.setLookAndFeel (&lookAndFeel);
            toggle.setSize (50, 18);
            Keys::dark.set (toggle, dark);
            toggle.setToggleState (on, juce::dontSendNotification);

            const auto idle = paintComponent (toggle, scale);
            // On switches take the accent outline in both styles; off switches take their style's
            // own outline.
            const auto expectedOutline =
                on ? juce::Colour (0xFFD4A843)
                   : (dark ? juce::Colour (0xFF3A3530) : juce::Colour (lightOutline));
            EXPECT_TRUE (colourNear (idle.getPixelAt (2, idle.getHeight() / 2), expectedOutline, 3));

            // Hovered and pressed paints must reproduce the idle image pixel for pixel, so a
            // switch gives no hover or press feedback.
            for (auto state : {juce::Button::buttonOver, juce::Button::buttonDown})
            {
                toggle.setState (state);
                EXPECT_TRUE (sameImage (paintComponent (toggle, scale), idle));
            }

            toggle.setLookAndFeel (nullptr);
        }
    }
}

namespace
{
// Fixture for a toggle marked as a rendered-design button; the look-and-feel is never attached,
// and drawToggleButton is called on it directly.
struct Lamp
{
    OrvaneLookAndFeel lookAndFeel;
    juce::ToggleButton button{"SAW"};

    Lamp()
    {
        button.setSize (60, 20);
        Keys::renderedDesignButton.set (button, true);
    }

    // Painted unclipped into an image with a 30-unit margin around the button.
    juce::Image paint()
    {
        // The 30-unit origin moves the button to image pixel 120, so glow drawn beyond the
        // button's bounds still lands inside the 480 x 320 image.
        return paintInto (120 * 4, 80 * 4, scale,
                          [this] (juce::Graphics& g)
                          { lookAndFeel.drawToggleButton (g, button, false, false); },
                          {30.0f, 30.0f});
    }

    // Maps a point in button units to its image pixel by adding the 30-unit margin and scaling:
    // (4, 10) reads pixel (136, 160).
    static juce::Colour at (const juce::Image& image, float x, float y)
    {
        return image.getPixelAt ((int)((x + 30.0f) * scale), (int)((y + 30.0f) * scale));
    }

    // The darkest opaque pixel inside the button: the caption's colour where a glyph covers it.
    static juce::Colour darkestInside (const juce::Image& image)
    {
        // Starts at opaque white, so any darker opaque pixel replaces it; if none is darker, white
        // comes back.
        juce::Colour darkest (0xFFFFFFFF);
        // Rows 120 to 199 and columns 120 to 359 are the button's 60 x 20 units after the margin
        // and scale.
        for (int y = 30 * 4; y < 50 * 4; ++y)
            for (int x = 30 * 4; x < 90 * 4; ++x)
            {
                const auto p = image.getPixelAt (x, y);
                if (p.getAlpha() == 0xFF && p.getPerceivedBrightness() < darkest.getPerceivedBrightness())
                    darkest = p;
            }
        return darkest;
    }
};
} // namespace

TEST (OrvaneLookAndFeelButtonTest, UnlitLampDrawsOnlyItsCaption)
{
    Lamp lamp;
    const auto image = lamp.paint();

    // Every opaque pixel must be exactly the caption colour and there must be more than 50 of
    // them, so the unlit lamp draws text only.
    int painted = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (const auto p = image.getPixelAt (x, y); p.getAlpha() == 0xFF)
            {
                ++painted;
                EXPECT_TRUE (colourNear (p, juce::Colour (0xFF2A2520), 0)) << x << ", " << y;
            }

    EXPECT_GT (painted, 50) << "the caption is drawn";
    EXPECT_EQ (Lamp::at (image, 4, 10).getAlpha(), 0) << "no face";
    EXPECT_EQ (Lamp::at (image, 30, -6).getAlpha(), 0) << "no glow";
}

TEST (OrvaneLookAndFeelButtonTest, LitLampGlowsBeyondItsBoundsAroundALitFace)
{
    Lamp lamp;
    lamp.button.setToggleState (true, juce::dontSendNotification);
    const auto image = lamp.paint();

    // Probes above and left of the button read glow, while (-29, -29), one unit inside the image
    // corner, is clear again.
    EXPECT_GT (Lamp::at (image, 30, -6).getAlpha(), 0) << "glow above the button";
    EXPECT_GT (Lamp::at (image, -8, 10).getAlpha(), 0) << "glow left of the button";
    EXPECT_EQ (Lamp::at (image, -29, -29).getAlpha(), 0) << "the glow fades out";

    const auto face = Lamp::at (image, 4, 15);
    // A lit face reads a red channel above 230 near its left edge, and the caption over it is
    // expected near 0xFF6A5140 rather than the unlit caption colour.
    EXPECT_GT (face.getRed(), 230);
    EXPECT_TRUE (colourNear (Lamp::darkestInside (image), juce::Colour (0xFF6A5140), 2));

    // Without glow only the face layers remain: nothing outside the face and its shadow.
    Keys::renderedButtonGlowStrength.set (lamp.button, 0.0);
    const auto bare = lamp.paint();
    // Face inset one unit from the 60 x 20 button, with 1.2 units added to its height for the
    // shadow; expanding by 0.5 admits antialiased edges, giving 0.5 to 59.5 across and 0.5 to 20.7
    // down.
    const juce::Rectangle<float> faceWithShadow (1.0f, 1.0f, 58.0f, 18.0f + 1.2f);

    for (int y = 0; y < bare.getHeight(); ++y)
        for (int x = 0; x < bare.getWidth(); ++x)
        {
            // Converts each pixel back to button units: pixel (120, 120) is unit (0, 0).
            const juce::Point<float> unit ((float)x / scale - 30.0f, (float)y / scale - 30.0f);
            if (!faceWithShadow.expanded (0.5f).contains (unit))
            {
                ASSERT_EQ (bare.getPixelAt (x, y).getAlpha(), 0) << unit.toString();
            }
        }

    // Removing the glow leaves the caption colour over the face unchanged.
    EXPECT_TRUE (colourNear (Lamp::darkestInside (bare), juce::Colour (0xFF6A5140), 2));
}

TEST (OrvaneLookAndFeelButtonTest, ComboBoxStyleFollowsItsBackgroundBrightness)
{
    struct Case
    {
        juce::uint32 background, fill, arrow;
    };
    const Case cases[] = {
        {0xFF4D2010, panelBackground, 0xFF2A2520}, // brightest byte 77: light
        {0xFF4C2010, 0xFF4C2010, 0xFFFFFFFF},      // 76: dark, filled with its own colour
        {0xFF302C28, 0xFF302C28, 0xFFFFFFFF},      // the default colour
    };

    OrvaneLookAndFeel lookAndFeel;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::Colour (c.background).toDisplayString (true));
        juce::ComboBox box;
        // Only the background colour is set; the same brightness threshold as for buttons picks
        // the style, and the dark style fills with the background itself and draws a white arrow.
        box.setColour (juce::ComboBox::backgroundColourId, juce::Colour (c.background));
        // drawComboBox is called directly for an 80 x 20 box whose button area spans the whole
        // box, not pressed, painted at scale 4 into 320 x 80 pixels.
        const auto image = paintInto (80 * 4, 20 * 4, scale,
                                      [&] (juce::Graphics& g)
                                      { lookAndFeel.drawComboBox (g, 80, 20, false, 0, 0, 80, 20, box); });

        // Unit (20, 10) lies left of the arrow, so it reads the body fill.
        EXPECT_TRUE (colourNear (image.getPixelAt (20 * 4, 10 * 4), juce::Colour (c.fill), 0));
        // Inside the arrow: x 71 of 68..74, y 9 of 8..13.
        EXPECT_TRUE (colourNear (image.getPixelAt (71 * 4, 9 * 4 + 1), juce::Colour (c.arrow), 0));
    }
}
