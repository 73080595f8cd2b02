#pragma once

#include "processor/presets/PresetFolders.h"
#include "processor/presets/PresetTestFolder.h"
#include "ui/editor/EditorTestAccess.h"

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace preset_actions_testing
{
using preset_testing::presetText;

struct ReportedError
{
    juce::String operation, path;
};

// HOME and XDG_DATA_HOME in a temporary folder, the preset error box replaced by a recorder, and
// an editor built on demand, after the test has written its preset files.
struct PresetActionsRig
{
    PresetActionsRig()
    {
        if (const auto* previous = std::getenv ("XDG_DATA_HOME"))
            previousDataHome = previous, hadDataHome = true;
        ::setenv ("XDG_DATA_HOME", home.folder.root.getChildFile ("data").getFullPathName().toRawUTF8(), 1);
        previousHook = OrvaneEditor::presetErrorHook;
        OrvaneEditor::presetErrorHook = [this] (const juce::String& operation, const juce::File& file) {
            errors.push_back ({operation, file.getFullPathName()});
        };
    }

    ~PresetActionsRig()
    {
        editorRig.reset();
        OrvaneEditor::presetErrorHook = previousHook;
        if (hadDataHome)
            ::setenv ("XDG_DATA_HOME", previousDataHome.toRawUTF8(), 1);
        else
            ::unsetenv ("XDG_DATA_HOME");
    }

    static juce::File presetsFolder() { return OrvaneProcessor::getPresetsDirectory(); }

    juce::File write (const juce::String& relativePath, const juce::String& text) const
    {
        auto file = presetsFolder().getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text);
        return file;
    }

    // A user preset whose "character" setting is given.
    juce::File writePreset (const juce::String& bank, const juce::String& name, const char* character = "0.5",
                            std::initializer_list<std::pair<const char*, const char*>> extra = {})
    {
        juce::XmlElement root ("ORVANE_PARAMS");
        root.setAttribute ("presetName", name);
        root.setAttribute ("presetBank", bank);
        root.setAttribute ("presetCategory", bank);
        for (const auto& [key, value] : extra)
            root.setAttribute (key, value);
        auto* param = root.createNewChildElement ("PARAM");
        param->setAttribute ("id", "character");
        param->setAttribute ("value", character);
        return write (bank + "/" + name + ".orvane", root.toString());
    }

    EditorRig& make()
    {
        editorRig = std::make_unique<EditorRig>();
        return *editorRig;
    }

    EditorTestAccess& access() { return editorRig->access; }
    OrvaneProcessor& processor() { return editorRig->processor; }
    float character() { return editorRig->parameter ("character").getValue(); }

    int rowNamed (const juce::String& name)
    {
        auto& rows = access().presets();
        for (int i = 0; i < rows.size(); ++i)
            if (rows.getReference (i).name == name)
                return i;
        return -1;
    }

    OrvanePresetInfo row (const juce::String& name) { return access().presets()[rowNamed (name)]; }

    preset_testing::ScopedHome home;
    juce::String previousDataHome;
    bool hadDataHome = false;
    std::function<void (const juce::String&, const juce::File&)> previousHook;
    std::vector<ReportedError> errors;
    std::unique_ptr<EditorRig> editorRig;
};

// The processor's sound as the saved state sees it: every PARAM, step pattern and effect order.
inline juce::String soundOf (OrvaneProcessor& processor)
{
    auto tree = processor.stateStore.createSavedTree();
    juce::String text;
    for (const auto& child : tree)
        text << child.toXmlString();
    return text;
}
} // namespace preset_actions_testing
