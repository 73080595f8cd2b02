/*
 * Tests FavoritesFile, which keeps favourite presets as one text line per entry in a file tied to
 * a presets folder. An entry is a path relative to that folder, or a full path for a preset
 * outside it. Lines are written with CR LF, while LF, CR and CR LF all read the same. The tests
 * cover how entries are read, matched and rewritten. They also check that a file that cannot be
 * read whole, a failed write or a key holding a line break leaves the file as it was.
 */
#include "processor/state/FavoritesFile.h"

#include "support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Takes the path of a juce::TemporaryFile as a fresh folder name, makes the folder in the
// constructor and removes it with its contents in the destructor.
struct PresetsFolder
{
    juce::TemporaryFile temp;
    juce::File folder = temp.getFile();

    PresetsFolder() { folder.createDirectory(); }
    ~PresetsFolder() { folder.deleteRecursively(); }
};

// Returns the raw bytes, so the checks see the exact CR and LF characters rather than text after
// any conversion.
juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}
} // namespace

TEST (FavoritesFileTest, EveryLineEndsInCrLfAndTheLastUnmarkLeavesOneEmptyLine)
{
    PresetsFolder presets;
    const FavoritesFile favorites (presets.folder);
    const auto pad = presets.folder.getChildFile ("User/Pad.orvane");
    const auto outside = juce::File ("/opt/sounds/Bass.orvane");

    ASSERT_TRUE (favorites.setFavorite (pad, true));
    // 17 is the byte length of "User/Pad.orvane\r\n": 15 characters, then CR and LF.
    EXPECT_EQ (bytesOf (favorites.getFile()), juce::MemoryBlock ("User/Pad.orvane\r\n", 17));

    favorites.setFavorite (outside, true);
    EXPECT_EQ (favorites.getFile().loadFileAsString(), "User/Pad.orvane\r\n/opt/sounds/Bass.orvane\r\n");

    favorites.setFavorite (pad, false);
    favorites.setFavorite (outside, false);
    // Once the last entry is unmarked, the file is not emptied or deleted but keeps a single CR
    // LF, and that reads back as no entries.
    EXPECT_EQ (bytesOf (favorites.getFile()), juce::MemoryBlock ("\r\n", 2));
    EXPECT_TRUE (favorites.readEntries().isEmpty());
}

TEST (FavoritesFileTest, EveryLineEndFormReadsTheSameAndBlankLinesAreNoEntries)
{
    PresetsFolder presets;
    const FavoritesFile favorites (presets.folder);

    for (const char* text :
         {"User/A.orvane\r\nUser/B.orvane\r\n", "User/A.orvane\nUser/B.orvane",
          "User/A.orvane\rUser/B.orvane\r", "\r\n\r\nUser/A.orvane\r\n  \t\r\n\nUser/B.orvane\r\n\r\n"})
    {
        // Writes the text as single bytes, with no byte-order mark and no line-end conversion, so
        // each line-end form reaches readEntries unchanged.
        favorites.getFile().replaceWithText (text, false, false, nullptr);
        EXPECT_EQ (favorites.readEntries(), juce::StringArray ("User/A.orvane", "User/B.orvane")) << text;
    }

    // Lines are not trimmed; only blank ones drop out.
    EXPECT_EQ (FavoritesFile::entriesOf (" User/A.orvane \n"), juce::StringArray (" User/A.orvane "));

    // The built-in Init record has no file: a file of only line breaks makes it no favourite, and
    // marking it writes nothing.
    favorites.getFile().replaceWithText ("\r\n\r\n", false, false, nullptr);
    // juce::File() is the empty path that stands for the Init record; it must match none of the
    // empty lines the file holds.
    EXPECT_FALSE (favorites.isFavorite (favorites.readEntries(), juce::File()));
    EXPECT_FALSE (favorites.setFavorite (juce::File(), true));
    EXPECT_EQ (favorites.getFile().loadFileAsString(), "\r\n\r\n");
}

TEST (FavoritesFileTest, PresetsAreFoundByKeyOrFullPathAndRewrittenWithTheirKey)
{
    PresetsFolder presets;
    const FavoritesFile favorites (presets.folder);
    const auto pad = presets.folder.getChildFile ("User/Pad.orvane");
    const auto lead = presets.folder.getChildFile ("Factory/Lead.orvane");

    // Inside the presets folder the key is the path relative to it; outside it, the key is the
    // full path unchanged.
    EXPECT_EQ (favorites.keyFor (pad), "User/Pad.orvane");
    EXPECT_EQ (favorites.keyFor (juce::File ("/elsewhere/X.orvane")), "/elsewhere/X.orvane");

    favorites.getFile().replaceWithText (pad.getFullPathName() + "\nFactory/Lead.orvane\n");
    const auto entries = favorites.readEntries();
    EXPECT_TRUE (favorites.isFavorite (entries, pad)); // by its full path
    EXPECT_TRUE (favorites.isFavorite (entries, lead));
    // A path differing only in letter case is not the same favourite.
    EXPECT_FALSE (favorites.isFavorite (entries, presets.folder.getChildFile ("user/pad.orvane")));

    // Marking it again replaces the absolute entry by the key, appended last.
    favorites.setFavorite (pad, true);
    // Marking pad again drops its full-path line and appends the relative key, so the Lead entry
    // now comes first.
    EXPECT_EQ (favorites.getFile().loadFileAsString(), "Factory/Lead.orvane\r\nUser/Pad.orvane\r\n");

    // A missing file, or a folder in its place, means no favourites.
    favorites.getFile().deleteFile();
    EXPECT_TRUE (favorites.readEntries().isEmpty());
    favorites.getFile().createDirectory();
    EXPECT_TRUE (favorites.readEntries().isEmpty());
}

TEST (FavoritesFileTest, AFileThatCannotBeReadWholeIsLeftAsItIs)
{
    // Each case puts something at the favourites path that cannot be read whole: a file over
    // maxBytes, a folder or a named pipe.
    struct UnreadableCase
    {
        const char* name;
        std::function<void (const juce::File&)> make;
    };

    const std::vector<UnreadableCase> table{
        {"over the cap",
         [] (const juce::File& f)
         {
             // truncate lengthens the file past FavoritesFile::maxBytes without writing data; an
             // ASSERT failing inside the lambda returns only from the lambda.
             f.replaceWithText ("User/Keep.orvane\r\n");
             // Made longer without writing: a sparse file.
             ASSERT_EQ (::truncate (f.getFullPathName().toRawUTF8(), FavoritesFile::maxBytes + 1), 0);
         }},
        {"a folder", [] (const juce::File& f) { f.createDirectory(); }},
        {"a pipe",
         [] (const juce::File& f) { ASSERT_EQ (::mkfifo (f.getFullPathName().toRawUTF8(), 0600), 0); }},
    };

    for (const auto& c : table)
    {
        SCOPED_TRACE (c.name);
        PresetsFolder presets;
        const FavoritesFile favorites (presets.folder);
        c.make (favorites.getFile());
        // Mode, size and inode are taken before and after, so they show that neither the reads nor
        // the refused setFavorite replaced or changed what sits at the path.
        struct stat before
        {
        }, after{};
        ::stat (favorites.getFile().getFullPathName().toRawUTF8(), &before);

        // readAllEntries gives no value when the file cannot be read whole, and readEntries turns
        // that into an empty list.
        EXPECT_FALSE (favorites.readAllEntries().has_value());
        EXPECT_TRUE (favorites.readEntries().isEmpty());
        EXPECT_FALSE (favorites.setFavorite (presets.folder.getChildFile ("User/New.orvane"), true));

        ::stat (favorites.getFile().getFullPathName().toRawUTF8(), &after);
        EXPECT_EQ (after.st_mode, before.st_mode);
        EXPECT_EQ (after.st_size, before.st_size);
        EXPECT_EQ (after.st_ino, before.st_ino);
    }
}

TEST (FavoritesFileTest, NoEntryIsLostToAFailedWriteOrSplitByALineBreak)
{
    PresetsFolder presets;
    const FavoritesFile favorites (presets.folder);
    const auto old = juce::String ("User/A.orvane\r\nUser/B.orvane\r\n");
    favorites.getFile().replaceWithText (old, false, false, nullptr);

    {
        // While the ScopedFileSizeLimit of 10 is held for this block, writing the three-entry list
        // fails and setFavorite reports false.
        test_support::ScopedFileSizeLimit limit (10);
        EXPECT_FALSE (favorites.setFavorite (presets.folder.getChildFile ("User/C.orvane"), true));
    }
    EXPECT_EQ (favorites.getFile().loadFileAsString(), old);
    // One child means the favourites file alone: the failed write left no temporary file beside
    // it.
    EXPECT_EQ (presets.folder.findChildFiles (juce::File::findFilesAndDirectories, false).size(), 1);

    // A key with CR or LF would become two lines, one of which could name another preset.
    for (const char* name : {"A.orvane\nUser/B.orvane", "A.orvane\rUser/B", "Lead\r\n.orvane"})
    {
        // Both marking and unmarking a key that holds CR or LF are refused, and the file text
        // stays as before.
        EXPECT_FALSE (favorites.setFavorite (presets.folder.getChildFile ("User").getChildFile (name), true))
            << name;
        EXPECT_FALSE (favorites.setFavorite (presets.folder.getChildFile ("User").getChildFile (name), false))
            << name;
        EXPECT_EQ (favorites.getFile().loadFileAsString(), old) << name;
    }

    // The preset list marks its rows with the same key.
    const auto pad = presets.folder.getChildFile ("Pads/Pad.orvane");
    // The static keyFor with an explicit folder must give the same key as the member form, so list
    // rows and file entries agree.
    EXPECT_EQ (FavoritesFile::keyFor (pad, presets.folder), favorites.keyFor (pad));
}
