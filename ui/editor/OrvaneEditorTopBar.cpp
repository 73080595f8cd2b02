// OrvaneEditor: the edit group of the top bar. UNDO and REDO replay whole steps of the processor's
// history; PANIC asks the audio thread to silence everything.

#include "ui/editor/OrvaneEditor.h"

#include "processor/OrvaneProcessor.h"

void OrvaneEditor::undo()
{
    // The history replays the step with its gestures muted, so the replay records no step of its
    // own, and skips entries naming no parameter. The controls follow through their attachments.
    processorRef.undo();
    repaint();
}

void OrvaneEditor::redo()
{
    processorRef.redo();
    repaint();
}

void OrvaneEditor::panic()
{
    // The next audio block takes the flag, resets every layer and the master chain and ends silent.
    processorRef.panicRequested.store (true);
}
