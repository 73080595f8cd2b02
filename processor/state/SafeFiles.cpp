/*
 * The unnamed helpers do the descriptor work. openNew creates a file that must not exist yet, and
 * fillAndClose writes every byte, syncs and closes, reporting the first errno. replaceWithBytes
 * builds on both with a random temporary name and rename, while createWithBytes uses them at the
 * target itself. matchingEntry returns its result through childOf, and readRegularFile and
 * cutToUtf8Bytes stand apart. The two writers turn each failure into a Result through
 * systemFailure.
 */
#include "processor/state/SafeFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// write(2) may take fewer bytes than asked, so the loop resumes after what was written, and a call
// interrupted by a signal is retried.
bool writeAll (int fd, const void* data, size_t size)
{
    const auto* bytes = static_cast<const char*> (data);

    while (size > 0)
    {
        const auto written = ::write (fd, bytes, size);

        if (written < 0 && errno == EINTR)
            continue;

        // Without this, a zero return would leave errno unset for the caller to report.
        if (written == 0)
            errno = EIO; // no progress and no word from the system

        if (written <= 0)
            return false;

        bytes += written;
        size -= (size_t)written;
    }

    return true;
}

// Writes, syncs and closes; 0 when every step succeeded, else the errno of the first step that
// failed. Closes the descriptor in any case.
int fillAndClose (int fd, const void* data, size_t size)
{
    int error = 0;

    // The sync comes before the close so that the content is on storage before a rename makes it
    // visible.
    if (!writeAll (fd, data, size) || ::fsync (fd) != 0)
        error = errno;

    // A close error counts only when nothing earlier failed, so the first failure is the one
    // reported.
    if (::close (fd) != 0 && error == 0)
        error = errno;

    return error;
}

int openNew (const juce::String& path)
{
    int fd;

    // O_EXCL makes the open fail with EEXIST when anything lies at the path, a dangling link
    // included.
    do
        fd = ::open (path.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    while (fd < 0 && errno == EINTR);

    return fd;
}
} // namespace

namespace SafeFiles
{
ReadResult readRegularFile (const juce::File& file, std::int64_t maxBytes)
{
    ReadResult result;
    const auto path = file.getFullPathName();

    if (path.isEmpty())
        return result;

    // O_NONBLOCK makes opening a pipe with no writer return at once instead of waiting.
    const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);

    if (fd < 0)
    {
        result.error = errno;
        result.status = (errno == ENOENT || errno == ENOTDIR) ? ReadStatus::missing : ReadStatus::unreadable;
        return result;
    }

    struct stat info
    {
    };

    if (::fstat (fd, &info) != 0)
    {
        result.error = errno;
        result.status = ReadStatus::unreadable;
    }
    else if (!S_ISREG (info.st_mode))
        result.status = ReadStatus::notRegular;
    else if (info.st_size > maxBytes)
        result.status = ReadStatus::tooLarge;
    else
    {
        // Read up to one byte beyond the cap, in case the file grew since fstat.
        result.bytes.setSize ((size_t)maxBytes + 1);
        size_t total = 0;
        bool failed = false;

        // Example with maxBytes 1000: the buffer holds 1001 bytes, so a file that grew past the
        // cap fills it and ends as tooLarge. A read of 0 marks the end of the file.
        while (total < result.bytes.getSize())
        {
            const auto got = ::read (fd, static_cast<char*> (result.bytes.getData()) + total,
                                     result.bytes.getSize() - total);

            if (got < 0 && errno == EINTR)
                continue;

            if (got < 0)
            {
                failed = true;
                result.error = errno;
            }

            if (got <= 0)
                break;

            total += (size_t)got;
        }

        result.bytes.setSize (failed ? 0 : total);
        result.status = failed                     ? ReadStatus::unreadable
                        : total > (size_t)maxBytes ? ReadStatus::tooLarge
                                                   : ReadStatus::ok;

        if (result.status != ReadStatus::ok)
            result.bytes.reset();
    }

    ::close (fd);
    return result;
}

juce::Result systemFailure (int errorNumber)
{
    return juce::Result::fail (juce::String (std::strerror (errorNumber)));
}

juce::Result replaceWithBytes (const juce::File& target, const void* data, size_t size)
{
    const auto targetPath = target.getFullPathName();

    if (targetPath.isEmpty())
        return systemFailure (ENOENT);

    const auto folder = target.getParentDirectory().getFullPathName();

    // Only a name collision (EEXIST) tries a new name; any other open error returns at once.
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const auto tempPath = folder + "/.tmp-" +
                              juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()) +
                              ".tmp";
        const int fd = openNew (tempPath);

        if (fd < 0)
        {
            if (errno == EEXIST)
                continue;

            return systemFailure (errno);
        }

        auto error = fillAndClose (fd, data, size);

        // The temporary file lies in the target's folder, so the rename stays on one file system
        // and swaps the target in one step.
        if (error == 0 && ::rename (tempPath.toRawUTF8(), targetPath.toRawUTF8()) == 0)
            return juce::Result::ok();

        // When the fill succeeded, the failure came from rename, whose errno is still set.
        if (error == 0)
            error = errno;

        ::unlink (tempPath.toRawUTF8());
        return systemFailure (error);
    }

    // Reached only after 100 collisions in a row.
    return systemFailure (EEXIST);
}

juce::Result createWithBytes (const juce::File& target, const void* data, size_t size)
{
    const auto path = target.getFullPathName();

    if (path.isEmpty())
        return systemFailure (ENOENT);

    const int fd = openNew (path);

    if (fd < 0)
        return systemFailure (errno);

    const auto error = fillAndClose (fd, data, size);

    if (error == 0)
        return juce::Result::ok();

    ::unlink (path.toRawUTF8());
    return systemFailure (error);
}

juce::File childOf (const juce::File& folder, const juce::String& name)
{
    const auto folderPath = folder.getFullPathName();

    if (folderPath.isEmpty() || name.isEmpty() || name == "." || name == ".." || name.containsChar ('/'))
        return {};

    const juce::File child (folderPath + "/" + name);

    // Any name that the File constructor reshapes, so that its parent or file name no longer
    // matches, is refused.
    if (child.getParentDirectory() != folder || !child.isAChildOf (folder) || child.getFileName() != name)
        return {};

    return child;
}

juce::File matchingEntry (const juce::File& folder, const juce::String& name, EntryKind kind)
{
    const auto folderPath = folder.getFullPathName();
    std::vector<juce::String> names;

    if (folderPath.isEmpty() || name.isEmpty())
        return {};

    if (auto* listing = ::opendir (folderPath.toRawUTF8()))
    {
        while (const auto* entry = ::readdir (listing))
        {
            const auto entryName = juce::String::fromUTF8 (entry->d_name);

            // Every case-insensitive match is collected, the exact name included.
            if (entryName.equalsIgnoreCase (name))
                names.push_back (entryName);
        }

        ::closedir (listing);
    }

    const auto isOfKind = [&] (const juce::String& entryName)
    {
        struct stat info
        {
        };

        if (::stat ((folderPath + "/" + entryName).toRawUTF8(), &info) != 0)
            return false;

        return kind == EntryKind::folder ? S_ISDIR (info.st_mode) : S_ISREG (info.st_mode);
    };

    // Sorting makes the choice independent of the order readdir returns.
    std::sort (names.begin(), names.end());

    // The exact name wins when it is of the right kind; otherwise the first sorted twin of that
    // kind does.
    if (std::find (names.begin(), names.end(), name) != names.end() && isOfKind (name))
        return childOf (folder, name);

    for (const auto& candidate : names)
        if (isOfKind (candidate))
            return childOf (folder, candidate);

    return {};
}

juce::String cutToUtf8Bytes (const juce::String& text, size_t maxBytes)
{
    size_t bytes = 0;
    int characters = 0;

    // Example with maxBytes 3 and "Pâte": P takes 1 byte and â takes 2, a total of 3; t would make
    // 4, so the result is "Pâ".
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p, ++characters)
    {
        bytes += juce::CharPointer_UTF8::getBytesRequiredFor (*p);

        if (bytes > maxBytes)
            return text.substring (0, characters);
    }

    return text;
}
} // namespace SafeFiles
