#include "FocusCaretTextEditor.h"

FocusCaretTextEditor::FocusCaretTextEditor()
{
    setCaretVisible (false);
}

FocusCaretTextEditor::~FocusCaretTextEditor() = default;

void FocusCaretTextEditor::focusGained (FocusChangeType cause)
{
    setCaretVisible (true); // before the framework places it at the caret position
    juce::TextEditor::focusGained (cause);
}

void FocusCaretTextEditor::focusLost (FocusChangeType cause)
{
    juce::TextEditor::focusLost (cause);
    setCaretVisible (false);
}
