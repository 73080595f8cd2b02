#include "support/GoldenFile.h"
#include "ui/controls/ControlsTestSupport.h"
#include "ui/controls/GoldenImage.h"
#include "ui/editor/EditorScreenshot.h"
#include "ui/editor/EditorTestAccess.h"

#include <gtest/gtest.h>

namespace
{
// The traces of the three wave displays beside the OCT knobs, in design units.
const juce::Rectangle<float> kWaveTraces[] = {{353, 131, 32, 24}, {353, 259, 32, 24}, {353, 388, 32, 24}};

// The trace colour of each layer's CHARACTER: layer A's 0.5 (the patch's own, which the
// screenshot shows), layer B's 0 and layer C's 1.
struct LayerCharacter
{
    int layer;
    float character;
    juce::Colour trace;
};
const LayerCharacter kLayerCharacters[] = {{0, 0.5f, juce::Colour (0xFFA29486)},
                                           {1, 0.0f, juce::Colour (0xFF8087B8)},
                                           {2, 1.0f, juce::Colour (0xFFD4B263)}};

// The wave displays draw their traces in the colour of the edited layer's CHARACTER, and in no
// other layer's.
void expectTracesOfLayer (const juce::Image& shown, int layer)
{
    for (const auto& other : kLayerCharacters)
        for (const auto& traces : kWaveTraces)
            editor_screenshot::expectInks (shown, {{other.layer == layer ? "the edited layer's trace colour"
                                                                         : "another layer's trace colour",
                                                    traces, other.trace, other.layer == layer}});
}
} // namespace

// The front panel as a musician sees it while playing an edited sound: a held key shaded, the
// output meter lit, the preset name marked as modified; then, with another layer chosen on its
// tab, the wave displays in that layer's CHARACTER colour.
TEST (EditorPlayingScreenshot, HeldNoteLitMeterAndModifiedNameMatchTheScreenshot)
{
    EditorRig rig;
    rig.editor->setSize (1064, 798);

    rig.processor.keyboardState.noteOn (1, 60, 0.8f);
    rig.parameter ("filter_cutoff").setValueNotifyingHost (0.25f);
    for (const auto& c : kLayerCharacters)
    {
        auto& character = rig.parameter (layerPrefixFor (c.layer) + "character");
        character.setValueNotifyingHost (character.convertTo0to1 (c.character));
    }
    rig.processor.outputPeak.store (0.6f);
    for (int tick = 0; tick < 20; ++tick) // the level settles at the peak within a few ticks
        rig.editor->timerTick();

    ASSERT_EQ (rig.access.presetNameLabel().getText(), "Init *");
    ASSERT_GT (rig.access.outputLevel(), 0.55f);

    const auto shown = editor_screenshot::paintAsShown (*rig.editor);
    editor_screenshot::expectInks (
        shown, {{"meter segment 0 lit", {677, 16, 1.6f, 11}, juce::Colour (0xFF7FC356), true},
                {"meter segment 9 (clip) unlit", {709, 16, 1.6f, 11}, juce::Colour (0xFFE05840), false}});
    expectTracesOfLayer (shown, 0);
    golden_testing::expectMatchesGolden (
        shown, testing_support::goldenFile ("ui/editor/golden/editor-playing.png"),
        "EditorPlayingScreenshot.*",
        editor_screenshot::stateRegions (
            shown,
            {golden_testing::designRegion ("held key C4 and its neighbours", {560, 725, 50, 73}, 1.0f)}));

    for (int layer : {1, 2, 0})
    {
        SCOPED_TRACE ("layer " + juce::String::charToString ('A' + layer));
        controls_testing::clickButton (rig.access.layerTab (layer));
        ASSERT_EQ (rig.access.activeLayer(), layer);
        expectTracesOfLayer (editor_screenshot::paintAsShown (*rig.editor), layer);
    }
    rig.processor.keyboardState.allNotesOff (0);
}
