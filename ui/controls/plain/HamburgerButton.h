#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The three-bar button that opens the layer mixer; an ordinary button with its own drawing.
class HamburgerButton : public juce::Button
{
public:
    explicit HamburgerButton (const juce::String& name);
    ~HamburgerButton() override;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HamburgerButton)
};
