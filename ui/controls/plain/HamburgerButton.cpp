/*
 * Paints a button as a rounded dark face with three light rounded bars, inset 4 px at each side.
 * Hovering adds a faint white wash over the face, and pressing adds a stronger one.
 */
#include "ui/controls/plain/HamburgerButton.h"

HamburgerButton::HamburgerButton (const juce::String& name)
    : juce::Button (name)
{
}

HamburgerButton::~HamburgerButton() = default;

void HamburgerButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const float w = (float)getWidth(), h = (float)getHeight();
    const juce::Rectangle<float> face (0.0f, 0.0f, w, h);

    g.setColour (juce::Colour (0xFF302C28u));
    g.fillRoundedRectangle (face, 3.0f);

    if (highlighted || down)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (down ? 0x1A : 0x0D)));
        g.fillRoundedRectangle (face, 3.0f);
    }

    // Bars from 5.5 below the top to 5.5 above the bottom (for heights of 11 and more).
    const float barWidth = std::max (0.0f, w - 8.0f);
    // At height 24 the spread is 11.6, so the bars start at 5.5, 11.3 and 17.1, and the last one
    // ends at 18.5.
    const float spread = std::max (0.0f, h - 11.0f) - 1.4f;

    g.setColour (juce::Colour (0xFFD8D2C8u));
    for (int k = 0; k < 3; ++k)
        g.fillRoundedRectangle (4.0f, 5.5f + (float)k * spread / 2.0f, barWidth, 1.4f, 0.7f);
}
