#include "support/GoldenFile.h"
#include "ui/controls/GoldenImage.h"
#include "ui/editor/EditorTestAccess.h"

#include <gtest/gtest.h>

// The front panel with the REVERB page in Shimmer, and with the step screen in place of the
// effect section, against committed screenshots.

namespace
{
juce::Image paintEditorSections (OrvaneEditor& editor)
{
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    juce::Graphics g (image);
    editor.paintEntireComponent (g, false);
    return image;
}
} // namespace

TEST (EditorSectionsPaint, ReverbInShimmerAndTheStepScreenMatchTheirScreenshots)
{
    EditorRig rig;
    auto& a = rig.access;
    a.selectFxTab (6);
    auto& mode = rig.parameter ("reverb_mode");
    mode.setValueNotifyingHost (mode.convertTo0to1 (5.0f));
    a.refreshShimmerRow();
    golden_testing::expectMatchesGolden (
        paintEditorSections (*rig.editor),
        testing_support::goldenFile ("ui/editor/golden/editor-reverb-shimmer.png"), "EditorSectionsPaint.*");

    a.editToggle().setToggleState (true, juce::sendNotificationSync);
    golden_testing::expectMatchesGolden (
        paintEditorSections (*rig.editor),
        testing_support::goldenFile ("ui/editor/golden/editor-step-screen.png"), "EditorSectionsPaint.*");
}
