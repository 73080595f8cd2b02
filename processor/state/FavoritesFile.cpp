#include "processor/state/FavoritesFile.h"

#include <sys/stat.h>

FavoritesFile::FavoritesFile (juce::File folder)
    : presetsFolder (std::move (folder))
{
}

juce::File FavoritesFile::getFile() const
{
    return presetsFolder.getChildFile (fileName);
}

juce::String FavoritesFile::keyFor (const juce::File& preset) const
{
    if (preset.isAChildOf (presetsFolder))
        return preset.getRelativePathFrom (presetsFolder).replaceCharacter ('\\', '/');

    return preset.getFullPathName();
}

juce::StringArray FavoritesFile::readEntries() const
{
    const auto file = getFile();
    struct stat info
    {
    };

    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0 || !S_ISREG (info.st_mode))
        return {};

    return entriesOf (file.loadFileAsString());
}

bool FavoritesFile::isFavorite (const juce::StringArray& entries, const juce::File& preset) const
{
    const auto fullPath = preset.getFullPathName();

    if (fullPath.isEmpty())
        return false;

    return entries.contains (keyFor (preset)) || entries.contains (fullPath);
}

bool FavoritesFile::setFavorite (const juce::File& preset, bool favourite) const
{
    const auto fullPath = preset.getFullPathName();

    if (fullPath.isEmpty())
        return false;

    const auto key = keyFor (preset);
    auto entries = readEntries();
    entries.removeString (fullPath);
    entries.removeString (key);

    if (favourite)
        entries.add (key);

    return getFile().replaceWithText (textOf (entries), false, false, "\r\n");
}

juce::StringArray FavoritesFile::entriesOf (const juce::String& text)
{
    juce::StringArray lines;
    lines.addLines (text);

    juce::StringArray entries;

    for (const auto& line : lines)
        if (line.containsNonWhitespaceChars())
            entries.add (line);

    return entries;
}

juce::String FavoritesFile::textOf (const juce::StringArray& entries)
{
    juce::String text;

    for (const auto& entry : entries)
        text << entry << "\n";

    return text.isEmpty() ? juce::String ("\n") : text;
}
