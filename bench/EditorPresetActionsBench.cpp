#include "BenchSupport.h"
#include "params/OrvaneParameters.h"
#include "processor/OrvaneProcessor.h"
#include "ui/editor/OrvaneEditor.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <memory>

// The editor's preset actions over 2,000 full presets in 20 banks, in a temporary home folder, with
// the metadata cache warm: LOAD (the browser opened: state kept, rescan, lists and refilter), one
// audition (root-tag check, load, rescan, baseline, refilter) and ▶ across ten damaged rows before a
// loadable one. Targets on the CI machine: the audition under 50 ms, the opening under 100 ms.
namespace
{
constexpr int numBanks = 20;
constexpr int presetsPerBank = 100;

juce::String fullPresetText (const OrvaneParameterList& parameters, int number)
{
    juce::XmlElement root ("ORVANE_PARAMS");
    root.setAttribute ("orvaneVersion", "7");
    root.setAttribute ("presetName", "Preset " + juce::String (number));
    root.setAttribute ("presetBank", "Bank " + juce::String (number % numBanks));
    root.setAttribute ("presetCategory", "Bank " + juce::String (number % numBanks));

    for (const auto& parameter : parameters)
    {
        auto* param = root.createNewChildElement ("PARAM");
        param->setAttribute ("id", parameter->getParameterID());
        param->setAttribute ("value", (double)parameter->convertFrom0to1 (
                                          number % 2 == 0 ? parameter->getDefaultValue() : 0.25f));
    }
    return root.toString();
}

// HOME in a temporary folder holding the library, for the life of the process.
struct HomeWithLibrary
{
    HomeWithLibrary()
    {
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        OrvaneParameterList parameters;
        for (int layer = 0; layer < OrvaneParamLayout::numLayers; ++layer)
            appendOrvaneLayerParameters (parameters, layerPrefixFor (layer));
        appendMasterFxParameters (parameters);

        const auto presets = OrvaneProcessor::getPresetsDirectory();
        for (int number = 0; number < numBanks * presetsPerBank; ++number)
        {
            const auto bank = presets.getChildFile ("Bank " + juce::String (number % numBanks));
            bank.createDirectory();
            bank.getChildFile ("Preset " + juce::String (number) + ".orvane")
                .replaceWithText (fullPresetText (parameters, number));
        }
        // Ten damaged rows sorted right after "Preset 0" of "AAA", then a loadable one.
        const auto damaged = presets.getChildFile ("AAA");
        damaged.createDirectory();
        for (int i = 1; i <= 10; ++i)
            damaged.getChildFile ("Broken " + juce::String (i).paddedLeft ('0', 2) + ".orvane")
                .replaceWithText ("<ORVANE_PARAMS presetName=\"x\"");
    }

    ~HomeWithLibrary() { home.deleteRecursively (false); }

    const juce::File home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getNonexistentChildFile ("orvane-editor-preset-bench", {}, false);
};

struct Rig
{
    Rig()
    {
        initialiseJuceOnce();
        static HomeWithLibrary library;
        OrvaneEditor::presetErrorHook = nullptr; // no boxes piling up
        editor.reset (static_cast<OrvaneEditor*> (processor.createEditor()));
        for (auto* child : editor->getChildren())
            if (auto* b = dynamic_cast<PresetBrowserComponent*> (child))
                browser = b;
        loadButton = findButton ("LOAD");
        nextButton = dynamic_cast<juce::Button*> (editor->findChildWithID ("NEXT_PRESET"));
        if (nextButton == nullptr)
            for (auto* c : editor->getChildren())
                if (auto* found = c->findChildWithID ("NEXT_PRESET"))
                    nextButton = dynamic_cast<juce::Button*> (found);
    }

    juce::Button* findButton (const juce::String& caption)
    {
        juce::Array<juce::Component*> pending (editor->getChildren());
        while (!pending.isEmpty())
        {
            auto* c = pending.removeAndReturn (0);
            if (auto* b = dynamic_cast<juce::TextButton*> (c); b != nullptr && b->getButtonText() == caption)
                return b;
            pending.addArray (c->getChildren());
        }
        return nullptr;
    }

    OrvaneProcessor processor;
    std::unique_ptr<OrvaneEditor> editor;
    PresetBrowserComponent* browser = nullptr;
    juce::Button* loadButton = nullptr;
    juce::Button* nextButton = nullptr;
};

void BM_EditorOpenPresetBrowser (benchmark::State& state)
{
    Rig rig;
    rig.loadButton->onClick(); // warms the metadata cache
    for (auto _ : state)
        rig.loadButton->onClick();
    state.counters["rows"] = (double)rig.browser->presets.size();
}
BENCHMARK (BM_EditorOpenPresetBrowser)->Unit (benchmark::kMillisecond);

void BM_EditorAuditionPreset (benchmark::State& state)
{
    Rig rig;
    rig.loadButton->onClick();
    const auto first = rig.browser->presets[11], second = rig.browser->presets[12];
    bool which = false;
    for (auto _ : state)
        rig.browser->onAudition ((which = !which) ? first : second);
}
BENCHMARK (BM_EditorAuditionPreset)->Unit (benchmark::kMillisecond);

void BM_EditorStepOverDamagedRows (benchmark::State& state)
{
    Rig rig;
    rig.loadButton->onClick();
    const auto start = rig.browser->presets[0]; // the built-in Init row, then the ten damaged rows
    for (auto _ : state)
    {
        state.PauseTiming();
        rig.browser->onLoad (start);
        state.ResumeTiming();
        rig.nextButton->onClick();
    }
}
BENCHMARK (BM_EditorStepOverDamagedRows)->Unit (benchmark::kMillisecond);
} // namespace
