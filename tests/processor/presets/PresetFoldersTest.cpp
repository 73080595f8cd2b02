/*
 * Tests PresetFolders' path rules inside a ScopedHome. It checks where the presets and legacy
 * folders lie below application data, how a bank name maps to exactly one child folder of the
 * presets folder, and how a save resolves a bank against folders that already exist. Looking up
 * the presets folder, a bank folder or a save file creates the folder it names, while the legacy
 * folder is only computed.
 */
#include "processor/presets/PresetFolders.h"

#include "PresetTestFolder.h"

#include <gtest/gtest.h>

using namespace preset_testing;

TEST (PresetFoldersTest, PresetsFolderIsCreatedBelowApplicationDataAndLegacyFolderIsNot)
{
    ScopedHome home;
    const auto appData = home.applicationData();

    const auto presets = PresetFolders::getPresetsDirectory();
    // The presets folder sits under an Application Support level. The legacy folder below sits
    // directly under application data.
    EXPECT_EQ (presets, appData.getChildFile ("Application Support/ORVANE/Presets"));
    EXPECT_TRUE (presets.isDirectory());

    const auto legacy = PresetFolders::getLegacyPresetsDirectory();
    EXPECT_EQ (legacy, appData.getChildFile ("ORVANE/Presets"));
    EXPECT_FALSE (legacy.exists());

    // An application-data folder that already is "Application Support" is not nested again, and
    // then both folders are one.
    const juce::File support ("/data/application support");
    // The lower-case "application support" still counts as that folder, so this match ignores
    // letter case.
    EXPECT_EQ (PresetFolders::presetsDirectoryIn (support),
               juce::File ("/data/application support/ORVANE/Presets"));
    EXPECT_EQ (PresetFolders::legacyPresetsDirectoryIn (support),
               PresetFolders::presetsDirectoryIn (support));
}

TEST (PresetFoldersTest, BankNamesNeverLeadOutsideThePresetsFolder)
{
    ScopedHome home;
    const auto presets = PresetFolders::getPresetsDirectory();

    struct Case
    {
        const char* bank;
        const char* folder;
    };

    // Names that are empty, "." or "..", or that contain either slash fall back to User. Names
    // that merely begin with a dot or a tilde are kept as plain folder names.
    const Case cases[] = {
        {"Pads", "Pads"},      {"My Bank", "My Bank"}, {"~", "~"},
        {"~root", "~root"},    {"..bank", "..bank"},   {"", "User"},
        {".", "User"},         {"..", "User"},         {"../..", "User"},
        {"../Escape", "User"}, {"Keys/Soft", "User"},  {"/etc", "User"},
        {"a\\b", "User"},
    };

    for (const auto& c : cases)
    {
        const auto folder = PresetFolders::getPresetBankDirectory (c.bank);
        EXPECT_EQ (folder, juce::File (presets.getFullPathName() + "/" + c.folder))
            << "bank \"" << c.bank << "\"";
        EXPECT_TRUE (folder.isDirectory()) << c.bank;
        EXPECT_EQ (folder.getParentDirectory(), presets) << c.bank;
    }

    // Rejected names create nothing outside the presets folder and no nested folder.
    EXPECT_FALSE (presets.getParentDirectory().getChildFile ("Escape").exists());
    EXPECT_FALSE (presets.getChildFile ("Keys").exists());
}

TEST (PresetFoldersTest, ASaveResolvesItsBankToTheFolderTheListShows)
{
    ScopedHome home;
    const auto presets = PresetFolders::getPresetsDirectory();
    // Both Leads and leads exist, and keys exists only as a file, so these cases test exact-case
    // and case-insensitive matching.
    for (const auto* folder : {"User", "Leads", "leads", "Pads"})
        presets.getChildFile (folder).createDirectory();
    presets.getChildFile ("keys").replaceWithText ("a file, not a bank");

    struct BankCase
    {
        const char* bank;
        const char* folder; // relative to the presets folder; empty: refused
    };

    // An exact-case match wins, so leads stays leads. Otherwise an existing folder is matched
    // ignoring case: user, USER, LEADS and pads. Keys matches only a file, so it gets its own new
    // folder. An empty bank gives User. Unlike getPresetBankDirectory, dot names and slashes are
    // refused here with an empty File.
    for (const auto& c : {BankCase{"", "User"}, BankCase{"user", "User"}, BankCase{"USER", "User"},
                          BankCase{"Leads", "Leads"}, BankCase{"leads", "leads"}, BankCase{"LEADS", "Leads"},
                          BankCase{"pads", "Pads"}, BankCase{"Keys", "Keys"},
                          BankCase{"New Bank", "New Bank"}, BankCase{"~alice", "~alice"}, BankCase{"..", ""},
                          BankCase{".", ""}, BankCase{"../x", ""}, BankCase{"a\\b", ""}})
    {
        SCOPED_TRACE (c.bank);
        const auto expected = juce::String (c.folder).isEmpty()
                                  ? juce::File()
                                  : juce::File (presets.getFullPathName() + "/" + c.folder);
        EXPECT_EQ (PresetFolders::saveBankDirectoryIn (presets, c.bank), expected);

        const auto file = PresetFolders::getPresetFileFor ("Pad", c.bank);
        // A refused bank yields an empty File instead of a path.
        EXPECT_EQ (file, expected == juce::File() ? juce::File() : expected.getChildFile ("Pad.orvane"));

        if (expected != juce::File())
        {
            EXPECT_TRUE (expected.isDirectory()); // looking the file up creates its bank folder
        }
    }

    // Resolving user to User creates no lower-case twin, and ~alice stays inside the presets
    // folder rather than reaching the home folder.
    EXPECT_FALSE (presets.getChildFile ("user").exists());
    EXPECT_FALSE (home.folder.root.getChildFile ("~alice").exists());
}
