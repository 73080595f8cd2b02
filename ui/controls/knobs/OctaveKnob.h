#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// The oscillator's octave selector: a six-step knob whose label shows the footage of the value
// under the pointer ("16'" to "1'", "Lo") and "OCT" otherwise.
class OctaveKnob : public juce::Component
{
public:
    static constexpr std::array<const char*, 6> kOctaveLabels{"16'", "8'", "4'", "2'", "1'", "Lo"};

    OctaveKnob();
    ~OctaveKnob() override;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void resized() override;

    juce::Slider slider;

private:
    void showOctave(); // keeps the label for a value outside the table

    juce::Label label;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OctaveKnob)
};
