/*
 * Tests the browser's user interaction: presses on rows and on the favourite heart, loading
 * through LOAD, double-click and Return, the two-press delete, keys with and without modifiers,
 * closing versus cancelling, and keyboard focus in a real window. The browser's callbacks are
 * counted in the fixture's lists and counters (auditioned, loaded, deleted, favouriteReports,
 * imports, closes, cancels), which each case clears before it acts. Tests that need a window first
 * check that a display exists, put the browser on the desktop and remove it at the end.
 */
#include "BrowserRig.h"

#include <gtest/gtest.h>

using browser_testing::BrowserTest;
using browser_testing::initRecord;
using browser_testing::Record;
using controls_testing::clickButton;
using test_support::dispatchPendingMessages;

namespace
{
// Maps a row name to the loaded path a case uses. No name, or "Init", gives an empty path, so
// nothing is loaded by path.
juce::String pathOf (const char* name)
{
    return name[0] == 0 || juce::String (name) == "Init" ? juce::String()
                                                         : "/presets/User/" + juce::String (name) + ".orvane";
}

class PresetBrowserInteractionTest : public BrowserTest
{
public:
    // The Init row plus three User rows, optionally with one of them loaded.
    void openFour (const char* loadedName = "")
    {
        open ({initRecord(), Record ("Alpha", "User"), Record ("Beta", "User"), Record ("Gamma", "User")}, {},
              pathOf (loadedName));
    }
};
} // namespace

TEST_F (PresetBrowserInteractionTest, ClicksAuditionAsTheListDeliversThem)
{
    struct Case
    {
        const char* what;
        const char* press;
        const char* selectedBefore;
        const char* loadedName;
        int fromRight;
        bool ownerLoads;
        int auditions;
        bool toggles;
        bool hidden = false, suppressed = false;
    };
    // Pressing an unselected row auditions it once, whether or not the owner then loads it.
    // Pressing the loaded row never auditions it. The Init row auditions once when it is already
    // selected and twice when it is not. A hidden browser, or one with auditions suppressed, still
    // selects the row but does not audition it. A press 200 pixels from the right edge is clear of
    // the heart, so nothing toggles.
    const Case cases[] = {
        {"a new row, the owner loads it", "Beta", "Alpha", "", 200, true, 1, false},
        {"a new row whose load fails", "Beta", "Alpha", "", 200, false, 1, false},
        {"the loaded row, selected", "Gamma", "Gamma", "Gamma", 200, true, 0, false},
        {"the loaded row, not selected", "Gamma", "Alpha", "Gamma", 200, false, 0, false},
        {"the Init row, selected", "Init", "Init", "Init", 200, true, 1, false},
        {"the Init row, not selected", "Init", "Alpha", "Init", 200, true, 2, false},
        {"hidden", "Beta", "Alpha", "", 200, false, 0, false, true},
        {"suppressed", "Beta", "Alpha", "", 200, false, 0, false, false, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        openFour (c.loadedName);
        selectQuietly (rowOf (c.selectedBefore));
        auditioned.clear();
        favouriteReports.clear();

        // The editor's audition: load, then show the loaded file and refilter, which replaces the
        // rows (the callback's record must outlive that).
        juce::StringArray namesAfterRefilter;
        // namesAfterRefilter records the name read after the refilter, and comparing it with
        // auditioned shows the record was still valid at that point.
        browser.onAudition = [&] (const OrvanePresetInfo& r)
        {
            auditioned.add (r.name);
            if (c.ownerLoads)
            {
                browser.loadedPresetPath = r.file.getFullPathName();
                browser.rebuildFilter();
            }
            namesAfterRefilter.add (r.name);
        };
        browser.setVisible (!c.hidden);
        browser.suppressAudition = c.suppressed;

        pressRow (rowOf (c.press), c.fromRight);

        EXPECT_EQ (auditioned.size(), c.auditions);
        EXPECT_EQ (namesAfterRefilter, auditioned);
        for (const auto& name : auditioned)
            EXPECT_EQ (name, c.press);
        EXPECT_EQ (selectedName(), c.press);
        EXPECT_EQ (favouriteReports.size(), c.toggles ? 1 : 0);
        // Clears the suppression so that the next case starts with auditions allowed.
        browser.suppressAudition = false;
    }

    // Only the audition compares the loaded path with the row's in the same letter case.
    open ({Record ("Alpha", "User")}, {}, pathOf ("Alpha").toUpperCase());
    // Opening still selects the row despite the upper-cased loaded path, because that match
    // ignores letter case, and the press then auditions it.
    ASSERT_EQ (selectedName(), "Alpha");
    auditioned.clear();
    browser.onAudition = [this] (const OrvanePresetInfo& r) { auditioned.add (r.name); };
    pressRow (0);
    EXPECT_EQ (auditioned, juce::StringArray ("Alpha"));
}

// Clicks through the window on a list long enough to scroll (its rows narrower by the scrollbar): a
// press anywhere on the heart's cell, or in the margin right of it, toggles that row's favourite
// and neither selects nor auditions it; a press just left of the cell is an ordinary click.
TEST_F (PresetBrowserInteractionTest, AClickOnTheHeartTogglesTheFavouriteOnly)
{
    // This test needs a real window, so it stops early when there is no display.
    ASSERT_TRUE (controls_testing::haveDisplay());
    std::vector<Record> records{initRecord()};
    // The 24 rows plus Init make the list scroll. The zero-padded names make the by-name order
    // match the numbers.
    for (int i = 0; i < 24; ++i)
        records.push_back (Record ("Row " + juce::String (i).paddedLeft ('0', 2), "User"));
    open (records);
    // Sorting by name puts Row 00 to Row 23 in order after Init.
    browser.sortNewestFirst = false;
    browser.rebuildFilter();
    putOnDesktop();
    ASSERT_TRUE (browser.listBox.getVerticalScrollBar().isVisible());
    // Each audition also loads the row and refilters, as the editor does.
    browser.onAudition = [this] (const OrvanePresetInfo& r)
    {
        auditioned.add (r.name);
        browser.loadedPresetPath = r.file.getFullPathName();
        browser.rebuildFilter();
    };

    struct Case
    {
        const char* what;
        const char* press;
        int fromRight;
        bool toggles, auditions;
        const char* selectedAfter;
    };
    // Measured from the row's right edge, the heart's cell spans 13 to 32 pixels and the margin
    // lies to its right (2 pixels). At 33 pixels the press is an ordinary click that selects and
    // auditions the row. Init has no favourite, so a press on its heart does nothing.
    const Case cases[] = {
        {"the heart", "Row 02", 22, true, false, "Row 01"},
        {"the cell's left edge", "Row 02", 32, true, false, "Row 01"},
        {"the cell's right edge", "Row 02", 13, true, false, "Row 01"},
        {"the margin right of the cell", "Row 02", 2, true, false, "Row 01"},
        {"the heart of the selected row", "Row 01", 22, true, false, "Row 01"},
        {"a row scrolled into view", "Row 23", 22, true, false, "Row 01"},
        {"the Init row, which has no favourite", "Init", 22, false, false, "Row 01"},
        {"just left of the cell", "Row 02", 33, false, true, "Row 02"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case starts with nothing loaded and Row 01 selected. The pending messages are
        // dispatched so the scroll takes effect before the click.
        browser.loadedPresetPath = {};
        selectQuietly (rowOf ("Row 01"));
        browser.listBox.scrollToEnsureRowIsOnscreen (rowOf (c.press));
        dispatchPendingMessages();
        auditioned.clear();
        favouriteReports.clear();
        // The current state is captured first so the check can confirm the flag flipped exactly
        // when a toggle is expected.
        const bool wasFavourite = browser.filteredPresets[rowOf (c.press)].isFavorite;

        clickRow (rowOf (c.press), c.fromRight);

        EXPECT_EQ (favouriteReports.size(), c.toggles ? 1 : 0);
        EXPECT_EQ (browser.filteredPresets[rowOf (c.press)].isFavorite, c.toggles != wasFavourite);
        EXPECT_EQ (auditioned, c.auditions ? juce::StringArray (c.press) : juce::StringArray());
        EXPECT_EQ (selectedName(), c.selectedAfter);
    }
    browser.removeFromDesktop();
}

TEST_F (PresetBrowserInteractionTest, LoadLeavesThroughOnLoadWithTheChosenRow)
{
    struct Case
    {
        const char* what;
        std::function<void (PresetBrowserInteractionTest&)> act;
        juce::StringArray loads;
    };
    // LOAD and Return load the selected row 1 (Alpha), while the double-click on row 2 loads Beta.
    // Return for row 9, beyond the four rows, loads nothing.
    const Case cases[] = {
        {"LOAD", [] (PresetBrowserInteractionTest& t) { clickButton (t.browser.loadButton); }, {"Alpha"}},
        {"double-click", [] (PresetBrowserInteractionTest& t) { t.pressRow (2, 200, 2); }, {"Beta"}},
        {"Return in the list",
         [] (PresetBrowserInteractionTest& t)
         { t.browser.listBox.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)); },
         {"Alpha"}},
        {"Return out of range", [] (PresetBrowserInteractionTest& t) { t.browser.returnKeyPressed (9); }, {}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        openFour();
        selectQuietly (1);
        loaded.clear();
        c.act (*this);
        EXPECT_EQ (loaded, c.loads);
    }

    clickButton (browser.importButton);
    EXPECT_EQ (imports, 1);

    // With no rows, calling the LOAD handler directly still reports no load, so the handler itself
    // refuses when no row is selected.
    open ({});
    EXPECT_FALSE (browser.loadButton.isEnabled());
    browser.loadButton.onClick();
    EXPECT_EQ (loaded.size(), 0);
}

TEST_F (PresetBrowserInteractionTest, DeleteNeedsTwoPressesWithinOneWindow)
{
    preset_testing::TempFolder folder;
    const auto one = folder.write ("User/One.orvane", "<ORVANE_PARAMS/>");
    const auto two = folder.write ("User/Two.orvane", "<ORVANE_PARAMS/>");

    // D: DELETE pressed; T: the confirmation timer fires; S: the other row is selected.
    struct Case
    {
        const char* steps;
        juce::StringArray deletes;
        bool armedAfter;
    };
    // DD deletes One and disarms. In DTD the timer disarms the first press, so the second press
    // only arms again, and in DSD selecting Two disarms, so the last press arms again. DS ends
    // disarmed.
    const Case cases[] = {
        {"DD", {"One"}, false}, {"DTD", {}, true},      {"DSD", {}, true},
        {"DS", {}, false},      {"DDD", {"One"}, true}, // the owner left the row in place: a new confirmation
                                                        // starts
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.steps);
        open ({Record ("One", "User").file (one), Record ("Two", "User").file (two)});
        selectQuietly (rowOf ("One"));
        ASSERT_TRUE (browser.deleteButton.isEnabled());
        deleted.clear();

        for (const char* step = c.steps; *step != 0; ++step)
        {
            if (*step == 'D')
                clickButton (browser.deleteButton);
            else if (*step == 'T')
                browser.timerCallback();
            else
                selectQuietly (rowOf ("Two"));

            // Whenever a press arms DELETE, the confirmation timer runs with a 2500 ms interval.
            if (*step == 'D' && browser.deleteArmed)
            {
                EXPECT_TRUE (browser.isTimerRunning());
                EXPECT_EQ (browser.getTimerInterval(), 2500);
            }
        }

        EXPECT_EQ (deleted, c.deletes);
        EXPECT_EQ (browser.deleteArmed, c.armedAfter);
        // While armed, the caption and fill change, and disarming restores both.
        EXPECT_EQ (browser.deleteButton.getButtonText(), c.armedAfter ? "DELETE?" : "DELETE");
        EXPECT_EQ (browser.deleteButton.findColour (juce::TextButton::buttonColourId),
                   juce::Colour (c.armedAfter ? 0xFF6B2A22 : 0xFF25221F));
        EXPECT_EQ (browser.isTimerRunning(), c.armedAfter);
    }

    // Without a row nothing arms.
    open ({});
    browser.deleteButton.onClick();
    EXPECT_FALSE (browser.deleteArmed);
    EXPECT_FALSE (browser.isTimerRunning());
}

TEST_F (PresetBrowserInteractionTest, KeysMoveTheBankOrCancelOnlyWithoutModifiers)
{
    const auto shift = juce::ModifierKeys::shiftModifier, ctrl = juce::ModifierKeys::ctrlModifier,
               alt = juce::ModifierKeys::altModifier;
    struct Case
    {
        juce::KeyPress key;
        bool handled;
        juce::String bank;
        int cancels;
    };
    // From All, Right moves to the favourites bank and Left wraps to the last bank, User. Shift,
    // Ctrl or Alt makes the browser decline the key, as it does for letters and Down. Escape is
    // handled as a cancel, which hides the browser and is never counted as a close.
    const Case cases[] = {
        {juce::KeyPress (juce::KeyPress::rightKey), true, PresetBrowserComponent::kFavBank, 0},
        {juce::KeyPress (juce::KeyPress::leftKey), true, "User", 0},
        {juce::KeyPress (juce::KeyPress::rightKey, shift, 0), false, "All", 0},
        {juce::KeyPress (juce::KeyPress::leftKey, ctrl, 0), false, "All", 0},
        {juce::KeyPress (juce::KeyPress::rightKey, alt, 0), false, "All", 0},
        {juce::KeyPress (juce::KeyPress::escapeKey), true, "All", 1},
        {juce::KeyPress (juce::KeyPress::escapeKey, shift, 0), false, "All", 0},
        {juce::KeyPress ('a'), false, "All", 0},
        {juce::KeyPress (juce::KeyPress::downKey), false, "All", 0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key.getTextDescription());
        openFour();
        cancels = 0;
        EXPECT_EQ (browser.keyPressed (c.key), c.handled);
        EXPECT_EQ (browser.currentBank, c.bank);
        EXPECT_EQ (cancels, c.cancels);
        EXPECT_EQ (browser.isVisible(), c.cancels == 0);
        EXPECT_EQ (closes, 0);
    }
}

TEST_F (PresetBrowserInteractionTest, ClosingHidesAndKeepsEverything)
{
    struct Case
    {
        const char* what;
        std::function<void (PresetBrowserInteractionTest&)> act;
        bool visible;
        int closes, cancels;
    };
    // Sends a mouse-down at browser coordinates directly, without a window.
    const auto pressAt = [] (PresetBrowserInteractionTest& t, int x, int y) {
        t.browser.mouseDown (controls_testing::mouseEvent (t.browser, {(float)x, (float)y}));
    };
    // The X button and a press outside the panel, even one pixel left of it, hide the browser and
    // count a close. A press at the panel's left edge keeps it shown. CANCEL hides it and counts a
    // cancel instead.
    const Case cases[] = {
        {"X", [] (PresetBrowserInteractionTest& t) { clickButton (t.browser.closeButton); }, false, 1, 0},
        {"a press outside the panel", [=] (PresetBrowserInteractionTest& t) { pressAt (t, 5, 5); }, false, 1,
         0},
        {"a press just left of the panel",
         [=] (PresetBrowserInteractionTest& t) { pressAt (t, t.browser.panelBounds.getX() - 1, 400); }, false,
         1, 0},
        {"a press on the panel",
         [=] (PresetBrowserInteractionTest& t) { pressAt (t, t.browser.panelBounds.getX(), 400); }, true, 0,
         0},
        {"CANCEL", [] (PresetBrowserInteractionTest& t) { clickButton (t.browser.cancelButton); }, false, 0,
         1},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        openFour();
        closes = cancels = 0;
        chooseBank ("User");
        controls_testing::clickButton (browser.sortButton);
        search ("a");
        selectQuietly (rowOf ("Gamma"));
        const auto shown = shownNames();
        const bool newestFirst = browser.sortNewestFirst;

        // Whatever the action, the bank, search, sort mode, selection, rows and records must come
        // through unchanged.
        c.act (*this);

        EXPECT_EQ (browser.isVisible(), c.visible);
        EXPECT_EQ (closes, c.closes);
        EXPECT_EQ (cancels, c.cancels);
        EXPECT_EQ (browser.currentBank, "User");
        EXPECT_EQ (browser.searchText, "a");
        EXPECT_EQ (browser.sortNewestFirst, newestFirst);
        EXPECT_EQ (selectedName(), "Gamma");
        EXPECT_EQ (shownNames(), shown);
        EXPECT_EQ (browser.presets.size(), 4);
    }
}

// Keys delivered through a window to the focused child, as the user types them: the list passes
// Left and Right on to the browser; the search box keeps the arrow keys and answers Return and
// Escape itself.
TEST_F (PresetBrowserInteractionTest, KeysUnderFocus)
{
    ASSERT_TRUE (controls_testing::haveDisplay());
    openFour();
    browser.addToDesktop (0);
    browser.setVisible (true);
    // Repeats the focus grab while messages are dispatched until the component reports that it has
    // focus.
    const auto focus = [] (juce::Component& c)
    {
        return test_support::dispatchUntil (
            [&c]
            {
                c.grabKeyboardFocus();
                return c.hasKeyboardFocus (false);
            });
    };
    auto* peer = browser.getPeer();
    ASSERT_NE (peer, nullptr);

    ASSERT_TRUE (focus (browser.listBox));
    EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_EQ (browser.currentBank, PresetBrowserComponent::kFavBank);
    EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress (juce::KeyPress::leftKey)));
    EXPECT_EQ (browser.currentBank, "All");

    // searchBox is a pointer, because the box exists only while the browser is shown.
    ASSERT_TRUE (focus (*browser.searchBox));

    search ("ta");
    ASSERT_EQ (shownNames(), juce::StringArray ("Beta"));
    search ("a");
    ASSERT_EQ (shownNames(), juce::StringArray ("Alpha", "Beta", "Gamma"));
    // Row 1 is Beta, the row that Return loads below.
    selectQuietly (1);

    // With the caret at 1, Left moves the caret to 0 and leaves the bank unchanged.
    browser.searchBox->setCaretPosition (1);
    EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress (juce::KeyPress::leftKey)));
    EXPECT_EQ (browser.searchBox->getCaretPosition(), 0);
    EXPECT_EQ (browser.currentBank, "All");

    // Return in the search box loads the selected row once pending messages are dispatched, and
    // the browser stays shown.
    EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey)));
    dispatchPendingMessages();
    EXPECT_EQ (loaded, juce::StringArray ("Beta"));
    EXPECT_TRUE (browser.isVisible());

    // Escape from the search box hides the browser and counts one cancel, while the search text is
    // kept.
    EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey)));
    dispatchPendingMessages();
    EXPECT_FALSE (browser.isVisible());
    EXPECT_EQ (cancels, 1);
    EXPECT_EQ (browser.searchText, "a");
    // Hidden, the browser keeps no text box (each would hold the desktop's pointer poll); shown
    // again, the field comes back with the text.
    EXPECT_EQ (browser.searchBox, nullptr);
    browser.setVisible (true);
    ASSERT_NE (browser.searchBox, nullptr);
    EXPECT_EQ (browser.searchBox->getText(), "a");
    // The rebuilt box takes the stored searchBounds, and the rows still reflect the kept search.
    EXPECT_EQ (browser.searchBox->getBounds(), browser.searchBounds);
    EXPECT_EQ (shownNames(), juce::StringArray ("Alpha", "Beta", "Gamma"));

    browser.removeFromDesktop();
}

// The search box has a caret only while it has the focus: a box that waits unfocused keeps no
// blinking caret (its timer would wake the interface three times a second for nothing), and the
// hidden browser keeps no box at all. Focused, the caret blinks and follows the typing, as before.
TEST_F (PresetBrowserInteractionTest, TheSearchCaretBlinksOnlyWhileTheBoxHasFocus)
{
    ASSERT_TRUE (controls_testing::haveDisplay());
    openFour();
    browser.addToDesktop (0);
    browser.setVisible (true);
    auto* peer = browser.getPeer();
    ASSERT_NE (peer, nullptr);
    // The box of the moment: each showing of the browser builds its own.
    const auto box = [this]() -> juce::TextEditor& { return *browser.searchBox; };
    // Searches the box's children depth-first for a caret and returns null when there is none.
    const auto caret = [&box]() -> juce::CaretComponent*
    {
        std::function<juce::CaretComponent* (juce::Component&)> find = [&find] (juce::Component& c)
        {
            for (auto* child : c.getChildren())
            {
                if (auto* found = dynamic_cast<juce::CaretComponent*> (child))
                    return found;
                if (auto* found = find (*child))
                    return found;
            }
            return static_cast<juce::CaretComponent*> (nullptr);
        };
        return find (box());
    };
    // Focuses the current box, then waits up to 2000 ms for the caret to appear and again for it
    // to disappear, which shows it blinks.
    const auto focusAndBlink = [&]
    {
        EXPECT_TRUE (test_support::dispatchUntil (
            [&]
            {
                box().grabKeyboardFocus();
                return box().hasKeyboardFocus (false);
            }));
        ASSERT_NE (caret(), nullptr);
        EXPECT_TRUE (test_support::dispatchUntil ([&] { return caret()->isVisible(); }, 2000)) << "blink on";
        EXPECT_TRUE (test_support::dispatchUntil ([&] { return !caret()->isVisible(); }, 2000)) << "blink off";
    };

    // Runs the message loop for a while first, so a caret created late would still be caught.
    test_support::runMessageLoop (100);
    EXPECT_EQ (caret(), nullptr) << "shown but not focused";

    focusAndBlink();
    ASSERT_NE (caret(), nullptr);
    const int startX = caret()->getX();
    // Typing 'b' must move the caret to the right of its starting x.
    EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress ('b', 0, 'b')));
    EXPECT_EQ (box().getText(), "b");
    EXPECT_GT (caret()->getX(), startX) << "the caret follows the typed letter";

    // Escape hides the browser, which destroys the box and its caret.
    EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey)));
    dispatchPendingMessages();
    ASSERT_FALSE (browser.isVisible());
    EXPECT_EQ (browser.searchBox, nullptr) << "hidden, no box and so no caret";

    // The new box shown again has no caret until it is focused, and it keeps the typed text.
    browser.setVisible (true);
    test_support::runMessageLoop (100);
    EXPECT_EQ (caret(), nullptr) << "shown again but not focused";
    focusAndBlink();
    EXPECT_EQ (box().getText(), "b");

    browser.removeFromDesktop();
}
