/*
 * Draws and drives a pitch or modulation wheel. A press or drag sets the value from the pointer's
 * height through positionAt, which clamps it, repaints and calls onChange; releasing a bipolar
 * wheel sets it to 0 and reports that. paint decodes the slot image into a static shared by all
 * wheels, then hands size, value, kind and image to the static drawWheel. drawWheel builds the
 * picture from gradient and flat rectangles, clipped to the slot apart from the bevels and the
 * centre marks.
 */
#include "ui/controls/plain/ProphetWheel.h"

#include <BinaryData.h>

#include <cmath>

namespace
{
using Colour = juce::Colour;

// A two-point linear gradient; stops added at a position already taken go after it.
juce::ColourGradient gradient (Colour from, float x1, float y1, Colour to, float x2, float y2,
                               std::initializer_list<std::pair<double, juce::uint32>> stops = {})
{
    // The final false makes the gradient linear; each extra stop is a proportion from 0 at the
    // first point to 1 at the second.
    juce::ColourGradient result (from, x1, y1, to, x2, y2, false);
    for (const auto& [position, argb] : stops)
        result.addColour (position, Colour (argb));
    return result;
}

void fillWith (juce::Graphics& g, const juce::ColourGradient& fill, float x, float y, float w, float h)
{
    g.setGradientFill (fill);
    g.fillRect (juce::Rectangle<float> (x, y, w, h));
}

void fillWith (juce::Graphics& g, Colour colour, float x, float y, float w, float h)
{
    g.setColour (colour);
    g.fillRect (juce::Rectangle<float> (x, y, w, h));
}

// Rounds to the nearest whole alpha and clamps to 0..255, so an oversized or negative product
// still gives a valid byte.
juce::uint8 roundedAlpha (float a)
{
    return (juce::uint8)juce::jlimit (0, 255, (int)std::round (a));
}

juce::uint8 truncatedChannel (float c)
{
    return (juce::uint8)juce::jlimit (0, 255, (int)c);
}
} // namespace

ProphetWheel::ProphetWheel (bool isBipolar)
    : bipolar (isBipolar)
{
}

ProphetWheel::~ProphetWheel() = default;

void ProphetWheel::setValue (float newValue)
{
    value = bipolar ? juce::jlimit (-1.0f, 1.0f, newValue) : juce::jlimit (0.0f, 1.0f, newValue);
    repaint();
}

void ProphetWheel::positionAt (float y)
{
    const float travel = std::max (0.0f, (float)getHeight() - 4.0f);

    // A wheel under 5 pixels has no travel: the position is undefined, so nothing changes.
    if (travel <= 0.0f)
        return;

    // The travel leaves 2 px at top and bottom. At height 104 the travel is 100. Bipolar: y=52
    // gives 0, y=10 gives +1, and anything within 8 px of either end clamps to ±1. Unipolar: y=2
    // gives 1, y=52 gives 0.5 and y=102 gives 0.
    if (bipolar)
        value = juce::jlimit (-1.0f, 1.0f, (2.0f + 0.5f * travel - y) / (0.42f * travel));
    else
        value = juce::jlimit (0.0f, 1.0f, 1.0f - (y - 2.0f) / travel);

    repaint();
    if (onChange)
        onChange (value);
}

void ProphetWheel::mouseDown (const juce::MouseEvent& e)
{
    positionAt (e.position.y);
}

void ProphetWheel::mouseDrag (const juce::MouseEvent& e)
{
    positionAt (e.position.y);
}

void ProphetWheel::mouseUp (const juce::MouseEvent&)
{
    // A unipolar wheel keeps its last position; a bipolar one returns to 0 and reports it, even
    // when it was already 0.
    if (!bipolar)
        return;

    value = 0.0f;
    repaint();
    if (onChange)
        onChange (0.0f);
}

void ProphetWheel::paint (juce::Graphics& g)
{
    // Decoded once for every wheel; a failed decode is tried again at the next paint.
    static juce::Image slotMetal;

    if (!slotMetal.isValid())
        slotMetal = juce::ImageFileFormat::loadFrom (BinaryData::panel_metal_png,
                                                     (size_t)BinaryData::panel_metal_pngSize);

    drawWheel (g, (float)getWidth(), (float)getHeight(), value, bipolar, slotMetal);
}

void ProphetWheel::drawWheel (juce::Graphics& g, float W, float H, float value, bool bipolar,
                              const juce::Image& metal)
{
    // A 1 px margin runs all round; the slot starts at x=3 and the wheel 0.7 px inside it. At 30
    // by 100 this gives ih 98, cy 50, iw 28, sw 24 and ww 22.6.
    const float ih = std::max (0.0f, H - 2.0f);
    const float cy = 1.0f + ih / 2.0f;
    const float iw = std::max (0.0f, W - 2.0f);
    const float sw = std::max (0.0f, iw - 4.0f); // the slot: 3, 1, sw, ih
    const float ww = sw - 1.4f;                  // the wheel: 3.7, 1, ww, ih

    // Bevels at both sides of the slot.
    fillWith (g, gradient (Colour (0xFFF0F0F0u), 1.0f, cy, Colour (0xFF6E6E6Eu), 3.0f, cy), 1.0f, 1.0f, 2.0f,
              ih);
    fillWith (g, gradient (Colour (0xFF6E6E6Eu), iw - 1.0f, cy, Colour (0xFFF0F0F0u), iw + 1.0f, cy),
              iw - 1.0f, 1.0f, 2.0f, ih);

    // The slot metal, stretched to the slot (distorted, not cropped).
    if (!metal.isValid() || metal.getWidth() <= 0 || metal.getHeight() <= 0)
    {
        fillWith (g, Colour (0xFF0A0A0Au), 3.0f, 1.0f, sw, ih);
    }
    else
    {
        g.setOpacity (1.0f);
        // Scales the whole image onto the slot and moves it to the slot's corner: a 200 by 400
        // image on a 24 by 98 slot is scaled by 0.12 and 0.245.
        g.setFillType (juce::FillType (
            metal, juce::AffineTransform::scale (sw / (float)metal.getWidth(), ih / (float)metal.getHeight())
                       .translated (3.0f, 1.0f)));
        g.fillRect (juce::Rectangle<float> (3.0f, 1.0f, sw, ih));
    }

    fillWith (g,
              gradient (Colour (0x8C000000u), 3.0f, cy, Colour (0x1A000000u), 3.0f + sw / 2.0f, cy,
                        {{1.0, 0x8C000000u}}),
              3.0f, 1.0f, sw, ih);

    g.saveState();
    g.reduceClipRegion (3, 1, (int)std::round (sw), (int)std::round (ih));

    // Both kinds run -1..+1 for drawing; the ribs move by s.
    const float v = bipolar ? value : 2.0f * value - 1.0f;
    const float R = 0.72f * ih;
    const float s = 0.45f * v * R;

    fillWith (g,
              gradient (Colour (0xFF050505u), 3.7f, cy, Colour (0xFF2A2925u), 3.7f + 0.48f * ww, cy,
                        {{0.16, 0xFF11100Fu}, {0.58, 0xFF24231Fu}, {0.84, 0xFF0D0D0Cu}, {1.0, 0xFF020202u}}),
              3.7f, 1.0f, ww, ih);

    fillWith (g,
              gradient (Colour (0x44FFFFFFu), 0.0f, 1.0f, Colour (0x00000000u), 0.0f, cy,
                        {{0.48, 0x08000000u}, {1.0, 0x62000000u}}),
              3.7f, 1.0f, ww, ih);

    // Ribs 1.65 px apart; rib 0 carries the marker and sits at cy - s.
    if (R > 0.0f)
    {
        // Only ribs within R of the centre are visited: with s 15.9 and R 70.56, first is
        // ceil(-54.7/1.65) = -33 and last is floor(86.4/1.65) = 52.
        const int first = (int)std::ceil ((s - R) / 1.65f), last = (int)std::floor ((s + R) / 1.65f);

        for (int i = first; i <= last; ++i)
        {
            const float d = 1.65f * (float)i - s;
            const float t = d / R;
            if (std::abs (t) > 1.0f)
                continue;

            const float c = std::sqrt (std::max (0.0f, 1.0f - t * t));
            // c shrinks towards the top and bottom of the wheel, so the inset grows from 0.7 at
            // the centre to 3.8 at the ends and those ribs draw narrower.
            const float inset = 0.7f + 3.1f * (1.0f - c);
            const float x0 = 3.0f + inset;
            const float rw = sw - 2.0f * inset;
            // Skips ribs narrower than half a pixel; the negated test also skips a NaN width.
            if (!(rw > 0.5f))
                continue;

            // The lighting favours the upper half: at t=-0.5, c is about 0.866 and L about 1.07,
            // clamped to 1; at t=0.5, L is about 0.66.
            const float L = juce::jlimit (0.0f, 1.0f, (1.0f - 0.48f * t) * c);
            const float grey =
                20.0f + 46.0f * L + 5.0f * (0.5f + 0.5f * std::sin (5.37f * (1.65f * (float)i + 0.19f * s)));
            const float y = cy + d;

            fillWith (g,
                      Colour (truncatedChannel (grey), truncatedChannel (0.98f * grey),
                              truncatedChannel (0.88f * grey), (juce::uint8)0xEB),
                      x0, y, rw, 0.72f);
            fillWith (g, Colour (0xC7050504u), x0 + 0.25f, y + 0.82f, rw - 0.5f, 0.56f);

            // Rib 0 and every thirtieth rib on either side get the marker, because i % 30 is also
            // 0 for negative multiples.
            if (i % 30 == 0)
            {
                fillWith (g,
                          Colour ((juce::uint8)0xA7, (juce::uint8)0x9A, (juce::uint8)0x74,
                                  roundedAlpha (255.0f * std::min (1.0f, 0.42f + 0.44f * L))),
                          x0 + 0.35f, y - 0.18f, rw - 0.7f, 1.12f);
                fillWith (g,
                          Colour ((juce::uint8)0xFF, (juce::uint8)0xFF, (juce::uint8)0xFF,
                                  roundedAlpha (43.0f * L)),
                          x0 + 0.2f * rw, y - 0.06f, 0.52f * rw, 0.28f);
                fillWith (g, Colour (0xB8020201u), x0 + 0.45f, y + 1.18f, rw - 0.9f, 0.48f);
            }

            // Well-lit ribs get a highlight whose alpha rises from 0 at L=0.36 to 24 at L=1.
            if (L > 0.36f)
                fillWith (g,
                          Colour ((juce::uint8)0xFF, (juce::uint8)0xFF, (juce::uint8)0xFF,
                                  roundedAlpha (std::min (255.0f, (L - 0.36f) * 1.1f * 34.0f))),
                          x0 + 0.18f * rw, y + 0.08f, 0.48f * rw, 0.34f);
        }
    }

    fillWith (g,
              gradient (Colour (0x7A000000u), 3.7f, cy, Colour (0x00000000u), 3.7f + 0.32f * ww, cy,
                        {{0.68, 0x00000000u}, {1.0, 0x8C000000u}}),
              3.7f, 1.0f, ww, ih);
    fillWith (g,
              gradient (Colour (0x00FFFFFFu), 3.7f + 0.42f * ww, 1.0f, Colour (0x26FFFFFFu), 3.7f + 0.5f * ww,
                        1.0f, {{0.62, 0x0FFFFFFFu}, {1.0, 0x00FFFFFFu}}),
              3.7f + 0.3f * ww, 1.0f, 0.36f * ww, ih);

    // The top and bottom bands are each 18% of the slot height (about 17.6 px at ih 98) and fade
    // from opaque at the slot edge to clear.
    const float band = 0.18f * ih;
    fillWith (g, gradient (Colour (0xFF080808u), 0.0f, 1.0f, Colour (0x00080808u), 0.0f, 1.0f + band), 3.0f,
              1.0f, sw, band);
    fillWith (g,
              gradient (Colour (0xFF080808u), 0.0f, ih + 1.0f, Colour (0x00080808u), 0.0f, ih + 1.0f - band),
              3.0f, ih + 1.0f - band, sw, band);
    fillWith (g, gradient (Colour (0x30FFFFFFu), 0.0f, 1.0f, Colour (0x00FFFFFFu), 0.0f, cy), 3.0f, 1.0f, sw,
              0.5f * ih);
    fillWith (g, gradient (Colour (0x00000000u), 0.0f, cy, Colour (0x70000000u), 0.0f, ih + 1.0f), 3.0f, cy,
              sw, 0.5f * ih);

    g.restoreState();

    // Drawn after restoreState, so these 1 px marks at cy lie across both bevels, unclipped by the
    // slot.
    if (bipolar)
    {
        fillWith (g, Colour (0x35D4A843u), 1.0f, cy - 0.5f, 3.0f, 1.0f);
        fillWith (g, Colour (0x35D4A843u), iw - 2.0f, cy - 0.5f, 3.0f, 1.0f);
    }
}
