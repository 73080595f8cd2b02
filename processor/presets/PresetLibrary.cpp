/*
 * Builds the preset list by walking each root with POSIX directory calls, turning each preset file
 * found into a record through the info cache, then adding the Init fallback, favourite marks and
 * the order. scanRoot shares one set of lower-cased relative paths across both roots, and the
 * presets folder is scanned first, so its files win. Marks are set after both scans and the Init
 * fallback, and sorting comes last.
 */
#include "processor/presets/PresetLibrary.h"

#include "processor/presets/PresetFolders.h"
#include "processor/presets/PresetInfoReader.h"
#include "processor/presets/PresetSorter.h"
#include "processor/state/FavoritesFile.h"

#include <algorithm>
#include <set>

#include <dirent.h>
#include <sys/stat.h>

namespace
{
using FolderId = std::pair<dev_t, ino_t>;

void walkFolder (const juce::String& folderPath, const juce::String& relativePrefix,
                 std::set<FolderId>& visited, std::vector<PresetLibrary::FoundFile>& found)
{
    std::vector<juce::String> names;

    // Every name is read and the folder closed before any recursion, so only one directory handle
    // is open at a time at any depth. A folder that cannot be opened adds nothing.
    if (auto* folder = ::opendir (folderPath.toRawUTF8()))
    {
        while (const auto* entry = ::readdir (folder))
        {
            const juce::String name = juce::String::fromUTF8 (entry->d_name);

            if (name != "." && name != "..")
                names.push_back (name);
        }

        ::closedir (folder);
    }

    // readdir gives no defined order. Sorting here makes the found order the same on every run,
    // and with it which of two case variants of a path is listed.
    std::sort (names.begin(), names.end());

    for (const auto& name : names)
    {
        const auto path = folderPath + "/" + name;
        struct stat info;

        // stat follows symbolic links, so a link to a folder is walked as a folder, and a link
        // whose target is gone fails here and is skipped.
        if (::stat (path.toRawUTF8(), &info) != 0)
            continue;

        if (S_ISDIR (info.st_mode))
        {
            // A folder is known by its device and inode, so one reached again by any path is
            // walked only the first time.
            if (visited.insert ({info.st_dev, info.st_ino}).second)
                walkFolder (path, relativePrefix + name + "/", visited, found);
        }
        else if (S_ISREG (info.st_mode) && name.endsWithIgnoreCase (".orvane"))
        {
            found.push_back ({juce::File (path), relativePrefix + name});
        }
    }
}

void scanRoot (const juce::File& root, juce::Array<OrvanePresetInfo>& results,
               std::set<juce::String>& seenKeys, PresetInfoCache& cache)
{
    for (const auto& found : PresetLibrary::findPresetFiles (root))
    {
        // A relative path already listed (ignoring case) keeps its first record: the presets folder
        // wins over the legacy folder, and within a root the sorted walk decides.
        if (seenKeys.insert (found.relativePath.toLowerCase()).second)
            results.add (makePresetInfo (found.file, root, cache));
    }
}

bool isEntry (const juce::String& line)
{
    return line.trim().isNotEmpty();
}
} // namespace

std::vector<PresetLibrary::FoundFile> PresetLibrary::findPresetFiles (const juce::File& root)
{
    std::vector<FoundFile> found;
    auto rootPath = root.getFullPathName();
    struct stat info;

    if (rootPath.isEmpty() || ::stat (rootPath.toRawUTF8(), &info) != 0 || !S_ISDIR (info.st_mode))
        return found;

    // The root is marked visited before the walk, so a link inside it that points back at the root
    // is not followed.
    std::set<FolderId> visited{{info.st_dev, info.st_ino}};
    walkFolder (rootPath, {}, visited, found);
    return found;
}

OrvanePresetInfo PresetLibrary::builtInInitInfo()
{
    OrvanePresetInfo info;
    info.name = info.bank = info.category = "Init";
    info.description = "Built-in initialization patch.";
    info.isInit = info.isFactory = true;
    return info;
}

juce::String PresetLibrary::favouriteKeyFor (const juce::File& file, const juce::File& presetsFolder)
{
    return FavoritesFile::keyFor (file, presetsFolder);
}

juce::Array<OrvanePresetInfo> PresetLibrary::getPresetList (const juce::StringArray& favouriteEntries)
{
    return listPresets (PresetFolders::getPresetsDirectory(), PresetFolders::getLegacyPresetsDirectory(),
                        favouriteEntries, PresetInfoCache::shared());
}

juce::Array<OrvanePresetInfo> PresetLibrary::listPresets (const juce::File& presetsFolder,
                                                          const juce::File& legacyFolder,
                                                          const juce::StringArray& favouriteEntries,
                                                          PresetInfoCache& cache)
{
    juce::Array<OrvanePresetInfo> results;
    std::set<juce::String> seenKeys;

    scanRoot (presetsFolder, results, seenKeys, cache);

    if (!legacyFolder.getFullPathName().equalsIgnoreCase (presetsFolder.getFullPathName()))
        scanRoot (legacyFolder, results, seenKeys, cache);

    const bool hasInit =
        std::any_of (results.begin(), results.end(), [] (const auto& info) { return info.isInit; });

    // The built-in record is added only when no scanned record has isInit set, and it is then
    // entered in seenKeys under its own key.
    if (!hasInit && seenKeys.insert ("\n__init__").second)
        results.add (builtInInitInfo());

    std::set<juce::String> favourites;

    // Blank and white-space-only entries are dropped, so they can never match the built-in Init
    // record, whose path and key are empty.
    for (const auto& line : favouriteEntries)
        if (isEntry (line))
            favourites.insert (line);

    for (auto& info : results)
    {
        const auto fullPath = info.file.getFullPathName();
        // A record matches by its "/"-separated key or by its full path, so entries in either form
        // count. Example: with presets folder /P, /P/Pads/Warm.orvane matches "Pads/Warm.orvane"
        // or "/P/Pads/Warm.orvane".
        info.isFavorite =
            !favourites.empty() && (favourites.count (favouriteKeyFor (info.file, presetsFolder)) > 0 ||
                                    favourites.count (fullPath) > 0);
    }

    if (results.size() > 1)
        PresetSorter::sort (results);

    return results;
}
