#pragma once

#include <juce_core/juce_core.h>

// Where presets live: the presets folder with one subfolder per bank, and the legacy presets
// folder that older versions used, which is scanned but never created or written.
//
//   presets folder: <application data>/Application Support/ORVANE/Presets
//   legacy folder:  <application data>/ORVANE/Presets
//
// The application-data folder is the framework's user application-data location (~/.config on
// Linux). When that folder is itself named "Application Support" the two folders are one.
class PresetFolders
{
public:
    // The bank that an empty or refused bank name stands for.
    static constexpr const char* defaultBank = "User";

    // The presets folder, created with its parents when missing (a failure to create it is ignored).
    static juce::File getPresetsDirectory();

    // The legacy presets folder; never created.
    static juce::File getLegacyPresetsDirectory();

    // The bank folder inside the presets folder, created when missing. See bankDirectoryIn.
    static juce::File getPresetBankDirectory (const juce::String& bank);

    // The two folders below a given application-data folder, without touching the disk.
    static juce::File presetsDirectoryIn (const juce::File& applicationData);
    static juce::File legacyPresetsDirectoryIn (const juce::File& applicationData);

    // The folder of `bank` directly inside `presetsFolder`, without touching the disk. A bank name
    // is a single folder name: an empty name, "." and "..", and names holding a path separator
    // ("/" or "\") stand for "User", so that no bank name leads outside the presets folder.
    static juce::File bankDirectoryIn (const juce::File& presetsFolder, const juce::String& bank);

    // True when `bank` can be used as a folder name as it stands.
    static bool isUsableBankName (const juce::String& bank);
};
