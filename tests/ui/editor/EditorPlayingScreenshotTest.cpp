#include "support/GoldenFile.h"
#include "ui/controls/GoldenImage.h"
#include "ui/editor/EditorScreenshot.h"
#include "ui/editor/EditorTestAccess.h"

#include <gtest/gtest.h>

// The front panel as a musician sees it while playing an edited sound: a held key shaded, the
// output meter lit, the preset name marked as modified.
TEST (EditorPlayingScreenshot, HeldNoteLitMeterAndModifiedNameMatchTheScreenshot)
{
    EditorRig rig;
    rig.editor->setSize (1064, 798);

    rig.processor.keyboardState.noteOn (1, 60, 0.8f);
    rig.parameter ("filter_cutoff").setValueNotifyingHost (0.25f);
    rig.processor.outputPeak.store (0.6f);
    for (int tick = 0; tick < 20; ++tick) // the level settles at the peak within a few ticks
        rig.editor->timerTick();

    ASSERT_EQ (rig.access.presetNameLabel().getText(), "Init *");
    ASSERT_GT (rig.access.outputLevel(), 0.55f);

    const auto shown = editor_screenshot::paintAsShown (*rig.editor);
    editor_screenshot::expectInks (shown, {{"meter segment 0 lit", {677, 16, 1.6f, 11}, juce::Colour (0xFF7FC356), true},
                                           {"meter segment 9 (clip) unlit", {709, 16, 1.6f, 11},
                                            juce::Colour (0xFFE05840), false}});
    golden_testing::expectMatchesGolden (
        shown, testing_support::goldenFile ("ui/editor/golden/editor-playing.png"), "EditorPlayingScreenshot.*",
        editor_screenshot::stateRegions (
            shown, {golden_testing::designRegion ("held key C4 and its neighbours", {560, 725, 50, 73}, 1.0f)}));
    rig.processor.keyboardState.allNotesOff (0);
}
