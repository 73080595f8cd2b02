#include "ui/editor/OrvaneEditor.h"

#include <cmath>

namespace
{
constexpr int dragThreshold = 8; // pixels of horizontal travel from the press point

int horizontalDistance (const juce::MouseEvent& e)
{
    // Both positions are in the tab's current coordinates, so the distance stays right while
    // the owner moves the tab during the drag.
    return static_cast<int> (std::round (e.position.x - e.mouseDownPosition.x));
}
} // namespace

OrvaneEditor::DraggableFxTab::DraggableFxTab() = default;

OrvaneEditor::DraggableFxTab::~DraggableFxTab() = default;

void OrvaneEditor::DraggableFxTab::mouseDown (const juce::MouseEvent& e)
{
    dragging = false;
    juce::TextButton::mouseDown (e);
}

void OrvaneEditor::DraggableFxTab::mouseDrag (const juce::MouseEvent& e)
{
    const int dx = horizontalDistance (e);

    if (!dragging)
    {
        if (std::abs (dx) < dragThreshold)
        {
            juce::TextButton::mouseDrag (e);
            return;
        }
        dragging = true;
    }

    if (onDrag)
        onDrag (dx);
}

void OrvaneEditor::DraggableFxTab::mouseUp (const juce::MouseEvent& e)
{
    if (!dragging)
    {
        juce::TextButton::mouseUp (e);
        return;
    }

    dragging = false;
    setState (juce::Button::buttonNormal); // repaints and notifies when the state changes
    if (onDragEnd)
        onDragEnd();
}
