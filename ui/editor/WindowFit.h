#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Where the editor's window opens and how large. The editor opens at the design size; the window
// keeps the editor's size when the whole window, its frame included, fits the display's user area,
// otherwise it takes the largest 4:3 size that fits, never below the editor's minimum; and it is
// always moved wholly onto the user area (as far as it fits).
namespace WindowFit
{
struct Placement
{
    int editorWidth = 0, editorHeight = 0;
    juce::Rectangle<int> outer; // the window with its frame, on screen
};

// userArea: the display's user area; frame: what the window adds around the editor (title bar,
// borders, the desktop's own frame); outerTopLeft: where the window with its frame stands now;
// editorWidth x editorHeight: the editor's size now.
Placement fit (juce::Rectangle<int> userArea, juce::BorderSize<int> frame, juce::Point<int> outerTopLeft,
               int editorWidth, int editorHeight);

// Fits the top-level window that holds `editor` (the editor itself when it is the window) to the
// display it stands on: resizes the editor, which the window follows, and moves the window. Does
// nothing while the editor has no window on the desktop.
void fitWindowOf (juce::Component& editor);
} // namespace WindowFit
