/*
 * Moves a file into the user's trash in the desktop trash layout, using POSIX calls directly.
 * `moveToTrash` first checks the file with lstat and makes the trash, files and info folders. It
 * then builds the info text once and walks candidate names. For each name it exclusively creates
 * the .trashinfo, writes it, checks that the files/ slot is free and renames the file there.
 * Whenever a later step fails, the reserved .trashinfo is unlinked again. `getTrashFolder`,
 * `encodePath` and `infoText` are static helpers that keep no state.
 */
#include "ui/presets/DesktopTrash.h"

#include "processor/state/SafeFiles.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr const char* infoExtension = ".trashinfo";
// Bounds the name search: after this many taken names the move fails.
constexpr int maxAttempts = 10000;

// Makes the folder (mode 0700) and its missing parents; 0 when a folder stands there after, else
// the errno of the step that failed (ENOTDIR for something else standing in the way).
int makeFolder (const juce::File& folder)
{
    const auto path = folder.getFullPathName();
    struct stat info
    {
    };

    // stat follows links, so a link to a folder counts as the folder standing there.
    if (::stat (path.toRawUTF8(), &info) == 0)
        return S_ISDIR (info.st_mode) ? 0 : ENOTDIR;

    const auto parent = folder.getParentDirectory();

    // The root's parent is the root itself, which ends the recursion.
    if (parent != folder)
        if (const auto error = makeFolder (parent); error != 0)
            return error;

    // EEXIST is tolerated because another process may create the folder between the stat and the
    // mkdir; the stat after it checks what actually stands there.
    if (::mkdir (path.toRawUTF8(), 0700) != 0 && errno != EEXIST)
        return errno;

    if (::stat (path.toRawUTF8(), &info) != 0)
        return errno;

    return S_ISDIR (info.st_mode) ? 0 : ENOTDIR;
}

bool existsWithoutFollowing (const juce::String& path)
{
    struct stat info
    {
    };
    // lstat does not follow links, so a dangling link still counts as existing.
    return ::lstat (path.toRawUTF8(), &info) == 0;
}

// The attempt-th name for a trashed file: its own name, then "stem.2.ext", "stem.3.ext"... cut so
// that the name and ".trashinfo" fit in one file name.
juce::String candidateName (const juce::String& fileName, int attempt)
{
    // The name must leave room for the ".trashinfo" that is appended to it in info/.
    const auto budget = SafeFiles::maxNameBytes - std::strlen (infoExtension);
    const auto dot = fileName.lastIndexOfChar ('.');
    // Requiring dot > 0 makes a name such as ".config" all stem with no extension.
    auto stem = dot > 0 ? fileName.substring (0, dot) : fileName;
    auto extension = dot > 0 ? fileName.substring (dot) : juce::String();
    // For example, attempt 3 of "pad.preset" becomes "pad.3.preset".
    const auto suffix = attempt > 1 ? "." + juce::String (attempt) : juce::String();

    // When the extension and suffix would leave no byte for the stem, the whole name is treated as
    // the stem and the suffix goes at its end.
    if (extension.getNumBytesAsUTF8() + suffix.getNumBytesAsUTF8() + 1 > budget)
    {
        stem = fileName;
        extension = {};
    }

    const auto stemBytes = budget - extension.getNumBytesAsUTF8() - suffix.getNumBytesAsUTF8();
    // Only the stem is shortened, so the number and the extension survive intact.
    return SafeFiles::cutToUtf8Bytes (stem, stemBytes) + suffix + extension;
}

void removeFile (const juce::String& path)
{
    ::unlink (path.toRawUTF8());
}
} // namespace

juce::File DesktopTrash::getTrashFolder()
{
    // Only an absolute path is used; an unset, empty or relative value falls back to the home
    // folder.
    const juce::String dataHome = juce::String::fromUTF8 (std::getenv ("XDG_DATA_HOME"));

    if (dataHome.startsWithChar ('/'))
        return juce::File (dataHome).getChildFile ("Trash");

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory)
        .getChildFile (".local")
        .getChildFile ("share")
        .getChildFile ("Trash");
}

juce::String DesktopTrash::encodePath (const juce::String& absolutePath)
{
    static constexpr const char* hex = "0123456789ABCDEF";
    juce::String encoded;

    // Walks the UTF-8 bytes, so one non-ASCII character turns into several %XX groups, and a space
    // becomes %20.
    for (const auto* p = absolutePath.toRawUTF8(); *p != 0; ++p)
    {
        const auto byte = static_cast<unsigned char> (*p);

        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
            byte == '/' || byte == '-' || byte == '_' || byte == '.' || byte == '~')
        {
            encoded << static_cast<char> (byte);
        }
        else
        {
            // High nibble first, then the low one.
            encoded << '%' << hex[byte >> 4] << hex[byte & 15];
        }
    }

    return encoded;
}

juce::String DesktopTrash::infoText (const juce::String& absolutePath, std::time_t deletionTime)
{
    // localtime_r fills a local buffer rather than shared state, and the date carries no time-zone
    // suffix.
    std::tm local{};
    ::localtime_r (&deletionTime, &local);

    char date[32] = {};
    // The format gives 19 characters, well within the 32-byte buffer.
    std::strftime (date, sizeof (date), "%Y-%m-%dT%H:%M:%S", &local);

    return "[Trash Info]\nPath=" + encodePath (absolutePath) + "\nDeletionDate=" + juce::String (date) + "\n";
}

juce::Result DesktopTrash::moveToTrash (const juce::File& file)
{
    const auto sourcePath = file.getFullPathName();

    // An empty path is rejected without calling lstat.
    if (sourcePath.isEmpty() || !existsWithoutFollowing (sourcePath))
        return SafeFiles::systemFailure (ENOENT);

    const auto trash = getTrashFolder();
    const auto filesFolder = trash.getChildFile ("files");
    const auto infoFolder = trash.getChildFile ("info");

    // The trash itself comes first; makeFolder would make it as a parent anyway.
    for (const auto& folder : {trash, filesFolder, infoFolder})
        if (const auto error = makeFolder (folder); error != 0)
            return SafeFiles::systemFailure (error);

    // Built once, so every attempt records the same deletion time.
    const auto info = infoText (sourcePath, std::time (nullptr));

    for (int attempt = 1; attempt <= maxAttempts; ++attempt)
    {
        const auto name = candidateName (file.getFileName(), attempt);
        const auto infoPath = infoFolder.getFullPathName() + "/" + name + infoExtension;
        const auto trashedPath = filesFolder.getFullPathName() + "/" + name;

        // Creating the .trashinfo exclusively reserves the name among well-behaved trashers.
        const int fd =
            ::open (infoPath.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);

        if (fd < 0)
        {
            // The name is taken, so the next candidate is tried.
            if (errno == EEXIST)
                continue;

            return SafeFiles::systemFailure (errno);
        }

        const auto* text = info.toRawUTF8();
        const auto length = std::strlen (text);
        const auto written = ::write (fd, text, length);
        // A short write counts as EIO, since the .trashinfo would be incomplete.
        int error = written < 0 ? errno : written != (ssize_t)length ? EIO : 0;

        // A close failure is reported only when nothing failed before it.
        if (::close (fd) != 0 && error == 0)
            error = errno;

        if (error != 0)
        {
            removeFile (infoPath);
            return SafeFiles::systemFailure (error);
        }

        // A file left in files/ without its .trashinfo still holds the name.
        if (existsWithoutFollowing (trashedPath))
        {
            removeFile (infoPath);
            continue;
        }

        // rename only moves within one file system; across file systems it fails with EXDEV and
        // the file stays put.
        if (::rename (sourcePath.toRawUTF8(), trashedPath.toRawUTF8()) == 0)
            return juce::Result::ok();

        // errno is saved before unlink, which may overwrite it.
        error = errno;
        removeFile (infoPath);
        return SafeFiles::systemFailure (error);
    }

    // Reached only when every one of the maxAttempts names was taken.
    return juce::Result::fail ("No free name in the trash.");
}
