#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A rotary knob with its name label above it. While the pointer rests on the knob or drags it,
// the label shows the value text; a double-click restores the value from before the click and
// opens an inline value editor. The owner binds `slider` to a parameter (slider attachment, then
// the value display) and sets its drawing properties; the knob itself holds no parameter state.
class OrvaneKnob : public juce::Component
{
public:
    // The knob's slider: the second press of a multiple click starts no drag and no gesture, and
    // a double-click puts back the value from before the first click, then calls onDoubleClick.
    class DoubleClickSlider : public juce::Slider
    {
    public:
        DoubleClickSlider() = default;
        ~DoubleClickSlider() override;

        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
        void mouseDoubleClick (const juce::MouseEvent& e) override;

        std::function<void()> onDoubleClick;
        bool ignoreSecondClick = false; // from the second press of a multiple click to its release
        double valueAtPress = 0.0;      // the value when the last single-click press began

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DoubleClickSlider)
    };

    explicit OrvaneKnob (const juce::String& name);
    ~OrvaneKnob() override;

    // The slider's text for its value; without one, the integer when the value lies within 0.005
    // of it, else the value with two decimals.
    juce::String valueText();
    static juce::String valueTextOf (juce::Slider& slider);

    // Opens the 78 x 24 value editor in a call-out box on the desktop, pointing at the knob.
    void showValueEditor();

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void resized() override;

    std::function<void()> onLabelClick; // a release on the label without a drag
    DoubleClickSlider slider;
    juce::Label label;
    juce::String caption;
    bool hovered = false; // from a mouse enter or drag until the next exit
    juce::Component::SafePointer<juce::CallOutBox> valueEditorBox;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvaneKnob)
};
