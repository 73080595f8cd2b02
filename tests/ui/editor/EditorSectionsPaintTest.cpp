/*
 * Photographs the front panel twice against committed PNGs: once with effect unit 6 selected and
 * reverb_mode set to the plain value 5, once after EDIT is switched on. Both compares skip the
 * state regions plus the regions each shot is about, and the first shot also checks that the
 * selected tab's ink moved from EQ to unit 6.
 */
#include "support/GoldenFile.h"
#include "ui/controls/GoldenImage.h"
#include "ui/editor/EditorScreenshot.h"
#include "ui/editor/EditorTestAccess.h"

#include <gtest/gtest.h>

// The front panel with the REVERB page in Shimmer, and with the step screen in place of the
// effect section, against committed screenshots.

TEST (EditorSectionsPaint, ReverbInShimmerAndTheStepScreenMatchTheirScreenshots)
{
    using golden_testing::designRegion;
    EditorRig rig;
    auto& a = rig.access;
    a.selectFxTab (6);
    auto& mode = rig.parameter ("reverb_mode");
    // The parameter takes a normalised value, so the plain choice 5 is mapped through the
    // parameter's own range first.
    mode.setValueNotifyingHost (mode.convertTo0to1 (5.0f));
    // Called directly so the painted row already matches the new mode.
    a.refreshShimmerRow();
    auto shown = editor_screenshot::paintAsShown (*rig.editor);
    editor_screenshot::expectInks (
        shown, {{"selected REVERB tab", {780, 631, 40, 16}, juce::Colour (0xFF4F3E1C), true},
                {"EQ tab, not selected", {45, 631, 40, 16}, juce::Colour (0xFF4F3E1C), false}});
    golden_testing::expectMatchesGolden (
        shown, testing_support::goldenFile ("ui/editor/golden/editor-reverb-shimmer.png"), "EditorSectionsPaint.*",
        editor_screenshot::stateRegions (
            shown, {designRegion ("reverb mode box and the shimmer pair", {81, 659, 202, 62}, 1.0f)}));

    // Synchronous notification runs the toggle's listeners before the repaint below, so the second
    // shot sees the step screen.
    a.editToggle().setToggleState (true, juce::sendNotificationSync);
    shown = editor_screenshot::paintAsShown (*rig.editor);
    golden_testing::expectMatchesGolden (
        shown, testing_support::goldenFile ("ui/editor/golden/editor-step-screen.png"), "EditorSectionsPaint.*",
        editor_screenshot::stateRegions (
            shown, {designRegion ("CYCLE value and RND, CLR", {77, 761, 156, 20}, 1.0f),
                    designRegion ("step grid's first steps", {39, 632, 120, 108}, 1.0f)}));
}
