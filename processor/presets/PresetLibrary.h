#pragma once

#include "processor/presets/OrvanePresetInfo.h"
#include "processor/presets/PresetInfoCache.h"

#include <vector>

// The preset list: every preset file of the presets folder and of the legacy presets folder once,
// the built-in Init record when no file is an Init patch, favourites marked, sorted by
// PresetSorter.
//
// The favourites come in as the entries of the favourites file, exactly as its reader found them
// (one preset key or full path per entry); empty and white-space-only entries are no entries, so
// the built-in Init record, which has no path, is never a favourite.
class PresetLibrary
{
public:
    struct FoundFile
    {
        juce::File file;
        juce::String relativePath; // below the scanned root, folders separated by "/"
    };

    // The list of the user's presets folder and legacy folder, with the shared cache.
    static juce::Array<OrvanePresetInfo> getPresetList (const juce::StringArray& favouriteEntries);

    // The list of two given roots. The legacy root is skipped when it is the presets folder
    // (compared ignoring case); a legacy file whose relative path (ignoring case) occurs in the
    // presets folder is dropped, and so is any later file of one root with such a path.
    static juce::Array<OrvanePresetInfo> listPresets (const juce::File& presetsFolder,
                                                      const juce::File& legacyFolder,
                                                      const juce::StringArray& favouriteEntries,
                                                      PresetInfoCache& cache);

    // Every regular file with the extension "orvane" (any letter case) below `root`, hidden ones
    // included, at any depth. Folders are walked in the sorted order of their names, so the result
    // is the same on every run; a folder reached again through a symbolic link is not walked
    // again, so link cycles end. Pipes, devices and broken links are skipped. Nothing for a
    // missing root or one that is not a folder.
    static std::vector<FoundFile> findPresetFiles (const juce::File& root);

    // The record that stands for the Init patch when no file is one.
    static OrvanePresetInfo builtInInitInfo();

    // The favourites key of a preset file: its path relative to the presets folder when it lies
    // anywhere inside it, else its full path.
    static juce::String favouriteKeyFor (const juce::File& file, const juce::File& presetsFolder);
};
