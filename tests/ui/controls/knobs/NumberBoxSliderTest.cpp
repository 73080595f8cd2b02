/*
 * Drives NumberBoxSlider through direct mouse calls and compares its drag travel with a plain
 * juce::Slider set up the same way. It also checks that a disabled parent keeps the box from
 * moving.
 */
#include "ui/controls/knobs/NumberBoxSlider.h"

#include "ui/controls/ControlsTestSupport.h"

#include <gtest/gtest.h>

using namespace controls_testing;

namespace
{
template <typename SliderType> void setUpBox (SliderType& box)
{
    box.setSliderStyle (juce::Slider::LinearBar);
    box.setRange (0.0, 300.0);
    box.setMouseDragSensitivity (300);
    // Without snapping, the press leaves the value at 100 and only drag travel changes it; 300
    // pixels of travel span the whole 0 to 300 range.
    box.setSliderSnapsToMousePosition (false);
    box.setSize (60, 20);
    box.setValue (100.0, juce::dontSendNotification);
}

double dragged (juce::Slider& box, juce::Point<float> to)
{
    const juce::Point<float> from (30, 10);
    box.mouseDown (mouseEvent (box, from));
    box.mouseDrag (dragEvent (box, from, to));
    box.mouseUp (dragEvent (box, from, to));
    return box.getValue();
}
} // namespace

TEST (NumberBoxSliderTest, UpwardTravelCountsAsTravelToTheRight)
{
    juce::Slider plain;
    setUpBox (plain);
    const auto sixRight = dragged (plain, {36, 10});
    ASSERT_NE (sixRight, 100.0);

    NumberBoxSlider box;
    setUpBox (box);
    // Dragging from (30, 10) to (26, 0) moves 4 left and 10 up. Counting the 10 upward as
    // rightward gives a net 6 to the right, the same move the plain slider made.
    EXPECT_DOUBLE_EQ (dragged (box, {26, 0}), sixRight) << "10 up and 4 left";
}

TEST (NumberBoxSliderTest, DoesNotMoveWhileAParentIsDisabled)
{
    juce::Component parent;
    NumberBoxSlider box;
    setUpBox (box);
    parent.addAndMakeVisible (box);
    parent.setEnabled (false);

    EXPECT_EQ (dragged (box, {26, 0}), 100.0);
}
