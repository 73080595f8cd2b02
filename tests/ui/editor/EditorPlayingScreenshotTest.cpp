#include "support/GoldenFile.h"
#include "support/ProcessorHarness.h"
#include "ui/UserGestures.h"
#include "ui/controls/GoldenImage.h"
#include "ui/editor/EditorScreenshot.h"
#include "ui/editor/EditorWindowRig.h"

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

// The front panel as a musician sees it in its window while playing an edited sound: a held key
// shaded, the output meter lit, the preset name marked as modified; then, with another layer
// chosen by a click on its tab, the wave displays in that layer's CHARACTER colour. The editor's
// tick comes with the window's refreshes.
TEST (EditorPlayingScreenshot, HeldNoteLitMeterAndModifiedNameMatchTheScreenshot)
{
    ASSERT_TRUE (controls_testing::haveDisplay());
    user_gestures::parkRealPointer(); // off the window: no knob shows its value for it
    EditorWindowRig rig;
    ASSERT_TRUE (rig.ready());
    auto a = rig.access();
    rig.editor->setSize (1064, 798);

    rig.processor.keyboardState.noteOn (1, 60, 0.8f);
    rig.processor.apvts.getParameter ("filter_cutoff")->setValueNotifyingHost (0.25f);
    for (const auto& c : kLayerCharacters)
        testing_support::setParam (rig.processor, layerPrefixFor (c.layer) + "character", c.character);
    rig.processor.outputPeak.store (0.6f);
    // The level settles at the peak within a few ticks; the name is marked at the first.
    ASSERT_TRUE (test_support::dispatchUntil (
        [&] { return a.outputLevel() > 0.55f && a.presetNameLabel().getText() == "Init *"; }));

    const auto shown = editor_screenshot::paintNow (*rig.editor);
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
        rig.click (a.layerTab (layer));
        ASSERT_EQ (a.activeLayer(), layer);
        ASSERT_TRUE (rig.nextTick());
        expectTracesOfLayer (editor_screenshot::paintNow (*rig.editor), layer);
    }
    rig.processor.keyboardState.allNotesOff (0);
}
