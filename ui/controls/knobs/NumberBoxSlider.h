#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The slider of a numeric value box: upward travel counts as travel to the right, so the box
// can be dragged either way. Style, range, drag distance and look are the owner's.
class NumberBoxSlider : public juce::Slider
{
public:
    NumberBoxSlider() = default;
    ~NumberBoxSlider() override;

    // Hands on the event at (x + pressY - y, y), and only while the slider and its parents are
    // enabled.
    void mouseDrag (const juce::MouseEvent& e) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NumberBoxSlider)
};
