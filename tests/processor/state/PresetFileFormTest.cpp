/*
 * Tests PresetFileForm, which turns a saved state tree into a preset file. create sets the preset
 * attributes on the root, fileFor picks a file inside a bank folder, and write puts the XML on
 * disk, replacing the target only after a complete write. A round trip loads the written file into
 * a second host through loadPresetFile. Other tests check that files other than plain
 * ORVANE_PARAMS states are refused with the state untouched. They also check how names map to file
 * names and what write reports when it fails.
 */
#include "StateTestHost.h"

#include "processor/state/PresetFileForm.h"
#include "processor/state/StateChunk.h"
#include "support/FileSizeLimit.h"

#include <gtest/gtest.h>

using namespace state_testing;

namespace
{
// Uses a juce::TemporaryFile's path as a fresh folder, made in the constructor and deleted with
// its contents in the destructor.
struct FormTempFolder
{
    juce::TemporaryFile temp;
    juce::File folder = temp.getFile();

    FormTempFolder() { folder.createDirectory(); }
    ~FormTempFolder() { folder.deleteRecursively(); }
};
} // namespace

TEST (PresetFileFormTest, SetsTheMetadataKeepsCarriedAttributesAndDropsTheEditedLayer)
{
    StateTestHost host;
    host.apvts.state.setProperty ("presetAuthor", "Mara", nullptr);
    host.apvts.state.setProperty ("presetName", "Old", nullptr);
    host.apvts.state.setProperty ("uiActiveLayer", 1, nullptr);
    const auto target = juce::File ("/tmp/presets/User/Bright Pad.orvane");

    // Here bank, tags and description are empty. Bank and category then come from the target's
    // parent folder, User, and the description is a fixed text. The uiActiveLayer property does
    // not reach the file.
    const auto xml = PresetFileForm::create (host.store.createSavedTree(), target, "Bright", "", "", "");
    ASSERT_NE (xml, nullptr);

    juce::StringArray names;
    for (int i = 0; i < xml->getNumAttributes(); ++i)
        names.add (xml->getAttributeName (i) + "=" + xml->getAttributeValue (i));

    // Carried attributes keep their places, with presetName replaced in place, and the new ones
    // follow. No presetTags attribute is written when tags are empty.
    EXPECT_EQ (names.joinIntoString (" "),
               "presetAuthor=Mara presetName=Bright orvaneVersion=7 presetBank=User "
               "presetCategory=User presetDescription=User preset.");

    const auto named =
        PresetFileForm::create (host.store.createSavedTree(), target, "", "Leads", "warm, wide", "Soft.");
    // With no name given, the target's file name without its extension becomes the preset name.
    EXPECT_EQ (named->getStringAttribute ("presetName"), "Bright Pad");
    EXPECT_EQ (named->getStringAttribute ("presetBank"), "Leads");
    EXPECT_EQ (named->getStringAttribute ("presetCategory"), "Leads");
    EXPECT_EQ (named->getStringAttribute ("presetTags"), "warm, wide");
    EXPECT_EQ (named->getStringAttribute ("presetDescription"), "Soft.");

    // The characters /, : and ? are removed, not replaced, and .orvane is appended.
    EXPECT_EQ (PresetFileForm::fileFor (juce::File ("/p/User"), "a/b:c?").getFullPathName(),
               "/p/User/abc.orvane");
    // An empty state argument yields no XML at all.
    EXPECT_EQ (PresetFileForm::create ({}, target, "x", "", "", ""), nullptr);
}

TEST (PresetFileFormTest, AWrittenPresetLoadsBackAsTheSameSound)
{
    FormTempFolder temp;
    StateTestHost source;
    source.setPlain ("character", 0.85f);
    source.setPlain ("l2_arp_on", 1.0f);
    // Besides parameters, a step cycle length and two packed FX orders are set, so the round trip
    // checks that these travel in the file too.
    source.steps[1].cycleLength.store (12);
    source.orders[3].store (PackedFxOrder::encode ({6, 0, 1, 2, 3, 4, 5}));
    source.masterOrder.store (PackedFxOrder::encode ({0, 1, 2, 3, 4, 6, 5}));

    const auto file = PresetFileForm::fileFor (temp.folder.getChildFile ("User"), "Glass");
    const auto xml = PresetFileForm::create (source.store.createSavedTree(), file, "Glass", "User", "", "");
    ASSERT_TRUE (PresetFileForm::write (*xml, file)); // the bank folder is created

    const auto text = file.loadFileAsString();
    // The file starts with the XML declaration, then an empty line, then the root. Once every CR
    // LF pair is removed no LF remains, so each line end is CR LF.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<ORVANE_PARAMS"));
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n'));

    StateTestHost target;
    ASSERT_TRUE (target.store.loadPresetFile (file, target.history));
    EXPECT_FLOAT_EQ (target.plain ("character"), 0.85f);
    EXPECT_FLOAT_EQ (target.plain ("l2_arp_on"), 1.0f);
    EXPECT_EQ (target.steps[1].cycleLength.load(), 12);
    EXPECT_EQ (target.orders[3].load(), source.orders[3].load());
    EXPECT_EQ (target.masterOrder.load(), source.masterOrder.load());
    EXPECT_EQ (target.apvts.state.getProperty ("presetName").toString(), "Glass");
    EXPECT_EQ (target.history.undoStack.size(), 1u); // a preset load is one undo step

    // A file where the bank folder should be makes the write fail, and says so.
    const auto blocked = temp.folder.getChildFile ("Blocked");
    // A plain file named Blocked sits where the bank folder would go. Writing below it, directly
    // or one folder deeper, fails with the system's ENOTDIR message.
    blocked.create();
    EXPECT_EQ (PresetFileForm::write (*xml, blocked.getChildFile ("x.orvane")).getErrorMessage(),
               "Not a directory");
    EXPECT_EQ (PresetFileForm::write (*xml, blocked.getChildFile ("deeper/x.orvane")).getErrorMessage(),
               "Not a directory");
}

TEST (PresetFileFormTest, FilesThatAreNotPlainStatesAreRefused)
{
    FormTempFolder temp;
    const auto secret = temp.folder.getChildFile ("secret.txt");
    secret.replaceWithText ("hidden");

    struct FileCase
    {
        const char* name;
        juce::String content; // empty: the path is made a folder instead
    };

    // Each case must fail to load: a DOCTYPE with an external entity naming secret.txt, a root
    // other than ORVANE_PARAMS, text that is not XML, and a folder at the path.
    const std::vector<FileCase> table{
        {"an external entity", "<?xml version=\"1.0\"?><!DOCTYPE ORVANE_PARAMS [<!ENTITY s SYSTEM \"" +
                                   secret.getFullPathName() + "\">]><ORVANE_PARAMS presetName=\"&s;\"/>"},
        {"another root", "<PRESET presetName=\"x\"/>"},
        {"not XML", "presetName = x"},
        {"a folder", {}},
    };

    for (const auto& c : table)
    {
        SCOPED_TRACE (c.name);
        const auto file =
            temp.folder.getChildFile (juce::String (c.name).replaceCharacter (' ', '_') + ".orvane");

        if (c.content.isEmpty())
            file.createDirectory();
        else
            file.replaceWithText (c.content);

        StateTestHost host;
        host.setPlain ("character", 0.2f);
        // After a refused load, character keeps 0.2, no presetName is set and nothing is pushed
        // onto the undo stack.
        EXPECT_FALSE (host.store.loadPresetFile (file, host.history));
        EXPECT_FLOAT_EQ (host.plain ("character"), 0.2f);
        EXPECT_FALSE (host.apvts.state.hasProperty ("presetName"));
        EXPECT_TRUE (host.history.undoStack.empty());
    }

    StateTestHost host;
    // A path with nothing at it is refused as well.
    EXPECT_FALSE (host.store.loadPresetFile (temp.folder.getChildFile ("missing.orvane"), host.history));
}

TEST (PresetFileFormTest, NamesBecomeOneFileInsideTheBankFolder)
{
    FormTempFolder temp;
    const auto bank = temp.folder.getChildFile ("User");
    bank.createDirectory();
    // The existing entries give names differing only in case (lead, Lead), a bare .orvane and,
    // below, a folder named keys.orvane.
    for (const auto* existing : {"Pad.orvane", "lead.orvane", "Lead.orvane", ".orvane"})
        bank.getChildFile (existing).replaceWithText ("x");
    bank.getChildFile ("keys.orvane").createDirectory();

    const auto e = juce::String::fromUTF8 ("\xc3\xa9");
    const auto euro = juce::String::fromUTF8 ("\xe2\x82\xac");

    struct NameCase
    {
        juce::String name, fileName;
    };

    for (const auto& c : std::vector<NameCase>{
             {"My: Patch?", "My Patch.orvane"},
             {"~", "~.orvane"},
             {"..", "...orvane"},
             {"???", ""}, // no file name: not even the bare ".orvane" that is there
             {"*:<>", ""},
             {": /", ""},
             {"a/../../b", "a....b.orvane"},
             {juce::String::repeatedString (e, 200), juce::String::repeatedString (e, 124) + ".orvane"},
             {juce::String::repeatedString (euro, 100), juce::String::repeatedString (euro, 82) + ".orvane"},
             {"pad", "Pad.orvane"}, // the existing file of that name in another letter case
             {"PAD", "Pad.orvane"},
             {"Lead", "Lead.orvane"}, // the exact spelling first
             {"LEAD", "Lead.orvane"}, // else the first twin in sorted order
             {"Keys", "Keys.orvane"}, // a folder is no preset file
         })
    {
        const auto file = PresetFileForm::fileFor (bank, c.name);
        // makesFileName must be true exactly when fileFor produces a file.
        EXPECT_EQ (PresetFileForm::makesFileName (c.name), c.fileName.isNotEmpty()) << c.name;
        if (c.fileName.isEmpty())
        {
            // No usable name gives the empty juce::File.
            EXPECT_EQ (file, juce::File()) << c.name;
            continue;
        }
        EXPECT_EQ (file.getFullPathName(), bank.getFullPathName() + "/" + c.fileName) << c.name;
        // The whole file name, extension included, fits in 255 bytes of UTF-8.
        EXPECT_LE (file.getFileName().getNumBytesAsUTF8(), 255u) << c.name;
    }
}

TEST (PresetFileFormTest, TheWriteReplacesTheTargetOnlyWhenItSucceededInFull)
{
    FormTempFolder temp;
    StateTestHost host;
    const auto bank = temp.folder.getChildFile ("User");
    const auto file = PresetFileForm::fileFor (bank, "Pad");
    const auto xml = PresetFileForm::create (host.store.createSavedTree(), file, "Pad", "User", "", "");

    // write makes the User folder, and afterwards that folder holds only Pad.orvane, whose text
    // equals xml->toString with default options.
    ASSERT_TRUE (PresetFileForm::write (*xml, file));
    const auto written = file.loadFileAsString();
    EXPECT_EQ (written, xml->toString ({}));
    EXPECT_EQ (bank.findChildFiles (juce::File::findFilesAndDirectories, false).size(), 1);

    // As on a full disk: the old file stays whole and no temporary file is left.
    {
        // Under the ScopedFileSizeLimit of 100, write reports the system's EFBIG message, and
        // afterwards the old file keeps its full text and no second entry appears.
        test_support::ScopedFileSizeLimit limit (100);
        EXPECT_EQ (PresetFileForm::write (*xml, file).getErrorMessage(), "File too large");
    }
    EXPECT_EQ (file.loadFileAsString(), written);
    EXPECT_EQ (bank.findChildFiles (juce::File::findFilesAndDirectories, false).size(), 1);

    // A folder at the target stays a folder; nothing else appears.
    const auto occupied = bank.getChildFile ("Occupied.orvane");
    occupied.createDirectory();
    // Writing onto a folder reports the EISDIR message and leaves the folder. The count of 2 is
    // Pad.orvane plus that folder.
    EXPECT_EQ (PresetFileForm::write (*xml, occupied).getErrorMessage(), "Is a directory");
    EXPECT_TRUE (occupied.isDirectory());
    EXPECT_EQ (bank.findChildFiles (juce::File::findFilesAndDirectories, false).size(), 2);
}
