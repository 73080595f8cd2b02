/*
 * Finds a free file name for an imported preset and creates that file with the checked bytes,
 * never overwriting. The folder is listed once and the names lower-cased. Candidates from
 * nameInSequence are then tried in order, and a create that fails because the name has since
 * appeared marks it taken and moves on.
 */
#include "processor/presets/PresetImport.h"

#include "processor/state/PresetFileForm.h"
#include "processor/state/SafeFiles.h"

#include <set>

#include <dirent.h>
#include <sys/stat.h>

namespace
{
// The number of candidates tried before giving up with "No free name for the copy."
constexpr int maxSteps = 100000;

std::set<juce::String> lowerCaseNamesIn (const juce::File& folder)
{
    std::set<juce::String> names;

    if (auto* listing = ::opendir (folder.getFullPathName().toRawUTF8()))
    {
        // The listing holds entries of every kind, so a folder or link with a candidate's name
        // also blocks it.
        while (const auto* entry = ::readdir (listing))
            names.insert (juce::String::fromUTF8 (entry->d_name).toLowerCase());

        ::closedir (listing);
    }

    return names;
}

bool existsWithoutFollowing (const juce::File& file)
{
    struct stat info
    {
    };
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0;
}
} // namespace

namespace PresetImport
{
juce::String nameInSequence (const juce::String& base, int step)
{
    if (step <= 0)
        return base;

    auto prefix = base;
    int number = 1;
    bool brackets = false;

    // A number already in brackets at the end is continued.
    if (prefix.trim().endsWithChar (')'))
    {
        brackets = true;
        const auto open = prefix.lastIndexOfChar ('(');
        const auto close = prefix.lastIndexOfChar (')');

        if (open > 0 && close > open && prefix.substring (open + 1, close).containsOnly ("0123456789"))
        {
            number = prefix.substring (open + 1, close).getIntValue();
            prefix = prefix.substring (0, open);
        }
    }

    // Without brackets the count starts at 1, so "Pad" at step 1 becomes "Pad2" and "Pad1" becomes
    // "Pad1_2".
    const auto numberText = juce::String (number + step);

    if (brackets)
        return prefix + "(" + numberText + ")";

    // An underscore keeps a number apart from a digit that ends the base.
    return prefix + (juce::CharacterFunctions::isDigit (prefix.getLastCharacter()) ? "_" : "") + numberText;
}

Copy copyInto (const juce::File& folder, const juce::String& baseName, const juce::MemoryBlock& bytes)
{
    const Copy noName{{}, false, "No free name for the copy."};
    auto taken = lowerCaseNamesIn (folder);

    for (int step = 0; step < maxSteps; ++step)
    {
        const auto name = nameInSequence (baseName, step) + PresetFileForm::extension;

        if (taken.count (name.toLowerCase()) > 0)
            continue;

        const auto target = SafeFiles::childOf (folder, name);

        // An empty result means the name cannot be joined to the folder, and the search stops
        // there.
        if (target == juce::File())
            return noName;

        const auto written = SafeFiles::createWithBytes (target, bytes.getData(), bytes.getSize());

        if (written.wasOk())
            return {target, true, {}};

        // Taken since the folder was listed: go on with the next name. Anything else is a failure.
        if (!existsWithoutFollowing (target))
            return {target, false, written.getErrorMessage()};

        taken.insert (name.toLowerCase());
    }

    return noName;
}
} // namespace PresetImport
