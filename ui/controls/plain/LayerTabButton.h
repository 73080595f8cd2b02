#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A layer tab: an ordinary text button, except that a right-button or Control press calls
// onPopupMenu and nothing else (the button neither shows as pressed nor clicks).
class LayerTabButton : public juce::TextButton
{
public:
    explicit LayerTabButton (const juce::String& name);
    ~LayerTabButton() override;

    void mouseDown (const juce::MouseEvent& e) override;

    std::function<void()> onPopupMenu;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LayerTabButton)
};
