#include "processor/presets/PresetFolders.h"

#include "PresetTestFolder.h"

#include <gtest/gtest.h>

using namespace preset_testing;

TEST (PresetFoldersTest, PresetsFolderIsCreatedBelowApplicationDataAndLegacyFolderIsNot)
{
    ScopedHome home;
    const auto appData = home.applicationData();

    const auto presets = PresetFolders::getPresetsDirectory();
    EXPECT_EQ (presets, appData.getChildFile ("Application Support/ORVANE/Presets"));
    EXPECT_TRUE (presets.isDirectory());

    const auto legacy = PresetFolders::getLegacyPresetsDirectory();
    EXPECT_EQ (legacy, appData.getChildFile ("ORVANE/Presets"));
    EXPECT_FALSE (legacy.exists());

    // An application-data folder that already is "Application Support" is not nested again, and
    // then both folders are one.
    const juce::File support ("/data/application support");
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

    EXPECT_FALSE (presets.getParentDirectory().getChildFile ("Escape").exists());
    EXPECT_FALSE (presets.getChildFile ("Keys").exists());
}
