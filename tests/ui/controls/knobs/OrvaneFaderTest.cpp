/*
 * Checks that OrvaneFader splits into an 11-pixel label strip over its slider, that the fader look
 * hint marks only the slider, and that the label switches from its caption to the value while
 * hovered or dragged and back again on exit.
 */
#include "ui/controls/knobs/OrvaneFader.h"

#include "ui/controls/ControlsTestSupport.h"
#include "ui/controls/look/LookHintKeys.h"

#include <gtest/gtest.h>

using namespace controls_testing;

TEST (OrvaneFaderTest, ShowsTheValueWhileHoveredAndMarksItsSlider)
{
    OrvaneFader fader ("ATTACK");
    fader.setSize (20, 120);
    EXPECT_EQ (fader.label.getBounds(), juce::Rectangle<int> (0, 0, 20, 11));
    EXPECT_EQ (fader.slider.getBounds(), juce::Rectangle<int> (0, 11, 20, 109));
    EXPECT_TRUE (LookHintKeys::orvaneFader.of (fader.slider));
    EXPECT_FALSE (LookHintKeys::orvaneFader.isSetOn (fader));

    fader.slider.setRange (0.0, 10.0);
    // Because the text function returns an empty string, the label falls back to a number: 7.256
    // shows as 7.26 and 3.0 as 3.
    fader.slider.textFromValueFunction = [] (double) { return juce::String(); };
    fader.slider.setValue (7.256, juce::dontSendNotification);

    fader.mouseEnter (mouseEvent (fader.slider, {5, 50}));
    EXPECT_EQ (fader.label.getText(), "7.26");
    fader.slider.setValue (3.0, juce::dontSendNotification);
    fader.mouseDrag (dragEvent (fader.slider, {5, 50}, {5, 40}));
    EXPECT_EQ (fader.label.getText(), "3");
    fader.mouseExit (mouseEvent (fader.slider, {5, 50}));
    EXPECT_EQ (fader.label.getText(), "ATTACK");

    fader.setSize (20, 8);
    // Below 11 pixels of height the label takes all of it and the slider gets none.
    EXPECT_EQ (fader.label.getBounds(), juce::Rectangle<int> (0, 0, 20, 8));
    EXPECT_EQ (fader.slider.getBounds(), juce::Rectangle<int> (0, 8, 20, 0));
}
