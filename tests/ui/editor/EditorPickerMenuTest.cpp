#include "support/PendingMessages.h"
#include "ui/controls/ControlsTestSupport.h"
#include "ui/editor/EditorTestAccess.h"

#include <gtest/gtest.h>

// Which way the front panel's pickers open their value menus on the screen: upwards everywhere on
// the lower panel, downwards from the top bar's MOD box and in the matrix.

TEST (EditorPickerMenus, OpenUpwardsExceptTheTopBarAndTheMatrix)
{
    ASSERT_TRUE (controls_testing::haveDisplay());
    EditorRig rig;
    auto& a = rig.access;
    rig.editor->setTopLeftPosition (0, 0);
    rig.editor->addToDesktop (0);
    rig.editor->setVisible (true);
    auto& reverbMode = rig.parameter ("reverb_mode");
    reverbMode.setValueNotifyingHost (reverbMode.convertTo0to1 (5.0f)); // Shimmer: its pitch box shows
    a.refreshShimmerRow();

    struct Case
    {
        juce::String name;
        StepPickerBox* box;
        int page;  // the effect page to show, -1 none
        bool edit; // the step screen shown
        bool matrix;
        bool upwards;
    };
    // The layer pickers in their switching order: LFO 1 and 2, noise, the effect pages, the step
    // screen, the arpeggiator row, the top bar's MOD.
    const int pages[] = {-1, -1, -1, -1, -1, 1, 3, 5, 5, 6, 6, -1, -1, -1, -1, -1, -1};
    std::vector<Case> cases;
    for (size_t k = 0; k < 17; ++k)
        cases.push_back ({a.layerPicker (k)->getParamId(), a.layerPicker (k), pages[k], k == 11 || k == 12,
                          false, k != 16});
    for (auto& row : a.matrixPanel()->rows)
        for (auto* box : {row.source.get(), row.destination.get()})
            cases.push_back ({box->getParamId(), box, -1, false, true, false});

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        a.editToggle().setToggleState (c.edit, juce::sendNotificationSync);
        if (c.page >= 0)
            a.selectFxTab (c.page);
        a.matrixPanel()->setVisible (c.matrix);
        ASSERT_TRUE (c.box->isShowing());
        const auto box = c.box->getScreenBounds();
        ASSERT_FALSE (box.isEmpty());

        c.box->showPickerMenu();
        ASSERT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1);
        const auto menu =
            juce::ModalComponentManager::getInstance()->getModalComponent (0)->getScreenBounds();
        if (c.upwards)
            EXPECT_LE (menu.getBottom(), box.getY()) << menu.toString() << " over " << box.toString();
        else
            EXPECT_GE (menu.getY(), box.getBottom()) << menu.toString() << " under " << box.toString();

        juce::PopupMenu::dismissAllActiveMenus();
        test_support::dispatchPendingMessages();
    }
}
