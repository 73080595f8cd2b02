/*
 * Builds and runs the confirmation overlay. The constructor styles both buttons and wires them so
 * that each click hides the panel, with INIT also calling `onConfirm`. Keys and outside presses
 * reuse the same hiding. `boxBounds` centres the fixed-size box, which `paint`, `resized` and
 * `mouseDown` all measure from.
 */
#include "ui/presets/InitConfirmPanel.h"

#include "ui/controls/look/LookHintKeys.h"
#include "ui/controls/look/OverlayBox.h"

namespace
{
// Shared by the question text and the CANCEL caption.
const juce::Colour questionText{0xFFD8D2C8};
} // namespace

InitConfirmPanel::InitConfirmPanel()
{
    confirmButton.setComponentID ("CONFIRM_INIT");
    OverlayBox::styleButton (confirmButton, juce::Colour (0xFF4F3E1C), juce::Colour (0xFFF0E8D8));
    confirmButton.onClick = [this]
    {
        // Hiding first means `onConfirm` runs with the panel already hidden.
        setVisible (false);
        if (onConfirm)
            onConfirm();
    };

    OverlayBox::styleButton (cancelButton, juce::Colour (0xFF3A3630), questionText);
    cancelButton.onClick = [this] { setVisible (false); };

    addAndMakeVisible (confirmButton);
    addAndMakeVisible (cancelButton);

    setAlwaysOnTop (true);
    setWantsKeyboardFocus (true);
}

InitConfirmPanel::~InitConfirmPanel() = default;

juce::Rectangle<int> InitConfirmPanel::boxBounds() const
{
    return {(getWidth() - boxWidth) / 2, (getHeight() - boxHeight) / 2, boxWidth, boxHeight};
}

void InitConfirmPanel::mouseDown (const juce::MouseEvent& e)
{
    // Presses inside the box but off the buttons do nothing.
    if (!boxBounds().contains (e.getPosition()))
        setVisible (false);
}

void InitConfirmPanel::visibilityChanged()
{
    if (isVisible())
        grabKeyboardFocus();

    // The parent repaints on both show and hide, so the area the panel covered is redrawn.
    if (auto* parent = getParentComponent())
        parent->repaint();
}

void InitConfirmPanel::paint (juce::Graphics& g)
{
    const auto box = boxBounds();

    OverlayBox::paint (g, box.toFloat());

    g.setColour (questionText);
    g.setFont (juce::Font (11.5f, juce::Font::plain));
    g.drawText ("Initialize the current patch?", box.getX(), box.getY(), boxWidth, 56,
                juce::Justification::centred, true);
}

bool InitConfirmPanel::keyPressed (const juce::KeyPress& key)
{
    // Keys with any modifier are passed on so that shortcuts still reach other components.
    if (key.getModifiers().isAnyModifierKeyDown())
        return false;

    if (key.getKeyCode() == juce::KeyPress::returnKey)
    {
        confirmButton.triggerClick(); // posted: runs after this returns
        return true;
    }

    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        setVisible (false);
        return true;
    }

    return false;
}

void InitConfirmPanel::resized()
{
    const auto box = boxBounds();
    // 49 + 96 + 10 + 96 + 49 makes 300, the box width, so the pair sits centred with a 10 px gap;
    // 56 + 30 ends at 86, inside the 102-high box.
    cancelButton.setBounds (box.getX() + 49, box.getY() + 56, 96, 30);
    confirmButton.setBounds (box.getX() + 155, box.getY() + 56, 96, 30);
}
