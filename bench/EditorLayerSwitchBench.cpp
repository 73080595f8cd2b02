#include "BenchSupport.h"
#include "processor/OrvaneProcessor.h"
#include "ui/controls/plain/LayerTabButton.h"
#include "ui/editor/OrvaneEditor.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

// A click on a layer tab: every attachment of the front panel destroyed and rebuilt on the other
// layer, the selectors, pickers and step grid re-aimed, the captions and tab styles refreshed.
// Alternates between layers A and B, both on. A tab click should feel immediate: 20 ms at most.

namespace
{
std::vector<LayerTabButton*> findLayerTabs (juce::Component& root)
{
    std::vector<LayerTabButton*> tabs;
    for (auto* child : root.getChildren())
    {
        if (auto* tab = dynamic_cast<LayerTabButton*> (child))
            tabs.push_back (tab);
        for (auto* inner : findLayerTabs (*child))
            tabs.push_back (inner);
    }
    return tabs;
}
} // namespace

static void BM_EditorLayerSwitch (benchmark::State& state)
{
    initialiseJuceOnce();
    OrvaneProcessor processor;
    if (auto* layerTwoOn = processor.apvts.getParameter ("l2_layer_enable"))
        layerTwoOn->setValueNotifyingHost (1.0f);
    std::unique_ptr<OrvaneEditor> editor (static_cast<OrvaneEditor*> (processor.createEditor()));
    editor->setSize (1064, 798);

    const auto tabs = findLayerTabs (*editor);
    if (tabs.size() != 4)
    {
        state.SkipWithError ("layer tabs not found");
        return;
    }

    tabs[1]->onClick();
    if ((int)processor.apvts.state.getProperty ("uiActiveLayer", -1) != 1)
    {
        state.SkipWithError ("the tab click did not switch the edited layer");
        return;
    }

    bool toSecond = false;
    for (auto _ : state)
    {
        tabs[toSecond ? 1 : 0]->onClick();
        toSecond = !toSecond;
    }
}
BENCHMARK (BM_EditorLayerSwitch)->Unit (benchmark::kMillisecond);
