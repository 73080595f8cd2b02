#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

// File system steps shared by everything that reads or writes the user's preset files, written
// with the system calls where the framework's own forms fall short on Linux:
// - a file is read only when the descriptor opened without blocking is a regular file, so a pipe or
//   device put at the path is refused at once, and the check and the read concern the same file;
// - a file is replaced only after its new content has been written in full to a temporary file
//   beside it (a short hidden name ending in ".tmp"), which then takes its place by rename(2);
// - a name from outside becomes a path only as a single checked name inside its folder, never
//   through File::getChildFile, which reads "~" as the home folder and follows "." and "..".
namespace SafeFiles
{
enum class ReadStatus
{
    ok,
    missing,    // nothing at the path (or an empty path)
    notRegular, // a folder, pipe, device or socket
    tooLarge,   // more than the cap
    unreadable  // could not be opened or read
};

struct ReadResult
{
    ReadStatus status = ReadStatus::missing;
    juce::MemoryBlock bytes; // the whole file when status is ok
    int error = 0;           // the errno of the failed call when status is missing or unreadable
};

// The whole content of a regular file of at most maxBytes (symbolic links followed).
ReadResult readRegularFile (const juce::File& file, std::int64_t maxBytes);

// The two writers below fail with the system's own words for the call that failed (strerror of its
// errno: "Permission denied", "No space left on device", "Read-only file system"...).

// Writes the bytes to a new temporary file in the target's folder, checks every write, the sync
// and the close, then renames it over the target. On failure the temporary file is removed and
// the target is as it was. The new file gets the usual mode (0666 less the umask).
juce::Result replaceWithBytes (const juce::File& target, const void* data, size_t size);

// Creates `target`, which must not exist (not even as a broken link), and fills it with the
// bytes. On a failed write the partial file is removed. Fails when anything lies at the path.
juce::Result createWithBytes (const juce::File& target, const void* data, size_t size);

// A failure in the system's words for an errno value.
juce::Result systemFailure (int errorNumber);

// `folder`/`name` for a single file name, joined by hand: an empty path when the name is empty,
// "." or "..", holds a "/", or when the result is not inside the folder.
juce::File childOf (const juce::File& folder, const juce::String& name);

enum class EntryKind
{
    regularFile,
    folder
};

// The entry of `folder` named `name` when it is of the kind (links followed), else the first, in
// sorted order, whose name equals `name` ignoring case and is of the kind; empty when none is.
// On a file system that tells letter case apart this finds the twin that a user who thinks of
// "Pad" and "pad" as one name means.
juce::File matchingEntry (const juce::File& folder, const juce::String& name, EntryKind kind);

// The longest start of `text` whose UTF-8 form fits in maxBytes, cut between characters.
juce::String cutToUtf8Bytes (const juce::String& text, size_t maxBytes);

// The most bytes a file name may have on the file systems we write to.
constexpr size_t maxNameBytes = 255;
} // namespace SafeFiles
