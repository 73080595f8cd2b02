/*
 * Tests that moving preset files into the desktop trash follows the trash layout: the file goes
 * into files/, a matching .trashinfo goes into info/ with the encoded original path and a local
 * deletion time, and taken names are skipped. Each test builds a TrashRig, which points HOME at a
 * temporary folder through ScopedHome and clears XDG_DATA_HOME for the test's length. Presets are
 * written below that home and passed to DesktopTrash::moveToTrash. The results are then read back
 * from disk with namesIn, dateField and modeOf. Failures are checked by their error message and by
 * finding nothing moved and no info left.
 */
#include "ui/presets/DesktopTrash.h"
#include "processor/presets/PresetTestFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace trash_testing
{
using preset_testing::ScopedHome;

// HOME in a temporary folder and XDG_DATA_HOME as the test sets it (unset at first).
struct TrashRig
{
    // Saves any existing XDG_DATA_HOME so the destructor can restore it, then unsets it so each
    // test starts from the home trash.
    TrashRig()
    {
        // The comma operator records both the value and the fact that one existed, so an empty but
        // set variable is still restored.
        if (const auto* previous = std::getenv ("XDG_DATA_HOME"))
            previousDataHome = juce::String::fromUTF8 (previous), hadDataHome = true;

        ::unsetenv ("XDG_DATA_HOME");
    }

    // Restores the variable exactly: set back to its old value when there was one, otherwise unset
    // again after a test set it.
    ~TrashRig()
    {
        if (hadDataHome)
            ::setenv ("XDG_DATA_HOME", previousDataHome.toRawUTF8(), 1);
        else
            ::unsetenv ("XDG_DATA_HOME");
    }

    static void setDataHome (const juce::String& value) { ::setenv ("XDG_DATA_HOME", value.toRawUTF8(), 1); }

    juce::File root() const { return home.folder.root; }
    // The trash expected whenever XDG_DATA_HOME is unset, relative or empty, as the data-home test
    // checks case by case.
    juce::File homeTrash() const { return root().getChildFile (".local/share/Trash"); }

    // Writes below presets/ in the temporary home; the default text is only there so the file is
    // not empty.
    juce::File preset (const juce::String& relativePath, const juce::String& text = "<ORVANE_PARAMS/>") const
    {
        return home.folder.write ("presets/" + relativePath, text);
    }

    ScopedHome home;
    juce::String previousDataHome;
    bool hadDataHome = false;
};

// Returns the permission bits, setuid, setgid and sticky included, or -1 when stat fails; a folder
// made with 0700 compares equal to the octal literal 0700.
int modeOf (const juce::File& f)
{
    struct stat info
    {
    };
    return ::stat (f.getFullPathName().toRawUTF8(), &info) == 0 ? (int)(info.st_mode & 07777) : -1;
}

// Lists visible entries of one level only and sorts them case-sensitively, so comparisons have a
// fixed order: "Pad.2.orvane" comes before "Pad.orvane" because '2' sorts before 'o'.
juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f :
         folder.findChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, false))
        names.add (f.getFileName());
    names.sort (false);
    return names;
}

// Yields an empty string when the info text has no DeletionDate line.
juce::String dateField (const juce::String& info)
{
    return info.fromFirstOccurrenceOf ("DeletionDate=", false, false)
        .upToFirstOccurrenceOf ("\n", false, false);
}

// Formats seconds as local time without a zone, the form the deletion date is expected in;
// localtime_r fills a local struct instead of shared storage.
juce::String localStamp (std::time_t t)
{
    std::tm local{};
    ::localtime_r (&t, &local);
    char text[32] = {};
    std::strftime (text, sizeof (text), "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}
// Unreserved characters and slashes stay; every other byte becomes an uppercase %XX, so a two-byte
// UTF-8 character becomes two escapes such as %C3%84.
TEST (DesktopTrashTest, PathsAreEncodedByteByByteLikeAFileUrl)
{
    EXPECT_EQ (DesktopTrash::encodePath ("/home/u/Presets/User/Pad-1_a.b~c.orvane"),
               "/home/u/Presets/User/Pad-1_a.b~c.orvane");
    EXPECT_EQ (DesktopTrash::encodePath (juce::String::fromUTF8 ("/p/My \xc3\x84 pad.orvane")),
               "/p/My%20%C3%84%20pad.orvane");
    EXPECT_EQ (DesktopTrash::encodePath ("/a%b+c:d#e?f&g=h'i\"j\\k"),
               "/a%25b%2Bc%3Ad%23e%3Ff%26g%3Dh%27i%22j%5Ck");
}

TEST (DesktopTrashTest, AFileMovesIntoTheHomeTrashWithItsInfo)
{
    TrashRig rig;
    const auto file = rig.preset (juce::String::fromUTF8 ("User/My \xc3\x84 pad.orvane"), "sound");
    // The clock is read before and after the move, so a move that crosses a second boundary still
    // matches one of the two stamps.
    const auto before = std::time (nullptr);

    ASSERT_TRUE (DesktopTrash::moveToTrash (file));
    const auto after = std::time (nullptr);

    EXPECT_EQ (DesktopTrash::getTrashFolder(), rig.homeTrash());
    EXPECT_FALSE (file.exists());

    const auto trashed = rig.homeTrash().getChildFile ("files").getChildFile (file.getFileName());
    EXPECT_EQ (trashed.loadFileAsString(), "sound");

    const auto info = rig.homeTrash().getChildFile ("info").getChildFile (file.getFileName() + ".trashinfo");
    const auto text = info.loadFileAsString();
    const auto stamp = dateField (text);
    // The whole info text must match: header, encoded full original path and date, each line
    // ending in a newline.
    EXPECT_EQ (text, "[Trash Info]\nPath=" + DesktopTrash::encodePath (rig.root().getFullPathName()) +
                         "/presets/User/My%20%C3%84%20pad.orvane\nDeletionDate=" + stamp + "\n");
    EXPECT_TRUE (stamp == localStamp (before) || stamp == localStamp (after)) << stamp;

    // The empty name stands for the trash folder itself; it and both subfolders must be private to
    // the owner.
    for (const auto* folder : {"", "files", "info"})
        EXPECT_EQ (modeOf (rig.homeTrash().getChildFile (folder)), 0700) << folder;
}

TEST (DesktopTrashTest, NamesAlreadyTakenInTheTrashAreSkipped)
{
    TrashRig rig;
    const auto first = rig.preset ("A/Pad.orvane", "a");
    const auto second = rig.preset ("B/Pad.orvane", "b");
    const auto third = rig.preset ("C/Pad.orvane", "c");
    const auto files = rig.homeTrash().getChildFile ("files");
    const auto infos = rig.homeTrash().getChildFile ("info");

    ASSERT_TRUE (DesktopTrash::moveToTrash (first));
    ASSERT_TRUE (DesktopTrash::moveToTrash (second));

    // A file left in files/ without its info still holds its name.
    files.getChildFile ("Pad.3.orvane").replaceWithText ("stray");
    // The stray Pad.3 file was never recorded in info/, yet the third move still skips its name
    // and lands at Pad.4.
    ASSERT_TRUE (DesktopTrash::moveToTrash (third));

    EXPECT_EQ (namesIn (files),
               juce::StringArray ("Pad.2.orvane", "Pad.3.orvane", "Pad.4.orvane", "Pad.orvane"));
    EXPECT_EQ (namesIn (infos), juce::StringArray ("Pad.2.orvane.trashinfo", "Pad.4.orvane.trashinfo",
                                                   "Pad.orvane.trashinfo"));
    EXPECT_EQ (files.getChildFile ("Pad.2.orvane").loadFileAsString(), "b");
    EXPECT_EQ (files.getChildFile ("Pad.4.orvane").loadFileAsString(), "c");
    EXPECT_TRUE (infos.getChildFile ("Pad.4.orvane.trashinfo")
                     .loadFileAsString()
                     .contains ("/presets/C/Pad.orvane\n"));

    // A name too long to take ".trashinfo" is cut between characters.
    const auto longName = juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 124) + ".orvane";
    // 124 two-byte characters plus ".orvane" make 255 bytes, too long to add the 10 bytes of
    // ".trashinfo".
    const auto longFile = rig.root().getChildFile ("presets").getChildFile (longName);
    ASSERT_TRUE (longFile.appendText ("long")); // written in place: no room for a temporary name
    ASSERT_TRUE (DesktopTrash::moveToTrash (longFile));
    // 119 whole characters give 238 + 7 = 245 bytes, so the info name is 255; the cut never splits
    // a character's bytes.
    const auto kept = juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 119) + ".orvane";
    EXPECT_EQ (files.getChildFile (kept).loadFileAsString(), "long");
    EXPECT_TRUE (infos.getChildFile (kept + ".trashinfo")
                     .loadFileAsString()
                     .contains (DesktopTrash::encodePath (longFile.getFullPathName())));
}

// An absolute XDG_DATA_HOME moves the trash below it, while a relative or empty value falls back
// to the home trash.
TEST (DesktopTrashTest, AnAbsoluteDataHomeIsHonouredAndARelativeOneIgnored)
{
    TrashRig rig;
    const auto dataHome = rig.root().getChildFile ("data");

    struct DataHomeCase
    {
        juce::String value;
        juce::File trash;
    };

    for (const auto& c :
         std::vector<DataHomeCase>{{dataHome.getFullPathName(), dataHome.getChildFile ("Trash")},
                                   {"relative/data", rig.homeTrash()},
                                   {"", rig.homeTrash()}})
    {
        SCOPED_TRACE (c.value);
        TrashRig::setDataHome (c.value);
        EXPECT_EQ (DesktopTrash::getTrashFolder(), c.trash);

        const auto file = rig.preset ("User/Lead.orvane");
        ASSERT_TRUE (DesktopTrash::moveToTrash (file));
        EXPECT_TRUE (c.trash.getChildFile ("files").getChildFile ("Lead.orvane").existsAsFile());
        // Removing the trash lets the next case start empty, so Lead.orvane is not renamed because
        // the name is taken.
        c.trash.deleteRecursively();
    }
}

// The link itself is moved, so it must still be a symbolic link in files/ and its target must keep
// its text.
TEST (DesktopTrashTest, ALinkGoesToTheTrashAndItsTargetStays)
{
    TrashRig rig;
    const auto target = rig.preset ("Elsewhere/Real.orvane", "real");
    const auto link = rig.root().getChildFile ("presets/User/Link.orvane");
    link.getParentDirectory().createDirectory();
    ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);

    ASSERT_TRUE (DesktopTrash::moveToTrash (link));
    EXPECT_EQ (target.loadFileAsString(), "real");
    EXPECT_TRUE (rig.homeTrash().getChildFile ("files/Link.orvane").isSymbolicLink());
}

TEST (DesktopTrashTest, FailuresMoveNothingAndLeaveNoInfo)
{
    struct FailureCase
    {
        const char* name;
        const char* blockedPath; // made a plain file, relative to the home trash; empty: none
        bool sourceMissing;
        const char* reason;
    };

    for (const auto& c : {FailureCase{"files occupied by a plain file", "files", false, "Not a directory"},
                          FailureCase{"info occupied by a plain file", "info", false, "Not a directory"},
                          FailureCase{"the trash occupied by a plain file", "", false, "Not a directory"},
                          FailureCase{"a source that has gone", nullptr, true, "No such file or directory"}})
    {
        SCOPED_TRACE (c.name);
        TrashRig rig;
        const auto file = rig.preset ("User/Pad.orvane", "kept");

        if (c.blockedPath != nullptr)
        {
            // An empty path blocks the trash folder itself with a plain file, which makes creating
            // files/ and info/ fail.
            const auto blocked = juce::String (c.blockedPath).isEmpty()
                                     ? rig.homeTrash()
                                     : rig.homeTrash().getChildFile (c.blockedPath);
            blocked.getParentDirectory().createDirectory();
            blocked.replaceWithText ("in the way");
        }

        if (c.sourceMissing)
            file.deleteFile();

        // Each case must fail with the system's text for the error, while the source stays where
        // it was.
        EXPECT_EQ (DesktopTrash::moveToTrash (file).getErrorMessage(), c.reason);
        EXPECT_EQ (file.existsAsFile(), !c.sourceMissing);
        EXPECT_TRUE (
            rig.homeTrash().getChildFile ("info").findChildFiles (juce::File::findFiles, false).isEmpty());
        EXPECT_FALSE (rig.homeTrash().getChildFile ("files/Pad.orvane").exists());
    }
}

TEST (DesktopTrashTest, AFileOnAnotherFileSystemIsNotCopied)
{
    TrashRig rig;
    const juce::File shm ("/dev/shm");
    struct stat shmInfo
    {
    }, homeInfo{};

    // The test runs only when /dev/shm exists and lies on a different device than the temporary
    // home.
    if (::stat ("/dev/shm", &shmInfo) != 0 ||
        ::stat (rig.root().getFullPathName().toRawUTF8(), &homeInfo) != 0 ||
        shmInfo.st_dev == homeInfo.st_dev)
        GTEST_SKIP() << "no second file system to move from";

    const auto file = shm.getNonexistentChildFile ("orvane-trash-test", ".orvane", false);
    ASSERT_TRUE (file.replaceWithText ("elsewhere"));

    // The move must fail with the cross-device error instead of falling back to copying the file.
    EXPECT_EQ (DesktopTrash::moveToTrash (file).getErrorMessage(), "Invalid cross-device link");
    EXPECT_EQ (file.loadFileAsString(), "elsewhere");
    EXPECT_TRUE (namesIn (rig.homeTrash().getChildFile ("files")).isEmpty());
    EXPECT_TRUE (namesIn (rig.homeTrash().getChildFile ("info")).isEmpty());
    // The file lies outside the rig's home, so the test must delete it itself.
    file.deleteFile();
}
} // namespace trash_testing
