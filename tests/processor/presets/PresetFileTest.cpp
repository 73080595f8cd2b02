#include "processor/presets/PresetFile.h"

#include "PresetTestFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace preset_testing;

TEST (PresetFileTest, ReadsOnlyWholeSafeDocumentsFromRegularFiles)
{
    TempFolder folder;
    const auto valid = presetText ({{"presetName", "Pad"}}, {{"layer_enable", "1.0"}});

    struct Case
    {
        const char* name;
        juce::String text;
        bool parses;
        bool isState;
    };

    const Case cases[] = {
        {"valid", valid, true, true},
        {"lower-case root", presetText ({}, {}, "orvane_params"), true, true},
        {"other root", presetText ({}, {}, "SOMETHING_ELSE"), true, false},
        {"with BOM", juce::String::fromUTF8 ("\xEF\xBB\xBF") + valid, true, true},
        {"cut short", valid.dropLastCharacters (20), false, false},
        {"not XML", "just some words", false, false},
        {"empty", "", false, false},
        {"document type with an external entity",
         "<?xml version=\"1.0\"?><!DOCTYPE ORVANE_PARAMS [<!ENTITY x SYSTEM \"secret.txt\">]>"
         "<ORVANE_PARAMS presetName=\"&x;\"/>",
         false, false},
        {"entity declaration alone", "<!ENTITY x \"y\"><ORVANE_PARAMS/>", false, false},
        {"document type after a comment", "<?xml version=\"1.0\"?>\n<!-- c -->\n<!doctype x><ORVANE_PARAMS/>",
         false, false},
        {"comments around the root",
         "<?xml version=\"1.0\"?><!-- <!DOCTYPE --><ORVANE_PARAMS><!-- <!ENTITY --></ORVANE_PARAMS>", true,
         true},
    };

    for (const auto& c : cases)
    {
        const auto file = folder.write (juce::String (c.name) + ".orvane", c.text);
        EXPECT_EQ (PresetFile::readXml (file) != nullptr, c.parses) << c.name;
        EXPECT_EQ (PresetFile::readStateXml (file) != nullptr, c.isState) << c.name;
    }

    const auto xml = PresetFile::readStateXml (folder.root.getChildFile ("valid.orvane"));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "Pad");
    EXPECT_EQ (xml->getNumChildElements(), 1);
}

TEST (PresetFileTest, RefusesWhatIsNotASmallRegularFile)
{
    TempFolder folder;
    const auto valid = presetText ({{"presetName", "Pad"}});

    // A valid document padded past the cap with white space inside the root element.
    auto large = presetText ({{"presetName", "Big"}});
    large = large.replace ("/>", juce::String::repeatedString (" ", (int)PresetFile::maxBytes) + "/>");
    EXPECT_EQ (PresetFile::readXml (folder.write ("big.orvane", large)), nullptr);
    EXPECT_NE (PresetFile::readXml (folder.write ("small.orvane", valid)), nullptr);

    const auto folderNamedLikeAPreset = folder.root.getChildFile ("Folder.orvane");
    folderNamedLikeAPreset.createDirectory();
    EXPECT_EQ (PresetFile::readXml (folderNamedLikeAPreset), nullptr);
    EXPECT_EQ (PresetFile::readXml (folder.root.getChildFile ("missing.orvane")), nullptr);
    EXPECT_EQ (PresetFile::readXml (juce::File()), nullptr);

    // Opening a pipe for reading would wait for a writer forever.
    const auto pipe = folder.root.getChildFile ("pipe.orvane");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_EQ (PresetFile::readXml (pipe), nullptr);

    const auto status = PresetFile::readStatus (pipe);
    EXPECT_TRUE (status.exists);
    EXPECT_FALSE (status.isRegularFile);
}
