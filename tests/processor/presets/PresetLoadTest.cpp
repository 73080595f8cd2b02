#include "PresetTestFolder.h"
#include "processor/presets/InitPatch.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <sys/stat.h>

using namespace preset_testing;
using namespace testing_support;

namespace
{
struct ChangeCounter : public juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.nonParameterStateChanged)
            ++nonParameterChanges;
    }

    int nonParameterChanges = 0;
};

int indexOf (OrvaneProcessor& processor, const juce::String& id)
{
    return processor.apvts.getParameter (id)->getParameterIndex();
}

bool stepChanges (const UndoStep& step, int parameterIndex)
{
    for (const auto& change : step.changes)
        if (change.parameterIndex == parameterIndex)
            return true;

    return false;
}

const char* const layerPrefixes[] = {"", "l2_", "l3_", "l4_"};

// def.orvane with layer 2's pattern mode off and a character that differs from the default.
juce::String initPatchText()
{
    return presetText ({{"orvaneVersion", "7"}}, {{"character", "0.8"}, {"l2_arp_pattern_mode", "0"}});
}
} // namespace

// Whatever stops a file from loading stops it before anything changes: parameters, step data,
// orders, the state tree's properties, both undo stacks, and the host hears nothing.
TEST (PresetLoadTest, AFileThatDoesNotLoadChangesNothing)
{
    ScopedHome home;
    TempFolder folder;

    const auto valid = presetText ({{"orvaneVersion", "7"}, {"presetName", "Pad"}}, {{"character", "0.8"}});
    juce::String deep = "<ORVANE_PARAMS>";
    for (int i = 0; i < 70; ++i)
        deep << "<a>";
    for (int i = 0; i < 70; ++i)
        deep << "</a>";
    deep << "</ORVANE_PARAMS>";

    struct Case
    {
        const char* name;
        juce::File file;
    };

    const auto folderNamedLikeAPreset = folder.root.getChildFile ("Folder.orvane");
    folderNamedLikeAPreset.createDirectory();
    const auto pipe = folder.root.getChildFile ("pipe.orvane");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    const auto invalidUtf8 = folder.root.getChildFile ("latin1.orvane");
    const char* const latin1 = "<ORVANE_PARAMS presetName=\"Caf\xE9\"/>";
    ASSERT_TRUE (invalidUtf8.replaceWithData (latin1, std::strlen (latin1)));
    const auto invalidUtf16 = folder.root.getChildFile ("surrogate.orvane");
    const unsigned char loneSurrogate[] = {0xFE, 0xFF, 0, '<', 0, 'O', 0xDC, 0x00, 0, '/', 0, '>'};
    ASSERT_TRUE (invalidUtf16.replaceWithData (loneSurrogate, sizeof (loneSurrogate)));

    const Case cases[] = {
        {"missing", folder.root.getChildFile ("missing.orvane")},
        {"not XML", folder.write ("words.orvane", "just some words")},
        {"other root", folder.write ("other.orvane", presetText ({{"presetName", "X"}}, {}, "SOMETHING"))},
        {"cut short", folder.write ("cut.orvane", valid.dropLastCharacters (20))},
        {"cut inside its closing tag",
         folder.write ("cut-close.orvane", valid.upToLastOccurrenceOf ("</ORVANE_PARAMS", true, false))},
        {"closed by another tag",
         folder.write ("other-close.orvane", valid.replace ("</ORVANE_PARAMS>", "</PARAM>"))},
        {"document type",
         folder.write ("doctype.orvane",
                       "<!DOCTYPE ORVANE_PARAMS [<!ENTITY e \"x\">]><ORVANE_PARAMS presetName=\"&e;\"/>")},
        {"declaration after the root", folder.write ("after.orvane", valid + "<!ENTITY e \"x\">")},
        {"nested too deep", folder.write ("deep.orvane", deep)},
        {"invalid UTF-8", invalidUtf8},
        {"invalid UTF-16", invalidUtf16},
        {"folder", folderNamedLikeAPreset},
        {"pipe", pipe},
    };

    OrvaneProcessor processor;
    ChangeCounter counter;
    processor.addListener (&counter);

    setParam (processor, "transpose", 3.0f);
    processor.layers[1]->getStepSequencer().cycleLength.store (5);
    processor.layers[2]->getFxOrder().store (PackedFxOrder::encode ({6, 5, 4, 3, 2, 1, 0}));
    processor.apvts.state.setProperty ("presetName", "Mine", nullptr);
    processor.apvts.state.setProperty ("uiActiveLayer", 2, nullptr);

    // One step on the undo stack and one on the redo stack.
    auto* character = processor.apvts.getParameter ("character");
    for (const auto value : {0.2f, 0.3f})
    {
        character->beginChangeGesture();
        character->setValueNotifyingHost (value);
        character->endChangeGesture();
    }
    processor.undo();
    ASSERT_EQ (processor.undoHistory.undoStack.size(), 1u);
    ASSERT_EQ (processor.undoHistory.redoStack.size(), 1u);

    const auto before = processor.snapshotParams();
    const auto pushes = processor.undoHistory.getPushCount();

    for (const auto& c : cases)
    {
        EXPECT_FALSE (processor.loadPreset (c.file)) << c.name;
        EXPECT_EQ (processor.snapshotParams(), before) << c.name;
        EXPECT_EQ (processor.undoHistory.getPushCount(), pushes) << c.name;
        EXPECT_EQ (processor.undoHistory.undoStack.size(), 1u) << c.name;
        EXPECT_EQ (processor.undoHistory.redoStack.size(), 1u) << c.name;
        EXPECT_EQ (processor.layers[1]->getStepSequencer().cycleLength.load(), 5) << c.name;
        EXPECT_EQ (processor.getLayerFxOrder (2)[0], 6) << c.name;
        EXPECT_EQ (processor.getCurrentPresetName(), "Mine") << c.name;
        EXPECT_EQ ((int)processor.apvts.state["uiActiveLayer"], 2) << c.name;
    }

    EXPECT_EQ (counter.nonParameterChanges, 0);

    // The same processor loads the valid file, and the same in UTF-16.
    EXPECT_TRUE (processor.loadPreset (folder.write ("valid.orvane", valid)));
    EXPECT_EQ (processor.getCurrentPresetName(), "Pad");
    EXPECT_EQ (counter.nonParameterChanges, 1);

    const auto wide = folder.root.getChildFile ("wide.orvane");
    ASSERT_TRUE (wide.replaceWithText (valid.replace ("Pad", "Wide").replace ("0.8", "0.6"), true, true));
    EXPECT_TRUE (processor.loadPreset (wide));
    EXPECT_EQ (processor.getCurrentPresetName(), "Wide");
    EXPECT_FLOAT_EQ (plainValue (processor, "character"), 0.6f);
    processor.removeListener (&counter);
}

// A load is one undo step; loading the same file again changes nothing and pushes none, but still
// reports success and tells the host. Undo brings back the parameters, not the step data.
TEST (PresetLoadTest, LoadingTheSamePresetTwicePushesOneStep)
{
    ScopedHome home;
    TempFolder folder;
    const auto file =
        folder.write ("Lead.orvane", presetText ({{"orvaneVersion", "7"}, {"presetName", "Lead"}},
                                                 {{"character", "0.8"}, {"transpose", "-7"}}));

    OrvaneProcessor processor;
    ChangeCounter counter;
    processor.addListener (&counter);
    processor.layers[0]->getStepSequencer().cycleLength.store (9);

    const auto pushes = processor.undoHistory.getPushCount();
    ASSERT_TRUE (processor.loadPreset (file));
    ASSERT_TRUE (processor.loadPreset (file));

    EXPECT_EQ (processor.undoHistory.getPushCount(), pushes + 1);
    ASSERT_EQ (processor.undoHistory.undoStack.size(), 1u);
    EXPECT_EQ (processor.undoHistory.undoStack[0].changes.size(), 2u);
    EXPECT_EQ (counter.nonParameterChanges, 2);
    EXPECT_EQ (processor.layers[0]->getStepSequencer().cycleLength.load(), 16);
    EXPECT_EQ (processor.getCurrentPresetName(), "Lead");

    processor.undo();
    EXPECT_FLOAT_EQ (plainValue (processor, "character"), 0.5f);
    EXPECT_EQ (plainValue (processor, "transpose"), 0.0f);
    processor.removeListener (&counter);
}

// Without a loadable def.orvane the Init patch is built: every parameter at its default, the
// name, bank and category "Init", and none of the previous tree's properties. A def.orvane that is
// a folder or a pipe is not loadable and must not block the load.
TEST (PresetLoadTest, WithoutALoadableInitFileTheBuiltInitStateIsLoaded)
{
    struct Case
    {
        const char* name;
        std::function<void (const juce::File&)> make;
    };

    const Case cases[] = {
        {"absent", [] (const juce::File&) {}},
        {"folder", [] (const juce::File& f) { ASSERT_TRUE (f.createDirectory()); }},
        {"pipe",
         [] (const juce::File& f) { ASSERT_EQ (::mkfifo (f.getFullPathName().toRawUTF8(), 0600), 0); }},
        {"other root", [] (const juce::File& f) { f.replaceWithText (presetText ({}, {}, "SOMETHING")); }},
    };

    for (const auto& c : cases)
    {
        ScopedHome home;
        OrvaneProcessor processor;
        c.make (InitPatch::fileIn (OrvaneProcessor::getPresetsDirectory()));

        setParam (processor, "l4_filter_cutoff", 200.0f);
        processor.apvts.state.setProperty ("presetName", "Mine", nullptr);
        processor.apvts.state.setProperty ("uiActiveLayer", 3, nullptr);
        processor.layers[3]->getStepSequencer().cycleLength.store (4);
        processor.masterFxOrder.store (0);

        processor.loadInitPreset();

        for (auto* parameter : processor.getParameters())
            EXPECT_EQ (parameter->getValue(), parameter->getDefaultValue()) << c.name;

        const auto& state = processor.apvts.state;
        EXPECT_EQ (processor.getCurrentPresetName(), "Init") << c.name;
        EXPECT_EQ (state["presetBank"].toString(), "Init") << c.name;
        EXPECT_EQ (state["presetCategory"].toString(), "Init") << c.name;
        EXPECT_FALSE (state.hasProperty ("uiActiveLayer")) << c.name;
        EXPECT_EQ (processor.layers[3]->getStepSequencer().cycleLength.load(), 16) << c.name;
        EXPECT_EQ (processor.masterFxOrder.load(), PackedFxOrder::defaultOrder) << c.name;
        EXPECT_EQ (processor.undoHistory.undoStack.size(), 1u) << c.name;
    }
}

// def.orvane loads with the step pattern switched on in every layer, and the file load and the
// switch are one undo step, also when the history is full and its size no longer changes. A second
// call with nothing to change neither pushes a step nor loses one.
TEST (PresetLoadTest, InitFileLoadsWithPatternModeOnAsOneUndoStep)
{
    for (const size_t stepsBefore : {size_t{0}, UndoHistory::maxSteps})
    {
        ScopedHome home;
        InitPatch::fileIn (OrvaneProcessor::getPresetsDirectory()).replaceWithText (initPatchText());

        OrvaneProcessor processor;
        const auto transpose = indexOf (processor, "transpose");

        // Older steps, each marked by its value after; the newest is marked stepsBefore.
        for (size_t i = 1; i <= stepsBefore; ++i)
            processor.undoHistory.push ({{{transpose, 0.5f, (float)i}}});

        setParam (processor, "l3_arp_pattern_mode", 0.0f);
        processor.loadInitPreset();

        const auto expectedSize = juce::jmin (stepsBefore + 1, UndoHistory::maxSteps);
        ASSERT_EQ (processor.undoHistory.undoStack.size(), expectedSize) << stepsBefore;
        const auto& step = processor.undoHistory.undoStack.back();
        EXPECT_TRUE (stepChanges (step, indexOf (processor, "character"))) << stepsBefore;
        EXPECT_TRUE (stepChanges (step, indexOf (processor, "l3_arp_pattern_mode"))) << stepsBefore;
        EXPECT_FALSE (stepChanges (step, indexOf (processor, "l2_arp_pattern_mode"))) << stepsBefore;

        if (stepsBefore > 0)
        {
            EXPECT_EQ (processor.undoHistory.undoStack[expectedSize - 2].changes[0].valueAfter,
                       (float)stepsBefore);
        }

        for (const auto* prefix : layerPrefixes)
            EXPECT_EQ (processor.apvts.getParameter (juce::String (prefix) + "arp_pattern_mode")->getValue(),
                       1.0f)
                << prefix;

        EXPECT_FLOAT_EQ (plainValue (processor, "character"), 0.8f);
        EXPECT_EQ (processor.getCurrentPresetName(), "Init"); // the file has no name of its own

        // Again, with nothing to change: the file's own step (layer 2's pattern mode off) is taken
        // back, no step is pushed, and the oldest step survives although that push dropped it.
        const auto oldestMarker = processor.undoHistory.undoStack.front().changes[0].valueAfter;
        processor.loadInitPreset();
        ASSERT_EQ (processor.undoHistory.undoStack.size(), expectedSize) << stepsBefore;
        EXPECT_EQ (processor.undoHistory.undoStack.front().changes[0].valueAfter, oldestMarker)
            << stepsBefore;

        // Nor does it empty the redo stack.
        auto* character = processor.apvts.getParameter ("character");
        character->beginChangeGesture();
        character->setValueNotifyingHost (0.1f);
        character->endChangeGesture();
        processor.undo();
        processor.loadInitPreset();
        EXPECT_EQ (processor.undoHistory.redoStack.size(), 1u) << stepsBefore;

        processor.undo();
        EXPECT_FLOAT_EQ (plainValue (processor, "character"), 0.5f) << stepsBefore;
        EXPECT_EQ (plainValue (processor, "l3_arp_pattern_mode"), 0.0f) << stepsBefore;
    }
}

// The standalone application starts on the Init patch, the built one or the file.
TEST (PresetLoadTest, StandaloneProcessorStartsOnTheInitFile)
{
    ScopedHome home;
    InitPatch::fileIn (OrvaneProcessor::getPresetsDirectory()).replaceWithText (initPatchText());

    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    OrvaneProcessor processor;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    EXPECT_FLOAT_EQ (plainValue (processor, "character"), 0.8f);
    EXPECT_EQ (processor.apvts.getParameter ("l2_arp_pattern_mode")->getValue(), 1.0f);
}

// Favourites come from favorites.txt in the presets folder: CR LF and LF lines, blank lines are no
// entries, so the built-in Init record (which has no path) is never a favourite.
TEST (PresetLoadTest, PresetListMarksFavouritesFromTheFavouritesFile)
{
    ScopedHome home;
    const auto presets = OrvaneProcessor::getPresetsDirectory();
    EXPECT_EQ (OrvaneProcessor::getPresetBankDirectory ("User"), presets.getChildFile ("User"));

    const auto text = presetText ({{"orvaneVersion", "7"}});
    const auto lead = OrvaneProcessor::getPresetBankDirectory ("User").getChildFile ("Lead.orvane");
    const auto bass = OrvaneProcessor::getPresetBankDirectory ("Factory").getChildFile ("Bass.orvane");
    const auto pad = OrvaneProcessor::getPresetBankDirectory ("User").getChildFile ("Pad.orvane");
    for (const auto& file : {lead, bass, pad})
        ASSERT_TRUE (file.replaceWithText (text));

    presets.getChildFile ("favorites.txt")
        .replaceWithText ("User/Lead.orvane\r\n\r\n   \r\n" + bass.getFullPathName() + "\n\r\n");

    OrvaneProcessor processor;
    const auto list = processor.getPresetList();

    std::map<juce::String, bool> favourite;
    for (const auto& info : list)
        favourite[info.name] = info.isFavorite;

    ASSERT_EQ (favourite.size(), 4u);
    EXPECT_EQ (list[0].name, "Init");
    EXPECT_TRUE (list[0].isInit);
    EXPECT_FALSE (favourite["Init"]);
    EXPECT_TRUE (favourite["Lead"]);
    EXPECT_TRUE (favourite["Bass"]);
    EXPECT_FALSE (favourite["Pad"]);
}
