/*
 * Exercises the text captions under CUTOFF and the EQ band knobs, which name the current choice of
 * a related choice parameter, and the popup menus that pick those choices. Captions are refreshed
 * through the editor's four caption refreshers and follow the edited layer. A menu answer goes
 * through a handler that turns a one-based item ID into a choice index as one undo step. The last
 * two tests check that a handler or an open menu outliving its editor leaves the parameter
 * untouched.
 */
#include "support/PendingMessages.h"
#include "ui/controls/ControlsTestSupport.h"
#include "ui/editor/EditorTestAccess.h"

#include <gtest/gtest.h>

// The choice captions on CUTOFF and the EQ band knobs, and their menus.

namespace
{
// One menu item as the tests compare it: its ID, label and tick mark.
struct CaptionMenuItem
{
    int id;
    juce::String text;
    bool ticked;
};

std::vector<CaptionMenuItem> captionMenuItemsOf (const juce::PopupMenu& menu)
{
    std::vector<CaptionMenuItem> items;
    // Walks the top-level items of the menu in their order.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.push_back ({it.getItem().itemID, it.getItem().text, it.getItem().isTicked});
    return items;
}

void setChoiceIndex (juce::RangedAudioParameter& p, int index)
{
    // Choice parameters take a normalised value, so the index is converted first; index 3 of
    // filter_type shows as BP below.
    p.setValueNotifyingHost (p.convertTo0to1 ((float)index));
}
} // namespace

TEST (OrvaneEditorCaptions, ShowTheChoicesOfTheEditedLayer)
{
    EditorRig rig;
    auto& a = rig.access;
    EXPECT_EQ (a.captionRefreshers().size(), 4u);

    // Defaults.
    EXPECT_EQ (a.eqKnob (1).label.getText(), "LO 160");
    EXPECT_EQ (a.eqKnob (2).label.getText(), "MID 800");
    EXPECT_EQ (a.eqKnob (3).label.getText(), "HI 5.8k");
    EXPECT_EQ (a.cutoffKnob().label.getText(), "CUTOFF LP24");

    setChoiceIndex (rig.parameter ("eq_mid_freq"), 3);
    setChoiceIndex (rig.parameter ("filter_type"), 3);
    setChoiceIndex (rig.parameter ("eq_hi_freq"), 4);
    // Runs every refresher so the captions read the three new choices.
    for (auto& refresh : a.captionRefreshers())
        refresh();
    EXPECT_EQ (a.eqKnob (2).label.getText(), "MID 1.2k");
    // caption holds the text the label shows whenever the knob is not hovered.
    EXPECT_EQ (a.eqKnob (2).caption, "MID 1.2k");
    EXPECT_EQ (a.eqKnob (3).label.getText(), "HI 12k");
    EXPECT_EQ (a.cutoffKnob().label.getText(), "CUTOFF BP");

    const auto items = captionMenuItemsOf (rig.editor->makeEqBandMenu ("eq_mid_freq"));
    const char* expected[] = {"400 Hz", "630 Hz", "800 Hz", "1.2 kHz", "2 kHz", "3.2 kHz"};
    ASSERT_EQ (items.size(), 6u);
    for (size_t i = 0; i < items.size(); ++i)
    {
        // Item IDs are the choice index plus one, so index 3 is ID 4 and is the only item ticked.
        EXPECT_EQ (items[i].id, (int)i + 1);
        EXPECT_EQ (items[i].text, expected[i]);
        EXPECT_EQ (items[i].ticked, i == 3) << expected[i];
    }

    const auto filterItems = captionMenuItemsOf (rig.editor->makeFilterTypeMenu());
    ASSERT_EQ (filterItems.size(), 5u);
    EXPECT_EQ (filterItems[4].text, "VOWEL");
    // filter_type was set to index 3 above, so the fourth item is ticked; the fifth is VOWEL.
    EXPECT_TRUE (filterItems[3].ticked);

    // Another layer's captions once the edited layer changes.
    setChoiceIndex (rig.parameter ("l3_filter_type"), 1);
    a.setActiveLayer (2);
    for (auto& refresh : a.captionRefreshers())
        refresh();
    // Layer 3's filter type was set to 1 and shows LP12, while MID shows layer 3's untouched
    // default of 800.
    EXPECT_EQ (a.cutoffKnob().label.getText(), "CUTOFF LP12");
    EXPECT_EQ (a.eqKnob (2).label.getText(), "MID 800");
}

TEST (OrvaneEditorCaptions, AChoiceIsOneUndoStepAndShowsAtOnce)
{
    EditorRig rig;
    auto& filterType = rig.parameter ("filter_type");
    const auto steps = rig.processor.undoHistory.undoStack.size();

    // Item ID 5 means choice index 4, and the caption updates without any refresher being called.
    rig.access.filterMenuHandler() (5); // VOWEL

    EXPECT_EQ (filterType.convertFrom0to1 (filterType.getValue()), 4.0f);
    ASSERT_EQ (rig.processor.undoHistory.undoStack.size(), steps + 1);
    EXPECT_EQ (rig.processor.undoHistory.undoStack.back().changes.size(), 1u);
    EXPECT_EQ (rig.access.cutoffKnob().label.getText(), "CUTOFF VOWEL");

    // ID 0 is what a dismissed menu returns; it must neither change the value nor add an undo
    // step.
    rig.access.filterMenuHandler() (0); // dismissed
    EXPECT_EQ (filterType.convertFrom0to1 (filterType.getValue()), 4.0f);
    EXPECT_EQ (rig.processor.undoHistory.undoStack.size(), steps + 1);
}

TEST (OrvaneEditorCaptions, AHoveredKnobKeepsItsValueTextUntilThePointerLeaves)
{
    EditorRig rig;
    auto& lo = rig.access.eqKnob (1);
    juce::Component& knob = lo;
    knob.mouseEnter (controls_testing::mouseEvent (lo, {20.0f, 30.0f}));
    const auto valueText = lo.label.getText();
    // Hovering swaps the caption for the value text, so the label no longer reads LO 160.
    ASSERT_NE (valueText, "LO 160");

    setChoiceIndex (rig.parameter ("eq_lo_freq"), 0);
    // Refreshes LO's caption: the new choice goes into caption, but the hovered label keeps the
    // value text.
    rig.access.captionRefreshers()[1]();
    EXPECT_EQ (lo.label.getText(), valueText);
    EXPECT_EQ (lo.caption, "LO 80");

    knob.mouseExit (controls_testing::mouseEvent (lo, {20.0f, 30.0f}));
    EXPECT_EQ (lo.label.getText(), "LO 80");
}

TEST (OrvaneEditorCaptions, AnAnswerAfterTheEditorIsGoneChangesNothing)
{
    OrvaneProcessor processor;
    auto& filterType = *processor.apvts.getParameter ("filter_type");
    // The handler is copied out before the editor is destroyed, so calling it later answers a menu
    // whose editor is gone.
    std::function<void (int)> handler;
    {
        std::unique_ptr<OrvaneEditor> editor (static_cast<OrvaneEditor*> (processor.createEditor()));
        handler = EditorTestAccess{*editor}.filterMenuHandler();
    }
    handler (5);
    // filterType still holds its default normalised value of 0, so the late answer was ignored.
    EXPECT_EQ (filterType.getValue(), 0.0f);
}

TEST (OrvaneEditorCaptions, DestroyingTheEditorClosesAnOpenCaptionMenu)
{
    // A real menu window needs a display, so without one this test fails rather than being
    // skipped.
    ASSERT_TRUE (controls_testing::haveDisplay());
    OrvaneProcessor processor;
    auto& filterType = *processor.apvts.getParameter ("filter_type");
    {
        std::unique_ptr<OrvaneEditor> editor (static_cast<OrvaneEditor*> (processor.createEditor()));
        // Put on the desktop and shown, so the label click opens a real menu window.
        editor->addToDesktop (0);
        editor->setVisible (true);
        auto& cutoff = EditorTestAccess{*editor}.cutoffKnob();
        ASSERT_TRUE (cutoff.onLabelClick);
        cutoff.onLabelClick(); // the menu window opens at once; messages could close it (focus)
        ASSERT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1)
            << "the menu is open";
    }
    // Delivers the messages left after destruction before the modal count is read.
    test_support::dispatchPendingMessages();
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0) << "no menu left open";
    EXPECT_EQ (filterType.getValue(), 0.0f);
}
