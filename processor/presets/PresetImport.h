#pragma once

#include <juce_core/juce_core.h>

// The copy an import makes of a preset file from outside the presets folder, in the User bank
// folder. The name follows the framework's File::getNonexistentChildFile sequence for the source's
// base name ("Pad", "Pad2", "Pad3"...; "Pad1", "Pad1_2"...; "Pad (3)", "Pad (4)"...), but a name
// counts as taken when any entry of the folder matches it ignoring case, since the preset list
// keeps only one of two names that differ in letter case. The name is joined to the folder as a
// single checked name (a base "~x" stays in the folder), and the file is created exclusively and
// filled with the bytes that passed the preset check (PresetFile::readStateXml), so nothing is
// ever overwritten and a source that changed after the check is not what gets copied.
namespace PresetImport
{
// The step-th name of the sequence for `base`, without extension; step 0 is the base itself.
juce::String nameInSequence (const juce::String& base, int step);

struct Copy
{
    juce::File target; // the file created, or the one that failed (empty when no name was usable)
    bool created = false;
    juce::String failure; // why no copy was made: the system's words for the failed write
};

// Creates the copy in `folder` under the first free name of the sequence, with the extension
// ".orvane". On a failed write the partial file is removed and `created` is false.
Copy copyInto (const juce::File& folder, const juce::String& baseName, const juce::MemoryBlock& bytes);
} // namespace PresetImport
