#include "processor/presets/PresetDeletion.h"

#include "processor/presets/PresetInfoReader.h"

#include <sys/stat.h>

namespace PresetDeletion
{
Verdict check (const juce::File& file, const juce::File& presetsFolder, const juce::File& legacyFolder)
{
    const auto path = file.getFullPathName();
    struct stat info
    {
    };

    if (path.isEmpty() || ::lstat (path.toRawUTF8(), &info) != 0)
        return Verdict::gone;

    if (!(S_ISREG (info.st_mode) || S_ISLNK (info.st_mode)) ||
        !file.getFileName().endsWithIgnoreCase (".orvane"))
        return Verdict::refused;

    juce::File root;

    if (presetsFolder.getFullPathName().isNotEmpty() && file.isAChildOf (presetsFolder))
        root = presetsFolder;
    else if (legacyFolder.getFullPathName().isNotEmpty() && file.isAChildOf (legacyFolder))
        root = legacyFolder;
    else
        return Verdict::refused;

    const auto record = makePresetInfo (file, root);
    return record.isInit || record.isFactory ? Verdict::refused : Verdict::allowed;
}
} // namespace PresetDeletion
