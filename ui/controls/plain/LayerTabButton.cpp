#include "ui/controls/plain/LayerTabButton.h"

LayerTabButton::LayerTabButton (const juce::String& name)
    : juce::TextButton (name)
{
}

LayerTabButton::~LayerTabButton() = default;

void LayerTabButton::mouseDown (const juce::MouseEvent& e)
{
    // isPopupMenu is the right button only on Linux, so the Control press is asked for as well.
    if (e.mods.isPopupMenu() || e.mods.isCtrlDown())
    {
        if (onPopupMenu)
            onPopupMenu();
        return;
    }

    juce::TextButton::mouseDown (e);
}
