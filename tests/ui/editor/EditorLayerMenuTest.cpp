/*
 * Drives the layer tabs' copy and paste menu on a real desktop. A right press or a Control press
 * calls the tab's mouseDown, which opens a modal menu window. Down-key presses and Return choose
 * an item, and dispatching pending messages delivers the answer to the processor's layerClipboard.
 * Each case builds its own LayerMenuRig, and its destructor closes any menu still open. The checks
 * cover what a paste copies (parameters, step pattern, effect order), what it leaves alone
 * (layer_enable, globals, master), its single undo step, and the grid and CYCLE updates that
 * happen only for the edited layer.
 */
#include "params/OrvaneParameters.h"
#include "support/PendingMessages.h"
#include "support/RepaintRecorder.h"
#include "ui/controls/ControlsTestSupport.h"
#include "ui/editor/EditorTestAccess.h"

#include <gtest/gtest.h>

// The layer tabs' copy and paste menu, used as a user does: a right or Control press on a tab opens
// it under the X server, an item is chosen from the keyboard, its answer is delivered as a pending
// message. The clipboard's own rules are tested with the processor (LayerClipboardTest).

namespace
{
// Both presses open the menu: a right button alone, or a left button held with Control.
const juce::ModifierKeys kRightPress{juce::ModifierKeys::rightButtonModifier};
const juce::ModifierKeys kControlPress{juce::ModifierKeys::leftButtonModifier |
                                       juce::ModifierKeys::ctrlModifier};

// The number of down-key presses made before Return, so Copy is the first item and Paste the
// second.
constexpr int kCopy = 1, kPaste = 2;

// An editor on the screen, so that its menus open as windows.
struct LayerMenuRig : EditorRig
{
    // Placed at the origin and put on the desktop, so that menus open as windows the modal manager
    // can see.
    LayerMenuRig()
    {
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (0);
        editor->setVisible (true);
    }

    // Closes any menu a failed check left open and delivers its pending answer while the editor
    // and processor still exist.
    ~LayerMenuRig()
    {
        juce::PopupMenu::dismissAllActiveMenus();
        test_support::dispatchPendingMessages();
    }

    // Returns the normalised value; set takes a normalised value too.
    float value (const juce::String& id) { return parameter (id).getValue(); }
    void set (const juce::String& id, float normalised) { parameter (id).setValueNotifyingHost (normalised); }
    // Each layer has its own step sequencer, indexed from 0 for layer A.
    StepSequencer& steps (int layer) { return processor.layers[(size_t)layer]->getStepSequencer(); }
    // The packed effect order as one word, so that two layers' orders are compared whole.
    std::uint32_t orderWord (int layer) { return processor.layers[(size_t)layer]->getFxOrder().load(); }
};

juce::ModalComponentManager& modals()
{
    return *juce::ModalComponentManager::getInstance();
}

// The menu window a press on the tab opened, or null.
juce::Component* pressLayerTab (LayerMenuRig& rig, int layer, juce::ModifierKeys mods)
{
    auto& tab = rig.access.layerTab (layer);
    // Presses at the tab's centre with the given modifiers, bypassing any real mouse input.
    static_cast<juce::Component&> (tab).mouseDown (
        controls_testing::mouseEvent (tab, tab.getLocalBounds().getCentre().toFloat(), mods));
    // Returns a window only when exactly one modal component is open, so that a missing or extra
    // menu gives null and the callers' asserts fail.
    return modals().getNumModalComponents() == 1 ? modals().getModalComponent (0) : nullptr;
}

// The items an open menu window shows: their texts, and whether each can be chosen.
std::vector<std::pair<juce::String, bool>> shownItems (juce::Component& menuWindow)
{
    // Each child with an accessibility handler counts as an item; it is listed as choosable unless
    // its role is ignored.
    std::vector<std::pair<juce::String, bool>> items;
    for (auto* item : menuWindow.getChildren())
        if (auto* handler = item->getAccessibilityHandler())
            items.emplace_back (handler->getTitle(), handler->getRole() != juce::AccessibilityRole::ignored);
    return items;
}

// Opens the tab's menu, chooses the item-th enabled item from the keyboard and delivers the answer.
void chooseFromLayerMenu (LayerMenuRig& rig, int layer, int item, juce::ModifierKeys mods = kRightPress)
{
    auto* menu = pressLayerTab (rig, layer, mods);
    ASSERT_NE (menu, nullptr) << "the menu is open";
    for (int i = 0; i < item; ++i)
        menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    // The choice is answered asynchronously, so nothing happens until pending messages are
    // dispatched.
    test_support::dispatchPendingMessages();
    ASSERT_EQ (modals().getNumModalComponents(), 0) << "the menu is closed";
}

// Layer 2 (B) made different from layer 1 everywhere a paste reaches: parameters, pattern, order.
void makeLayerBDistinct (LayerMenuRig& rig)
{
    // Sets each of B's parameters to 0.9 or 0.1, whichever is on the far side of 0.5 from layer
    // A's value, so it always differs from A. B also gets an 11-step cycle, a step 3 velocity of
    // 42 and the reversed effect order.
    for (const auto& id : {"filter_cutoff", "vco1_level", "mod3_amt", "arp_rate"})
        rig.set (juce::String ("l2_") + id, rig.value (id) < 0.5f ? 0.9f : 0.1f);
    rig.steps (1).cycleLength.store (11);
    rig.steps (1).steps[3].vel.store (42);
    rig.processor.layers[1]->getFxOrder().store (PackedFxOrder::encode ({6, 5, 4, 3, 2, 1, 0}));
}

// The 13 global parameters and the master ones: what no paste may touch.
std::vector<std::pair<juce::String, float>> globalsAndMaster (LayerMenuRig& rig)
{
    // A parameter counts as layered if it carries the l2_, l3_ or l4_ prefix, or if it is layer
    // A's id with an l2_ twin. Everything else is kept with its value.
    std::vector<std::pair<juce::String, float>> values;
    for (auto* p : rig.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
        {
            const auto id = ranged->getParameterID();
            const bool layered = id.startsWith ("l2_") || id.startsWith ("l3_") || id.startsWith ("l4_") ||
                                 rig.processor.apvts.getParameter ("l2_" + id) != nullptr;
            if (!layered)
                values.emplace_back (id, ranged->getValue());
        }
    return values;
}
} // namespace

TEST (EditorLayerMenu, ARightOrControlPressOpensTheMenuAtTheTabInTheEditorsLook)
{
    ASSERT_TRUE (controls_testing::haveDisplay());
    for (auto mods : {kRightPress, kControlPress})
    {
        LayerMenuRig rig;
        auto& tab = rig.access.layerTab (2);
        int clicks = 0;
        // Counts clicks, because a menu press must not also act as a tab click.
        tab.onClick = [&] { ++clicks; };

        auto* menu = pressLayerTab (rig, 2, mods);
        ASSERT_NE (menu, nullptr);
        EXPECT_EQ (&menu->getLookAndFeel(), &rig.access.lookAndFeel());
        const auto at = menu->getScreenBounds(), tabArea = tab.getScreenBounds();
        // The menu's left edge lines up with the tab, and the menu opens either below the tab or
        // above it.
        EXPECT_TRUE (at.getX() == tabArea.getX() &&
                     (at.getY() == tabArea.getBottom() || at.getBottom() == tabArea.getY()))
            << at.toString() << " at " << tabArea.toString();
        // Layer index 2 is named C. Before any copy, Paste is listed but cannot be chosen.
        const std::vector<std::pair<juce::String, bool>> nothingCopied{{"Copy Layer C", true},
                                                                       {"Paste to Layer C", false}};
        EXPECT_EQ (shownItems (*menu), nothingCopied);

        juce::PopupMenu::dismissAllActiveMenus();
        test_support::dispatchPendingMessages();
        // Dismissing the menu leaves no click, no layer switch and nothing copied.
        EXPECT_EQ (clicks, 0);
        EXPECT_EQ (rig.access.activeLayer(), 0);
        EXPECT_FALSE (rig.processor.layerClipboard.hasClip) << "dismissed: nothing";
    }
}

TEST (EditorLayerMenu, CopyAndPasteThroughTheMenu)
{
    ASSERT_TRUE (controls_testing::haveDisplay());

    struct Case
    {
        const char* name;
        std::function<void (LayerMenuRig&)> act;
        std::function<void (LayerMenuRig&)> check;
    };

    const Case cases[] = {
        {"the texts after a copy of A name the source",
         [] (LayerMenuRig& r) { chooseFromLayerMenu (r, 0, kCopy, kControlPress); },
         [] (LayerMenuRig& r)
         {
             EXPECT_TRUE (r.processor.layerClipboard.hasClip);
             EXPECT_EQ (r.processor.layerClipboard.sourceLayer, 0);
             // This menu stays open after the check, and the rig's destructor closes it.
             auto* menu = pressLayerTab (r, 1, kRightPress);
             ASSERT_NE (menu, nullptr);
             const std::vector<std::pair<juce::String, bool>> copied{{"Copy Layer B", true},
                                                                     {"Paste to Layer B (from A)", true}};
             EXPECT_EQ (shownItems (*menu), copied);
         }},
        {"A onto A writes nothing and pushes no step",
         [] (LayerMenuRig& r)
         {
             chooseFromLayerMenu (r, 0, kCopy);
             // The history is cleared after the copy, so any step found afterwards was pushed by
             // the paste.
             r.processor.undoHistory.undoStack.clear();
             chooseFromLayerMenu (r, 0, kPaste);
         },
         [] (LayerMenuRig& r) { EXPECT_TRUE (r.processor.undoHistory.undoStack.empty()); }},
        {"B (off) onto D (on) keeps D on, and D onto B keeps B off",
         [] (LayerMenuRig& r)
         {
             makeLayerBDistinct (r);
             // D is switched on while B stays off, so the check can tell whether layer_enable
             // travels with the paste.
             r.set ("l4_layer_enable", 1.0f);
             chooseFromLayerMenu (r, 1, kCopy);
             chooseFromLayerMenu (r, 3, kPaste);
         },
         [] (LayerMenuRig& r)
         {
             // Every clipped value except layer_enable must match on D; the cycle length and
             // effect order must match as well.
             for (const auto& [suffix, value] : r.processor.layerClipboard.values)
             {
                 if (suffix != "layer_enable")
                 {
                     EXPECT_EQ (r.value ("l4_" + suffix), r.value ("l2_" + suffix)) << suffix;
                 }
             }
             EXPECT_EQ (r.value ("l4_layer_enable"), 1.0f);
             EXPECT_EQ (r.steps (3).cycleLength.load(), 11);
             EXPECT_EQ (r.orderWord (3), r.orderWord (1));

             chooseFromLayerMenu (r, 3, kCopy);
             chooseFromLayerMenu (r, 1, kPaste);
             // B, which was off, stays off after D's layer is pasted onto it.
             EXPECT_EQ (r.value ("l2_layer_enable"), 0.0f);
         }},
        {"undo restores the parameters and keeps steps and order",
         [] (LayerMenuRig& r)
         {
             makeLayerBDistinct (r);
             chooseFromLayerMenu (r, 1, kCopy);
             r.processor.undoHistory.undoStack.clear();
             chooseFromLayerMenu (r, 2, kPaste);
         },
         [] (LayerMenuRig& r)
         {
             // A paste makes one undo step. Undo brings C's parameters back to layer A's values,
             // but leaves the pasted steps and effect order in place.
             ASSERT_EQ (r.processor.undoHistory.undoStack.size(), 1u);
             EXPECT_EQ (r.value ("l3_filter_cutoff"), r.value ("l2_filter_cutoff"));
             ASSERT_TRUE (r.processor.undo());
             EXPECT_EQ (r.value ("l3_filter_cutoff"), r.value ("filter_cutoff"));
             EXPECT_EQ (r.value ("l3_mod3_amt"), r.value ("mod3_amt"));
             EXPECT_EQ (r.steps (2).cycleLength.load(), 11);
             EXPECT_EQ (r.steps (2).steps[3].vel.load(), 42);
             EXPECT_EQ (r.orderWord (2), r.orderWord (1));
         }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LayerMenuRig rig;
        // Snapshot taken before the act, compared after the check.
        const auto untouched = globalsAndMaster (rig);
        c.act (rig);
        c.check (rig);
        EXPECT_EQ (globalsAndMaster (rig), untouched) << "globals and master parameters never move";
    }
}

TEST (EditorLayerMenu, APasteMovesGridAndCycleOnlyForTheEditedLayer)
{
    ASSERT_TRUE (controls_testing::haveDisplay());
    LayerMenuRig rig;
    auto& a = rig.access;
    // Turns on the edit toggle synchronously so the step grid is showing before any paste.
    a.editToggle().setToggleState (true, juce::sendNotificationSync); // the grid on the screen
    auto& grid = *a.stepGrid();
    ASSERT_TRUE (grid.isShowing());
    grid.stopTimer(); // its own 33 ms repaint would hide the one a paste asks for
    makeLayerBDistinct (rig);
    chooseFromLayerMenu (rig, 1, kCopy);
    // Recording starts after the copy, so only repaints caused by a paste are seen.
    RepaintRecorder repaints (grid);

    chooseFromLayerMenu (rig, 2, kPaste); // C is not edited
    EXPECT_TRUE (repaints.areas().empty());
    // After a paste to C, CYCLE still shows layer A's 16 steps and A's sequencer keeps them.
    EXPECT_EQ (a.cycleSlider().getValue(), 16.0);
    EXPECT_EQ (rig.steps (0).cycleLength.load(), 16);

    chooseFromLayerMenu (rig, 0, kPaste); // A is
    // A paste onto the edited layer repaints the whole grid, moves CYCLE to the source's 11 steps,
    // and leaves the grid on A's sequencer.
    EXPECT_EQ (repaints.unionOfAreas(), grid.getLocalBounds());
    EXPECT_EQ (a.cycleSlider().getValue(), 11.0);
    EXPECT_EQ (grid.stepData, &rig.steps (0));
    EXPECT_EQ (rig.steps (0).cycleLength.load(), 11);
}

TEST (EditorLayerMenu, AnAnswerAfterTheEditorIsGoneDoesNothing)
{
    ASSERT_TRUE (controls_testing::haveDisplay());
    // The processor is declared outside the block, so it outlives the editor, which is destroyed
    // at the block's end while the menu's answer is still pending.
    OrvaneProcessor processor;
    {
        auto editor = std::unique_ptr<OrvaneEditor> (static_cast<OrvaneEditor*> (processor.createEditor()));
        editor->addToDesktop (0);
        editor->setVisible (true);
        auto& tab = EditorTestAccess{*editor}.layerTab (1);
        static_cast<juce::Component&> (tab).mouseDown (
            controls_testing::mouseEvent (tab, tab.getLocalBounds().getCentre().toFloat(), kRightPress));
        ASSERT_EQ (modals().getNumModalComponents(), 1);
        auto* menu = modals().getModalComponent (0);
        menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
        menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)); // "Copy Layer B", answered later
    }
    // Only now is the answer delivered; with the editor gone, the menu is closed and nothing is
    // copied.
    test_support::dispatchPendingMessages();
    EXPECT_EQ (modals().getNumModalComponents(), 0);
    EXPECT_FALSE (processor.layerClipboard.hasClip);
}
