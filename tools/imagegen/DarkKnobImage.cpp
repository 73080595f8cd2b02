#include "ImageDrawings.h"

namespace imagegen
{
namespace
{
constexpr int kWidth = 139;
constexpr int kHeight = 144;

// The body is centred on the anchor that the look-and-feel places on the knob's centre; the top
// face sits above and right of it, as on a knob seen slightly from above, where the indicator
// offsets of the panels that show this picture expect it.
const juce::Point<float> kAnchor{74.5f, 71.5f};
constexpr float kBodyRadius = 41.0f;
const juce::Point<float> kFaceCentre{79.5f, 66.5f};
constexpr float kFaceRadius = 31.5f;

juce::Rectangle<float> circle (juce::Point<float> centre, float radius)
{
    return {centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius};
}
} // namespace

juce::Image drawDarkKnob()
{
    juce::Image image (juce::Image::ARGB, kWidth, kHeight, true);
    juce::Graphics g (image);

    const auto body = circle (kAnchor, kBodyRadius);
    juce::Path bodyPath;
    bodyPath.addEllipse (body);

    // Soft shadow falling to the lower left; at most half opacity and faded out well inside the
    // picture's edges.
    juce::DropShadow (juce::Colour (0x7a000000), 14, {-5, 7}).drawForPath (g, bodyPath);

    // Body: the same light-to-dark run as the vector-drawn dark knob, lit from the upper left.
    {
        const auto c = kAnchor;
        const float r = kBodyRadius;
        juce::ColourGradient grad (juce::Colour (0xff4b3b35), c.x - 0.35f * r, c.y - r,
                                   juce::Colour (0xff080605), c.x + 0.45f * r, c.y + r, false);
        grad.addColour (0.42, juce::Colour (0xff211916));
        g.setGradientFill (grad);
        g.fillEllipse (body);
    }

    // The side wall below the face turns away from the light: darken it towards the outer edge.
    {
        juce::ColourGradient wall (juce::Colours::transparentBlack, kFaceCentre.x, kFaceCentre.y,
                                   juce::Colour (0x73000000), kAnchor.x, kAnchor.y + kBodyRadius, true);
        wall.addColour (0.62, juce::Colours::transparentBlack);
        g.setGradientFill (wall);
        g.fillEllipse (body.reduced (1.0f));
    }

    // Step from face to wall: a dark lip under the face's lower-left edge keeps the face readable
    // when the picture is shown a few times smaller.
    g.setColour (juce::Colour (0x8c000000));
    g.fillEllipse (circle (kFaceCentre + juce::Point<float> (-0.9f, 1.3f), kFaceRadius + 1.6f));

    // Top face.
    const auto face = circle (kFaceCentre, kFaceRadius);
    {
        const auto c = kFaceCentre;
        const float r = kFaceRadius;
        juce::ColourGradient grad (juce::Colour (0xff5b4b43), c.x - 0.45f * r, c.y - r,
                                   juce::Colour (0xff14100e), c.x + 0.3f * r, c.y + r, false);
        grad.addColour (0.35, juce::Colour (0xff312621));
        grad.addColour (0.72, juce::Colour (0xff1c1512));
        g.setGradientFill (grad);
        g.fillEllipse (face);
    }

    // Sheen at the upper left of the face.
    {
        const auto c = kFaceCentre;
        const float r = kFaceRadius;
        juce::ColourGradient sheen (juce::Colours::white.withAlpha ((juce::uint8)0x38), c.x - 0.45f * r,
                                    c.y - 0.72f * r, juce::Colours::white.withAlpha ((juce::uint8)0),
                                    c.x + 0.3f * r, c.y + 0.15f * r, true);
        g.setGradientFill (sheen);
        g.fillEllipse (c.x - 0.72f * r, c.y - 0.86f * r, 1.25f * r, 0.78f * r);
    }

    // Face edge: catches the light at the upper left, fades towards the lower right.
    {
        const float inset = 0.15f * face.getWidth();
        juce::ColourGradient edge (juce::Colours::white.withAlpha ((juce::uint8)0x60), face.getX() + inset,
                                   face.getY() + inset, juce::Colours::white.withAlpha ((juce::uint8)0x08),
                                   face.getRight() - inset, face.getBottom() - inset, false);
        g.setGradientFill (edge);
        g.drawEllipse (face.reduced (0.9f), 1.8f);
    }

    // Body edge, kept inside the 82-pixel disc so the opaque outline stays exactly that size.
    g.setColour (juce::Colour (0x8c000000));
    g.drawEllipse (body.reduced (1.1f), 2.2f);

    return image;
}
} // namespace imagegen
