#pragma once

#include <juce_core/juce_core.h>

// The user's desktop trash, in the freedesktop.org layout that file managers read and restore
// from:
//
//   <trash>/files/NAME             the trashed file itself, moved there by rename(2)
//   <trash>/info/NAME.trashinfo    "[Trash Info]", its original Path and the DeletionDate
//
// <trash> is $XDG_DATA_HOME/Trash when that variable holds an absolute path, else
// ~/.local/share/Trash. The trash folder and its files/ and info/ folders are created with mode
// 0700 when missing (missing parents too).
//
// A move first creates NAME.trashinfo exclusively, which reserves NAME (the file's own name, else
// "stem.2.ext", "stem.3.ext" and so on), then renames the file into files/NAME. The file is never
// copied: a file on another file system than the trash stays where it is and the move fails. A
// symbolic link is moved itself, never its target. On any failure the .trashinfo is removed again
// and nothing has moved.
//
// Message thread or any other; no state of its own.
class DesktopTrash
{
public:
    // The trash folder for the current environment, without touching the disk.
    static juce::File getTrashFolder();

    // Moves whatever lies at `file` (a file, a link, a folder) into the trash. Fails when it does
    // not exist, when the trash folders cannot be made, when no name could be reserved, or when
    // the rename fails ("Invalid cross-device link" for a file on another file system), in the
    // system's words for the call that failed; then nothing has moved and no .trashinfo is left.
    static juce::Result moveToTrash (const juce::File& file);

    // The Path value of a .trashinfo: the path's UTF-8 bytes with every byte other than ASCII
    // letters, digits, "/" and "-_.~" written as %XX (upper-case hex).
    static juce::String encodePath (const juce::String& absolutePath);

    // The whole text of a .trashinfo for a path deleted at a given local time.
    static juce::String infoText (const juce::String& absolutePath, std::time_t deletionTime);
};
