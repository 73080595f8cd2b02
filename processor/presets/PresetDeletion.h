#pragma once

#include <juce_core/juce_core.h>

// The check a preset delete makes at the moment it runs. The row it came from may be older than
// the disk: the file may have gone, been replaced by a folder, or been rewritten as a factory
// preset since the list was made, so the decision is taken again on what lies at the path now.
namespace PresetDeletion
{
enum class Verdict
{
    gone,    // nothing at the path, not even a broken link: no error, nothing to move
    allowed, // may be moved to the trash (a link moves itself, never its target)
    refused  // must not move
};

// Allowed when the path lies below the presets folder or the legacy presets folder, its name ends
// in ".orvane" in any letter case, it is a regular file or a symbolic link, and makePresetInfo of
// the file as it is now (read below the folder it lies in) marks it neither Init nor factory.
// Refused otherwise: a folder, a pipe, a path elsewhere, an Init or factory preset. When given,
// `refusal` receives the reason of a refusal in one line for the user.
Verdict check (const juce::File& file, const juce::File& presetsFolder, const juce::File& legacyFolder,
               juce::String* refusal = nullptr);
} // namespace PresetDeletion
