// The preset buttons, the browser and the save and Init panels of an editor on the screen, driven
// by clicks and keys through its window and judged by what the user sees: the name in the top bar,
// the browser's rows and selection, the panels' fields, the sound and the files.

#include "support/PendingMessages.h"
#include "ui/controls/ControlsTestSupport.h"
#include "ui/editor/PresetActionsRig.h"
#include "ui/presets/DesktopTrash.h"
#include "ui/presets/PointerInput.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace
{
using preset_actions_testing::PresetActionsRig;
using preset_testing::presetText;
namespace pointer = pointer_testing;

struct PointerRig : PresetActionsRig
{
    ~PointerRig()
    {
        juce::PopupMenu::dismissAllActiveMenus();
        test_support::dispatchPendingMessages();
    }

    // The editor in a window of its own, once the preset files are written.
    EditorRig& show()
    {
        auto& r = make();
        r.editor->setTopLeftPosition (0, 0);
        r.editor->addToDesktop (0);
        r.editor->setVisible (true);
        return r;
    }

    OrvaneEditor& window() { return *editorRig->editor; }
    PresetBrowserComponent& browser() { return access().presetBrowser(); }
    // The save panel exists only while it is open.
    SavePresetPanel& savePanel()
    {
        if (access().savePanel() == nullptr)
            throw std::runtime_error ("the save panel is not open");
        return *access().savePanel();
    }
    bool saveShown() { return access().savePanel() != nullptr && access().savePanel()->isVisible(); }

    void click (juce::Component& c) { pointer::click (c); }
    bool press (const juce::KeyPress& key) { return pointer::press (window(), key); }
    void type (const juce::String& text) { pointer::type (window(), text); }

    // The name in the top bar after a refresh tick.
    juce::String shownName()
    {
        window().timerTick();
        return access().presetNameLabel().getText();
    }

    int browserRow (const juce::String& name)
    {
        const auto& rows = browser().filteredPresets;
        for (int i = 0; i < rows.size(); ++i)
            if (rows.getReference (i).name == name)
                return i;
        return -1;
    }

    // A click on the middle of a row of the browser's list, through the window.
    void clickRow (const juce::String& name)
    {
        const int row = browserRow (name);
        ASSERT_GE (row, 0) << name.toStdString();
        browser().listBox.scrollToEnsureRowIsOnscreen (row);
        for (auto* child : browser().listBox.getViewport()->getViewedComponent()->getChildren())
            if (browser().listBox.getRowNumberOfComponent (child) == row)
                return pointer::click (*child, {child->getWidth() / 2, child->getHeight() / 2});
        FAIL() << "row " << row << " is not on screen";
    }

    void clickBank (const juce::String& bank)
    {
        const auto i = browser().bankNames.indexOf (bank, true);
        ASSERT_GE (i, 0) << bank.toStdString();
        click (*browser().bankButtons[i]);
    }

    juce::String selectedRow()
    {
        const auto& b = browser();
        return juce::isPositiveAndBelow (b.selectedRow, b.filteredPresets.size())
                   ? b.filteredPresets[b.selectedRow].name
                   : juce::String ("<none>");
    }

    juce::StringArray shownRows()
    {
        juce::StringArray names;
        for (const auto& r : browser().filteredPresets)
            names.add (r.name);
        return names;
    }

    // The name loaded by a row click, read back from the sound: the tests give each preset its own
    // "character" value.
    float character() { return editorRig->parameter ("character").getValue(); }
    void setCharacter (float v) { editorRig->parameter ("character").setValueNotifyingHost (v); }
};
} // namespace

// LOAD, SAVE and INIT opened, used, closed and opened again: each opening starts from the current
// preset, whatever the last one left behind.
TEST (EditorPresetPointerTest, OverlaysOpenedAgainStartFromTheCurrentPreset)
{
    ASSERT_TRUE (controls_testing::haveDisplay());
    PointerRig rig;
    rig.writePreset ("User", "Lead", "0.1");
    rig.writePreset ("User", "Pad", "0.3");
    rig.writePreset ("Keys", "Rhodes", "0.2", {{"presetTags", "ep"}, {"presetDescription", "Electric."}});
    rig.show();
    auto& browser = rig.browser();

    // The browser: a bank, a search and an audition, then X, which keeps the audition.
    rig.click (rig.access().loadButton());
    ASSERT_TRUE (browser.isShowing());
    EXPECT_EQ (rig.selectedRow(), "Init");
    rig.clickBank ("Keys");
    rig.click (*browser.searchBox);
    rig.type ("rho");
    ASSERT_EQ (rig.shownRows(), juce::StringArray ("Rhodes"));
    rig.clickRow ("Rhodes");
    EXPECT_NEAR (rig.character(), 0.2f, 1e-6f);
    rig.click (browser.closeButton);
    EXPECT_FALSE (browser.isVisible());

    const auto expectFreshBrowser = [&] (const char* selected)
    {
        rig.click (rig.access().loadButton());
        EXPECT_TRUE (browser.isShowing());
        EXPECT_EQ (browser.currentBank, "All");
        EXPECT_EQ (browser.searchBox->getText(), "");
        EXPECT_EQ (rig.shownRows().size(), 4);
        EXPECT_EQ (rig.selectedRow(), selected);
        EXPECT_EQ (browser.loadedPresetPath, rig.access().currentPresetFile().getFullPathName());
    };
    expectFreshBrowser ("Rhodes");

    // An audition cancelled: the next opening selects the preset the cancel restored.
    rig.clickRow ("Pad");
    EXPECT_NEAR (rig.character(), 0.3f, 1e-6f);
    rig.click (browser.cancelButton);
    EXPECT_NEAR (rig.character(), 0.2f, 1e-6f);
    expectFreshBrowser ("Rhodes");
    EXPECT_TRUE (rig.press (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (browser.isVisible());

    // The save panel: its defaults are the loaded preset's; the overwrite question asked and then
    // cancelled is not asked again at the next opening.
    const auto expectSaveDefaults = [&] (const char* name)
    {
        rig.click (rig.access().savePresetButton());
        auto& panel = rig.savePanel();
        EXPECT_TRUE (panel.isShowing());
        EXPECT_EQ (panel.nameEditor.getText(), name);
        EXPECT_EQ (panel.bankButton.getButtonText(), "Keys");
        EXPECT_EQ (panel.tagsEditor.getText(), "ep");
        EXPECT_EQ (panel.descriptionEditor.getText(), "Electric.");
        EXPECT_EQ (panel.saveButton.getButtonText(), "SAVE");
    };
    expectSaveDefaults ("Rhodes");
    rig.click (rig.savePanel().saveButton);
    EXPECT_EQ (rig.savePanel().saveButton.getButtonText(), "OVERWRITE?");
    EXPECT_TRUE (rig.savePanel().saveButton.hasKeyboardFocus (false)); // a question, not a refusal
    rig.click (rig.savePanel().cancelButton);
    EXPECT_FALSE (rig.saveShown());
    expectSaveDefaults ("Rhodes");

    // Saved under a new name, the next opening offers the saved preset's name, bank, tags and text.
    rig.type ("Rhodes Two"); // the offered name is selected: typing replaces it
    rig.click (rig.savePanel().saveButton);
    EXPECT_FALSE (rig.saveShown());
    EXPECT_TRUE (rig.presetsFolder().getChildFile ("Keys/Rhodes Two.orvane").existsAsFile());
    EXPECT_EQ (rig.shownName(), "Rhodes Two");
    expectSaveDefaults ("Rhodes Two");
    rig.press (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_FALSE (rig.saveShown());
    test_support::dispatchPendingMessages();
    EXPECT_EQ (rig.access().savePanel(), nullptr) << "closed, its text boxes go with it";

    // The Init question: Escape leaves the sound, the second opening takes the keys again.
    auto& initPanel = *rig.access().initConfirmPanel();
    const auto focused = [&initPanel]
    { return test_support::dispatchUntil ([&initPanel] { return initPanel.hasKeyboardFocus (true); }); };
    rig.click (rig.access().initButton());
    EXPECT_TRUE (focused());
    EXPECT_TRUE (rig.press (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (initPanel.isVisible());
    EXPECT_NEAR (rig.character(), 0.2f, 1e-6f);
    rig.click (rig.access().initButton());
    EXPECT_TRUE (focused());
    EXPECT_TRUE (rig.press (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_FALSE (initPanel.isVisible());
    EXPECT_NEAR (rig.character(), 0.5f, 1e-6f);
    EXPECT_EQ (rig.shownName(), "Init");
    EXPECT_TRUE (rig.errors.empty());
}

// An edited sound stays marked as edited when the browser is opened, used and cancelled: the marker
// follows the baseline of the moment LOAD was pressed, which auditions replace while browsing.
TEST (EditorPresetPointerTest, CancelKeepsTheModifiedMarkerOfTheSoundItRestores)
{
    ASSERT_TRUE (controls_testing::haveDisplay());
    for (const char* startOn : {"Init", "My Bright Lead"})
    {
        SCOPED_TRACE (startOn);
        PointerRig rig;
        rig.writePreset ("User", "My Bright Lead", "0.1");
        rig.writePreset ("User", "Pad", "0.3");
        rig.show();
        auto& browser = rig.browser();
        if (juce::String (startOn) != "Init")
        {
            rig.click (rig.access().loadButton());
            rig.clickRow (startOn);
            rig.click (browser.loadButton);
        }
        const float original = rig.character();
        ASSERT_EQ (rig.shownName(), startOn);

        rig.setCharacter (0.77f);
        ASSERT_EQ (rig.shownName(), juce::String (startOn) + " *");

        rig.click (rig.access().loadButton());
        rig.clickRow ("Pad");
        EXPECT_EQ (rig.shownName(), "Pad");
        rig.click (browser.cancelButton);

        EXPECT_NEAR (rig.character(), 0.77f, 1e-6f);
        EXPECT_EQ (rig.shownName(), juce::String (startOn) + " *");
        rig.setCharacter (original);
        EXPECT_EQ (rig.shownName(), startOn); // the baseline is the one of the preset, not of the edit
    }
}

// A save that the list would read as the Init patch or as a factory preset is refused in the save
// panel with its reason, before anything is written: such a file could be neither deleted nor saved
// over again. A copy of a factory preset is the user's own.
TEST (EditorPresetPointerTest, SavesTheListWouldReadAsInitOrFactoryAreRefusedInThePanel)
{
    ASSERT_TRUE (controls_testing::haveDisplay());
    struct Case
    {
        const char* what;
        const char* typed;       // nullptr: the offered name
        const char* bank;        // chosen from the bank menu, nullptr: the offered one
        const char* reasonHolds; // nullptr: saved
    };
    const Case cases[] = {
        {"the offered name after start", nullptr, nullptr, "Init"},
        {"the name in capitals", "INIT", nullptr, "Init"},
        {"a bank folder that reads as factory", "Mine", "factory", "factory"},
        {"an ordinary name", "Mine", nullptr, nullptr},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PointerRig rig;
        rig.presetsFolder().getChildFile ("factory").createDirectory();
        rig.show();
        const auto filesBefore = rig.presetsFolder().findChildFiles (juce::File::findFiles, true).size();
        rig.click (rig.access().savePresetButton());
        auto& panel = rig.savePanel();
        ASSERT_EQ (panel.nameEditor.getText(), "Init");
        if (c.typed != nullptr)
            rig.type (c.typed);
        if (c.bank != nullptr)
            SavePresetPanel::bankChosen (&panel, panel.banks.indexOf (c.bank) + 1);
        rig.click (panel.saveButton);

        EXPECT_TRUE (rig.errors.empty());
        if (c.reasonHolds != nullptr)
        {
            EXPECT_TRUE (panel.isVisible());
            EXPECT_TRUE (panel.messageLabel.getText().contains (c.reasonHolds))
                << panel.messageLabel.getText();
            EXPECT_EQ (rig.presetsFolder().findChildFiles (juce::File::findFiles, true).size(), filesBefore);
            EXPECT_EQ (rig.access().presets()[0].file, juce::File()); // the built-in Init row stays
            rig.type ("x"); // the refused name is selected in its field: the key replaces it
            EXPECT_EQ (panel.nameEditor.getText(), "x");
            EXPECT_EQ (panel.messageLabel.getText(), ""); // editing the name takes the reason away
            continue;
        }
        EXPECT_FALSE (rig.saveShown());
        EXPECT_TRUE (rig.presetsFolder().getChildFile ("User/Mine.orvane").existsAsFile());
    }

    // A copy of a sound loaded from a factory-flagged preset can be saved over and deleted.
    PointerRig rig;
    rig.writePreset ("User", "Shipped", "0.4", {{"presetFactory", "true"}});
    rig.show();
    auto& browser = rig.browser();
    rig.click (rig.access().loadButton());
    rig.clickRow ("Shipped");
    rig.click (browser.loadButton);
    for (int round = 0; round < 2; ++round)
    {
        rig.click (rig.access().savePresetButton());
        rig.type ("Copy");
        rig.click (rig.savePanel().saveButton);
        if (round == 1)
        {
            EXPECT_EQ (rig.savePanel().saveButton.getButtonText(), "OVERWRITE?");
            rig.click (rig.savePanel().saveButton);
        }
        EXPECT_FALSE (rig.saveShown());
    }
    EXPECT_TRUE (rig.errors.empty());
    const auto copy = rig.presetsFolder().getChildFile ("User/Copy.orvane");
    rig.click (rig.access().loadButton());
    rig.clickRow ("Copy");
    EXPECT_TRUE (browser.deleteButton.isEnabled());
    rig.click (browser.deleteButton);
    rig.click (browser.deleteButton);
    EXPECT_FALSE (copy.exists());
    EXPECT_TRUE (rig.errors.empty());
}

// SAVE or Return with an empty name, or with a name that leaves no file name, is refused in the
// save panel with its reason, and nothing is written: such a name would otherwise become the
// hidden file ".orvane", shared by every other such name. After the refusal, whether SAVE was
// clicked or Return pressed, the next keys replace the name and Escape closes the panel. A preset
// file that already has that name stays a preset like any other: listed, loaded and deleted.
TEST (EditorPresetPointerTest, EmptyNamesAndNamesThatMakeNoFileNameAreRefusedInThePanel)
{
    ASSERT_TRUE (controls_testing::haveDisplay());
    PointerRig rig;
    const auto hidden =
        rig.write ("User/.orvane", presetText ({{"presetName", "Odd"}}, {{"character", "0.35"}}));
    rig.show();
    const auto filesBefore = rig.presetsFolder().findChildFiles (juce::File::findFiles, true).size();
    juce::MemoryBlock hiddenBefore;
    hidden.loadFileAsData (hiddenBefore);

    struct Case
    {
        const char* typed; // replaces the offered name
        bool byReturn;     // else the SAVE button
        const char* reason;
    };
    const Case cases[] = {
        {"", false, "Type a name for the preset."},
        {"", true, "Type a name for the preset."},
        {"   ", false, "Type a name for the preset."},
        {"///", false, "\"///\" has no character that a preset's file name keeps. Choose another name."},
        {"*:<>", true, "\"*:<>\" has no character that a preset's file name keeps. Choose another name."},
        {"?", false, "\"?\" has no character that a preset's file name keeps. Choose another name."},
        {"@#,;", false, "\"@#,;\" has no character that a preset's file name keeps. Choose another name."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("\"") + c.typed + (c.byReturn ? "\", Return" : "\", SAVE"));
        rig.click (rig.access().savePresetButton());
        auto& panel = rig.savePanel();
        ASSERT_EQ (panel.nameEditor.getText(), "Init");
        rig.press (juce::KeyPress (juce::KeyPress::backspaceKey)); // the offered name is selected
        rig.type (c.typed);
        if (c.byReturn)
            rig.press (juce::KeyPress (juce::KeyPress::returnKey));
        else
            rig.click (panel.saveButton);

        EXPECT_TRUE (rig.saveShown());
        EXPECT_EQ (panel.messageLabel.getText(), c.reason);
        EXPECT_EQ (panel.saveButton.getButtonText(), "SAVE"); // no question about ".orvane"

        rig.type ("abc");
        EXPECT_EQ (panel.nameEditor.getText(), "abc");
        EXPECT_EQ (panel.messageLabel.getText(), "");
        EXPECT_TRUE (rig.press (juce::KeyPress (juce::KeyPress::escapeKey)));
        EXPECT_FALSE (rig.saveShown());
    }
    EXPECT_TRUE (rig.errors.empty());
    EXPECT_EQ (rig.presetsFolder().findChildFiles (juce::File::findFiles, true).size(), filesBefore);
    juce::MemoryBlock hiddenAfter;
    hidden.loadFileAsData (hiddenAfter);
    EXPECT_EQ (hiddenAfter, hiddenBefore);

    auto& browser = rig.browser();
    rig.click (rig.access().loadButton());
    rig.clickRow ("Odd");
    EXPECT_NEAR (rig.character(), 0.35f, 1e-6f);
    rig.click (browser.deleteButton);
    rig.click (browser.deleteButton);
    EXPECT_FALSE (hidden.exists());
    EXPECT_TRUE (DesktopTrash::getTrashFolder().getChildFile ("files/.orvane").existsAsFile());
    EXPECT_EQ (rig.browserRow ("Odd"), -1);
    EXPECT_TRUE (rig.errors.empty());
}

// A save that fails says why in the error box, and SAVE then opens the panel with the name, bank,
// tags and description that were typed, so that another bank can be chosen; a preset tried in the
// browser and cancelled leaves them; once another preset is current (loaded, or tried and kept
// with X), SAVE offers that preset's fields again. The failing bank is a folder where the
// system refuses new files even to root: a link to a sysfs folder.
TEST (EditorPresetPointerTest, AFailedSaveSaysWhyAndSaveOffersWhatWasTyped)
{
    ASSERT_TRUE (controls_testing::haveDisplay());
    const auto refusing = preset_actions_testing::findRefusingFolder();
    ASSERT_NE (refusing.folder, juce::File()) << "no folder that refuses new files";
    PointerRig rig;
    rig.writePreset ("Keys", "Rhodes", "0.2", {{"presetTags", "ep"}, {"presetDescription", "Electric."}});
    rig.writePreset ("User", "Pad", "0.3", {{"presetTags", "soft"}, {"presetDescription", "A pad."}});
    ASSERT_TRUE (refusing.folder.createSymbolicLink (rig.presetsFolder().getChildFile ("Locked"), false));
    rig.show();
    auto& browser = rig.browser();
    const auto loadRhodes = [&]
    {
        rig.click (rig.access().loadButton());
        rig.clickRow ("Rhodes");
        rig.click (browser.loadButton);
        ASSERT_EQ (rig.shownName(), "Rhodes");
    };
    const auto retype = [&rig] (juce::TextEditor& field, const char* text)
    {
        rig.click (field);
        rig.press (juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0));
        rig.type (text);
    };
    const auto chooseBank = [&rig] (const char* bank)
    {
        auto& panel = rig.savePanel();
        ASSERT_TRUE (panel.banks.contains (bank));
        SavePresetPanel::bankChosen (&panel, panel.banks.indexOf (bank) + 1);
    };
    const auto saveIntoLocked = [&]
    {
        rig.click (rig.access().savePresetButton());
        rig.type ("Night Pad"); // the offered name is selected
        chooseBank ("Locked");
        retype (rig.savePanel().tagsEditor, "warm");
        retype (rig.savePanel().descriptionEditor, "Soft pad.");
        rig.click (rig.savePanel().saveButton);
        EXPECT_FALSE (rig.saveShown());
    };
    const auto expectOffered = [&rig] (const char* name, const char* bank, const char* tags, const char* text)
    {
        rig.click (rig.access().savePresetButton());
        auto& panel = rig.savePanel();
        EXPECT_EQ (panel.nameEditor.getText(), name);
        EXPECT_EQ (panel.bankButton.getButtonText(), bank);
        EXPECT_EQ (panel.tagsEditor.getText(), tags);
        EXPECT_EQ (panel.descriptionEditor.getText(), text);
    };

    loadRhodes();
    saveIntoLocked();
    ASSERT_EQ (rig.errors.size(), 1u);
    EXPECT_EQ (rig.errors[0].operation, "save");
    EXPECT_EQ (rig.errors[0].message,
               preset_actions_testing::boxText (
                   rig.presetsFolder().getChildFile ("Locked/Night Pad.orvane").getFullPathName(),
                   refusing.fileReason));
    EXPECT_EQ (rig.shownName(), "Rhodes");

    // Offered again, also after a cancelled opening and after an audition cancelled; saved into
    // another bank.
    expectOffered ("Night Pad", "Locked", "warm", "Soft pad.");
    rig.click (rig.savePanel().cancelButton);
    expectOffered ("Night Pad", "Locked", "warm", "Soft pad.");
    rig.click (rig.savePanel().cancelButton);
    rig.click (rig.access().loadButton());
    rig.clickRow ("Pad");
    EXPECT_NEAR (rig.character(), 0.3f, 1e-6f);
    rig.click (browser.cancelButton);
    EXPECT_NEAR (rig.character(), 0.2f, 1e-6f);
    expectOffered ("Night Pad", "Locked", "warm", "Soft pad.");
    chooseBank ("Keys");
    rig.click (rig.savePanel().saveButton);
    EXPECT_FALSE (rig.saveShown());
    EXPECT_EQ (rig.errors.size(), 1u);
    const auto saved = rig.row ("Night Pad");
    EXPECT_EQ (saved.file, rig.presetsFolder().getChildFile ("Keys/Night Pad.orvane"));
    EXPECT_EQ (saved.tags, "warm");
    EXPECT_EQ (saved.description, "Soft pad.");
    EXPECT_EQ (rig.shownName(), "Night Pad");

    // Failed again, then Pad tried and kept with X: its own fields.
    saveIntoLocked();
    EXPECT_EQ (rig.errors.size(), 2u);
    rig.click (rig.access().loadButton());
    rig.clickRow ("Pad");
    rig.click (browser.closeButton);
    expectOffered ("Pad", "User", "soft", "A pad.");
    rig.press (juce::KeyPress (juce::KeyPress::escapeKey));

    // Failed again, then Rhodes loaded: its own fields.
    saveIntoLocked();
    EXPECT_EQ (rig.errors.size(), 3u);
    loadRhodes();
    expectOffered ("Rhodes", "Keys", "ep", "Electric.");
    rig.press (juce::KeyPress (juce::KeyPress::escapeKey));
}

// ◀ and ▶ after INIT move on from the Init row; after the loaded preset was deleted there is no
// current row, so ▶ starts at the first row and ◀ at the last.
TEST (EditorPresetPointerTest, StepButtonsAfterInitAndAfterDeletingTheLoadedPreset)
{
    ASSERT_TRUE (controls_testing::haveDisplay());
    struct Case
    {
        const char* what;
        bool withDefFile;
        bool deleteLoaded; // else INIT
        bool next;
        const char* expected;
    };
    const Case cases[] = {
        {"INIT, then next", false, false, true, "A"},
        {"INIT, then previous", false, false, false, "C"},
        {"INIT from def.orvane, then next", true, false, true, "A"},
        {"delete, then next", false, true, true, "Init"},
        {"delete, then previous", false, true, false, "C"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PointerRig rig;
        for (const auto* name : {"A", "B", "C"})
            rig.writePreset ("User", name, "0.1");
        if (c.withDefFile)
            rig.write ("def.orvane", presetText ({}, {{"character", "0.2"}}));
        rig.show();
        auto& a = rig.access();

        // From B, so that neither end of the list is where the step starts.
        rig.click (a.loadButton());
        rig.clickRow ("B");
        rig.click (rig.browser().loadButton);
        ASSERT_EQ (rig.shownName(), "B");
        if (c.deleteLoaded)
        {
            rig.click (a.loadButton());
            rig.click (rig.browser().deleteButton);
            rig.click (rig.browser().deleteButton);
            rig.click (rig.browser().closeButton);
            ASSERT_EQ (rig.rowNamed ("B"), -1);
        }
        else
        {
            rig.click (a.initButton());
            rig.click (*a.initConfirmPanel()->findChildWithID ("CONFIRM_INIT"));
            ASSERT_EQ (rig.shownName(), "Init");
        }

        rig.click (c.next ? a.nextPresetButton() : a.prevPresetButton());
        EXPECT_EQ (rig.shownName(), c.expected);
        EXPECT_EQ (a.currentPresetIndex(), rig.rowNamed (c.expected));
        EXPECT_TRUE (rig.errors.empty());
    }
}

// Deleting a row above the loaded one in the browser (a damaged preset, which cannot be
// auditioned) leaves the loaded preset current: its row stays selected and marked, and ▶ goes on
// from it.
TEST (EditorPresetPointerTest, ADeleteAboveTheLoadedRowKeepsItCurrent)
{
    ASSERT_TRUE (controls_testing::haveDisplay());
    PointerRig rig;
    const auto damaged = rig.write ("User/A.orvane", "<ORVANE_PARAMS presetName=\"A\"");
    for (const auto* name : {"B", "C", "D"})
        rig.writePreset ("User", name, "0.1");
    rig.show();
    auto& browser = rig.browser();

    rig.click (rig.access().loadButton());
    if (browser.sortNewestFirst)
        rig.click (browser.sortButton);
    ASSERT_EQ (rig.shownRows(), juce::StringArray ({"Init", "A", "B", "C", "D"}));
    rig.clickRow ("C");
    rig.clickRow ("A");
    ASSERT_EQ (rig.selectedRow(), "A");
    ASSERT_FALSE (rig.errors.empty()); // A did not load
    rig.errors.clear();
    rig.click (browser.deleteButton);
    rig.click (browser.deleteButton);

    EXPECT_FALSE (damaged.exists());
    EXPECT_EQ (rig.shownRows(), juce::StringArray ({"Init", "B", "C", "D"}));
    EXPECT_EQ (rig.selectedRow(), "C");
    EXPECT_EQ (browser.loadedPresetPath, rig.row ("C").file.getFullPathName());
    EXPECT_EQ (rig.access().currentPresetIndex(), rig.rowNamed ("C"));
    rig.click (browser.closeButton);
    rig.click (rig.access().nextPresetButton());
    EXPECT_EQ (rig.shownName(), "D");
    EXPECT_TRUE (rig.errors.empty());
}

// One click on a damaged preset, or one arrow key onto it, opens one error box, though a click on
// a row that is not selected yet asks for the row twice; the sound stays. Coming back to the row
// from another one, and LOAD, try the file again and report it again.
TEST (EditorPresetPointerTest, OneActionOnADamagedPresetOpensOneBox)
{
    ASSERT_TRUE (controls_testing::haveDisplay());
    PointerRig rig;
    const auto damaged = rig.writePreset ("User", "Broken", "0.4");
    const auto whole = damaged.loadFileAsString();
    ASSERT_TRUE (damaged.replaceWithText (whole.substring (0, whole.length() / 2))); // cut in half
    rig.writePreset ("User", "Lead", "0.1");
    rig.show();
    auto& browser = rig.browser();

    rig.click (rig.access().loadButton());
    if (browser.sortNewestFirst)
        rig.click (browser.sortButton);
    ASSERT_EQ (rig.shownRows(), juce::StringArray ({"Init", "Broken", "Lead"}));
    rig.clickRow ("Lead");
    ASSERT_NEAR (rig.character(), 0.1f, 1e-6f);

    struct Step
    {
        const char* what;
        std::function<void()> action;
        size_t boxes;
    };
    const auto key = [&rig] (int code) { return [&rig, code] { rig.press (juce::KeyPress (code)); }; };
    const Step steps[] = {
        {"a click on the damaged row", [&] { rig.clickRow ("Broken"); }, 1},
        {"Down to the loaded row", key (juce::KeyPress::downKey), 0},
        {"Up to the damaged row", key (juce::KeyPress::upKey), 1},
        {"a click on the Init row", [&] { rig.clickRow ("Init"); }, 0},
        {"a click on the damaged row again", [&] { rig.clickRow ("Broken"); }, 1},
        {"LOAD", [&] { rig.click (browser.loadButton); }, 1},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        rig.errors.clear();
        step.action();
        EXPECT_EQ (rig.errors.size(), step.boxes);
        for (const auto& error : rig.errors)
        {
            EXPECT_EQ (error.operation, "load");
            EXPECT_EQ (error.path, damaged.getFullPathName());
        }
        EXPECT_TRUE (browser.isVisible());
    }
    EXPECT_EQ (rig.selectedRow(), "Broken");
    EXPECT_NEAR (rig.character(), 0.5f, 1e-6f); // the Init patch, tried last, still sounds
}

// A preset of the legacy presets folder, in a bank folder or loose in the folder, is deleted from
// the browser like any user preset: into the desktop trash, its row gone.
TEST (EditorPresetPointerTest, APresetOfTheLegacyFolderCanBeDeleted)
{
    ASSERT_TRUE (controls_testing::haveDisplay());
    for (const auto* relativePath : {"Old/Legacy.orvane", "Legacy.orvane"})
    {
        SCOPED_TRACE (relativePath);
        PointerRig rig;
        const auto legacy = PresetFolders::getLegacyPresetsDirectory().getChildFile (relativePath);
        legacy.getParentDirectory().createDirectory();
        legacy.replaceWithText (presetText ({{"presetName", "Legacy"}}, {{"character", "0.4"}}));
        rig.show();
        auto& browser = rig.browser();

        rig.click (rig.access().loadButton());
        rig.clickRow ("Legacy");
        ASSERT_NEAR (rig.character(), 0.4f, 1e-6f);
        EXPECT_TRUE (browser.deleteButton.isEnabled());
        rig.click (browser.deleteButton);
        rig.click (browser.deleteButton);

        EXPECT_TRUE (rig.errors.empty());
        EXPECT_FALSE (legacy.exists());
        EXPECT_TRUE (DesktopTrash::getTrashFolder().getChildFile ("files/Legacy.orvane").existsAsFile());
        EXPECT_EQ (rig.browserRow ("Legacy"), -1);
        EXPECT_EQ (rig.rowNamed ("Legacy"), -1);
    }
}

// The search text, typed into the browser's search box, finds a preset by any of its name, bank,
// category, tags, author and description, read from the files, in any letter case.
TEST (EditorPresetPointerTest, TheSearchFindsEveryFieldOfThePresetFiles)
{
    ASSERT_TRUE (controls_testing::haveDisplay());
    PointerRig rig;
    rig.writePreset ("User", "Lead xqname");
    rig.writePreset ("Xqbank", "Bank");
    rig.write ("User/Category.orvane",
               presetText ({{"presetName", "Category"}, {"presetCategory", "xqcategory"}}));
    rig.write ("User/Tags.orvane", presetText ({{"presetName", "Tags"}, {"presetTags", "warm, xqtags"}}));
    rig.write ("User/Author.orvane",
               presetText ({{"presetName", "Author"}, {"presetAuthor", "Ann xqauthor"}}));
    rig.write ("User/Text.orvane",
               presetText ({{"presetName", "Text"}, {"presetDescription", "A xqdescription."}}));
    rig.show();
    auto& browser = rig.browser();
    rig.click (rig.access().loadButton());

    struct Case
    {
        const char* typed;
        const char* found;
    };
    const Case cases[] = {
        {"XQNAME", "Lead xqname"}, {"xqbank", "Bank"},     {"xqcategory", "Category"},
        {"xqtags", "Tags"},        {"xqauthor", "Author"}, {"xqdescription", "Text"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        rig.click (*browser.searchBox);
        rig.press (juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0));
        rig.type (c.typed);
        EXPECT_EQ (browser.searchBox->getText(), c.typed);
        EXPECT_EQ (rig.shownRows(), juce::StringArray (c.found));
    }
}
