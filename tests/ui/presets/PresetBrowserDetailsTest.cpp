/*
 * Tests the browser's details panel: the name, meta, description and path labels and whether LOAD
 * and DELETE are enabled, for empty banks, searches with no match and selected rows. Every
 * DetailCase goes through check, which opens the browser, optionally chooses a bank, applies the
 * search text, optionally selects a row quietly and then reads back the labels and buttons. The
 * delete test writes real files in a temporary folder, because whether DELETE is enabled depends
 * on the file on disk.
 */
#include "BrowserRig.h"

#include <gtest/gtest.h>

using browser_testing::BrowserTest;
using browser_testing::initRecord;
using browser_testing::localTime;
using browser_testing::Record;

namespace
{
// The description shown when a search leaves no rows, whichever bank is chosen.
const char* const noMatch = "No presets match this search. Clear the search field or choose another bank.";
// The description a draft row gets when it has none of its own.
const char* const draftText =
    "Temporary draft preset. It is separated from Factory/User banks until the sound set is finalized.";

// The inputs come first (records, folders, bank, search, row to select, loaded path), then the
// expected label texts and button states. The tables initialise the fields by position, so their
// order must match.
struct DetailCase
{
    juce::String what;
    std::vector<Record> records;
    juce::StringArray folders;
    juce::String bank, search, select, loadedPath;
    juce::String name, meta, description, path;
    bool load, canDelete;
};

class PresetBrowserDetailsTest : public BrowserTest
{
public:
    // The bank is chosen before the search and the row is looked up last, because rowOf searches
    // the filtered rows that the bank and search leave.
    void check (const DetailCase& c)
    {
        SCOPED_TRACE (c.what);
        open (c.records, c.folders, c.loadedPath);
        if (c.bank.isNotEmpty())
            chooseBank (c.bank);
        search (c.search);
        // With no name to select, the case keeps whatever selection opening made.
        if (c.select.isNotEmpty())
            selectQuietly (rowOf (c.select));

        EXPECT_EQ (browser.nameLabel.getText(), c.name);
        EXPECT_EQ (browser.metaLabel.getText(), c.meta);
        EXPECT_EQ (browser.descriptionLabel.getText(), c.description);
        EXPECT_EQ (browser.pathLabel.getText(), c.path);
        EXPECT_EQ (browser.loadButton.isEnabled(), c.load);
        EXPECT_EQ (browser.deleteButton.isEnabled(), c.canDelete);
    }
};
} // namespace

TEST_F (PresetBrowserDetailsTest, EmptyStatesNameTheBankOrTheSearch)
{
    const auto fav = PresetBrowserComponent::kFavBank;
    // An empty state names the bank ("No User presets"), or says only "No presets" for All. The
    // meta shows the bank, or "Search: " and the trimmed text when a search is active, and a
    // search takes precedence over the bank's own description. Each standard bank has its own
    // description, while the favourites and custom banks share the general one. Both buttons are
    // disabled.
    const DetailCase cases[] = {
        {"empty list",
         {},
         {},
         {},
         {},
         {},
         {},
         "No presets",
         "All",
         "No presets are available.",
         {},
         false,
         false},
        {"empty User bank",
         {},
         {"User"},
         "User",
         {},
         {},
         {},
         "No User presets",
         "User",
         "No user presets yet. Save a patch to create one.",
         {},
         false,
         false},
        {"empty Factory bank",
         {},
         {"Factory"},
         "Factory",
         {},
         {},
         {},
         "No Factory presets",
         "Factory",
         "No factory presets are installed yet.",
         {},
         false,
         false},
        {"empty Draft bank",
         {},
         {"Draft"},
         "Draft",
         {},
         {},
         {},
         "No Draft presets",
         "Draft",
         "No draft presets are available.",
         {},
         false,
         false},
        {"empty Init bank",
         {},
         {"Init"},
         "Init",
         {},
         {},
         {},
         "No Init presets",
         "Init",
         "No init preset was found.",
         {},
         false,
         false},
        {"no favourites",
         {Record ("A", "User")},
         {},
         fav,
         {},
         {},
         {},
         "No " + fav + " presets",
         fav,
         "No presets are available.",
         {},
         false,
         false},
        {"a custom bank",
         {},
         {"Keys"},
         "Keys",
         {},
         {},
         {},
         "No Keys presets",
         "Keys",
         "No presets are available.",
         {},
         false,
         false},
        {"a search without a match",
         {Record ("A", "User")},
         {},
         {},
         "  zz ",
         {},
         {},
         "No presets",
         "Search: zz",
         noMatch,
         {},
         false,
         false},
        {"a search in an empty bank",
         {Record ("A", "User")},
         {"Keys"},
         "Keys",
         "a",
         {},
         {},
         "No Keys presets",
         "Search: a",
         noMatch,
         {},
         false,
         false},
    };

    for (const auto& c : cases)
        check (c);
}

TEST_F (PresetBrowserDetailsTest, RowFactsDescriptionAndShortenedPath)
{
    // A temporary home folder, so that paths below it can be shown starting with "~".
    preset_testing::ScopedHome home;
    const auto h = home.folder.root.getFullPathName();
    // path70's expected display, 66 characters long, keeps the first 25 characters ("/opt/" plus a
    // to t), then "...", then the last 38 characters ("123456789", the 22 capitals A to V and
    // ".orvane"). path66 is already within that length and is shown whole.
    const juce::String path66 = "/opt/abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQR.orvane";
    const juce::String path70 = "/opt/abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUV.orvane";
    // These guard the literals, since the cases depend on the exact lengths.
    ASSERT_EQ (path66.length(), 66);
    ASSERT_EQ (path70.length(), 70);

    // A record with every fact set. Its bank is Demo, which is shown as Draft.
    const auto glass = Record ("Glass", "Demo")
                           .category ("Pads")
                           .tags ("warm")
                           .layers (2)
                           .time (localTime (2024, 3, 7))
                           .arp()
                           .description ("Soft glass.")
                           .path ("/opt/Glass.orvane");

    // The meta joins "Loaded", the bank, the category and the tags with " / ", then the layer
    // count, the yyyy/mm/dd date and ARP with "  |  ". "Loaded" appears when the loaded path
    // matches ignoring case, a category equal to the bank ignoring case is dropped, and one layer
    // is written in the singular. "~" replaces the home prefix only when a separator or the end of
    // the path follows it. These records carry a path but no file, so DELETE stays disabled.
    const DetailCase cases[] = {
        {"a full row, loaded",
         {glass},
         {},
         {},
         {},
         "Glass",
         "/opt/Glass.orvane",
         "Glass",
         "Loaded / Draft / Pads / warm  |  2 layers  |  2024/03/07  |  ARP",
         "Soft glass.",
         "/opt/Glass.orvane",
         true,
         false},
        {"the loaded path compared ignoring case",
         {glass},
         {},
         {},
         {},
         "Glass",
         "/OPT/glass.orvane",
         "Glass",
         "Loaded / Draft / Pads / warm  |  2 layers  |  2024/03/07  |  ARP",
         "Soft glass.",
         "/opt/Glass.orvane",
         true,
         false},
        {"a category equal to the bank, one layer, no date",
         {Record ("Solo", "User").category ("user").path ("/o/s")},
         {},
         {},
         {},
         "Solo",
         {},
         "Solo",
         "User  |  1 layer",
         "No description yet.",
         "/o/s",
         true,
         false},
        {"no bank, category or tags",
         {Record ("Bare", "").category ("").path ("/o/b")},
         {},
         {},
         {},
         "Bare",
         {},
         "Bare",
         "1 layer",
         "No description yet.",
         "/o/b",
         true,
         false},
        {"a draft row without description",
         {Record ("Idea", "draft").path ("/o/i")},
         {},
         {},
         {},
         "Idea",
         {},
         "Idea",
         "Draft  |  1 layer",
         draftText,
         "/o/i",
         true,
         false},
        {"66 characters shown whole",
         {Record ("P", "User").path (path66)},
         {},
         {},
         {},
         "P",
         {},
         "P",
         "User  |  1 layer",
         "No description yet.",
         path66,
         true,
         false},
        {"70 characters shortened",
         {Record ("P", "User").path (path70)},
         {},
         {},
         {},
         "P",
         {},
         "P",
         "User  |  1 layer",
         "No description yet.",
         "/opt/abcdefghijklmnopqrst...123456789ABCDEFGHIJKLMNOPQRSTUV.orvane",
         true,
         false},
        {"below home",
         {Record ("P", "User").path (h + "/Presets/p.orvane")},
         {},
         {},
         {},
         "P",
         {},
         "P",
         "User  |  1 layer",
         "No description yet.",
         "~/Presets/p.orvane",
         true,
         false},
        {"the home folder itself",
         {Record ("P", "User").path (h)},
         {},
         {},
         {},
         "P",
         {},
         "P",
         "User  |  1 layer",
         "No description yet.",
         "~",
         true,
         false},
        {"a sibling whose name begins like home",
         {Record ("P", "User").path (h + "ice/p.orvane")},
         {},
         {},
         {},
         "P",
         {},
         "P",
         "User  |  1 layer",
         "No description yet.",
         h + "ice/p.orvane",
         true,
         false},
    };

    for (const auto& c : cases)
        check (c);

    // The tooltip holds the full path even when the label shows it shortened.
    open ({Record ("P", "User").path (path70)});
    EXPECT_EQ (browser.pathLabel.getTooltip(), path70);
}

TEST_F (PresetBrowserDetailsTest, DeleteOnlyForAUserRegularFile)
{
    // Real files are needed because DELETE checks the file on disk.
    preset_testing::TempFolder folder;
    const auto user = folder.write ("User/Mine.orvane", "<ORVANE_PARAMS/>");
    const auto factory = folder.write ("Factory/Theirs.orvane", "<ORVANE_PARAMS/>");
    // "gone" is never written, and aFolder is a directory whose name looks like a preset file.
    const auto gone = folder.root.getChildFile ("User/Gone.orvane");
    const auto aFolder = folder.root.getChildFile ("User/Folder.orvane");
    ASSERT_TRUE (aFolder.createDirectory());

    struct Case
    {
        Record record;
        bool canDelete;
    };
    // DELETE is enabled only for the User record whose file exists and is a regular file. It is
    // off for the Factory record, the Init record, the missing file and the directory, while LOAD
    // is enabled in every case.
    const Case cases[] = {
        {Record ("Mine", "User").file (user), true},
        {Record ("Theirs", "Factory").file (factory).factory(), false},
        {initRecord(), false},
        {Record ("Gone", "User").file (gone), false},
        {Record ("Folder", "User").file (aFolder), false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.record.info.name);
        open ({c.record});
        EXPECT_EQ (browser.deleteButton.isEnabled(), c.canDelete);
        EXPECT_TRUE (browser.loadButton.isEnabled());
    }

    // A file removed after the list was built loses DELETE at the next refresh.
    open ({Record ("Mine", "User").file (user)});
    ASSERT_TRUE (browser.deleteButton.isEnabled());
    ASSERT_TRUE (user.deleteFile());
    // updateDetails checks the file again, so the deletion made outside the browser now turns
    // DELETE off.
    browser.updateDetails();
    EXPECT_FALSE (browser.deleteButton.isEnabled());
}
