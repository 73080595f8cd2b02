#include "support/GoldenFile.h"
#include "ui/controls/GoldenImage.h"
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
        rig.editor->timerCallback();

    ASSERT_EQ (rig.access.presetNameLabel().getText(), "Init *");
    ASSERT_GT (rig.access.outputLevel(), 0.55f);

    juce::Image image (juce::Image::ARGB, rig.editor->getWidth(), rig.editor->getHeight(), true);
    {
        juce::Graphics g (image);
        rig.editor->paintEntireComponent (g, false);
    }
    golden_testing::expectMatchesGolden (image,
                                         testing_support::goldenFile ("ui/editor/golden/editor-playing.png"),
                                         "EditorPlayingScreenshot.*");
    rig.processor.keyboardState.allNotesOff (0);
}
