/*
 * A generated library of 2,000 preset files is built once per process behind a function-local
 * static and listed by two timing loops through PresetLibrary::listPresets. The cold loop makes a
 * fresh PresetInfoCache every iteration, while the warm loop fills one cache before timing and
 * reuses it. Each file's text comes from the full list of layer and master-effect parameters at
 * their defaults, plus one step pattern per layer. The files are removed when the static is
 * destroyed at exit.
 */
#include "params/OrvaneParameters.h"
#include "processor/presets/PresetLibrary.h"

#include <benchmark/benchmark.h>

// Listing a library of 2,000 full presets (every parameter, four step patterns: about the size the
// save action writes) spread over ten banks, as the editor does after every preset action. Cold:
// every file is parsed. Warm: every record comes from the cache, which costs a status read per file.
namespace
{
constexpr int numBanks = 10;
constexpr int presetsPerBank = 200;

juce::String makePresetText (const OrvaneParameterList& parameters, int number)
{
    juce::XmlElement root ("ORVANE_PARAMS");
    root.setAttribute ("orvaneVersion", "7");
    root.setAttribute ("presetName", "Preset " + juce::String (number));
    root.setAttribute ("presetBank", "Bank " + juce::String (number % numBanks));
    root.setAttribute ("presetCategory", "Bank " + juce::String (number % numBanks));
    root.setAttribute ("presetDescription", "User preset.");

    for (const auto& parameter : parameters)
    {
        auto* param = root.createNewChildElement ("PARAM");
        param->setAttribute ("id", parameter->getParameterID());
        // The default is written in the parameter's own range rather than normalised, as a saved
        // preset would hold it.
        param->setAttribute ("value", (double)parameter->convertFrom0to1 (parameter->getDefaultValue()));
    }

    for (int layer = 0; layer < OrvaneParamLayout::numLayers; ++layer)
    {
        auto* steps = root.createNewChildElement ("StepSequencer");
        steps->setAttribute ("cycleLength", 16);

        // Only layers after the first carry a layer attribute, numbered from 2: layer index 1
        // writes 2.
        if (layer > 0)
            steps->setAttribute ("layer", layer + 1);

        for (int i = 0; i < 32; ++i)
        {
            auto* step = steps->createNewChildElement ("Step");
            step->setAttribute ("i", i);
            step->setAttribute ("on", 1);
            step->setAttribute ("vel", 100);
            step->setAttribute ("len", 3);
            step->setAttribute ("tie", 0);
            step->setAttribute ("ch", 0);
        }
    }

    return root.toString();
}

// The generated library, written once per process and deleted at its end.
struct GeneratedLibrary
{
    GeneratedLibrary()
    {
        OrvaneParameterList parameters;

        for (int layer = 0; layer < OrvaneParamLayout::numLayers; ++layer)
            appendOrvaneLayerParameters (parameters, layerPrefixFor (layer));

        appendMasterFxParameters (parameters);

        for (int number = 0; number < numBanks * presetsPerBank; ++number)
        {
            // Presets go round-robin over the banks: preset 13 lands in Bank 3, so each of the ten
            // banks gets 200.
            const auto bank = presets.getChildFile ("Bank " + juce::String (number % numBanks));
            bank.createDirectory();
            bank.getChildFile ("Preset " + juce::String (number) + ".orvane")
                .replaceWithText (makePresetText (parameters, number));
        }
    }

    ~GeneratedLibrary() { root.deleteRecursively (false); }

    // getNonexistentChildFile picks a temp folder name not already present, so an earlier leftover
    // folder is neither reused nor deleted.
    const juce::File root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getNonexistentChildFile ("orvane-preset-bench", {}, false);
    const juce::File presets = root.getChildFile ("Presets");
    // The shown code never creates this folder; it is only handed to the listing.
    const juce::File legacy = root.getChildFile ("Legacy");
};

const GeneratedLibrary& library()
{
    // The first benchmark to call builds the files and the second reuses them; both call this
    // before their loops, so writing the files is never timed.
    static const GeneratedLibrary generated;
    return generated;
}

void BM_PresetListColdCache (benchmark::State& state)
{
    const auto& generated = library();

    for (auto _ : state)
    {
        // A new cache on every iteration keeps each pass from finding a record left over from the
        // previous one.
        PresetInfoCache cache;
        auto list = PresetLibrary::listPresets (generated.presets, generated.legacy, {}, cache);
        benchmark::DoNotOptimize (list);
    }

    // Reports the library size, 10 banks x 200 = 2,000, beside the time.
    state.counters["presets"] = numBanks * presetsPerBank;
}

void BM_PresetListWarmCache (benchmark::State& state)
{
    const auto& generated = library();
    PresetInfoCache cache;
    // This untimed call fills the cache, so every timed pass finds each record already there.
    PresetLibrary::listPresets (generated.presets, generated.legacy, {}, cache);

    for (auto _ : state)
    {
        auto list = PresetLibrary::listPresets (generated.presets, generated.legacy, {}, cache);
        benchmark::DoNotOptimize (list);
    }

    state.counters["presets"] = numBanks * presetsPerBank;
}
} // namespace

BENCHMARK (BM_PresetListColdCache)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_PresetListWarmCache)->Unit (benchmark::kMillisecond);
