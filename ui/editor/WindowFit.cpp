/*
 * Fits an editor's top-level window onto the display it stands on. `fit` is a pure calculation:
 * from a user area, the frame around the editor, the window's current outer top-left and the
 * editor's size, it returns the editor size and the outer window rectangle. `fitWindowOf` gathers
 * those inputs from the live window. It adds the desktop frame reported by the peer to what the
 * window draws around the editor, then picks the display from the outer bounds and calls `fit`. It
 * resizes the editor and moves the window only when the values differ. Screen positions refer to
 * the window without the desktop frame, so that frame is subtracted going into `fit` and added
 * coming out.
 */
#include "ui/editor/WindowFit.h"

#include "ui/editor/EditorLayout.h"

namespace WindowFit
{
namespace
{
namespace L = EditorLayout;

// The width that goes with a height at the design's 4:3.
int widthFor (int height)
{
    // Rounds to the nearest pixel, so at 4:3 a height of 600 gives 800 and a height of 601 gives
    // 801 (801.33 rounded).
    return juce::roundToInt ((double)height * L::designWidth / L::designHeight);
}

// What the window adds around the editor, in its own pixels, from the editor's place in it. A
// window that has not yet fitted itself around a new editor tells it by its content border.
juce::BorderSize<int> windowFrameAround (juce::Component& editor, juce::Component& window)
{
    // The editor is itself the window, so only the desktop frame lies around it.
    if (&window == &editor)
        return {};

    if (auto* resizable = dynamic_cast<juce::ResizableWindow*> (&window))
        if (auto* content = resizable->getContentComponent())
        {
            // The content border separates the window's edge from its content component. The
            // editor's offset inside that content is added to it, and the bottom and right gaps
            // are clamped at 0 so an editor larger than its content never yields a negative
            // border.
            const auto border = resizable->getContentComponentBorder();
            const auto inContent = content->getLocalArea (&editor, editor.getLocalBounds());
            return {border.getTop() + inContent.getY(), border.getLeft() + inContent.getX(),
                    border.getBottom() + juce::jmax (0, content->getHeight() - inContent.getBottom()),
                    border.getRight() + juce::jmax (0, content->getWidth() - inContent.getRight())};
        }

    // Without a content component, the editor's offset inside the window is the whole frame.
    const auto inWindow = window.getLocalArea (&editor, editor.getLocalBounds());
    return {inWindow.getY(), inWindow.getX(), juce::jmax (0, window.getHeight() - inWindow.getBottom()),
            juce::jmax (0, window.getWidth() - inWindow.getRight())};
}
} // namespace

Placement fit (juce::Rectangle<int> userArea, juce::BorderSize<int> frame, juce::Point<int> outerTopLeft,
               int editorWidth, int editorHeight)
{
    // Room for the editor itself once the frame is taken off the user area; this can be negative
    // on a very small area.
    const int roomW = userArea.getWidth() - frame.getLeftAndRight();
    const int roomH = userArea.getHeight() - frame.getTopAndBottom();

    Placement p;
    // The current size is kept as long as it fits, even when it is not 4:3.
    if (editorWidth <= roomW && editorHeight <= roomH)
    {
        p.editorWidth = editorWidth;
        p.editorHeight = editorHeight;
    }
    else
    {
        // Starts from the smallest of the current height, the room's height and the height the
        // room's width allows (truncated). Because widthFor rounds, the loop steps down until the
        // width fits. For example, roomW 801 at 4:3 gives 600, and widthFor(600) is 800, which
        // fits.
        int height = juce::jmin (editorHeight, roomH, (int)((double)roomW * L::designHeight / L::designWidth));
        while (height > 0 && widthFor (height) > roomW)
            --height;

        // The minimum wins over the room, so the window can end up larger than the area;
        // positioning below then pins its top-left.
        p.editorHeight = juce::jmax (L::minHeight, height);
        p.editorWidth = juce::jmax (L::minWidth, widthFor (p.editorHeight));
    }

    const int outerW = p.editorWidth + frame.getLeftAndRight();
    const int outerH = p.editorHeight + frame.getTopAndBottom();
    // Too large even at the minimum: the top-left corner stays on the area, with the title bar.
    const int x = juce::jlimit (userArea.getX(), juce::jmax (userArea.getX(), userArea.getRight() - outerW),
                                outerTopLeft.x);
    // jmax keeps the upper bound at or above the lower one. With an area from y 0 to 1000 and an
    // outer height of 1200, the range is 0..0 and y becomes 0.
    const int y = juce::jlimit (userArea.getY(), juce::jmax (userArea.getY(), userArea.getBottom() - outerH),
                                outerTopLeft.y);
    p.outer = {x, y, outerW, outerH};
    return p;
}

void fitWindowOf (juce::Component& editor)
{
    // With no parent, the editor is its own top-level component.
    auto* window = editor.getTopLevelComponent();
    auto* peer = window != nullptr ? window->getPeer() : nullptr;
    if (peer == nullptr)
        return;

    // Stays zero when the peer reports no desktop frame.
    juce::BorderSize<int> desktopFrame;
    if (const auto size = peer->getFrameSizeIfPresent())
        desktopFrame = *size;
    const auto frame = windowFrameAround (editor, *window).addedTo (desktopFrame);

    const auto windowPos = window->getScreenPosition();
    // The window's screen position excludes the desktop frame, so the frame's left and top are
    // subtracted to get the outer corner.
    const juce::Point<int> outerTopLeft (windowPos.x - desktopFrame.getLeft(), windowPos.y - desktopFrame.getTop());
    const auto outerNow = desktopFrame.addedTo (window->getScreenBounds());

    // The display is looked up from the whole outer rectangle, frame included.
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (outerNow);
    if (display == nullptr)
        return;

    const auto placement = fit (display->userArea, frame, outerTopLeft, editor.getWidth(), editor.getHeight());

    // Resizes only on a change, so an editor that already fits gets no resize call.
    if (editor.getWidth() != placement.editorWidth || editor.getHeight() != placement.editorHeight)
        editor.setSize (placement.editorWidth, placement.editorHeight);

    // Converts the outer corner back to the window's own position by adding the desktop frame
    // again.
    const juce::Point<int> newPos (placement.outer.getX() + desktopFrame.getLeft(),
                                   placement.outer.getY() + desktopFrame.getTop());
    if (window->getScreenPosition() != newPos)
        window->setTopLeftPosition (newPos);
}
} // namespace WindowFit
