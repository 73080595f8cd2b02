#pragma once

#include "processor/presets/PresetFolders.h"
#include "processor/presets/PresetTestFolder.h"
#include "ui/editor/EditorTestAccess.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace preset_actions_testing
{
using preset_testing::presetText;

struct ReportedError
{
    juce::String operation, path;
    juce::String message; // the error box's text: the path, a blank line, the reason
};

// The error box's text for a path and a reason, as the user reads it.
inline juce::String boxText (const juce::String& path, const juce::String& reason)
{
    return path + "\n\n" + reason;
}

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
        OrvaneEditor::presetErrorHook = [this] (const juce::String& operation, const juce::File& file,
                                                const juce::String& reason) {
            errors.push_back (
                {operation, file.getFullPathName(), OrvaneEditor::presetErrorMessage (file, reason)});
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
    std::function<void (const juce::String&, const juce::File&, const juce::String&)> previousHook;
    std::vector<ReportedError> errors;
    std::unique_ptr<EditorRig> editorRig;
};

// A folder in which the system refuses to create anything, even for root (who passes every
// permission check, so that a folder made read-only with chmod would take a save): a sysfs folder,
// with the system's words for a file and for a folder made in it. Empty when none refuses.
struct RefusingFolder
{
    juce::File folder;
    juce::String fileReason, folderReason;
};

inline RefusingFolder findRefusingFolder()
{
    for (const auto* path : {"/sys/power", "/sys/kernel/mm"})
    {
        const juce::String probe = juce::String (path) + "/orvane-probe";
        const int fd = ::open (probe.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0)
        {
            ::close (fd);
            ::unlink (probe.toRawUTF8());
            continue;
        }
        if (errno == ENOENT)
            continue; // no such folder here
        RefusingFolder found{juce::File (path), std::strerror (errno), {}};
        if (::mkdir (probe.toRawUTF8(), 0700) == 0)
        {
            ::rmdir (probe.toRawUTF8());
            continue;
        }
        found.folderReason = std::strerror (errno);
        return found;
    }
    return {};
}

// A folder the file system keeps as it is while this lives (the immutable flag): nothing is
// created in it, renamed out of it or deleted from it, not even by root. `set` is false where the
// file system or the process's capabilities do not allow the flag.
struct ScopedUnchangeableFolder
{
    explicit ScopedUnchangeableFolder (const juce::File& f)
        : folder (f)
    {
        set = flag (true);
    }
    ~ScopedUnchangeableFolder()
    {
        if (set)
            flag (false);
    }

    bool flag (bool on) const
    {
        const int fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl (fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done)
        {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl (fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close (fd);
        return done;
    }

    juce::File folder;
    bool set = false;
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
