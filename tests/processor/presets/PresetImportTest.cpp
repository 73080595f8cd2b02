/*
 * Checks how an imported preset is copied into a user folder. PresetImport::nameInSequence must
 * give the same names the framework's getNonexistentChildFile hands out. copyInto writes the bytes
 * that PresetFile::readStateXml already accepted, under the first free name, with names compared
 * without regard to case. The order of calls matters: readStateXml fills a MemoryBlock and
 * copyInto is given only that block, so a source that is refused or changed after the check cannot
 * reach the target. A failed write must leave no partial file and still report the name it tried.
 */
#include "processor/presets/PresetImport.h"
#include "processor/presets/PresetFile.h"
#include "support/FileSizeLimit.h"

#include "PresetTestFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace import_testing
{
using preset_testing::presetText;
using preset_testing::TempFolder;

// Step 0 is the base name itself. Creating each expected file makes the framework's next call
// return the following name, and nameInSequence with the next step must agree with it.
TEST (PresetImportTest, NamesFollowTheFrameworksSequence)
{
    // (Not "~": the framework would read that name as the home folder.)
    for (const juce::String base : {"Pad", "Pad1", "Pad (3)", "Pad)", "x(1)", "Lead (a)", "9"})
    {
        TempFolder folder;

        for (int step = 0; step < 4; ++step)
        {
            const auto expected = folder.root.getNonexistentChildFile (base, ".orvane", false);
            EXPECT_EQ (PresetImport::nameInSequence (base, step) + ".orvane", expected.getFileName()) << base;
            expected.create();
        }
    }
}

TEST (PresetImportTest, TheCopyTakesTheFirstNameFreeIgnoringCase)
{
    struct CopyCase
    {
        const char* base;
        std::vector<const char*> before;
        const char* expected;
    };

    // Names that differ only in case ("pad.orvane", "PAD.ORVANE") still block a name, so in the
    // sixth row "Pad" skips past both to Pad3. "~", "~alice" and ".." are treated as plain file
    // names inside User.
    const std::vector<CopyCase> table{
        {"Pad", {}, "Pad.orvane"},
        {"Pad", {"Pad.orvane"}, "Pad2.orvane"},
        {"Pad1", {"Pad1.orvane"}, "Pad1_2.orvane"},
        {"Pad (3)", {"Pad (3).orvane"}, "Pad (4).orvane"},
        {"Pad", {"pad.orvane"}, "Pad2.orvane"},
        {"Pad", {"PAD.ORVANE", "pad2.orvane"}, "Pad3.orvane"},
        {"Pad", {"Pad.orvane/"}, "Pad2.orvane"}, // a folder takes the name too
        {"~", {}, "~.orvane"},
        {"~alice", {}, "~alice.orvane"},
        {"..", {}, "...orvane"},
    };

    for (const auto& c : table)
    {
        SCOPED_TRACE (c.base);
        TempFolder home;
        const auto user = home.root.getChildFile ("User");
        user.createDirectory();

        for (const auto* name : c.before)
        {
            const juce::String entry (name);
            // A trailing '/' marks an entry that is made as a folder; every other entry is a file
            // holding "old".
            if (entry.endsWithChar ('/'))
                user.getChildFile (entry.dropLastCharacters (1)).createDirectory();
            else
                user.getChildFile (entry).replaceWithText ("old");
        }

        const auto source =
            home.write (juce::String ("outside/") + c.base + ".orvane", presetText ({{"presetName", "New"}}));
        juce::MemoryBlock checked;
        // readStateXml fills checked only for a file it accepts, and copyInto is given these bytes
        // rather than the source path.
        ASSERT_NE (PresetFile::readStateXml (source, &checked), nullptr);

        const auto copy = PresetImport::copyInto (user, c.base, checked);
        ASSERT_TRUE (copy.created);
        EXPECT_EQ (copy.target.getFullPathName(), user.getFullPathName() + "/" + c.expected);

        juce::MemoryBlock written, original;
        copy.target.loadFileAsData (written);
        source.loadFileAsData (original);
        EXPECT_EQ (written, original);

        for (const auto* name : c.before) // nothing was replaced
        {
            // Folders hold no text, so only the file entries are compared with "old".
            if (!juce::String (name).endsWithChar ('/'))
            {
                EXPECT_EQ (user.getChildFile (name).loadFileAsString(), "old");
            }
        }
    }
}

TEST (PresetImportTest, OnlyTheCheckedBytesAreCopiedAndAFailedWriteLeavesNothing)
{
    TempFolder home;
    const auto user = home.root.getChildFile ("User");
    user.createDirectory();
    // Entity.orvane declares an external entity that points at this file; the check must refuse it
    // without any bytes reaching checked.
    const auto secret = home.write ("secret.txt", "hidden words");

    // Refused sources give no bytes.
    const auto entity = home.write (
        "in/Entity.orvane", "<?xml version=\"1.0\"?><!DOCTYPE ORVANE_PARAMS [<!ENTITY s SYSTEM \"" +
                                secret.getFullPathName() + "\">]><ORVANE_PARAMS presetName=\"&s;\"/>");
    const auto otherRoot = home.write ("in/Other.orvane", presetText ({}, {}, "PRESET"));
    const auto pipe = home.root.getChildFile ("in/Pipe.orvane");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    const auto large = home.write ("in/Large.orvane", presetText());
    // truncate grows the file to one byte past PresetFile::maxBytes without writing that much
    // text.
    ASSERT_EQ (::truncate (large.getFullPathName().toRawUTF8(), PresetFile::maxBytes + 1), 0);

    for (const auto& source : {entity, otherRoot, pipe, large, home.root.getChildFile ("in/Gone.orvane")})
    {
        juce::MemoryBlock checked;
        EXPECT_EQ (PresetFile::readStateXml (source, &checked), nullptr) << source.getFileName();
        EXPECT_TRUE (checked.isEmpty()) << source.getFileName();
    }

    // A source that changes after the check: the copy holds what was checked.
    const auto source = home.write ("in/Pad.orvane", presetText ({{"presetName", "Checked"}}));
    juce::MemoryBlock checked;
    ASSERT_NE (PresetFile::readStateXml (source, &checked), nullptr);
    // The source is overwritten after the check, yet the copy must still hold the checked
    // "Checked" text.
    source.replaceWithText ("<!DOCTYPE x>");

    const auto copy = PresetImport::copyInto (user, "Pad", checked);
    ASSERT_TRUE (copy.created);
    EXPECT_TRUE (copy.target.loadFileAsString().contains ("Checked"));

    // As on a full disk: the partial file is removed and the target named for the report.
    {
        // With written files capped at 10 bytes, the write fails partway. Pad.orvane already
        // exists from the copy above, so the failed attempt is named Pad2.orvane.
        test_support::ScopedFileSizeLimit limit (10);
        const auto failed = PresetImport::copyInto (user, "Pad", checked);
        EXPECT_FALSE (failed.created);
        EXPECT_EQ (failed.target, user.getChildFile ("Pad2.orvane"));
    }
    // Only Pad.orvane is left, so the partial Pad2.orvane was removed.
    EXPECT_EQ (user.findChildFiles (juce::File::findFilesAndDirectories, false).size(), 1);
}
} // namespace import_testing
