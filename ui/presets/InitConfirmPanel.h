#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The overlay that asks "Initialize the current patch?": a dimmed fill of the whole component and
// a centred 300 x 102 box with CANCEL and INIT.
//
// INIT, or Return without modifiers (as a posted click of INIT), hides the panel and then calls
// `onConfirm`; CANCEL, Escape without modifiers or a press outside the box only hide it. The panel
// is always on top and takes the keyboard focus whenever it is shown. Message thread only.
class InitConfirmPanel : public juce::Component
{
public:
    static constexpr int boxWidth = 300;
    static constexpr int boxHeight = 102;

    InitConfirmPanel();
    ~InitConfirmPanel() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    // The centred box, in the panel's coordinates.
    juce::Rectangle<int> boxBounds() const;

    std::function<void()> onConfirm;
    juce::TextButton confirmButton{"INIT"};
    juce::TextButton cancelButton{"CANCEL"};

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InitConfirmPanel)
};
