#include "support/PendingMessages.h"
#include "ui/controls/ControlsTestSupport.h"
#include "ui/editor/EditorTestAccess.h"
#include "ui/editor/WindowFit.h"

#include <gtest/gtest.h>

// Where the editor's window opens and how large, on displays of several sizes, and the window a
// user meets: the framework's document window with its own title bar around the editor.

namespace window_fit_testing
{
// The framework's title bar (26) and resizable border (4), as the standalone window draws them.
const juce::BorderSize<int> kJuceFrame{30, 4, 4, 4};
} // namespace window_fit_testing

TEST (WindowFit, OpensAtTheDesignSizeWhenItFitsElseAtTheLargest43SizeOnScreen)
{
    using window_fit_testing::kJuceFrame;
    struct Case
    {
        const char* name;
        juce::Rectangle<int> area;
        juce::BorderSize<int> frame;
        juce::Point<int> topLeft;
        juce::Rectangle<int> outer; // expected, with the editor inside it
    };
    const Case cases[] = {
        // The design window is 1072 x 832 with the frame: 768 pixels are too few.
        {"1366 x 768, centred", {0, 0, 1366, 768}, kJuceFrame, {147, -32}, {147, 0, 987, 768}},
        {"1366 x 768 under a 27 px panel", {0, 27, 1366, 741}, kJuceFrame, {147, -32}, {147, 27, 951, 741}},
        {"1920 x 1080", {0, 0, 1920, 1080}, kJuceFrame, {424, 124}, {424, 124, 1072, 832}},
        {"exactly the window's height", {0, 0, 1200, 832}, kJuceFrame, {0, 0}, {0, 0, 1072, 832}},
        {"a desktop frame on top of ours", {0, 0, 1366, 768}, {54, 6, 6, 6}, {0, 0}, {0, 0, 956, 768}},
        // A saved position off the screen comes back onto it.
        {"saved below and right", {0, 0, 1920, 1080}, kJuceFrame, {1500, 900}, {848, 248, 1072, 832}},
        {"saved above and left", {0, 0, 1920, 1080}, kJuceFrame, {-300, -200}, {0, 0, 1072, 832}},
        {"second display", {1920, 0, 1366, 768}, kJuceFrame, {1800, 500}, {1920, 0, 987, 768}},
        // Smaller than the minimum window: the minimum, its corner on the area.
        {"800 x 600", {0, 0, 800, 600}, kJuceFrame, {-10, 40}, {0, 0, 859, 672}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto p = WindowFit::fit (c.area, c.frame, c.topLeft, 1064, 798);
        EXPECT_EQ (p.outer, c.outer);
        EXPECT_EQ (p.editorWidth, p.outer.getWidth() - c.frame.getLeftAndRight());
        EXPECT_EQ (p.editorHeight, p.outer.getHeight() - c.frame.getTopAndBottom());
        EXPECT_EQ (p.editorWidth, juce::roundToInt (p.editorHeight * 4.0 / 3.0)); // 4:3
        if (p.editorWidth > 851)
        {
            EXPECT_TRUE (c.area.contains (p.outer));
        }
    }

    // A window already smaller than the screen keeps its size.
    const auto kept = WindowFit::fit ({0, 0, 1920, 1080}, kJuceFrame, {10, 10}, 900, 675);
    EXPECT_EQ (kept.editorWidth, 900);
    EXPECT_EQ (kept.editorHeight, 675);
}

// The real thing on the test's X server: a window with the framework's title bar takes the editor,
// is then put where it does not fit the screen (as a saved position would), and is back on the
// screen once the message loop has run; the editor keeps its design size, which fits.
TEST (WindowFit, TheEditorBringsItsWindowBackOntoTheScreen)
{
    ASSERT_TRUE (controls_testing::haveDisplay());
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    ASSERT_GE (area.getHeight(), 832);

    EditorRig rig;
    juce::DocumentWindow window ("ORVANE", juce::Colours::black, juce::DocumentWindow::closeButton);
    window.setContentNonOwned (rig.editor.get(), true);
    window.setResizable (true, false);
    window.setTopLeftPosition (area.getRight() - 300, area.getY() - 200);
    window.setVisible (true);

    EXPECT_TRUE (test_support::dispatchUntil ([&] { return area.contains (window.getScreenBounds()); }))
        << window.getScreenBounds().toString() << " on " << area.toString();
    EXPECT_EQ (rig.editor->getWidth(), 1064);
    EXPECT_EQ (rig.editor->getHeight(), 798);
    window.clearContentComponent();
}
