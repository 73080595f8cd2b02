#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A text box whose caret exists only while the box has the keyboard focus. The framework's caret
// blinks on its own timer for as long as it exists, focused or not, so a box that waits unfocused
// (or inside a hidden panel) would wake the message thread about three times a second for a
// caret nobody sees. Focused, it behaves and blinks exactly as the framework's box does.
class FocusCaretTextEditor : public juce::TextEditor
{
public:
    FocusCaretTextEditor();
    ~FocusCaretTextEditor() override;

    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FocusCaretTextEditor)
};
