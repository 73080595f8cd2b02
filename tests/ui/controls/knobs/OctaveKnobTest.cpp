/*
 * Tests OctaveKnob's label and layout. A table of slider values is checked against the footage
 * text the label shows while the pointer is over the slider or dragging it, and against the
 * caption it returns to on exit. A second test checks the slider's range, step and start value,
 * and how the knob's height is split between the label strip and the slider.
 */
#include "ui/controls/knobs/OctaveKnob.h"

#include "ui/controls/ControlsTestSupport.h"

#include <gtest/gtest.h>

using namespace controls_testing;

namespace
{
// Returns the first Label among the component's direct children. It throws logic_error when there
// is none, so a missing label fails the test instead of binding a null reference.
juce::Label& labelOf (juce::Component& c)
{
    for (auto* child : c.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return *label;
    throw std::logic_error ("no label");
}
} // namespace

TEST (OctaveKnobTest, ShowsTheFootageOfTheValueUnderThePointer)
{
    struct Case
    {
        double value;
        const char* hovered;
    };
    // Values outside 0..5 (only reachable with a wider range) keep the label.
    const Case cases[] = {{0, "16'"}, {1, "8'"}, {2.4, "4'"}, {3, "2'"},
                          {4, "1'"},  {5, "Lo"}, {6, "OCT"},  {-1, "OCT"}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        OctaveKnob knob;
        knob.setSize (40, 50);
        // The range is widened to -2..8 so that 6 and -1 can be set at all. A value of 2.4 shows
        // the same footage as step 2.
        knob.slider.setRange (-2.0, 8.0);
        knob.slider.setValue (c.value, juce::dontSendNotification);

        knob.mouseEnter (mouseEvent (knob.slider, {5, 5}));
        EXPECT_EQ (labelOf (knob).getText(), c.hovered);
        // The drag leaves the value unchanged, so the label keeps the same footage text while the
        // pointer stays on the slider.
        knob.mouseDrag (dragEvent (knob.slider, {5, 5}, {5, 2}));
        EXPECT_EQ (labelOf (knob).getText(), c.hovered);
        // On exit the caption comes back, whatever the value.
        knob.mouseExit (mouseEvent (knob.slider, {5, 5}));
        EXPECT_EQ (labelOf (knob).getText(), "OCT");
    }
}

TEST (OctaveKnobTest, SixStepsFromEightFeetAndAStripOfAtMostTwelve)
{
    OctaveKnob knob;
    EXPECT_EQ (knob.slider.getMinimum(), 0.0);
    EXPECT_EQ (knob.slider.getMaximum(), 5.0);
    EXPECT_EQ (knob.slider.getInterval(), 1.0);
    EXPECT_EQ (knob.slider.getValue(), 1.0);

    knob.setSize (40, 50);
    // At height 50 the label takes a 12-pixel strip at the top and the slider gets the remaining
    // 38.
    EXPECT_EQ (labelOf (knob).getBounds(), juce::Rectangle<int> (0, 0, 40, 12));
    EXPECT_EQ (knob.slider.getBounds(), juce::Rectangle<int> (0, 12, 40, 38));
    // A knob shorter than 12 gives all 9 pixels to the label and leaves the slider with zero
    // height rather than a negative one.
    knob.setSize (40, 9);
    EXPECT_EQ (labelOf (knob).getBounds(), juce::Rectangle<int> (0, 0, 40, 9));
    EXPECT_EQ (knob.slider.getBounds(), juce::Rectangle<int> (0, 9, 40, 0));
}
