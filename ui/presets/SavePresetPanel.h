#pragma once

#include "ui/controls/plain/FocusCaretTextEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The overlay that asks for a preset's name, bank, tags and description before a save: a dimmed
// fill of the whole component and a centred 360 x 258 box with the fields, the bank button and
// SAVE and CANCEL.
//
// The panel builds its own children; its owner sets `exists` and `onSave`, fills `banks`,
// `selectedBank`, the bank caption and the field texts before showing it, and gives the name
// field the focus. SAVE, or Return in the name field, commits: a blank name, and a save that
// `refusal` explains it cannot make, show their reason in the box and keep the panel open; a
// name whose file exists (asked through `exists`) first turns the caption to "OVERWRITE?" and
// keeps the panel open, and a second press saves. After a refusal the name field has the keyboard
// focus with its text selected; the overwrite question leaves the focus where it is. Typing in the
// name field or picking a bank asks again and clears the reason.
// Escape in any field, CANCEL or a press outside the box hide the panel without saving. Hiding
// clears nothing; it calls onHidden.
//
// The panel is always on top and does not want the keyboard focus itself. Message thread only.
class SavePresetPanel : public juce::Component
{
public:
    static constexpr int boxWidth = 360;
    static constexpr int boxHeight = 258;

    SavePresetPanel();
    ~SavePresetPanel() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    // The save request: see the class comment.
    void commit();

    // The menu of `banks` on the bank button, the selected one ticked; its choice arrives
    // asynchronously through bankChosen.
    void showBankMenu();

    // The bank menu's result: nothing when the panel is gone or the menu was dismissed (0);
    // otherwise selectedBank = banks[result - 1] (empty when out of range), shown on the bank
    // button, and the overwrite question is asked again.
    static void bankChosen (juce::Component::SafePointer<SavePresetPanel> panel, int result);

    // The centred box, in the panel's coordinates.
    juce::Rectangle<int> boxBounds() const;

    // Caption, font, colours and no border of a field label; made visible and added.
    void styleLabel (juce::Label& label, const juce::String& text);

    // Colours of a field; Escape in it hides the panel; made visible and added.
    void styleEditor (juce::TextEditor& editor);

    std::function<bool (const juce::String& name, const juce::String& bank)> exists;
    // Why a save of this name into this bank cannot be made; empty when it can.
    std::function<juce::String (const juce::String& name, const juce::String& bank)> refusal;
    std::function<void (const juce::String& name, const juce::String& bank, const juce::String& tags,
                        const juce::String& description)>
        onSave;
    std::function<void()> onHidden;

    juce::Label nameLabel;
    juce::Label bankLabel;
    juce::Label tagsLabel;
    juce::Label descriptionLabel;
    FocusCaretTextEditor nameEditor;
    FocusCaretTextEditor tagsEditor;
    FocusCaretTextEditor descriptionEditor;
    juce::TextButton bankButton;
    juce::TextButton saveButton{"SAVE"};
    juce::TextButton cancelButton{"CANCEL"};
    juce::Label messageLabel; // the reason a save was refused, below the buttons
    juce::StringArray banks;
    juce::String selectedBank{"User"};
    bool confirmOverwrite = false;

    // Back to the plain SAVE question: no overwrite confirmation, no refusal shown.
    void askAgain();

private:
    // Shows why the save cannot be made and hands the name field the keyboard, its text selected.
    void refuse (const juce::String& reason);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SavePresetPanel)
};
