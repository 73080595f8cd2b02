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

OrvaneEditor::DraggableFxTab::DraggableFxTab()
{
    pressIsOver = [this] (const juce::MouseEvent& e)
    {
        if (e.source.isTouch() || e.source.isPen())
            return getLocalBounds().toFloat().contains (e.position);

        return isMouseOver();
    };
}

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
            // The button's own drag handling with the over-test made here: held down while over
            // the tab, let go elsewhere; the release then clicks only from the held-down state.
            setState (pressIsOver (e) ? juce::Button::buttonDown : juce::Button::buttonNormal);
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
