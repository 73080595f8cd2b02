/*
 * Tests how the preset browser builds its bank buttons: which banks appear and in what order, the
 * caption and count on each button, which bank is current, how moving between banks wraps, and
 * which folders on disk become banks. The fixture fills the browser's preset list directly and
 * then rebuilds the buttons and the filtered rows, so each case sees buttons derived only from the
 * records and folders it supplies. The table-driven cases use SCOPED_TRACE so that a failing
 * expectation names its case.
 */
#include "BrowserRig.h"

#include "processor/OrvaneProcessor.h"
#include "ui/controls/look/LookHintKeys.h"

#include <gtest/gtest.h>

using browser_testing::BrowserTest;
using browser_testing::Record;

namespace
{
// The favourites bank's name is taken from the component's constant, so these tests follow it if
// it changes.
const juce::String fav = PresetBrowserComponent::kFavBank;
// The favourites button's caption prefix, built from UTF-8 bytes; each caption adds a space and
// the bank's count.
const juce::String favCaption = juce::String::fromUTF8 ("\xe2\x98\x85 FAV");

class PresetBrowserBanksTest : public BrowserTest
{
protected:
    // Opens with the folders only, then appends the records straight to presets and rebuilds the
    // bank buttons and the filtered rows so both reflect the records added after opening.
    void openWith (const std::vector<Record>& records, const juce::StringArray& folders)
    {
        open ({}, folders);
        for (const auto& r : records)
            browser.presets.add (r);
        browser.refreshBankButtons();
        browser.rebuildFilter();
    }
};
} // namespace

// Expected order: All, the favourites bank, then Init, Factory and User, then every other bank by
// name. Each caption is the upper-cased name and that bank's record count, and the favourites
// count is the number of favourite records.
TEST_F (PresetBrowserBanksTest, NamesAndCaptionsFollowRecordsThenFolders)
{
    struct Case
    {
        const char* what;
        std::vector<Record> records;
        juce::StringArray folders;
        juce::StringArray names;
        juce::StringArray captions;
    };
    // In the first case the Bass folder holds no records and still gets "BASS 0". ALL counts all
    // five records, and only the Factory record is a favourite, so the favourites caption ends in
    // 1.
    const Case cases[] = {
        {"standard banks first, then the others by name, an empty folder included",
         {Record ("a", "User"), Record ("b", "Factory").favourite(), Record ("c", "Keys"),
          Record ("d", "Draft"), Record ("e", "Init")},
         {"Bass"},
         {"All", fav, "Init", "Factory", "User", "Bass", "Draft", "Keys"},
         {"ALL 5", favCaption + " 1", "INIT 1", "FACTORY 1", "USER 1", "BASS 0", "DRAFT 1", "KEYS 1"}},
        {"Demo and draft are one Draft bank",
         {Record ("a", "Demo"), Record ("b", "draft")},
         {},
         {"All", fav, "Draft"},
         {"ALL 2", favCaption + " 0", "DRAFT 2"}},
        {"a folder user beside records of User: one bank",
         {Record ("a", "User"), Record ("b", "User")},
         {"user"},
         {"All", fav, "User"},
         {"ALL 2", favCaption + " 0", "USER 2"}},
        {"the records' spelling wins over a folder's",
         {Record ("a", "pads")},
         {"Pads", "PADS"},
         {"All", fav, "pads"},
         {"ALL 1", favCaption + " 0", "PADS 1"}},
        {"an ampersand shows doubled",
         {Record ("a", "Drum & Bass")},
         {},
         {"All", fav, "Drum & Bass"},
         {"ALL 1", favCaption + " 0", "DRUM && BASS 1"}},
        {"an empty bank name gets a button",
         {Record ("a", ""), Record ("b", "Keys")},
         {},
         {"All", fav, "", "Keys"},
         {"ALL 2", favCaption + " 0", " 1", "KEYS 1"}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        openWith (c.records, c.folders);
        EXPECT_EQ (browser.bankNames, c.names);
        EXPECT_EQ (captions(), c.captions);
        // This is an ASSERT so that a size mismatch stops the case before bankButtons[0] is
        // indexed.
        ASSERT_EQ (browser.bankButtons.size(), c.names.size());
        // The first button, All, carries the dark look hint in every case.
        EXPECT_TRUE (LookHintKeys::dark.of (*browser.bankButtons[0]));
    }
}

TEST_F (PresetBrowserBanksTest, CurrentBankIsShownByColourAndFallsBackToAllWhenItGoes)
{
    openWith ({Record ("a", "Keys"), Record ("b", "User")}, {});
    chooseBank ("Keys");
    EXPECT_EQ (browser.currentBank, "Keys");
    EXPECT_EQ (shownNames(), juce::StringArray ("a"));

    // Finds a bank's button by the name's index in bankNames, which relies on the buttons being
    // kept in the same order as the names.
    const auto fillOf = [this] (const juce::String& bank)
    {
        return browser.bankButtons[browser.bankNames.indexOf (bank)]->findColour (
            juce::TextButton::buttonColourId);
    };
    // The current bank's fill differs from the fill of a bank that is not current.
    EXPECT_EQ (fillOf ("Keys"), juce::Colour (0xFF4F3E1C));
    EXPECT_EQ (fillOf ("All"), juce::Colour (0xFF25221F));

    // Removing the only Keys record removes the Keys bank at the next refresh, so the current bank
    // falls back to All.
    browser.presets.remove (0);
    browser.refreshBankButtons();
    EXPECT_EQ (browser.currentBank, "All");
    EXPECT_EQ (browser.bankNames, juce::StringArray ("All", fav, "User"));
}

TEST_F (PresetBrowserBanksTest, MoveBankWrapsBothWaysAndStartsAtTheFirstFromAnUnknownBank)
{
    openWith ({Record ("a", "User"), Record ("b", "Keys")}, {});
    ASSERT_EQ (browser.bankNames, juce::StringArray ("All", fav, "User", "Keys"));

    struct Case
    {
        juce::String from;
        int delta;
        juce::String to;
    };
    // With the four banks All, favourites, User and Keys, +1 from Keys wraps to All and -1 from
    // All wraps to Keys. An unknown name moves as if from index 0: +1 gives the favourites bank
    // and -1 gives Keys.
    const Case cases[] = {
        {"All", +1, fav},  {"Keys", +1, "All"},  {"All", -1, "Keys"}, {"User", -1, fav},
        {"Gone", +1, fav}, {"Gone", -1, "Keys"}, {"keys", +1, fav}, // case-sensitive: "keys" is unknown
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.from + " " + juce::String (c.delta));
        browser.currentBank = c.from;
        browser.moveBank (c.delta);
        EXPECT_EQ (browser.currentBank, c.to);
    }
}

// ScopedHome supplies the home folder, and the ASSERT checks that the presets directory lies
// inside it, so the folders made below stay inside the test's own tree.
TEST (PresetBrowserBankFoldersTest, ListsImmediateSubfoldersHiddenOnesIncluded)
{
    preset_testing::ScopedHome home;
    OrvaneProcessor processor;
    const auto presetsFolder = OrvaneProcessor::getPresetsDirectory();
    ASSERT_TRUE (presetsFolder.isAChildOf (home.folder.root));

    // Bass/Sub is nested one level down and must not be listed. The .orvane file is not a folder
    // and must not be listed either.
    for (const char* folder : {"Bass", ".hidden", "Bass/Sub", "Keys & Pads"})
        ASSERT_TRUE (presetsFolder.getChildFile (folder).createDirectory());
    presetsFolder.getChildFile ("loose.orvane").replaceWithText ("<ORVANE_PARAMS/>");

    const auto existing = [&]
    {
        juce::StringArray names;
        for (const auto& f : presetsFolder.findChildFiles (juce::File::findDirectories, false, "*"))
            names.add (f.getFileName());
        return names;
    }();

    auto names = collectBankFolders (processor);
    // Compared with a one-level listing of folders only, in the same order.
    EXPECT_EQ (names, existing); // in the listing's order, unsorted

    names.sort (false);
    auto expected = juce::StringArray (".hidden", "Bass", "Keys & Pads");
    // Adds any folders that constructing the processor created, so the test does not depend on
    // which folders those are.
    for (const auto& madeByTheProcessor : existing)
        if (!expected.contains (madeByTheProcessor))
            expected.add (madeByTheProcessor);
    expected.sort (false);
    EXPECT_EQ (names, expected);
}
