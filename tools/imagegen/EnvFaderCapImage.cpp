#include "ImageDrawings.h"

namespace imagegen
{
namespace
{
constexpr int kSize = 200;

// Everything visible stays inside this box; the overlay relies on the rest being transparent.
const juce::Rectangle<int> kVisibleBox{52, 73, 80, 74};

// The cap body covers the rounded rectangle the overlay fills beneath it, (77.3, 72.7, 54.4, 31.6)
// in image pixels, apart from the fractions of a pixel that fall outside the visible box; its corners
// are a little tighter than that rectangle's, so they cover it too.
const juce::Rectangle<float> kBody{77.0f, 73.0f, 55.0f, 31.5f};
constexpr float kCorner = 3.0f;

// Rim and centre line at the weight of the mixer's vector fader cap (1 and 2.4 design units),
// at twice the design size.
constexpr float kRimWidth = 2.0f;
constexpr float kLineHeight = 4.8f;
constexpr float kLineWidth = 34.0f;
} // namespace

juce::Image drawEnvFaderCap()
{
    juce::Image image (juce::Image::ARGB, kSize, kSize, true);
    juce::Graphics g (image);
    g.reduceClipRegion (kVisibleBox);

    juce::Path bodyPath;
    bodyPath.addRoundedRectangle (kBody, kCorner);

    // Shadow to the lower left, as the knob's. It is moved left and down by about its blur, so it has
    // faded out at the body's right and top edges, where the visible box ends.
    juce::DropShadow (juce::Colour (0x66000000), 9, {-8, 10}).drawForPath (g, bodyPath);

    g.setColour (juce::Colour (0xff37322b));
    g.fillRoundedRectangle (kBody, kCorner);

    // A faint light on the upper half of the body.
    {
        juce::ColourGradient light (juce::Colours::white.withAlpha ((juce::uint8)0x14), kBody.getX(),
                                    kBody.getY(), juce::Colours::white.withAlpha ((juce::uint8)0),
                                    kBody.getX() + 0.35f * kBody.getWidth(), kBody.getCentreY() + 2.0f,
                                    false);
        g.setGradientFill (light);
        g.fillRoundedRectangle (kBody, kCorner);
    }

    g.setColour (juce::Colour (0xff7a7266));
    g.drawRoundedRectangle (kBody.reduced (0.5f * kRimWidth), kCorner - 0.5f * kRimWidth, kRimWidth);

    const auto centre = kBody.getCentre();
    g.setColour (juce::Colour (0xffe8dfd2));
    g.fillRoundedRectangle (juce::Rectangle<float> (kLineWidth, kLineHeight).withCentre (centre),
                            0.5f * kLineHeight);

    return image;
}
} // namespace imagegen
