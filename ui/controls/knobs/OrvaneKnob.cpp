/*
 * Implements a rotary knob with a caption label and an inline value editor. `DoubleClickSlider`
 * remembers the value from the first press. On a double-click, it restores that value and then
 * calls back, so the editor opens on the value the clicks did not move. The knob listens to both
 * slider and label. Hovering or dragging shows the value text, a plain release on the label runs
 * `onLabelClick`, and a double-click on the label opens the editor when no label click is set. The
 * editor's call-out box is tracked by a safe pointer.
 */
#include "ui/controls/knobs/OrvaneKnob.h"

#include "ui/controls/look/LookHintKeys.h"
#include "ui/controls/look/OrvaneColors.h"

#include <cmath>

OrvaneKnob::DoubleClickSlider::~DoubleClickSlider() = default;

void OrvaneKnob::DoubleClickSlider::mouseDown (const juce::MouseEvent& e)
{
    // Skipping the base `mouseDown` means the second press starts no drag or gesture, and
    // `valueAtPress` keeps the first press's value.
    if (e.getNumberOfClicks() >= 2)
    {
        ignoreSecondClick = true;
        return;
    }

    ignoreSecondClick = false;
    // Recorded before the base class handles the press, so it holds the value from before any
    // change the press makes.
    valueAtPress = getValue();
    juce::Slider::mouseDown (e);
}

void OrvaneKnob::DoubleClickSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (ignoreSecondClick || !isEnabled()) // isEnabled covers the parents too
        return;

    juce::Slider::mouseDrag (e);
}

void OrvaneKnob::DoubleClickSlider::mouseUp (const juce::MouseEvent& e)
{
    // Swallows the release of the skipped press and clears the flag, so the next single press is
    // handled normally.
    if (ignoreSecondClick)
    {
        ignoreSecondClick = false;
        return;
    }

    juce::Slider::mouseUp (e);
}

void OrvaneKnob::DoubleClickSlider::mouseDoubleClick (const juce::MouseEvent&)
{
    // The framework's own double-click reset is deliberately not used.
    if (getValue() != valueAtPress)
        setValue (valueAtPress, juce::sendNotificationSync);

    if (onDoubleClick)
        onDoubleClick();
}

OrvaneKnob::OrvaneKnob (const juce::String& name)
    : caption (name)
{
    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setName (name);
    slider.setColour (juce::Slider::textBoxTextColourId, OrvaneColors::TEXT_PRIMARY);
    slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000));
    slider.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0x00000000));
    addAndMakeVisible (slider);

    label.setText (name, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.setFont (juce::Font (9.0f, juce::Font::plain));
    label.setColour (juce::Label::textColourId, OrvaneColors::TEXT_PRIMARY);
    addAndMakeVisible (label);

    slider.addMouseListener (this, false);
    label.addMouseListener (this, false);

    // A double-click on the slider opens the value editor once the value is restored.
    slider.onDoubleClick = [this] { showValueEditor(); };
}

OrvaneKnob::~OrvaneKnob()
{
    // Closes an open editor so it does not stay on the desktop after the knob is gone; the pointer
    // is null once the box is deleted.
    if (valueEditorBox != nullptr)
        valueEditorBox->dismiss();
}

juce::String OrvaneKnob::valueText()
{
    return valueTextOf (slider);
}

juce::String OrvaneKnob::valueTextOf (juce::Slider& slider)
{
    const auto value = slider.getValue();
    // Uses the slider's installed text function when there is one, such as a unit format from the
    // value display.
    const auto text = slider.getTextFromValue (value);

    if (text.isNotEmpty())
        return text;

    const auto nearest = std::round (value); // halves away from zero

    // Examples: 2.996 reads "3"; -0.001 rounds to -0.0, whose integer cast gives "0"; 2.5 reads
    // "2.50".
    if (std::abs (value - nearest) < 0.005)
        return juce::String (static_cast<juce::int64> (nearest)); // never "-0"

    return juce::String (value, 2);
}

void OrvaneKnob::showValueEditor()
{
    auto content = std::make_unique<juce::TextEditor>();
    content->setSize (78, 24);
    content->setFont (juce::Font (13.0f, juce::Font::plain));
    content->setJustification (juce::Justification::centred);
    content->setText (valueText(), false);
    content->setSelectAllWhenFocused (true);
    content->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xFF2A2A28));
    content->setColour (juce::TextEditor::textColourId, juce::Colour (0xFFFFFFFF));
    content->setColour (juce::TextEditor::outlineColourId, juce::Colour (0xFF55524C));
    content->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xFFB99B5F));

    auto* editor = content.get();
    // With no parent, the box goes on the desktop, pointing at the knob's screen bounds, and takes
    // ownership of the editor.
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (content), getScreenBounds(), nullptr);
    valueEditorBox = &box;

    // The box owns the editor and is deleted some time after it is dismissed; every handler
    // checks what it reaches through its safe pointers.
    juce::Component::SafePointer<OrvaneKnob> safeKnob (this);
    juce::Component::SafePointer<juce::CallOutBox> safeBox (&box);
    juce::Component::SafePointer<juce::TextEditor> safeEditor (editor);
    // Kept so that Return on the untouched text can be told apart from an edit.
    const auto initialText = editor->getText();

    editor->onReturnKey = [safeKnob, safeBox, safeEditor, initialText]
    {
        if (safeKnob != nullptr && safeEditor != nullptr)
        {
            const auto typed = safeEditor->getText().trim();

            // Untouched or empty text leaves the value alone. Otherwise a shown "25%" for 0.2534
            // would be parsed back as 0.25.
            if (typed.isNotEmpty() && typed != initialText.trim())
            {
                // Parses with the slider's installed parser, and the finiteness check keeps a
                // non-finite result from being set.
                const auto value = safeKnob->slider.getValueFromText (typed);

                if (std::isfinite (value))
                    safeKnob->slider.setValue (value, juce::sendNotificationSync);
            }
        }

        // The box closes whether or not a value was set, even when the knob is already gone.
        if (safeBox != nullptr)
            safeBox->dismiss();
    };

    editor->onEscapeKey = [safeBox]
    {
        if (safeBox != nullptr)
            safeBox->dismiss();
    };

    // Focus is taken on a later turn of the message loop, after the box has been launched; both
    // pointers are checked because either may be gone by then.
    juce::MessageManager::callAsync (
        [safeBox, safeEditor]
        {
            if (safeBox != nullptr && safeEditor != nullptr)
                safeEditor->grabKeyboardFocus();
        });
}

void OrvaneKnob::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    label.setText (valueText(), juce::dontSendNotification);
}

void OrvaneKnob::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    label.setText (caption, juce::dontSendNotification);
}

void OrvaneKnob::mouseDrag (const juce::MouseEvent&)
{
    hovered = true;
    label.setText (valueText(), juce::dontSendNotification);
}

void OrvaneKnob::mouseUp (const juce::MouseEvent& e)
{
    // Only a release on the label that was not a drag counts as a label click; a release on the
    // slider does nothing here.
    if (onLabelClick && e.eventComponent == &label && !e.mouseWasDraggedSinceMouseDown())
        onLabelClick();
}

void OrvaneKnob::mouseDoubleClick (const juce::MouseEvent& e)
{
    // A double-click on the slider also reaches this listener but is ignored, since the slider's
    // own callback already opens the editor.
    if (e.eventComponent == &label && !onLabelClick)
        showValueEditor();
}

void OrvaneKnob::resized()
{
    const int w = getWidth(), h = getHeight();
    // Heights from 60 up give a 12 px label strip and 24 to 59 give 10 px. Below 24 the label is
    // hidden and the slider takes the full height, so a height of 40 gives a 10 px label and a 30
    // px slider.
    const int strip = h >= 60 ? 12 : (h >= 24 ? 10 : 0);

    label.setVisible (strip > 0);

    // Read from the slider, where the owner sets the drawing properties.
    const auto offsetX = static_cast<int> (std::round (LookHintKeys::renderedLabelOffsetX.of (slider)));
    const auto offsetY = static_cast<int> (std::round (LookHintKeys::renderedLabelOffsetY.of (slider)));
    // The offsets move only the label; its width stays the knob's full width.
    label.setBounds (offsetX, offsetY, w, strip);
    slider.setBounds (0, strip, w, h - strip);

    // After each layout, the slider has no text box, whatever style was set in the meantime.
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
}
