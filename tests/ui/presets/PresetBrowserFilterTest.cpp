/*
 * Tests how the browser filters and orders its rows by bank, search text and sort mode, how it
 * keeps a selection through refilters, and how it toggles favourites. The fixture's library dates
 * its records on chosen days so that the newest-first and by-name orders differ. Most cases set
 * the browser's fields directly, rebuild the filter and read back the names of the shown rows.
 */
#include "BrowserRig.h"

#include <gtest/gtest.h>

using browser_testing::BrowserTest;
using browser_testing::initRecord;
using browser_testing::localTime;
using browser_testing::Record;

namespace
{
// The favourites bank's name, used both to choose the bank and to check its caption.
const juce::String favBank = PresetBrowserComponent::kFavBank;

// Seven records: the Init entry, two User, two Factory, a Demo and a draft one; T1 < T2 < ... < T5.
class PresetBrowserFilterTest : public BrowserTest
{
protected:
    // A loaded path given here makes opening select that row. Bright Keys and Dusty share day 1,
    // so the newest-first order also has to settle a tie.
    void openLibrary (const juce::String& loadedPath = {})
    {
        const auto t = [] (int day) { return localTime (2024, 5, day); };
        open ({initRecord(), Record ("Warm pad", "User").time (t (3)),
               Record ("Bright Keys", "User").tags ("pad, soft").time (t (1)),
               Record ("alpha", "Factory").time (t (2)).favourite(), Record ("Beta", "Factory").time (t (4)),
               Record ("Dusty", "Demo").category ("Lo").author ("Mo Hall").time (t (1)),
               Record ("Sketch", "draft").time (t (5))},
              {}, loadedPath);
    }
};
} // namespace

// Init heads the All list when there is no search. Newest first orders the rows by date and puts
// Bright Keys before Dusty on the tied day, while by name ignores letter case (alpha, Beta, Bright
// Keys). The Draft bank holds both the Demo and the draft records, and bank names match ignoring
// case. "pad user" finds Warm pad but not Bright Keys, even though Bright Keys has a pad tag and
// is in User, so the search words are not matched one by one.
TEST_F (PresetBrowserFilterTest, BankSearchAndSortModeGiveTheRowsInOrder)
{
    struct Case
    {
        juce::String bank;
        const char* search;
        bool newestFirst;
        juce::StringArray names;
    };
    const Case cases[] = {
        {"All", "", true, {"Init", "Sketch", "Beta", "Warm pad", "alpha", "Bright Keys", "Dusty"}},
        {"All", "", false, {"Init", "alpha", "Beta", "Bright Keys", "Dusty", "Sketch", "Warm pad"}},
        {favBank, "", true, {"alpha"}},
        {"Draft", "", false, {"Dusty", "Sketch"}},
        {"draft", "", true, {"Sketch", "Dusty"}},
        {"All", "  PAD ", false, {"Bright Keys", "Warm pad"}}, // a name and a tag
        {"All", "pad user", true, {"Warm pad"}},               // across the join of name and bank
        {"All", "hall", true, {"Dusty"}},                      // the author is searched
        {"Factory", "a", false, {"alpha", "Beta"}},
        {"All", "zzz", true, {}},
        {"Init", "", true, {"Init"}},
    };

    openLibrary();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bank + " / " + c.search + (c.newestFirst ? " / NEW" : " / NAME"));
        browser.currentBank = c.bank;
        browser.sortNewestFirst = c.newestFirst;
        // rebuildFilter is called explicitly after the fields are set, so the rows always reflect
        // this case's bank, mode and search.
        browser.setSearchText (c.search, false);
        browser.rebuildFilter();
        EXPECT_EQ (shownNames(), c.names);
    }
}

// The caption names the current mode. Row 1 is checked because Init always takes row 0.
TEST_F (PresetBrowserFilterTest, SortButtonTogglesModeAndCaption)
{
    openLibrary();
    controls_testing::clickButton (browser.sortButton);
    EXPECT_FALSE (browser.sortNewestFirst);
    EXPECT_EQ (browser.sortButton.getButtonText(), "NAME");
    EXPECT_EQ (shownNames()[1], "alpha");

    controls_testing::clickButton (browser.sortButton);
    EXPECT_TRUE (browser.sortNewestFirst);
    EXPECT_EQ (browser.sortButton.getButtonText(), "NEW");
    EXPECT_EQ (shownNames()[1], "Sketch");
}

// The search narrows the rows to two but leaves every count unchanged, and ALL counts the Init
// record as well.
TEST_F (PresetBrowserFilterTest, BankCountsIgnoreTheSearchText)
{
    openLibrary();
    const auto before = captions();
    search ("pad");
    EXPECT_EQ (shownNames().size(), 2);
    EXPECT_EQ (captions(), before);
    EXPECT_EQ (before[0], "ALL 7");
}

TEST_F (PresetBrowserFilterTest, SelectionSurvivesRefiltersWithoutAuditioning)
{
    openLibrary ("/presets/Factory/alpha.orvane");
    ASSERT_EQ (selectedName(), "alpha"); // opening selects the loaded row

    // Kept by path when its index moves.
    selectQuietly (rowOf ("Warm pad"));
    // Warm pad is at row 3 in newest-first order (after Init, Sketch and Beta) and moves to the
    // last row, 6, when sorted by name. The list box's selection follows the move.
    ASSERT_EQ (browser.selectedRow, 3);
    controls_testing::clickButton (browser.sortButton);
    EXPECT_EQ (selectedName(), "Warm pad");
    EXPECT_EQ (browser.selectedRow, 6);
    EXPECT_EQ (browser.listBox.getSelectedRow(), 6);

    // Filtered out: the loaded row.
    chooseBank ("Factory");
    // Warm pad is not in Factory, so the selection falls back to the loaded alpha.
    EXPECT_EQ (selectedName(), "alpha");
    EXPECT_EQ (browser.listBox.getSelectedRow(), browser.selectedRow);

    // Filtered out and nothing loaded: the first row.
    browser.loadedPresetPath = {};
    chooseBank ("User");
    EXPECT_EQ (selectedName(), "Bright Keys");
    EXPECT_EQ (browser.selectedRow, 0);

    // The list drops its selection itself when the selected index no longer exists.
    chooseBank ("All");
    selectQuietly (6);
    chooseBank ("Draft");
    // In All sorted by name, row 6 is Warm pad. Draft has only two rows, so the selection falls to
    // row 0.
    EXPECT_EQ (browser.selectedRow, 0);

    // No rows.
    search ("zzz");
    EXPECT_EQ (browser.selectedRow, -1);
    EXPECT_EQ (browser.listBox.getNumSelectedRows(), 0);

    // None of these selection changes auditioned a row.
    EXPECT_EQ (auditioned, juce::StringArray());
}

TEST_F (PresetBrowserFilterTest, FavouriteToggleFlipsEveryRecordOfTheFileAndReportsIt)
{
    // The two Lead paths differ only in letter case, and the copy sits in another bank.
    open ({initRecord(), Record ("Lead", "User").path ("/p/User/Lead.orvane"),
           Record ("Lead copy", "Keys").path ("/P/USER/lead.orvane"), Record ("Other", "User")});
    const int lead = rowOf ("Lead");
    // Caption 1 belongs to the favourites bank.
    const auto favCount = [this] { return captions()[1]; };
    EXPECT_EQ (favCount(), favBank.toUpperCase() + " 0");

    browser.toggleFavorite (lead);
    EXPECT_TRUE (browser.filteredPresets[lead].isFavorite);
    EXPECT_TRUE (browser.presets[1].isFavorite);
    EXPECT_TRUE (browser.presets[2].isFavorite); // same path ignoring case
    EXPECT_FALSE (browser.presets[3].isFavorite);
    // Each toggle is reported as the row's name followed by "on" or "off".
    EXPECT_EQ (favouriteReports, juce::StringArray ("Lead on"));
    EXPECT_EQ (favCount(), favBank.toUpperCase() + " 2");
    EXPECT_EQ (shownNames().size(), 4); // elsewhere only the count changes

    browser.toggleFavorite (lead);
    EXPECT_FALSE (browser.presets[2].isFavorite);
    EXPECT_EQ (favouriteReports, juce::StringArray ("Lead on", "Lead off"));

    // The Init row and rows outside the list do nothing.
    for (const int row : {rowOf ("Init"), -1, 4, 100})
        browser.toggleFavorite (row);
    EXPECT_EQ (favouriteReports.size(), 2);
    EXPECT_FALSE (browser.presets[0].isFavorite);
}

// Removing a favourite while the favourites bank is shown removes the row from the list. The
// selection then falls to the loaded row, or to the first row when nothing is loaded, and neither
// case auditions.
TEST_F (PresetBrowserFilterTest, UnfavouritingInTheFavouritesBankRemovesTheRowWithoutAuditioning)
{
    open ({initRecord(), Record ("A", "User").favourite(), Record ("B", "User").favourite(),
           Record ("C", "User").favourite()},
          {}, "/presets/User/C.orvane");
    chooseBank (favBank);
    ASSERT_EQ (shownNames(), juce::StringArray ("A", "B", "C"));

    selectQuietly (rowOf ("B"));
    browser.toggleFavorite (rowOf ("B"));
    EXPECT_EQ (shownNames(), juce::StringArray ("A", "C"));
    EXPECT_EQ (selectedName(), "C"); // the loaded row

    browser.loadedPresetPath = {};
    selectQuietly (rowOf ("C"));
    browser.toggleFavorite (rowOf ("C"));
    EXPECT_EQ (shownNames(), juce::StringArray ("A"));
    EXPECT_EQ (selectedName(), "A"); // the first row

    EXPECT_EQ (auditioned, juce::StringArray());
    EXPECT_EQ (favouriteReports, juce::StringArray ("B off", "C off"));
}
