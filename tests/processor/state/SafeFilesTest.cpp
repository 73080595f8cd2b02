/*
 * Tests the SafeFiles helpers: building a child path from one name, reading a regular file under a
 * byte cap, replacing a file through a temporary that is written in full first, creating a file
 * only where nothing exists, and cutting a name to a UTF-8 byte budget. The file tests run in a
 * temporary folder from the preset test support. A scoped file size limit makes writes fail
 * partway, as on a full disk. After each write, the tests list the folder, so a temporary file
 * left behind shows up as an extra name.
 */
#include "processor/state/SafeFiles.h"
#include "processor/presets/PresetTestFolder.h"
#include "support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace safe_files_testing
{
using SafeFiles::ReadStatus;

// Lists every file and directory directly inside the folder, without recursing. The list is sorted
// case-sensitively, so comparing it with a StringArray does not depend on the order the directory
// returns.
juce::StringArray allNamesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
        names.add (f.getFileName());
    names.sort (false);
    return names;
}

// A name that is one path component resolves inside the folder, even "~" or a name made of dots
// plus text. Empty, ".", ".." and names with a slash are refused with a File whose full path name
// matches the empty expected text.
TEST (SafeFilesTest, AChildIsOneCheckedNameInsideItsFolder)
{
    const juce::File folder ("/p/User");

    struct ChildCase
    {
        const char* name;
        const char* expected; // empty: refused
    };

    for (const auto& c : {ChildCase{"Pad.orvane", "/p/User/Pad.orvane"}, ChildCase{"~", "/p/User/~"},
                          ChildCase{"~alice", "/p/User/~alice"}, ChildCase{"...orvane", "/p/User/...orvane"},
                          ChildCase{".orvane", "/p/User/.orvane"}, ChildCase{"", ""}, ChildCase{".", ""},
                          ChildCase{"..", ""}, ChildCase{"a/b", ""}, ChildCase{"/etc", ""}})
        EXPECT_EQ (SafeFiles::childOf (folder, c.name).getFullPathName(), c.expected) << c.name;

    // An empty folder gives an empty File, even for a name that would be accepted.
    EXPECT_EQ (SafeFiles::childOf ({}, "Pad.orvane"), juce::File());
}

TEST (SafeFilesTest, OnlyARegularFileWithinTheCapIsRead)
{
    preset_testing::TempFolder temp;
    const auto plain = temp.write ("plain.txt", "12345");
    const auto fifo = temp.root.getChildFile ("fifo.orvane");
    // A named pipe with owner read and write permissions is not a regular file, so the table below
    // expects notRegular for it.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto link = temp.root.getChildFile ("link.txt");
    // A symbolic link to the regular file is expected to read like its target.
    ASSERT_TRUE (plain.createSymbolicLink (link, false));

    struct ReadCase
    {
        juce::File file;
        std::int64_t cap;
        ReadStatus status;
    };

    // A cap of 5 on the five-byte file is ok and a cap of 4 is tooLarge, so a file exactly at the
    // cap is read. A path below a regular file, a missing name and an empty File all report
    // missing.
    for (const auto& c :
         {ReadCase{plain, 5, ReadStatus::ok}, ReadCase{link, 5, ReadStatus::ok},
          ReadCase{plain, 4, ReadStatus::tooLarge}, ReadCase{temp.root, 5, ReadStatus::notRegular},
          ReadCase{fifo, 5, ReadStatus::notRegular}, // returns at once: nobody writes to it
          ReadCase{temp.root.getChildFile ("missing"), 5, ReadStatus::missing},
          ReadCase{plain.getChildFile ("below"), 5, ReadStatus::missing},
          ReadCase{{}, 5, ReadStatus::missing}})
    {
        const auto read = SafeFiles::readRegularFile (c.file, c.cap);
        EXPECT_EQ (read.status, c.status) << c.file.getFullPathName();
        // Bytes come back only with ok; every other status carries an empty block.
        EXPECT_EQ (read.bytes.toString(), c.status == ReadStatus::ok ? "12345" : "")
            << c.file.getFullPathName();
    }
}

TEST (SafeFilesTest, AReplacementIsWrittenInFullBeforeItTakesThePlaceOfTheTarget)
{
    preset_testing::TempFolder temp;
    const auto target = temp.write ("favorites.txt", "old");

    // The byte count is passed with the data: 8 for "new text".
    ASSERT_TRUE (SafeFiles::replaceWithBytes (target, "new text", 8));
    EXPECT_EQ (target.loadFileAsString(), "new text");
    // Only the target is left, so the temporary file used for the replacement does not remain.
    EXPECT_EQ (allNamesIn (temp.root), juce::StringArray ("favorites.txt"));

    {
        // As on a full disk: the temporary file cannot take the whole text.
        test_support::ScopedFileSizeLimit limit (4);
        // With a 4-byte limit, the 11 bytes cannot be written. The system's error text is
        // returned, and the checks below show the target keeps "new text" and no temporary file is
        // left.
        EXPECT_EQ (SafeFiles::replaceWithBytes (target, "longer text", 11).getErrorMessage(),
                   "File too large");
    }
    EXPECT_EQ (target.loadFileAsString(), "new text");
    EXPECT_EQ (allNamesIn (temp.root), juce::StringArray ("favorites.txt"));

    // A folder at the target stays; the temporary file goes.
    const auto folder = temp.root.getChildFile ("folder.orvane");
    folder.createDirectory();
    // Putting the temporary file in the place of a directory fails with the system's "Is a
    // directory". The listing then shows the temporary file was removed on this path too.
    EXPECT_EQ (SafeFiles::replaceWithBytes (folder, "x", 1).getErrorMessage(), "Is a directory");
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_EQ (allNamesIn (temp.root), juce::StringArray ("favorites.txt", "folder.orvane"));
}

TEST (SafeFilesTest, ACreatedFileNeverReplacesAnything)
{
    preset_testing::TempFolder temp;
    const auto fresh = temp.root.getChildFile ("Pad.orvane");
    // The first create at a fresh path succeeds and writes all three bytes.
    ASSERT_TRUE (SafeFiles::createWithBytes (fresh, "abc", 3));
    EXPECT_EQ (fresh.loadFileAsString(), "abc");

    // A second create at the same path fails with "File exists" and leaves the first content as it
    // was.
    EXPECT_EQ (SafeFiles::createWithBytes (fresh, "xyz", 3).getErrorMessage(), "File exists");
    EXPECT_EQ (fresh.loadFileAsString(), "abc");

    const auto dangling = temp.root.getChildFile ("Dangling.orvane");
    // A dangling symbolic link counts as an existing name. The create through it fails, and its
    // target path is still absent afterwards.
    ASSERT_EQ (::symlink ("/nonexistent/target", dangling.getFullPathName().toRawUTF8()), 0);
    EXPECT_FALSE (SafeFiles::createWithBytes (dangling, "xyz", 3));
    EXPECT_FALSE (juce::File ("/nonexistent/target").exists());

    {
        // A create cut off by a 2-byte limit reports the error and leaves no partial file at the
        // path.
        test_support::ScopedFileSizeLimit limit (2);
        EXPECT_EQ (
            SafeFiles::createWithBytes (temp.root.getChildFile ("Cut.orvane"), "abcdef", 6).getErrorMessage(),
            "File too large");
    }
    EXPECT_FALSE (temp.root.getChildFile ("Cut.orvane").exists());
}

TEST (SafeFilesTest, NamesAreCutBetweenCharacters)
{
    const auto e = juce::String::fromUTF8 ("\xc3\xa9");        // two bytes
    const auto euro = juce::String::fromUTF8 ("\xe2\x82\xac"); // three bytes

    EXPECT_EQ (SafeFiles::cutToUtf8Bytes ("abc", 3), "abc");
    EXPECT_EQ (SafeFiles::cutToUtf8Bytes ("abc", 2), "ab");
    // "a" plus two é is 5 bytes. A 4-byte cap keeps "a" and one é (3 bytes) instead of splitting
    // the second é.
    EXPECT_EQ (SafeFiles::cutToUtf8Bytes ("a" + e + e, 4), "a" + e);
    // Two euro signs are 6 bytes. A cap of 5 keeps one (3 bytes), because the second would need
    // bytes 4 to 6.
    EXPECT_EQ (SafeFiles::cutToUtf8Bytes (euro + euro, 5), euro);
    // A cap smaller than the first character gives the empty string.
    EXPECT_EQ (SafeFiles::cutToUtf8Bytes (euro, 2), "");
}
} // namespace safe_files_testing
