#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A vertical fader with its name label above it; the label shows the value text while the
// pointer rests on the fader or drags it. The look-and-feel draws nothing for the slider (it is
// marked "orvaneFader"): the editor's overlay or the mixer's dark style show it.
class OrvaneFader : public juce::Component
{
public:
    explicit OrvaneFader (const juce::String& name);
    ~OrvaneFader() override;

    // Puts the value text of the slider (as a knob writes it) into the label.
    void showValue();

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void resized() override;

    juce::Slider slider;
    juce::Label label;

private:
    juce::String caption;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvaneFader)
};
