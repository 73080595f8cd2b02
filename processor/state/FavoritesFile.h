#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// "favorites.txt" in the presets folder: one preset key per line (the preset file's path relative
// to the presets folder when it lies below it, else its full path), in the order the favourites
// were added. Written with CR LF after every line, the last included; read at "\n", "\r\n" or a
// lone "\r". Empty lines and lines of only white space are no entries, so a trailing line break
// never makes an entry of an empty path. A missing file means no favourites.
class FavoritesFile
{
public:
    static constexpr const char* fileName = "favorites.txt";

    // A favourites file larger than this is not read: thousands of keys fit in a few hundred KiB.
    static constexpr int maxBytes = 1024 * 1024;

    explicit FavoritesFile (juce::File presetsFolder);

    juce::File getFile() const;

    // The preset key of a preset file. The one form of the key: the preset list marks its rows
    // with it too.
    juce::String keyFor (const juce::File& preset) const;
    static juce::String keyFor (const juce::File& preset, const juce::File& presetsFolder);

    // The entries of the file, blank lines left out and the other lines untrimmed; none when the
    // file is missing, not a regular file, larger than maxBytes or unreadable.
    juce::StringArray readEntries() const;

    // The entries when the file can be read whole (a missing file has none); nothing when a file
    // stands there that is not a regular file, is larger than maxBytes or cannot be read.
    std::optional<juce::StringArray> readAllEntries() const;

    // True when an entry equals the preset's key or its full path exactly. Never for a file with
    // an empty path (the built-in Init record).
    bool isFavorite (const juce::StringArray& entries, const juce::File& preset) const;

    // Rewrites the file with the preset marked or unmarked: the entries without blank lines, its
    // full path and its key, then its key appended when marked. The new text is written in full to
    // a temporary file before it replaces the old one. Nothing is written (false) for a file with
    // an empty path, for a key holding a line break, which would split into entries of its own,
    // and when the present file cannot be read whole (readAllEntries), which would lose the
    // entries it holds. The result of the write.
    bool setFavorite (const juce::File& preset, bool favourite) const;

    // The lines of a text, split at "\n", "\r\n" or a lone "\r", blank lines left out.
    static juce::StringArray entriesOf (const juce::String& text);

    // Every entry followed by CR LF; an empty list gives one empty line.
    static juce::String textOf (const juce::StringArray& entries);

private:
    juce::File presetsFolder;
};
