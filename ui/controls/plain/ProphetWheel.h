#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A pitch or modulation wheel: a ribbed wheel in a metal slot, positioned absolutely by the
// pointer. The bipolar (pitch) wheel runs -1..+1 and springs back to 0 on release; the unipolar
// (modulation) wheel runs 0..1 and stays where it is released.
class ProphetWheel : public juce::Component
{
public:
    explicit ProphetWheel (bool isBipolar);
    ~ProphetWheel() override;

    // Shows a position reported from elsewhere: clamped to the wheel's range, repainted, and
    // onChange is not called.
    void setValue (float newValue);

    // The whole drawing, as a function of the wheel's size, value, kind and slot metal. An
    // invalid metal image fills the slot with near-black instead.
    static void drawWheel (juce::Graphics& g, float width, float height, float value, bool bipolar,
                           const juce::Image& metal);

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    std::function<void (float)> onChange; // after every change made with the mouse
    float value = 0.0f;
    const bool bipolar;

private:
    void positionAt (float y);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProphetWheel)
};
