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

    // The bank folder inside `presetsFolder` that a save into `bank` uses: "User" for an empty
    // bank; else an existing folder of exactly that name, else an existing folder whose name
    // matches it ignoring case (the first in sorted order, as the preset list would keep it), else
    // the folder of that name, which need not exist. Empty for a bank that isUsableBankName
    // refuses, which a save reports rather than putting the preset in another bank. Reads the
    // folder listing, changes nothing.
    static juce::File saveBankDirectoryIn (const juce::File& presetsFolder, const juce::String& bank);

    // The file a save of (name, bank) writes, and the one whose existence asks before overwriting:
    // PresetFileForm::fileFor in saveBankDirectoryIn, the bank folder created when missing (a
    // failure shows at the write). Empty when the bank is refused. The second form works in the
    // user's presets folder.
    static juce::File presetFileIn (const juce::File& presetsFolder, const juce::String& name,
                                    const juce::String& bank);
    static juce::File getPresetFileFor (const juce::String& name, const juce::String& bank);
};
