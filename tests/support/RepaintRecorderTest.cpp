/*
 * Checks that the recorder logs each repaint of a visible component in order, a whole repaint
 * arriving as its local bounds, and logs nothing once the component is hidden.
 */
#include "support/RepaintRecorder.h"

#include <gtest/gtest.h>

TEST (RepaintRecorderTest, RecordsEachInvalidatedAreaOfAVisibleComponent)
{
    juce::Component watched;
    watched.setBounds (0, 0, 200, 100);
    watched.setVisible (true);
    RepaintRecorder recorder (watched);
    EXPECT_TRUE (recorder.areas().empty());

    watched.repaint (10, 20, 30, 40);
    watched.repaint();
    ASSERT_EQ (recorder.areas().size(), 2u);
    EXPECT_EQ (recorder.areas()[0], juce::Rectangle<int> (10, 20, 30, 40));
    EXPECT_EQ (recorder.areas()[1], juce::Rectangle<int> (0, 0, 200, 100));

    recorder.clear();
    // Once hidden, the component's repaints never reach the installed image, so the log stays
    // empty.
    watched.setVisible (false);
    watched.repaint();
    EXPECT_TRUE (recorder.areas().empty());
}
