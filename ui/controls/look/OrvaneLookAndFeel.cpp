/*
 * Draws the panel's buttons, toggles, combo boxes, linear sliders and knobs. Each framework
 * override picks a private routine from the LookHintKeys properties that the control's owner set
 * on the component, and only the linear-slider override falls back to the stock LookAndFeel_V4
 * drawing. Knobs share two process-wide resources, each built once on first use: a calibration
 * table, parsed from the file named by the ORVANE_KNOB_CALIB environment variable, and an embedded
 * dark-knob image. Apart from those and the colours set in the constructor, the routines keep no
 * state between paints and draw in the component's local coordinates.
 */
#include "ui/controls/look/OrvaneLookAndFeel.h"

#include "ui/controls/look/LookHintKeys.h"

#include <BinaryData.h>

#include <algorithm>
#include <cmath>

namespace
{
namespace Keys = LookHintKeys;

// The component's bounds less one pixel all round, sizes never negative.
juce::Rectangle<float> reducedByOne (const juce::Component& c)
{
    // Example: a 1 by 1 component gives a zero-sized rectangle at (1, 1) rather than a width of
    // -1, so the rounded-rectangle calls below never see negative sizes.
    return {1.0f, 1.0f, (float)std::max (0, c.getWidth() - 2), (float)std::max (0, c.getHeight() - 2)};
}

// Largest of red, green and blue as a fraction of full scale.
float brightnessOf (juce::Colour c)
{
    // Used to choose between dark and light styles against the 0.3 threshold. For example,
    // 0xFF302C28 peaks at 0x30 = 48, giving 0.188, which counts as dark; PANEL_BG peaks at 0xFA =
    // 250, giving 0.98, which counts as light.
    return (float)std::max ({c.getRed(), c.getGreen(), c.getBlue()}) / 255.0f;
}

// The colour with its alpha byte set from a fraction, rounded half away from zero.
juce::Colour withAlphaFraction (juce::Colour c, float fraction)
{
    // Example: 0.5 gives 127.5, which rounds to 128. The clamp keeps fractions above 1 or below 0,
    // such as a glow strength raised past 1, inside the byte range before the cast.
    const auto alpha = juce::jlimit (0.0f, 255.0f, std::round (fraction * 255.0f));
    return c.withAlpha ((juce::uint8)alpha);
}

// Sets the alpha byte exactly as given. Every caller here passes a byte literal between 0x00 and
// 0xFF.
juce::Colour withAlphaByte (juce::Colour c, int alpha)
{
    return c.withAlpha ((juce::uint8)alpha);
}

// A knob indicator: a rounded bar given in a frame whose origin is the pivot and whose negative y
// axis points at angle 0, turned clockwise by `angle` around the pivot.
void fillIndicator (juce::Graphics& g, juce::Rectangle<float> bar, float corner, float angle,
                    juce::Point<float> pivot, juce::Colour colour)
{
    // The bar is built around the origin. Rotating first and translating second makes it swing
    // about the pivot rather than about the component's corner.
    juce::Path path;
    path.addRoundedRectangle (bar, corner);
    g.setColour (colour);
    g.fillPath (path, juce::AffineTransform::rotation (angle).translated (pivot));
}

// Both keys read 0 when absent, so an unflagged knob has its indicator on the knob's own centre.
juce::Point<float> indicatorOffsetOf (const juce::Component& c)
{
    return {Keys::renderedIndicatorOffsetX.of (c), Keys::renderedIndicatorOffsetY.of (c)};
}

// A function-local static, so the file is read and parsed on first use only, once per process,
// with the language guaranteeing one initialisation across threads. Later edits to the file are
// not seen until the process restarts. An unset variable gives an empty path, which loadText turns
// into empty text and parse into an empty table, so every lookup finds nothing.
const KnobCalibration::Map& processCalibrationTable()
{
    static const KnobCalibration::Map table = KnobCalibration::parse (
        KnobCalibration::loadText (juce::SystemStats::getEnvironmentVariable ("ORVANE_KNOB_CALIB", {})));
    return table;
}

// Decodes the embedded dark-knob image; an invalid image makes dark image knobs draw their vector
// fallback.
juce::Image decodeDarkKnobImage()
{
    // When the bytes do not decode, loadFrom returns an invalid image, and callers test isValid
    // before drawing it.
    return juce::ImageFileFormat::loadFrom (BinaryData::dark_knob_png, (size_t)BinaryData::dark_knob_pngSize);
}

// Image geometry of the dark knob: the knob's centre in image pixels and its diameter.
constexpr float knobImageAnchorX = 74.5f;
constexpr float knobImageAnchorY = 71.5f;
constexpr float knobImageDiameter = 82.0f;
} // namespace

// Default colours for any component that does not set its own. The dark button and combo-box fill
// of 0xFF302C28 falls under the 0.3 brightness threshold, so unstyled text buttons and combo boxes
// take the dark branches below.
OrvaneLookAndFeel::OrvaneLookAndFeel()
{
    setColour (juce::ResizableWindow::backgroundColourId, windowBackground);
    setColour (juce::Slider::thumbColourId, thumbFill);
    setColour (juce::Slider::rotarySliderFillColourId, accent);
    setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (0xFF3A3530));
    setColour (juce::Slider::textBoxTextColourId, textPrimary);
    // Fully transparent, so slider text boxes show no outline.
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000));
    setColour (juce::Label::textColourId, textPrimary);
    setColour (juce::TextButton::buttonColourId, juce::Colour (0xFF302C28));
    setColour (juce::TextButton::textColourOnId, textPrimary);
    setColour (juce::TextButton::textColourOffId, textPrimary);
    setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xFF302C28));
    setColour (juce::ComboBox::textColourId, textPrimary);
}

OrvaneLookAndFeel::~OrvaneLookAndFeel() = default;

//==============================================================================================
// Buttons, toggles, combo boxes

void OrvaneLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                              const juce::Colour& backgroundColour,
                                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // Shared by every branch, so the 1-pixel outline stroke stays inside the component.
    const auto r = reducedByOne (button);

    // Wash-only buttons draw nothing when idle. Hover and press lay a faint textPrimary wash, 0x0F
    // or 0x1F alpha, over whatever lies behind the button.
    if (Keys::transparentButton.of (button))
    {
        if (!shouldDrawButtonAsHighlighted && !shouldDrawButtonAsDown)
            return;

        g.setColour (withAlphaByte (textPrimary, shouldDrawButtonAsDown ? 0x1F : 0x0F));
        g.fillRoundedRectangle (r, 3.0f);
        return;
    }

    const bool toggled = button.getToggleState();
    // An explicitly set dark key wins, even when it is false, which forces the light style. Only
    // when the key is absent does the background colour decide, through brightnessOf below 0.3.
    const bool darkStyle =
        Keys::dark.isSetOn (button) ? Keys::dark.of (button) : brightnessOf (backgroundColour) < 0.3f;

    if (darkStyle)
    {
        // The dark style keeps the button's own colour and only brightens it: 15% when pressed, 8%
        // on hover. The outline turns accent when the button is toggled on.
        auto fill = backgroundColour;
        if (shouldDrawButtonAsDown)
            fill = fill.brighter (0.15f);
        else if (shouldDrawButtonAsHighlighted)
            fill = fill.brighter (0.08f);

        g.setColour (fill);
        g.fillRoundedRectangle (r, 3.0f);
        g.setColour (toggled ? accent : darkOutline);
        g.drawRoundedRectangle (r, 3.0f, 1.0f);
        return;
    }

    // The light style ignores the button colour entirely and always starts from PANEL_BG,
    // darkening it slightly when pressed or hovered.
    auto fill = OrvaneColors::PANEL_BG;
    if (shouldDrawButtonAsDown)
        fill = fill.darker (0.05f);
    else if (shouldDrawButtonAsHighlighted)
        fill = fill.darker (0.02f);

    g.setColour (fill);
    g.fillRoundedRectangle (r, 3.0f);
    // A 0x4C alpha is about 30% of textPrimary, which gives a soft outline when the button is not
    // toggled.
    g.setColour (toggled ? accent : withAlphaByte (textPrimary, 0x4C));
    g.drawRoundedRectangle (r, 3.0f, 1.0f);
}

juce::Font OrvaneLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // The size follows the height but is capped at 11: a 16 px button gets 8.8, while a 24 px
    // button would get 13.2 and is held at 11.
    return juce::Font (std::min ((float)buttonHeight * 0.55f, 11.0f), juce::Font::plain);
}

void OrvaneLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setFont (getTextButtonFont (button, button.getHeight()));

    // Takes the on or off text colour from the button itself, so per-button colour overrides win
    // over the defaults from the constructor.
    auto colour = button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                             : juce::TextButton::textColourOffId);
    // Disabled text replaces the alpha with 0x59, roughly 35%, rather than scaling the colour's
    // existing alpha.
    if (!button.isEnabled())
        colour = withAlphaByte (colour, 0x59);

    g.setColour (colour);
    // A 2 px inset on each side. Ellipsis is off, so long labels are not shortened with "...".
    g.drawText (button.getButtonText(),
                juce::Rectangle<int> (2, 0, std::max (0, button.getWidth() - 4), button.getHeight()),
                juce::Justification::centred, false);
}

void OrvaneLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    // The lamp style is chosen only by renderedDesignButton; every other toggle gets the plain
    // switch style.
    if (Keys::renderedDesignButton.of (button))
        drawLampButton (g, button);
    else
        drawSwitchButton (g, button);
}

void OrvaneLookAndFeel::drawSwitchButton (juce::Graphics& g, juce::ToggleButton& button)
{
    const auto r = reducedByOne (button);
    const bool toggled = button.getToggleState();
    juce::Colour textColour;

    // Unlike text buttons, only the flag's value counts here: an absent dark key means the light
    // style.
    if (Keys::dark.of (button))
    {
        // A toggled dark switch fills with a translucent accent, 0x40 alpha; an untoggled one uses
        // the solid dark grey.
        g.setColour (toggled ? withAlphaByte (accent, 0x40) : juce::Colour (0xFF302C28));
        g.fillRoundedRectangle (r, 3.0f);
        g.setColour (toggled ? accent : darkOutline);
        g.drawRoundedRectangle (r, 3.0f, 1.0f);
        textColour = juce::Colours::white;
    }
    else
    {
        // A toggled light switch gets a much fainter accent tint, 0x1A alpha, over the light panel
        // colour.
        g.setColour (toggled ? withAlphaByte (accent, 0x1A) : OrvaneColors::PANEL_BG);
        g.fillRoundedRectangle (r, 3.0f);
        g.setColour (toggled ? accent : withAlphaByte (textPrimary, 0x4C));
        g.drawRoundedRectangle (r, 3.0f, 1.0f);
        textColour = textPrimary;
    }

    g.setColour (textColour);
    g.setFont (juce::Font (11.0f, juce::Font::plain));
    // Here ellipsis is on, so text that does not fit the inner rectangle is cut short.
    g.drawText (button.getButtonText(), r, juce::Justification::centred, true);
}

void OrvaneLookAndFeel::drawLampButton (juce::Graphics& g, juce::ToggleButton& button)
{
    // All lamp geometry comes from component properties, with LookHintKeys supplying defaults for
    // any that are absent: a 1 px face inset, a radius of 4, 11 pt text and a glow strength of
    // 0.72.
    const float insetX = Keys::renderedButtonInsetX.of (button);
    const float insetY = Keys::renderedButtonInsetY.of (button);
    const float offsetX = Keys::renderedButtonOffsetX.of (button);
    const float offsetY = Keys::renderedButtonOffsetY.of (button);
    const float radius = Keys::renderedButtonRadius.of (button);
    const float textSize = Keys::renderedButtonTextSize.of (button);
    const float textOffsetX = Keys::renderedButtonTextOffsetX.of (button);
    const float textOffsetY = Keys::renderedButtonTextOffsetY.of (button);
    const float glowInsetX = Keys::renderedButtonGlowInsetX.of (button);
    const float glowInsetY = Keys::renderedButtonGlowInsetY.of (button);
    const float glowOffsetX = Keys::renderedButtonGlowOffsetX.of (button);
    const float glowOffsetY = Keys::renderedButtonGlowOffsetY.of (button);
    const float strength = Keys::renderedButtonGlowStrength.of (button);

    // An untoggled lamp draws only its label in textPrimary, leaving the surrounding art visible;
    // the glow and the lit face appear only while the toggle is on.
    const auto width = (float)button.getWidth();
    const auto height = (float)button.getHeight();
    auto textColour = textPrimary;

    if (button.getToggleState())
    {
        // The glow core has its own insets and offsets, separate from the face, so the glow can be
        // placed independently of the lit face.
        const juce::Rectangle<float> core (glowInsetX + glowOffsetX, glowInsetY + glowOffsetY,
                                           std::max (0.0f, width - 2.0f * glowInsetX),
                                           std::max (0.0f, height - 2.0f * glowInsetY));
        // The corner radius grows with each layer's spread, so the outer layers round off more
        // than the face does.
        const float baseCorner = radius + 0.7f;

        // Outer glow, widest and faintest first.
        const juce::Colour outerGlow (0xFFD6C5A6);
        // Drawn from the widest to the narrowest so that the layers stack up toward the core. At i
        // = 12 the spread is 16.7 px with alpha strength × 0.008; at i = 1 it is about 2.49 px
        // with alpha about strength × 0.042. With the default strength of 0.72 that is roughly
        // alpha 1 at the outside and 8 nearest the core.
        for (int i = 12; i >= 1; --i)
        {
            // Each layer sits 0.55 px lower than centred, so the glow falls slightly below the
            // lamp.
            const float t = (float)i / 12.0f;
            const float grow = 1.2f + 15.5f * t;
            g.setColour (withAlphaFraction (outerGlow, strength * (0.008f + 0.037f * (1.0f - t))));
            g.fillRoundedRectangle (core.getX() - grow, core.getY() - grow + 0.55f,
                                    std::max (0.0f, core.getWidth() + 2.0f * grow),
                                    std::max (0.0f, core.getHeight() + 2.0f * grow),
                                    baseCorner + 0.7f * grow);
        }

        // Inner glow: six layers closing in on the core, each a little stronger.
        const juce::Colour innerGlow (0xFFFFF7E8);
        // The spreads step down evenly by about 0.933 px, from 6 to 1.33, while the alphas step up
        // by about 0.0103, from 0.026 to 0.078. Each nearer layer is both tighter and stronger.
        static constexpr float innerGrow[] = {6.0f, 5.0666666f, 4.1333332f, 3.2f, 2.2666667f, 1.3333334f};
        static constexpr float innerAlpha[] = {0.026f, 0.036333334f, 0.046666667f,
                                               0.057f, 0.06733333f,  0.07766666f};
        for (int k = 0; k < 6; ++k)
        {
            const float e = innerGrow[k];
            g.setColour (withAlphaFraction (innerGlow, strength * innerAlpha[k]));
            g.fillRoundedRectangle (core.getX() - e, core.getY() - e + 0.35f,
                                    std::max (0.0f, core.getWidth() + 2.0f * e),
                                    std::max (0.0f, core.getHeight() + 2.0f * e), baseCorner + 0.58f * e);
        }

        // A 1.05 px rim just outside the core sharpens the glow's inner edge.
        g.setColour (withAlphaFraction (innerGlow, strength * 0.13f));
        g.drawRoundedRectangle (core.getX() - 1.0f, core.getY() - 1.0f,
                                std::max (0.0f, core.getWidth() + 2.0f),
                                std::max (0.0f, core.getHeight() + 2.0f), baseCorner + 1.1f, 1.05f);

        // The lit face.
        const juce::Rectangle<float> face (insetX + offsetX, insetY + offsetY,
                                           std::max (0.0f, width - 2.0f * insetX),
                                           std::max (0.0f, height - 2.0f * insetY));
        // A faint shadow 1.2 px below the face, then the face itself, nearly opaque.
        g.setColour (juce::Colour (0x24000000));
        g.fillRoundedRectangle (face.translated (0.0f, 1.2f), radius);
        g.setColour (juce::Colour (0xD1FBF7EF));
        g.fillRoundedRectangle (face, radius);
        g.setColour (withAlphaByte (juce::Colours::white, 0x45));
        // A white highlight over the top 46% of the face, followed by a 0.55 px accent hairline
        // drawn just inside its edge.
        g.fillRoundedRectangle (face.withHeight (0.46f * face.getHeight()), radius);
        g.setColour (withAlphaByte (accent, 0x38));
        g.drawRoundedRectangle (face.getX() + 0.25f, face.getY() + 0.25f,
                                std::max (0.0f, face.getWidth() - 0.5f),
                                std::max (0.0f, face.getHeight() - 0.5f), radius, 0.55f);

        // A lit lamp switches its label from textPrimary to this warmer brown.
        textColour = juce::Colour (0xFF6A5140);
    }

    g.setColour (textColour);
    g.setFont (juce::Font (textSize, juce::Font::plain));
    // The text box is the full component shifted by the text offsets; it is not the face, so face
    // insets do not move the label.
    g.drawText (button.getButtonText(), juce::Rectangle<float> (textOffsetX, textOffsetY, width, height),
                juce::Justification::centred, true);
}

juce::Font OrvaneLookAndFeel::getPopupMenuFont()
{
    return juce::Font (12.0f, juce::Font::plain);
}

void OrvaneLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                      juce::ComboBox& box)
{
    // The background is read from the box, so a box whose colour is set bright gets the light
    // style.
    const auto background = box.findColour (juce::ComboBox::backgroundColourId);
    const juce::Rectangle<float> r (0.0f, 0.0f, (float)width, (float)height);
    juce::Colour arrowColour;

    // The light style ignores the box's colour and uses PANEL_BG with a thin 0.75 px outline. The
    // dark style fills with the box's own colour.
    if (brightnessOf (background) >= 0.3f)
    {
        g.setColour (OrvaneColors::PANEL_BG);
        g.fillRoundedRectangle (r, 3.0f);
        g.setColour (withAlphaByte (textPrimary, 0x4C));
        g.drawRoundedRectangle (r, 3.0f, 0.75f);
        arrowColour = textPrimary;
    }
    else
    {
        g.setColour (background);
        g.fillRoundedRectangle (r, 3.0f);
        g.setColour (darkOutline);
        g.drawRoundedRectangle (r, 3.0f, 1.0f);
        arrowColour = juce::Colours::white;
    }

    const float w = (float)width;
    const float midY = (float)height / 2.0f;
    juce::Path arrow;
    // A downward triangle 6 px wide and 5 px tall, sitting 6 to 12 px from the right edge and
    // centred vertically.
    arrow.addTriangle (w - 12.0f, midY - 2.0f, w - 6.0f, midY - 2.0f, w - 9.0f, midY + 3.0f);
    g.setColour (arrowColour);
    g.fillPath (arrow);
}

//==============================================================================================
// Linear sliders

void OrvaneLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                          float sliderPos, float minSliderPos, float maxSliderPos,
                                          juce::Slider::SliderStyle style, juce::Slider& slider)
{
    using Slider = juce::Slider;
    // The LinearBar style is checked by two branches below, so the test is done once here.
    const bool isBar = style == Slider::LinearBar;

    // The first matching branch wins, and each flag applies only to certain styles. Cycle sliders
    // must be horizontal; panel value boxes must be LinearBar; header value boxes must be either
    // bar style; dark faders must be vertical. An orvaneFader slider draws nothing in any style. A
    // LinearBar slider carrying both value-box flags gets the panel box.
    if (style == Slider::LinearHorizontal && Keys::orvaneCycleSlider.of (slider))
        drawCycleSlider (g, x, y, width, height, sliderPos);
    else if (isBar && Keys::orvanePanelValueBox.of (slider))
        drawPanelValueBox (g, x, y, width, height, slider);
    else if (Keys::orvaneHeaderValueBox.of (slider) && (isBar || style == Slider::LinearBarVertical))
        drawHeaderValueBox (g, x, y, width, height, slider);
    else if (style == Slider::LinearVertical && Keys::orvaneDarkFader.of (slider))
        drawDarkFader (g, x, y, width, height, sliderPos);
    else if (Keys::orvaneFader.of (slider))
        return; // the fader control and the panel art show it
    else
        juce::LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos,
                                                style, slider);
}

void OrvaneLookAndFeel::drawCycleSlider (juce::Graphics& g, int x, int y, int width, int height,
                                         float sliderPos)
{
    // The track is inset 1 px left and right and 4 px top and bottom, never with negative sizes.
    juce::Rectangle<float> track ((float)x + 1.0f, (float)y + 4.0f, (float)std::max (0, width - 2),
                                  (float)std::max (0, height - 8));
    // A track under 8 px is grown to 8 px about its own centre. Example: height 10 leaves a 2 px
    // track at y + 4; the new top is y + 4 + (2 - 8) / 2 = y + 1, and its centre stays at y + 5.
    if (track.getHeight() < 8.0f)
        track = track.withY (track.getY() + (track.getHeight() - 8.0f) / 2.0f).withHeight (8.0f);

    // The thumb and fill stop at the track ends even when the position handed in lies outside
    // them.
    const float p = juce::jlimit (track.getX(), track.getRight(), sliderPos);

    g.setColour (juce::Colour (0xFF47413B));
    g.fillRoundedRectangle (track, 3.0f);
    g.setColour (juce::Colour (0xFF5B5147));
    g.drawRoundedRectangle (track, 3.0f, 0.9f);

    // The fill is skipped when it would be 1 px or less, so a value at the minimum shows no
    // sliver.
    if (p - track.getX() > 1.0f)
    {
        g.setColour (withAlphaByte (accent, 0x61));
        g.fillRoundedRectangle (track.withWidth (p - track.getX()), 3.0f);
    }

    // An 8 px circle centred on the clamped position and on the track's centre line.
    const juce::Rectangle<float> thumb (p - 4.0f, track.getCentreY() - 4.0f, 8.0f, 8.0f);
    g.setColour (juce::Colour (0xFFF0EEE6));
    g.fillEllipse (thumb);
    g.setColour (juce::Colour (0xB21F1B17));
    g.drawEllipse (thumb, 0.8f);
}

void OrvaneLookAndFeel::drawPanelValueBox (juce::Graphics& g, int x, int y, int width, int height,
                                           juce::Slider& slider)
{
    // Draws only the value text, with no track or thumb, using the fixed palette colour rather
    // than the slider's colour.
    g.setColour (OrvaneColors::TEXT_PRIMARY);
    g.setFont (juce::Font (9.4f, juce::Font::plain));
    // getTextFromValue applies the slider's own formatting and suffix. The text sits 1 px higher
    // than centred.
    g.drawText (slider.getTextFromValue (slider.getValue()),
                juce::Rectangle<float> ((float)x, (float)y - 1.0f, (float)width, (float)height),
                juce::Justification::centred, false);
}

void OrvaneLookAndFeel::drawHeaderValueBox (juce::Graphics& g, int x, int y, int width, int height,
                                            juce::Slider& slider)
{
    // Draws only the value text, in bold 14 pt, squeezed sideways when it is too wide.
    const auto text = slider.getTextFromValue (slider.getValue());
    juce::Font font (14.0f, juce::Font::bold);

    juce::Rectangle<float> box;
    // A slider 2 px wide or less keeps an empty box at the origin.
    if (width - 2 > 0)
        box = {(float)x + 1.0f, (float)y, (float)(width - 2), (float)height};

    const float textWidth = font.getStringWidthFloat (text);
    // The squeeze ratio is the box width over the text width, but never below 0.55. With a 50 px
    // box, 80 px text gets 0.625, while 120 px text would get 0.42 and is held at 0.55. The test
    // on textWidth keeps the division away from zero.
    if (textWidth > box.getWidth() && textWidth > 0.0f)
        font.setHorizontalScale (std::max (box.getWidth() / textWidth, 0.55f));

    // The colour comes from the slider's text-box colour, which is textPrimary unless the slider
    // sets its own.
    g.setColour (slider.findColour (juce::Slider::textBoxTextColourId));
    g.setFont (font);
    g.drawText (text, box, juce::Justification::centred, false);
}

void OrvaneLookAndFeel::drawDarkFader (juce::Graphics& g, int x, int y, int width, int height,
                                       float sliderPos)
{
    // A 6 px wide track, centred horizontally and inset 6 px at top and bottom. Example: x = 0 and
    // width = 40 put the track at x = 17.
    const juce::Rectangle<float> track ((float)x + (float)(width - 6) / 2.0f, (float)y + 6.0f, 6.0f,
                                        (float)height - 12.0f);
    g.setColour (juce::Colour (0xFF191714));
    g.fillRoundedRectangle (track, 3.0f);
    g.setColour (juce::Colour (0xFF4A453E));
    g.drawRoundedRectangle (track, 3.0f, 0.8f);

    // Vertical positions grow downward, so the fill runs from the clamped value down to the
    // track's bottom and is skipped at 1 px or less.
    const float top = juce::jlimit (track.getY(), track.getBottom(), sliderPos);
    const float filled = track.getBottom() - top;
    if (filled > 1.0f)
    {
        g.setColour (juce::Colour (0xCC96762C));
        g.fillRoundedRectangle (track.getX(), top, 6.0f, filled, 3.0f);
    }

    // The cap follows the value itself, unclamped.
    const float cx = (float)x + (float)width / 2.0f;
    g.setColour (juce::Colour (0xFF37322B));
    // A 32 by 16 cap centred on cx, with a 20 by 2.4 line across its middle. With width = 40, cx =
    // 20 and the cap spans x = 4 to 36.
    g.fillRoundedRectangle (cx - 16.0f, sliderPos - 8.0f, 32.0f, 16.0f, 4.0f);
    g.setColour (juce::Colour (0xFF7A7266));
    g.drawRoundedRectangle (cx - 15.5f, sliderPos - 7.5f, 31.0f, 15.0f, 4.0f, 1.0f);
    g.setColour (juce::Colour (0xFFE8DFD2));
    g.fillRoundedRectangle (cx - 10.0f, sliderPos - 1.2f, 20.0f, 2.4f, 1.2f);
}

//==============================================================================================
// Knobs

void OrvaneLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                          float sliderPosProportional, float rotaryStartAngle,
                                          float rotaryEndAngle, juce::Slider& slider)
{
    // A knob counts as a character knob when its component name contains "character" in any case.
    // Such knobs get a larger margin and a wider indicator.
    const bool character = slider.getName().containsIgnoreCase ("character");
    // Knobs under 40 px tall use the small layout: 2 px side margins and 6 px lost at the bottom.
    const bool tall = height >= 40;

    juce::Rectangle<float> area;
    // Example: a 30 by 30 small knob at (0, 0) gets a 26 by 22 area and a radius of 11. A 60 by 60
    // tall knob gets a 10 px margin, a 40 by 40 area and a radius of 20.
    if (!character && !tall)
    {
        area = {(float)x + 2.0f, (float)y + 2.0f, (float)std::max (0, width - 4),
                (float)std::max (0, height - 8)};
    }
    else
    {
        const int margin = character ? 14 : 10;
        area = {(float)(x + margin), (float)(y + margin), (float)std::max (0, width - 2 * margin),
                (float)std::max (0, height - 2 * margin)};
    }

    // The radius is half the shorter side, so the knob stays round in a non-square area.
    const float radius = std::min (area.getWidth(), area.getHeight()) / 2.0f;
    const auto centre = area.getCentre();
    // A linear mapping of the proportional position. For example, a start angle of -2.4, an end
    // angle of 2.4 and a position of 0.5 give 0, which points the indicator straight up.
    const float angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);

    // A knob without the dark flag gets only its indicator bar; no knob body is drawn.
    if (!Keys::dark.of (slider))
    {
        drawPanelIndicatorKnob (g, slider, centre, radius, angle, character, tall);
        return;
    }

    // Dark knobs use 98% of the radius when character or tall, and 96% when small. For the small
    // example above that is 0.96 × 11 = 10.56.
    const float knobRadius = (character || tall ? 0.98f : 0.96f) * radius;

    // The checks run in order: indicator-only beats the image, and a missing or undecodable image
    // falls through to the vector knob.
    if (Keys::renderedDarkIndicatorOnly.of (slider))
    {
        drawDarkIndicatorKnob (g, slider, centre, knobRadius, angle);
        return;
    }

    if (Keys::renderedDarkKnobImage.of (slider))
    {
        const auto& image = darkKnobImage();
        if (image.isValid())
        {
            drawImageKnob (g, slider, image, centre, knobRadius, angle);
            return;
        }
    }

    drawDarkKnob (g, slider, centre, knobRadius, angle);
}

void OrvaneLookAndFeel::drawPanelIndicatorKnob (juce::Graphics& g, juce::Slider& slider,
                                                juce::Point<float> centre, float radius, float angle,
                                                bool character, bool tall)
{
    // An entry in the calibration table replaces the property-given offset outright instead of
    // adding to it. A knob with an empty component ID never matches an entry.
    const auto calibrated = KnobCalibration::lookUp (knobCalibration(), slider.getComponentID());
    const auto offset = calibrated ? *calibrated : indicatorOffsetOf (slider);

    struct BarShape
    {
        float width, gap, length;
        juce::Point<float> pivotShift;
    };
    // Each shape gives a width in pixels, a gap and a length as fractions of the radius, and a
    // fixed pivot shift in pixels.
    static constexpr BarShape characterBar{3.2f, 0.08f, 0.6f, {-1.0f, 0.0f}};
    static constexpr BarShape tallBar{2.2f, 0.18f, 0.48f, {-2.2f, -0.6f}};
    static constexpr BarShape smallBar{1.8f, 0.18f, 0.48f, {-2.2f, -0.6f}};
    const auto& shape = character ? characterBar : (tall ? tallBar : smallBar);

    // The bar starts gap × radius in from the rim and runs inward. Example: a character knob with
    // radius 30 has a bar from y = 0.08 × 30 - 30 = -27.6 to -9.6, 3.2 px wide.
    const juce::Rectangle<float> bar (-shape.width / 2.0f, shape.gap * radius - radius, shape.width,
                                      shape.length * radius);
    const auto colour =
        Keys::renderedLightIndicator.of (slider) ? juce::Colour (0xE0F2EEE6) : juce::Colour (0xE014110F);
    // Corners are 45% of the bar width, 1.44 px for the character bar. The pivot adds the shape's
    // fixed shift to the calibrated or property offset.
    fillIndicator (g, bar, 0.45f * shape.width, angle, centre + shape.pivotShift + offset, colour);
}

void OrvaneLookAndFeel::drawDarkIndicatorKnob (juce::Graphics& g, juce::Slider& slider,
                                               juce::Point<float> centre, float radius, float angle)
{
    // A hidden indicator leaves this style drawing nothing at all.
    if (Keys::renderedDarkIndicatorHidden.of (slider))
        return;

    // The bar spans 0.78 r to 0.30 r from the pivot, at 88% of the knob radius. Its corner of
    // 0.7975 is 55% of its 1.45 px width.
    const float r = 0.88f * radius;
    fillIndicator (g, {-0.725f, -0.78f * r, 1.45f, 0.48f * r}, 0.7975f, angle,
                   centre + indicatorOffsetOf (slider), juce::Colour (0xF5F6F0E8));
}

void OrvaneLookAndFeel::drawImageKnob (juce::Graphics& g, juce::Slider& slider, const juce::Image& image,
                                       juce::Point<float> centre, float radius, float angle)
{
    // The scale multiplies the knob's size in the image, and the offset moves only the image.
    const float scale = Keys::renderedDarkKnobScale.of (slider);
    const juce::Point<float> imageOffset (Keys::renderedDarkKnobOffsetX.of (slider),
                                          Keys::renderedDarkKnobOffsetY.of (slider));

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    // Maps the image's 82 px knob diameter onto 2 × radius × scale. Example: radius 41 with scale
    // 1 gives k = 1, so the anchor at (74.5, 71.5) lands exactly on centre plus offset.
    const float k = 2.0f * radius * scale / knobImageDiameter;
    const auto anchor = centre + imageOffset;
    g.drawImageTransformed (image, juce::AffineTransform::scale (k).translated (
                                       anchor.x - knobImageAnchorX * k, anchor.y - knobImageAnchorY * k));

    // The indicator turns around the knob's own centre, not the shifted image.
    const float r = radius * scale * Keys::renderedDarkIndicatorScale.of (slider);
    // With the default indicator scale, r = 0.76 × radius × scale. The bar is slightly wider than
    // the vector knob's, 1.55 px with a corner at 55% of that width.
    fillIndicator (g, {-0.775f, -0.76f * r, 1.55f, 0.54f * r}, 0.8525f, angle,
                   centre + indicatorOffsetOf (slider), juce::Colour (0xF5F6F0E8));
}

void OrvaneLookAndFeel::drawDarkKnob (juce::Graphics& g, juce::Slider& slider, juce::Point<float> centre,
                                      float radius, float angle)
{
    const float cx = centre.x, cy = centre.y, R = radius;

    // Soft drop shadow, widest and faintest first, falling below the knob.
    for (int k = 14; k >= 0; --k)
    {
        // At k = 14, t = 1 and alpha is 0; at k = 0, t = 0 and alpha is 0.07. The widest ring is
        // invisible, and the shadow darkens toward the tighter rings drawn last.
        const float t = (float)k / 14.0f;
        const float sx = 2.8f + 3.5f * t;
        const float sy = 1.8f + 2.6f * t;
        g.setColour (withAlphaFraction (juce::Colours::black, 0.07f * (1.0f - t * t)));
        // Each ring's centre sits 4 + 1.4 t px below and 2 t px left of the knob centre, so the
        // shadow falls down and a little to the left.
        g.fillEllipse (cx - R - sx - 2.0f * t, cy - R - sy + 4.0f + 1.4f * t, 2.0f * R + 2.0f * sx,
                       2.0f * R + 2.0f * sy);
    }

    // A linear gradient from upper left to lower right, with a mid stop at 42%, fills the whole
    // body.
    juce::ColourGradient body (juce::Colour (0xFF4B3B35), cx - 0.35f * R, cy - R, juce::Colour (0xFF080605),
                               cx + 0.45f * R, cy + R, false);
    body.addColour (0.42, juce::Colour (0xFF211916));
    g.setGradientFill (body);
    g.fillEllipse (cx - R, cy - R, 2.0f * R, 2.0f * R);

    // The cap is inset 1.9 px, leaving a visible rim of the body around it.
    const float R2 = R - 1.9f;
    juce::ColourGradient cap (juce::Colour (0xFF5B4B43), cx - 0.45f * R2, cy - R2, juce::Colour (0xFF14100E),
                              cx + 0.3f * R2, cy + R2, false);
    cap.addColour (0.35, juce::Colour (0xFF312621));
    cap.addColour (0.72, juce::Colour (0xFF1C1512));
    g.setGradientFill (cap);
    g.fillEllipse (cx - R2, cy - R2, 2.0f * R2, 2.0f * R2);

    // The final flag makes this gradient radial: white at 0x38 alpha, fading to clear, over an
    // ellipse in the upper left of the cap.
    juce::ColourGradient sheen (withAlphaByte (juce::Colours::white, 0x38), cx - 0.45f * R2, cy - 0.72f * R2,
                                withAlphaByte (juce::Colours::white, 0), cx + 0.3f * R2, cy + 0.15f * R2,
                                true);
    g.setGradientFill (sheen);
    g.fillEllipse (cx - 0.72f * R2, cy - 0.86f * R2, 1.25f * R2, 0.78f * R2);

    g.setColour (withAlphaByte (juce::Colours::white, 0x1C));
    g.drawEllipse (cx - R2 + 0.45f, cy - R2 + 0.45f, 2.0f * R2 - 0.9f, 2.0f * R2 - 0.9f, 0.7f);

    // A dark outline at 0x8C alpha around the full body, drawn after the faint white inner ring so
    // it sits on top.
    g.setColour (withAlphaByte (juce::Colours::black, 0x8C));
    g.drawEllipse (cx - R, cy - R, 2.0f * R, 2.0f * R, 0.9f);

    // With renderedLightIndicator the bar turns slightly whiter. It has the same geometry as
    // drawDarkIndicatorKnob but without the 0.88 factor.
    const auto indicatorColour =
        Keys::renderedLightIndicator.of (slider) ? juce::Colour (0xF5F6F0E8) : juce::Colour (0xF5E8DFD2);
    fillIndicator (g, {-0.725f, -0.78f * R, 1.45f, 0.48f * R}, 0.7975f, angle,
                   centre + indicatorOffsetOf (slider), indicatorColour);
}

//==============================================================================================
// Process-wide resources

std::optional<juce::Point<float>> OrvaneLookAndFeel::findCalibOverride (const juce::String& componentID)
{
    // Uses the same process-wide table as knobCalibration, so both see identical entries.
    return KnobCalibration::lookUp (processCalibrationTable(), componentID);
}

const juce::Image& OrvaneLookAndFeel::embeddedDarkKnobImage()
{
    // Decoded inside the static's own initialisation, so the framework's object counters for
    // images are set up before it and outlive it at exit.
    static juce::Image darkKnobImg = decodeDarkKnobImage();

    // An invalid decode is tried again on every later call, including each paint of a dark image
    // knob, until one succeeds.
    if (!darkKnobImg.isValid())
        darkKnobImg = decodeDarkKnobImage();

    return darkKnobImg;
}

const juce::Image& OrvaneLookAndFeel::darkKnobImage()
{
    // Every instance shares the one process-wide image.
    return embeddedDarkKnobImage();
}

const KnobCalibration::Map& OrvaneLookAndFeel::knobCalibration()
{
    // Every instance shares the one process-wide table; none keeps its own copy.
    return processCalibrationTable();
}
