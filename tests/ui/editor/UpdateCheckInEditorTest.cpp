#include "ui/editor/EditorTestAccess.h"

#include <gtest/gtest.h>

// The editor's side of the update check: the click area over the version plate opens the panel
// over the whole window, and the panel follows the window's size.

TEST (UpdateCheckInEditor, TheHitAreaOpensThePanelOverTheWholeEditor)
{
    EditorRig rig;
    auto& hitArea = rig.access.updateHitArea();
    auto* panel = rig.access.updateCheckPanel();
    ASSERT_NE (panel, nullptr);

    EXPECT_EQ (hitArea.getParentComponent(), &rig.access.canvas());
    EXPECT_EQ (hitArea.getBounds(), juce::Rectangle<int> (938, 52, 90, 13));
    EXPECT_EQ (panel->getParentComponent(), rig.editor.get());
    EXPECT_FALSE (panel->isVisible());

    rig.editor->setSize (1383, 1037);
    ASSERT_TRUE (hitArea.onClick != nullptr);
    hitArea.onClick();

    EXPECT_TRUE (panel->isVisible());
    EXPECT_EQ (panel->getBounds(), rig.editor->getLocalBounds());
    EXPECT_EQ (rig.editor->getChildren().getLast(), panel) << "in front of the canvas and overlay";

    rig.editor->setSize (851, 638);
    EXPECT_EQ (panel->getBounds(), rig.editor->getLocalBounds());
}
