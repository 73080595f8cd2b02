/*
 * Shows a centred save box with name, bank, tags and description fields over the whole component.
 * commit refuses an empty name or any reason the refusal callback returns, then asks for a second
 * press when exists reports the name in the bank, and finally hides the panel and calls onSave
 * with the trimmed texts. Editing the name or choosing a bank through the async menu resets that
 * overwrite question through askAgain. Escape in a field, Cancel, or a press outside the box hides
 * the panel, and each hide repaints the parent and calls onHidden.
 */
#include "ui/presets/SavePresetPanel.h"

#include "ui/controls/look/LookHintKeys.h"
#include "ui/controls/look/OverlayBox.h"

namespace
{
const juce::Colour titleText{0xFFD8D2C8};
const juce::Colour labelText{0xFF8A857C};
const juce::Colour fieldFill{0xFF25221F};
const juce::Colour fieldText{0xFFE8E2D8};
const juce::Colour fieldOutline{0xFF4A443C};
const juce::Colour focusOutline{0xFFD4A843};
const juce::Colour saveFill{0xFF4F3E1C};
const juce::Colour saveText{0xFFD4A843};
const juce::Colour refusalText{0xFFF2DAD2};

const juce::String saveCaption{"SAVE"};
const juce::String overwriteCaption{"OVERWRITE?"};

} // namespace

SavePresetPanel::SavePresetPanel()
{
    styleLabel (nameLabel, "NAME");
    styleEditor (nameEditor);
    // Return in the name field runs the same checks as SAVE.
    nameEditor.onReturnKey = [this] { commit(); };
    // A changed name needs a fresh overwrite question; edits to tags or description keep it.
    nameEditor.onTextChange = [this] { askAgain(); };

    styleLabel (bankLabel, "BANK");
    OverlayBox::styleButton (bankButton, fieldFill, fieldText);
    bankButton.onClick = [this] { showBankMenu(); };
    addAndMakeVisible (bankButton);

    styleLabel (tagsLabel, "TAGS");
    styleEditor (tagsEditor);
    styleLabel (descriptionLabel, "DESCRIPTION");
    styleEditor (descriptionEditor);

    OverlayBox::styleButton (saveButton, saveFill, saveText);
    saveButton.setComponentID ("SAVE_COMMIT");
    saveButton.onClick = [this] { commit(); };
    addAndMakeVisible (saveButton);

    OverlayBox::styleButton (cancelButton, fieldFill, fieldText);
    cancelButton.onClick = [this] { setVisible (false); };
    addAndMakeVisible (cancelButton);

    messageLabel.setFont (juce::Font (10.0f, juce::Font::plain));
    messageLabel.setColour (juce::Label::textColourId, refusalText);
    messageLabel.setJustificationType (juce::Justification::topLeft);
    messageLabel.setBorderSize (juce::BorderSize<int> (0));
    addAndMakeVisible (messageLabel);

    setAlwaysOnTop (true);
}

SavePresetPanel::~SavePresetPanel() = default;

void SavePresetPanel::styleLabel (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (10.0f, juce::Font::plain));
    label.setColour (juce::Label::textColourId, labelText);
    label.setBorderSize (juce::BorderSize<int> (0));
    addAndMakeVisible (label);
}

void SavePresetPanel::styleEditor (juce::TextEditor& editor)
{
    editor.setColour (juce::TextEditor::backgroundColourId, fieldFill);
    editor.setColour (juce::TextEditor::textColourId, fieldText);
    editor.setColour (juce::TextEditor::outlineColourId, fieldOutline);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, focusOutline);
    // Escape in any of the three fields closes the panel without saving.
    editor.onEscapeKey = [this] { setVisible (false); };
    addAndMakeVisible (editor);
}

void SavePresetPanel::askAgain()
{
    confirmOverwrite = false;
    saveButton.setButtonText (saveCaption);
    messageLabel.setText ({}, juce::dontSendNotification);
}

void SavePresetPanel::refuse (const juce::String& reason)
{
    messageLabel.setText (reason, juce::dontSendNotification);

    // The name is what has to change: the next keys go to its field (after a click on SAVE the
    // focus is on the button), replacing the refused name, and Escape there closes the panel.
    if (nameEditor.isShowing())
        nameEditor.grabKeyboardFocus();
    // The refused name is selected so that the next key typed replaces it.
    nameEditor.selectAll();
}

void SavePresetPanel::commit()
{
    const auto name = nameEditor.getText().trim();

    if (name.isEmpty())
    {
        refuse ("Type a name for the preset.");
        return;
    }

    // An empty reason, or no refusal callback, lets the name through.
    if (const auto reason = refusal ? refusal (name, selectedBank) : juce::String(); reason.isNotEmpty())
    {
        refuse (reason);
        return;
    }

    // Skipped once confirmOverwrite is set, so the second commit on the same name and bank goes on
    // to save.
    if (!confirmOverwrite && exists && exists (name, selectedBank))
    {
        confirmOverwrite = true;
        saveButton.setButtonText (overwriteCaption);
        return;
    }

    // Hiding first makes onHidden run before onSave.
    setVisible (false);

    if (onSave)
        onSave (name, selectedBank, tagsEditor.getText().trim(), descriptionEditor.getText().trim());
}

void SavePresetPanel::showBankMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel()); // menus draw with their own look-and-feel

    for (int i = 0; i < banks.size(); ++i)
        menu.addItem (i + 1, banks[i], true, banks[i].equalsIgnoreCase (selectedBank));

    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&bankButton),
                        [panel = juce::Component::SafePointer<SavePresetPanel> (this)] (int result)
                        { bankChosen (panel, result); });
}

void SavePresetPanel::bankChosen (juce::Component::SafePointer<SavePresetPanel> panel, int result)
{
    if (panel == nullptr || result == 0)
        return;

    // Turns the item ID back into an index into banks.
    panel->selectedBank = panel->banks[result - 1];
    panel->bankButton.setButtonText (panel->selectedBank);
    panel->askAgain();
}

juce::Rectangle<int> SavePresetPanel::boxBounds() const
{
    // The box is boxWidth by boxHeight, centred in the component.
    return {(getWidth() - boxWidth) / 2, (getHeight() - boxHeight) / 2, boxWidth, boxHeight};
}

void SavePresetPanel::mouseDown (const juce::MouseEvent& e)
{
    if (!boxBounds().contains (e.getPosition()))
        setVisible (false);
}

void SavePresetPanel::visibilityChanged()
{
    if (auto* parent = getParentComponent())
        parent->repaint();
    if (!isVisible() && onHidden)
        onHidden();
}

void SavePresetPanel::paint (juce::Graphics& g)
{
    const auto box = boxBounds();

    OverlayBox::paint (g, box.toFloat());

    g.setColour (titleText);
    g.setFont (juce::Font (12.0f, juce::Font::bold));
    // The title spans the 16 to 344 px column that the fields below also fill.
    g.drawText ("SAVE PRESET", box.getX() + 16, box.getY(), 328, 34, juce::Justification::centredLeft, true);
}

void SavePresetPanel::resized()
{
    const auto origin = boxBounds().getPosition();
    // Positions are offsets from the box's top-left corner: labels at x 16, fields from x 104 to
    // 344.
    const auto place = [origin] (juce::Component& c, int x, int y, int w, int h)
    { c.setBounds (origin.x + x, origin.y + y, w, h); };

    place (nameLabel, 16, 38, 88, 24);
    place (nameEditor, 104, 38, 240, 24);
    place (bankLabel, 16, 70, 88, 22);
    place (bankButton, 104, 70, 140, 22);
    place (tagsLabel, 16, 100, 88, 24);
    place (tagsEditor, 104, 100, 240, 24);
    place (descriptionLabel, 16, 132, 88, 24);
    place (descriptionEditor, 104, 132, 240, 24);
    place (saveButton, 150, 164, 110, 26);
    place (cancelButton, 268, 164, 76, 26);
    place (messageLabel, 16, 200, 328, 42);
}
