/*
 * Reads and rewrites the favourites file through SafeFiles as lines of preset keys. setFavorite
 * reads the present file whole through readAllEntries, edits the list and writes it back, so a
 * file that cannot be read is not overwritten. readEntries is the lenient reader: it turns every
 * failure into no entries.
 */
#include "processor/state/FavoritesFile.h"

#include "processor/state/SafeFiles.h"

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
    return keyFor (preset, presetsFolder);
}

juce::String FavoritesFile::keyFor (const juce::File& preset, const juce::File& presetsFolder)
{
    // Example: with presets folder /P, the file /P/Pads/Warm.orvane gives "Pads/Warm.orvane".
    // Backslashes become "/", so the key has one form on every platform. A file outside the folder
    // keeps its full path.
    if (preset.isAChildOf (presetsFolder))
        return preset.getRelativePathFrom (presetsFolder).replaceCharacter ('\\', '/');

    return preset.getFullPathName();
}

juce::StringArray FavoritesFile::readEntries() const
{
    return readAllEntries().value_or (juce::StringArray());
}

std::optional<juce::StringArray> FavoritesFile::readAllEntries() const
{
    auto read = SafeFiles::readRegularFile (getFile(), maxBytes);

    // A missing file is an empty list, not a failure, so the first favourite can still be added.
    if (read.status == SafeFiles::ReadStatus::missing)
        return juce::StringArray();

    if (read.status != SafeFiles::ReadStatus::ok)
        return std::nullopt;

    juce::MemoryInputStream stream (read.bytes, false);
    return entriesOf (stream.readEntireStreamAsString());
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

    if (key.containsAnyOf ("\r\n"))
        return false;

    const auto present = readAllEntries();

    if (!present.has_value())
        return false;

    auto entries = *present;
    // Every entry equal to the full path or to the key is removed before the key is appended. A
    // preset listed in either form ends up with one key entry, at the end.
    entries.removeString (fullPath);
    entries.removeString (key);

    if (favourite)
        entries.add (key);

    const auto text = textOf (entries).replace ("\n", "\r\n");
    return SafeFiles::replaceWithBytes (getFile(), text.toRawUTF8(), text.getNumBytesAsUTF8());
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

    // An empty list is written as one line break, which entriesOf reads back as no entries.
    return text.isEmpty() ? juce::String ("\n") : text;
}
