/*
 * Tests for two modal overlay panels: the save panel, which asks before overwriting and hands
 * trimmed texts to its save callback, and the init confirmation panel, which confirms on Return or
 * its INIT button and cancels on Escape, CANCEL or a press outside its box. Each fixture sizes its
 * panel to 1064 x 798 and shows it, then wires the callbacks to counters or lists. Button clicks,
 * Return in a field and text changes are posted messages, so the tests call
 * dispatchPendingMessages before checking their effect.
 */
#include "support/PendingMessages.h"
#include "ui/controls/ControlsTestSupport.h"
#include "ui/presets/InitConfirmPanel.h"
#include "ui/presets/SavePresetPanel.h"

#include <gtest/gtest.h>

namespace panels_testing
{
using controls_testing::mouseEvent;
using test_support::dispatchPendingMessages;

// One recorded onSave call; the equality compares all four texts so a whole call can be checked
// with a single EXPECT_EQ.
struct SaveCall
{
    juce::String name, bank, tags, description;
    bool operator== (const SaveCall& o) const
    {
        return name == o.name && bank == o.bank && tags == o.tags && description == o.description;
    }
};

// The banks list gives the bank menu its items, and the panel learns whether a file exists only
// through the exists callback.
class SavePresetPanelTest : public ::testing::Test
{
protected:
    SavePresetPanelTest()
    {
        panel.setBounds (0, 0, 1064, 798);
        panel.banks = {"User", "Leads", "Pads"};
        // Every query is noted as "name|bank" in asked, so a test can tell whether a commit
        // consulted it; the answer comes from existing in the same form.
        panel.exists = [this] (const juce::String& name, const juce::String& bank)
        {
            asked.add (name + "|" + bank);
            return existing.contains (name + "|" + bank);
        };
        panel.onSave = [this] (const juce::String& n, const juce::String& b, const juce::String& t,
                               const juce::String& d) {
            saves.push_back ({n, b, t, d});
        };
        panel.setVisible (true);
    }

    // Passing true makes the editor send its change notification, which is what clears the panel's
    // message and its overwrite state.
    void type (juce::TextEditor& editor, const juce::String& text)
    {
        editor.setText (text, true);
        dispatchPendingMessages(); // the change message is posted
    }

    SavePresetPanel panel;
    juce::StringArray existing, asked;
    std::vector<SaveCall> saves;
};

TEST_F (SavePresetPanelTest, BuildsItsChildrenAroundTheCentredBox)
{
    // The box is centred: (1064 - 360) / 2 = 352 and (798 - 258) / 2 = 270.
    EXPECT_EQ (panel.boxBounds(), juce::Rectangle<int> (352, 270, 360, 258));
    EXPECT_EQ (panel.nameEditor.getBounds(), juce::Rectangle<int> (456, 308, 240, 24));
    EXPECT_EQ (panel.bankButton.getBounds(), juce::Rectangle<int> (456, 340, 140, 22));
    EXPECT_EQ (panel.cancelButton.getBounds(), juce::Rectangle<int> (620, 434, 76, 26));
    EXPECT_EQ (panel.saveButton.getButtonText(), "SAVE");
    EXPECT_EQ (panel.saveButton.getComponentID(), "SAVE_COMMIT");
    EXPECT_EQ (panel.descriptionLabel.getText(), "DESCRIPTION");
    EXPECT_TRUE (panel.isAlwaysOnTop());
    EXPECT_FALSE (panel.getWantsKeyboardFocus());

    // Odd sizes centre by truncating division, also when the panel is smaller than the box.
    panel.setSize (361, 100);
    // (361 - 360) / 2 = 0 and (100 - 258) / 2 = -79, so the box can start above the panel.
    EXPECT_EQ (panel.boxBounds(), juce::Rectangle<int> (0, -79, 360, 258));

    // The dim fill outside the box, the box fill inside it.
    panel.setSize (1064, 798);
    juce::Image image (juce::Image::ARGB, 1064, 798, true);
    {
        juce::Graphics g (image);
        panel.paint (g);
    }
    EXPECT_EQ (image.getPixelAt (10, 10).getARGB(), 0xF2000000u);
    const auto inside = image.getPixelAt (352 + 8, 270 + 240);
    // The box fill is drawn over the dim fill, so the expected colour is the two composited; a
    // tolerance of 1 allows for rounding.
    const auto expected = juce::Colour (0xF2000000).overlaidWith (juce::Colour (0xF0201E1B));
    EXPECT_NEAR (inside.getRed(), expected.getRed(), 1);
    EXPECT_NEAR (inside.getGreen(), expected.getGreen(), 1);
}

TEST_F (SavePresetPanelTest, CommitAsksBeforeOverwritingAndAsksAgainAfterAChange)
{
    // Pad exists in User and Leads, Lead only in User, which lets one name switch between asking
    // and saving at once.
    existing = {"Pad|User", "Pad|Leads", "Lead|User"};

    // A blank name saves nothing and says why; typing takes the reason away.
    type (panel.nameEditor, "   ");
    panel.commit();
    EXPECT_TRUE (panel.isVisible());
    // A blank name is refused before the exists callback is called.
    EXPECT_TRUE (asked.isEmpty());
    EXPECT_EQ (panel.messageLabel.getText(), "Type a name for the preset.");

    // An existing file: the first press only asks.
    type (panel.nameEditor, " Pad ");
    EXPECT_EQ (panel.messageLabel.getText(), "");
    panel.commit();
    EXPECT_TRUE (panel.isVisible());
    EXPECT_EQ (panel.saveButton.getButtonText(), "OVERWRITE?");
    EXPECT_TRUE (saves.empty());

    // Picking a bank asks again; so does typing a name.
    SavePresetPanel::bankChosen (&panel, 2);
    // Menu results count from 1, so 2 picks the second bank; a new bank also resets the button to
    // SAVE.
    EXPECT_EQ (panel.selectedBank, "Leads");
    EXPECT_EQ (panel.bankButton.getButtonText(), "Leads");
    EXPECT_EQ (panel.saveButton.getButtonText(), "SAVE");
    panel.commit();
    EXPECT_EQ (panel.saveButton.getButtonText(), "OVERWRITE?");

    type (panel.nameEditor, "Lead");
    EXPECT_FALSE (panel.confirmOverwrite);
    // Lead|Leads is not in existing, so the first commit saves and hides the panel.
    panel.commit(); // "Lead" is free in Leads: saved at once
    EXPECT_FALSE (panel.isVisible());
    ASSERT_EQ (saves.size(), 1u);

    // The second press saves without asking again, with the trimmed texts.
    panel.setVisible (true);
    SavePresetPanel::bankChosen (&panel, 1);
    type (panel.tagsEditor, " warm ");
    type (panel.descriptionEditor, "  Soft pad. ");
    panel.commit();
    EXPECT_TRUE (panel.isVisible());
    const auto askedBefore = asked.size();
    // The button's click is posted, so the panel only acts after the dispatch that follows.
    panel.saveButton.triggerClick();
    dispatchPendingMessages();
    EXPECT_FALSE (panel.isVisible());
    // The confirmed press saves without calling exists again.
    EXPECT_EQ (asked.size(), askedBefore);
    ASSERT_EQ (saves.size(), 2u);
    EXPECT_EQ (saves[0], (SaveCall{"Lead", "Leads", "", ""}));
    EXPECT_EQ (saves[1], (SaveCall{"Lead", "User", "warm", "Soft pad."}));
}

TEST_F (SavePresetPanelTest, TheBankMenuResultIsIgnoredWhenDismissedOrThePanelIsGone)
{
    panel.selectedBank = "Pads";
    // A result of 0 means the menu was dismissed and the bank is kept.
    SavePresetPanel::bankChosen (&panel, 0);
    EXPECT_EQ (panel.selectedBank, "Pads");

    // A result beyond the three banks leaves no bank selected.
    SavePresetPanel::bankChosen (&panel, 9);
    EXPECT_EQ (panel.selectedBank, "");

    auto gone = std::make_unique<SavePresetPanel>();
    juce::Component::SafePointer<SavePresetPanel> pointer (gone.get());
    gone.reset();
    // bankChosen takes a SafePointer, which is null once the panel is destroyed.
    SavePresetPanel::bankChosen (pointer, 1); // nothing to touch, and no crash
}

TEST_F (SavePresetPanelTest, KeysInTheFieldsAndPressesOnThePanel)
{
    type (panel.nameEditor, "Bass");

    // Return commits only in the name field.
    for (auto* field : {&panel.tagsEditor, &panel.descriptionEditor})
    {
        // Return is consumed by these fields even though it does not commit from them.
        EXPECT_TRUE (field->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
        dispatchPendingMessages(); // the field posts its Return and Escape
        EXPECT_TRUE (panel.isVisible());
    }
    EXPECT_TRUE (saves.empty());

    // Escape hides from every field, without saving.
    for (auto* field : {&panel.nameEditor, &panel.tagsEditor, &panel.descriptionEditor})
    {
        panel.setVisible (true);
        field->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        dispatchPendingMessages();
        EXPECT_FALSE (panel.isVisible());
    }
    EXPECT_TRUE (saves.empty());

    panel.setVisible (true);
    EXPECT_TRUE (panel.nameEditor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    dispatchPendingMessages();
    EXPECT_FALSE (panel.isVisible());
    // Here existing is empty, so Return in the name field saves Bass at once.
    EXPECT_EQ (saves.size(), 1u);

    // A press inside the box (its corners included) keeps the panel; one outside hides it.
    panel.setVisible (true);
    // Both corners lie in the box: 352 + 360 - 1 = 711 and 270 + 258 - 1 = 527; x 712 is the first
    // column outside it.
    for (const auto p : {juce::Point<float> (352, 270), juce::Point<float> (711, 527)})
    {
        panel.mouseDown (mouseEvent (panel, p));
        EXPECT_TRUE (panel.isVisible());
    }
    panel.mouseDown (mouseEvent (panel, {712, 300}));
    EXPECT_FALSE (panel.isVisible());
}

class InitConfirmPanelTest : public ::testing::Test
{
protected:
    InitConfirmPanelTest()
    {
        panel.setBounds (0, 0, 1064, 798);
        panel.onConfirm = [this] { ++confirms; };
        panel.setVisible (true);
    }

    InitConfirmPanel panel;
    int confirms = 0;
};

TEST_F (InitConfirmPanelTest, ReturnConfirmsOnceAndEscapeOrAPressOutsideCancels)
{
    EXPECT_EQ (panel.confirmButton.getComponentID(), "CONFIRM_INIT");
    // Both buttons are placed from the box corner at (382, 348), so x 381 below is the first
    // column left of the box.
    EXPECT_EQ (panel.cancelButton.getBounds(), juce::Rectangle<int> (382 + 49, 348 + 56, 96, 30));
    EXPECT_EQ (panel.confirmButton.getBounds(), juce::Rectangle<int> (382 + 155, 348 + 56, 96, 30));
    EXPECT_TRUE (panel.isAlwaysOnTop());
    EXPECT_TRUE (panel.getWantsKeyboardFocus());

    // Keys with a modifier are not the panel's.
    for (const auto mods : {juce::ModifierKeys::shiftModifier, juce::ModifierKeys::ctrlModifier,
                            juce::ModifierKeys::altModifier})
    {
        // Returning false leaves these keys unconsumed, for other components to handle.
        EXPECT_FALSE (panel.keyPressed (juce::KeyPress (juce::KeyPress::returnKey, mods, 0)));
        EXPECT_FALSE (panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, mods, 0)));
    }
    EXPECT_FALSE (panel.keyPressed (juce::KeyPress ('a')));
    dispatchPendingMessages();
    EXPECT_TRUE (panel.isVisible());
    EXPECT_EQ (confirms, 0);

    // Return posts a click of INIT: it hides the panel and confirms once.
    EXPECT_TRUE (panel.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    // The INIT click is posted, so nothing is confirmed until messages are dispatched.
    EXPECT_EQ (confirms, 0);
    dispatchPendingMessages();
    EXPECT_EQ (confirms, 1);
    EXPECT_FALSE (panel.isVisible());

    panel.setVisible (true);
    EXPECT_TRUE (panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    // Escape hides at once, without a dispatch.
    EXPECT_FALSE (panel.isVisible());

    panel.setVisible (true);
    panel.mouseDown (mouseEvent (panel, {400, 400}));
    EXPECT_TRUE (panel.isVisible());
    panel.mouseDown (mouseEvent (panel, {381, 400}));
    EXPECT_FALSE (panel.isVisible());

    panel.setVisible (true);
    controls_testing::clickButton (panel.cancelButton);
    dispatchPendingMessages();
    EXPECT_FALSE (panel.isVisible());
    // CANCEL hides the panel without calling onConfirm.
    EXPECT_EQ (confirms, 1);
}

TEST_F (InitConfirmPanelTest, ShowingTakesTheKeyboardFocus)
{
    // Focus needs a real native window, so the test stops here without a display.
    ASSERT_TRUE (controls_testing::haveDisplay());
    juce::Component owner;
    owner.setBounds (0, 0, 1064, 798);
    panel.setVisible (false);
    owner.addChildComponent (panel);
    owner.addToDesktop (0);
    owner.setVisible (true);

    auto* peer = owner.getPeer();
    ASSERT_NE (peer, nullptr);
    // The peer may not take focus on the first attempt, so grabFocus is retried while messages are
    // dispatched until it reports focus.
    ASSERT_TRUE (test_support::dispatchUntil (
        [peer]
        {
            peer->grabFocus();
            return peer->isFocused();
        }));

    // Showing the panel is all it takes.
    panel.setVisible (true);
    EXPECT_TRUE (panel.hasKeyboardFocus (false));
    // The key goes to the peer, which passes it to whichever component holds the focus; only the
    // panel can confirm it.
    EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey)));
    dispatchPendingMessages();
    EXPECT_EQ (confirms, 1);
    EXPECT_FALSE (panel.isVisible());

    // Removes the native window that addToDesktop created.
    owner.removeFromDesktop();
}
} // namespace panels_testing
