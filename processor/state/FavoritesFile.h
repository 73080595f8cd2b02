#pragma once

#include <juce_core/juce_core.h>

// "favorites.txt" in the presets folder: one preset key per line (the preset file's path relative
// to the presets folder when it lies below it, else its full path), in the order the favourites
// were added. Written with CR LF after every line, the last included; read at "\n", "\r\n" or a
// lone "\r". Empty lines and lines of only white space are no entries, so a trailing line break
// never makes an entry of an empty path. A missing file means no favourites.
class FavoritesFile
{
public:
    static constexpr const char* fileName = "favorites.txt";

    explicit FavoritesFile (juce::File presetsFolder);

    juce::File getFile() const;

    // The preset key of a preset file.
    juce::String keyFor (const juce::File& preset) const;

    // The entries of the file, blank lines left out and the other lines untrimmed; none when the
    // file is missing or not a regular file.
    juce::StringArray readEntries() const;

    // True when an entry equals the preset's key or its full path exactly. Never for a file with
    // an empty path (the built-in Init record).
    bool isFavorite (const juce::StringArray& entries, const juce::File& preset) const;

    // Rewrites the file with the preset marked or unmarked: the entries without blank lines, its
    // full path and its key, then its key appended when marked. Nothing is written for a file with
    // an empty path. The result of the write.
    bool setFavorite (const juce::File& preset, bool favourite) const;

    // The lines of a text, split at "\n", "\r\n" or a lone "\r", blank lines left out.
    static juce::StringArray entriesOf (const juce::String& text);

    // Every entry followed by CR LF; an empty list gives one empty line.
    static juce::String textOf (const juce::StringArray& entries);

private:
    juce::File presetsFolder;
};
