/*
 * Decides from what lies at a path right now whether a preset may go to the trash. lstat finds the
 * entry without following links, the path must lie below one of the two preset folders, and the
 * file is read again through makePresetInfo so that Init and factory presets are refused.
 */
#include "processor/presets/PresetDeletion.h"

#include "processor/presets/PresetInfoReader.h"

#include <sys/stat.h>

namespace PresetDeletion
{
Verdict check (const juce::File& file, const juce::File& presetsFolder, const juce::File& legacyFolder,
               juce::String* refusal)
{
    const auto refuse = [refusal] (const char* reason)
    {
        if (refusal != nullptr)
            *refusal = reason;
        return Verdict::refused;
    };
    const auto path = file.getFullPathName();
    struct stat info
    {
    };

    // lstat, not stat: a broken link still counts as present, and a link is judged as itself
    // rather than by its target.
    if (path.isEmpty() || ::lstat (path.toRawUTF8(), &info) != 0)
        return Verdict::gone;

    if (!(S_ISREG (info.st_mode) || S_ISLNK (info.st_mode)) ||
        !file.getFileName().endsWithIgnoreCase (".orvane"))
        return refuse ("Not a preset file.");

    juce::File root;

    if (presetsFolder.getFullPathName().isNotEmpty() && file.isAChildOf (presetsFolder))
        root = presetsFolder;
    else if (legacyFolder.getFullPathName().isNotEmpty() && file.isAChildOf (legacyFolder))
        root = legacyFolder;
    else
        return refuse ("Only presets in the presets folder can be deleted.");

    // The root decides the bank. A file directly in the root reads as User, while a deeper file
    // takes its folder's name, which can make it factory.
    const auto record = makePresetInfo (file, root);

    if (record.isInit)
        return refuse ("The Init patch cannot be deleted.");
    if (record.isFactory)
        return refuse ("Factory presets cannot be deleted.");
    return Verdict::allowed;
}
} // namespace PresetDeletion
