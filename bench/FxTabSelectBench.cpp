#include "BenchSupport.h"
#include "processor/OrvaneProcessor.h"
#include "ui/editor/OrvaneEditor.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

// A click on an effect tab: the selection, the page swap and the editor's full layout that
// follows, alternating between the DELAY and REVERB pages (the two longest rows). A click should
// feel immediate: well under one 60 Hz frame, 16 ms.

namespace
{
std::vector<OrvaneEditor::DraggableFxTab*> findFxTabs (juce::Component& root)
{
    std::vector<OrvaneEditor::DraggableFxTab*> tabs;
    for (auto* child : root.getChildren())
    {
        if (auto* tab = dynamic_cast<OrvaneEditor::DraggableFxTab*> (child))
            tabs.push_back (tab);
        for (auto* inner : findFxTabs (*child))
            tabs.push_back (inner);
    }
    return tabs;
}
} // namespace

static void BM_SelectFxTabWithLayout (benchmark::State& state)
{
    initialiseJuceOnce();
    OrvaneProcessor processor;
    std::unique_ptr<OrvaneEditor> editor (static_cast<OrvaneEditor*> (processor.createEditor()));
    editor->setSize (1383, 1037);

    OrvaneEditor::DraggableFxTab* delay = nullptr;
    OrvaneEditor::DraggableFxTab* reverb = nullptr;
    for (auto* tab : findFxTabs (*editor))
    {
        if (tab->getButtonText() == "DELAY")
            delay = tab;
        else if (tab->getButtonText() == "REVERB")
            reverb = tab;
    }
    if (delay == nullptr || reverb == nullptr)
    {
        state.SkipWithError ("effect tabs not found");
        return;
    }

    bool toReverb = true;
    for (auto _ : state)
    {
        (toReverb ? reverb : delay)->onClick();
        toReverb = !toReverb;
    }
}
BENCHMARK (BM_SelectFxTabWithLayout)->Unit (benchmark::kMicrosecond);
