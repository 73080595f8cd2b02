#pragma once

#include "ui/controls/look/LookHintKeys.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The look shared by the centred dialog overlays (save, Init confirm, update check, modulation
// matrix): the window dimmed almost to black, then a box with rounded corners and a thin outline.
namespace OverlayBox
{
inline const juce::Colour dimFill{0xF2000000};
inline const juce::Colour boxFill{0xF0201E1B};
inline const juce::Colour boxOutline{0xFF55524C};
constexpr float cornerSize = 8.0f;

// Dims everything under the clip and draws the box with its outline inside its bounds.
inline void paint (juce::Graphics& g, juce::Rectangle<float> box)
{
    g.fillAll (dimFill);
    g.setColour (boxFill);
    g.fillRoundedRectangle (box, cornerSize);
    g.setColour (boxOutline);
    g.drawRoundedRectangle (box.getX() + 0.5f, box.getY() + 0.5f, box.getWidth() - 1.0f, box.getHeight() - 1.0f,
                            cornerSize, 1.0f);
}

// A button of a dialog box: the dark look with its fill and its text in both states.
inline void styleButton (juce::TextButton& button, juce::Colour fill, juce::Colour text)
{
    LookHintKeys::dark.set (button, true);
    button.setColour (juce::TextButton::buttonColourId, fill);
    button.setColour (juce::TextButton::textColourOffId, text);
    button.setColour (juce::TextButton::textColourOnId, text);
}
} // namespace OverlayBox
