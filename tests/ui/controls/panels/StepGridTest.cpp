/*
 * Drives a StepGrid with synthetic mouse events and menu results, and checks the pattern it edits
 * in a StepSequencer. The tests cover painting the CH and TIE flags, setting velocity from the
 * pointer's height, the drag that sets a length and then velocities, and grabbing, hovering and
 * limiting the cycle marker. They also cover the context menu. Edits go through press, dragTo and
 * release, in that order, because the drags and the release reuse the point that press stored. The
 * fixture counts onChange calls, and most gestures must report exactly one.
 */
#include "ui/controls/panels/StepGrid.h"

#include "support/PendingMessages.h"
#include "ui/controls/ControlsTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using controls_testing::mouseEvent;

namespace
{
// A grid on its own pattern, every onChange counted. The default size is the front panel's.
class StepGridTest : public ::testing::Test
{
protected:
    // At width 986 the columns after the 24-pixel label column are 30.0625 pixels wide, so step 5
    // spans x 174.3 to 204.4 and the default marker sits at 505.
    StepGridTest() { makeGrid (986, 108); }

    // Replaces any earlier grid with one on the same steps, so earlier pattern edits persist, and
    // reattaches the change counter.
    void makeGrid (int width, int height)
    {
        grid = std::make_unique<StepGrid> (steps);
        grid->setSize (width, height);
        grid->onChange = [this] { ++changes; };
    }

    // The middle of column i, in whole pixels.
    int columnMiddle (int i) const { return (int)(24.0f + ((float)i + 0.5f) * grid->columnWidth()); }

    // Stores the point so that dragTo can pass it on as the drag's origin and release can use it
    // as its position.
    void press (int x, int y, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        pressPoint = {(float)x, (float)y};
        grid->mouseDown (mouseEvent (*grid, pressPoint, mods));
    }
    void dragTo (int x, int y)
    {
        const juce::Point<float> at ((float)x, (float)y);
        grid->mouseDrag (mouseEvent (*grid, at, juce::ModifierKeys::leftButtonModifier, 1, pressPoint, true));
    }
    // Released with no button held, at the press point rather than at the last drag position.
    void release() { grid->mouseUp (mouseEvent (*grid, pressPoint, juce::ModifierKeys())); }
    void click (int x, int y)
    {
        press (x, y);
        release();
    }

    // Step i of the pattern, for setting and checking its atomics directly.
    StepSequencer::Step& cell (int i) { return steps.steps[(size_t)i]; }

    // Declared before grid, so it is destroyed after the grid that edits it.
    StepSequencer steps;
    std::unique_ptr<StepGrid> grid;
    int changes = 0;
    juce::Point<float> pressPoint;
};

// Heights inside the CH and TIE rows; the cycle-marker test shows that y 11 to 34 belong to these
// flag rows.
constexpr int gridChRowY = 15, gridTieRowY = 28;

// One step's gate and the value of the flag row under test.
struct FlagState
{
    int on, flag;
};
} // namespace

// Each case runs once in the CH row and once in the TIE row. A click toggles the pressed step's
// flag, and setting a flag on a step with its gate off also switches the gate on. A drag paints
// the press step's new flag value over steps 1 to 3. It switches on only the gates of the steps
// whose flag it sets: "paint on" turns on steps 1 and 3, while "paint off" leaves every gate as it
// was.
TEST_F (StepGridTest, ChAndTieClicksAndDragsPaintTheFlagAndSwitchOnOnlyTheGatesTheyTurnOn)
{
    struct Case
    {
        const char* name;
        bool drag; // press on step 0, then drag over steps 1 to 3
        FlagState before[4];
        FlagState after[4];
    };
    const Case cases[] = {
        {"click, gate off and flag off",
         false,
         {{0, 0}, {0, 0}, {0, 0}, {0, 0}},
         {{1, 1}, {0, 0}, {0, 0}, {0, 0}}},
        {"click, gate off and flag set",
         false,
         {{0, 1}, {0, 0}, {0, 0}, {0, 0}},
         {{0, 0}, {0, 0}, {0, 0}, {0, 0}}},
        {"paint on", true, {{1, 0}, {0, 0}, {1, 0}, {0, 1}}, {{1, 1}, {1, 1}, {1, 1}, {1, 1}}},
        {"paint off", true, {{1, 1}, {0, 1}, {1, 1}, {0, 0}}, {{1, 0}, {0, 0}, {1, 0}, {0, 0}}},
    };

    for (const bool tieRowCase : {false, true})
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (tieRowCase ? "TIE: " : "CH: ") + c.name);
            // After the reset both flag rows are clear, so otherOf must stay 0; step 4, with its
            // gate on and flag clear, is the untouched control.
            steps.resetToDefault();
            auto flagOf = [&] (int i) -> std::atomic<std::uint8_t>&
            { return tieRowCase ? cell (i).tie : cell (i).ch; };
            auto otherOf = [&] (int i) -> std::atomic<std::uint8_t>&
            { return tieRowCase ? cell (i).ch : cell (i).tie; };
            for (int i = 0; i < 4; ++i)
            {
                cell (i).on = (std::uint8_t)c.before[i].on;
                flagOf (i) = (std::uint8_t)c.before[i].flag;
            }
            changes = 0;

            const int y = tieRowCase ? gridTieRowY : gridChRowY;
            press (columnMiddle (0), y);
            // The drags run 3 pixels below the press height, which is still inside the same row.
            if (c.drag)
                for (int i = 1; i < 4; ++i)
                    dragTo (columnMiddle (i), y + 3);
            release();

            for (int i = 0; i < 4; ++i)
            {
                EXPECT_EQ (cell (i).on.load(), c.after[i].on) << "step " << i;
                EXPECT_EQ (flagOf (i).load(), c.after[i].flag) << "step " << i;
                EXPECT_EQ (otherOf (i).load(), 0) << "step " << i;
            }
            EXPECT_EQ (cell (4).on.load(), 1);
            EXPECT_EQ (flagOf (4).load(), 0);
            // A whole gesture reports one change, however many steps it paints.
            EXPECT_EQ (changes, 1);
        }
    }
}

// The bar area runs from y 35 down to a base 3 pixels above the bottom, so at height 138 it is 100
// pixels tall with its base at 135. The velocity is the height above the base as a fraction of the
// area, times 127, rounded. Below 5 % the step switches off and keeps its velocity. For example, y
// 130 is 5/100 up, so the step turns on with 6.
TEST_F (StepGridTest, VelocityFollowsTheHeightAndTheBottomFivePercentSwitchOff)
{
    struct Case
    {
        int height, y;
        int on, vel;
    };
    const Case cases[] = {
        {138, 131, 0, 100}, // 4 % of the 100-pixel bar area: off, velocity kept
        {138, 137, 0, 100}, // below the bars' base
        {138, 130, 1, 6},   // exactly 5 %: on, 0.05 x 127 = 6.35
        {138, 85, 1, 64},   // half way: 63.5 rounds up
        {138, 35, 1, 127},  // the top of the bar area
        {108, 40, 1, 118},  // the panel's size: 65 / 70 of 127
        {292, 276, 1, 7},   // 13 / 254 of 127 is 6.5: halves away from zero
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.height) + " high, y " + juce::String (c.y));
        steps.resetToDefault();
        makeGrid (986, c.height);
        changes = 0;

        click (columnMiddle (9), c.y);

        EXPECT_EQ (cell (9).on.load(), c.on);
        EXPECT_EQ (cell (9).vel.load(), c.vel);
        EXPECT_EQ (cell (8).vel.load(), 100);
        EXPECT_EQ (changes, 1);
    }

    // No bar area to speak of: nothing changes.
    steps.resetToDefault();
    // At height 39 the bars would span a single pixel, and adjustVelocityAt then leaves step 3 as
    // it was after the reset.
    makeGrid (986, 39);
    grid->adjustVelocityAt (3, 36);
    EXPECT_EQ (cell (3).vel.load(), 100);
    EXPECT_EQ (cell (3).on.load(), 1);
}

// The press sets the velocity at once, and the first movements decide the mode. Moving more than 3
// pixels further sideways than down chooses horizontal, which sets the pressed step's length from
// the pointer's place in its cell. Once the pointer enters another step, velocities are painted
// across steps instead.
TEST_F (StepGridTest, HorizontalDragSetsTheLengthUntilItLeavesTheCellThenPaintsVelocities)
{
    // Step 5 spans x 174.3 to 204.4; the bar area is y 35 to 105.
    press (178, 70);
    // y 70 is half way up the 35 to 105 bar area, so 63.5 rounds to 64.
    EXPECT_EQ (cell (5).vel.load(), 64);
    EXPECT_EQ (grid->velocityDragMode, StepGrid::undecided);

    dragTo (181, 71); // too short to decide: velocity at y 71
    EXPECT_EQ (grid->velocityDragMode, StepGrid::undecided);
    // 34 of 70 pixels above the base is 61.7 of 127, which rounds to 62.
    EXPECT_EQ (cell (5).vel.load(), 62);

    dragTo (184, 70); // dx 6 > dy 0 + 3: the length from the place in the cell
    EXPECT_EQ (grid->velocityDragMode, StepGrid::horizontal);
    EXPECT_EQ (cell (5).len.load(), 1); // 0.32 of the cell

    struct Place
    {
        int x;
        int len;
    };
    // These x values are 0.19, 0.69, 0.85 and 0.52 of step 5's width and give lengths 0, 2, 3 and
    // 1; moving back left shortens the length again.
    for (const auto& place : {Place{180, 0}, Place{195, 2}, Place{200, 3}, Place{190, 1}})
    {
        dragTo (place.x, 40); // height no longer matters
        EXPECT_EQ (cell (5).len.load(), place.len) << place.x;
    }
    EXPECT_EQ (cell (5).vel.load(), 62);

    dragTo (215, 40); // into step 6: velocities from now on
    EXPECT_EQ (grid->velocityDragMode, StepGrid::acrossSteps);
    // In step 6, y 40 is 65/70 of 127, which is 118; its length stays at the default 3.
    EXPECT_EQ (cell (6).vel.load(), 118);
    EXPECT_EQ (cell (6).len.load(), 3);

    dragTo (200, 50); // back on step 5: its velocity, not its length
    // y 50 gives 55/70 of 127, 99.8, which rounds to 100; the length of 1 stays because the
    // pointer has already left the cell once.
    EXPECT_EQ (cell (5).vel.load(), 100);
    EXPECT_EQ (cell (5).len.load(), 1);
    release();
    EXPECT_EQ (changes, 1);

    // A vertical start keeps to velocities even when the pointer then moves sideways.
    press (178, 70);
    dragTo (178, 66);
    EXPECT_EQ (grid->velocityDragMode, StepGrid::vertical);
    dragTo (200, 66);
    EXPECT_EQ (grid->velocityDragMode, StepGrid::vertical);
    EXPECT_EQ (cell (5).len.load(), 1);
    // A start of dy 4 with dx 0 chose vertical, so even at x 200 step 5 only gets velocity: y 66
    // is 39/70 of 127, 70.8, which rounds to 71.
    EXPECT_EQ (cell (5).vel.load(), 71);
    release();
    EXPECT_EQ (changes, 2);
}

// A press within 8 pixels of the marker grabs it, whether in the STEP row or in the velocity rows
// down to the base. In the CH and TIE rows, y 11 to 34, the press edits that step's flag instead.
// While the marker is grabbed, the cycle length follows the pointer's column and is kept within 1
// to 32.
TEST_F (StepGridTest, CycleMarkerIsGrabbedFromStepAndVelRowsAndStopsAtOneAndThirtyTwo)
{
    makeGrid (664, 108);    // 20-pixel columns
    // The marker's x is 24 plus 12 columns of 20 pixels.
    steps.cycleLength = 12; // marker at x 264

    struct Case
    {
        int x, y;
        bool grabs;
    };
    const Case cases[] = {
        {272, 5, true},            // 8 pixels right of the marker in the STEP row
        {256, 5, true},            // 8 pixels left
        {273, 5, false},           // 9 pixels right
        {255, 5, false},           // 9 pixels left
        {270, 60, true},           // the VEL row
        {270, 105, true},          // the bars' base
        {270, gridChRowY, false},  // the CH row edits step 12
        {270, gridTieRowY, false}, // the TIE row too
        {264, 34, false},          // the TIE row's last line
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.x) + ", " + juce::String (c.y));
        steps.resetToDefault();
        steps.cycleLength = 12;
        changes = 0;

        press (c.x, c.y);
        EXPECT_EQ (grid->draggingCycle, c.grabs);
        EXPECT_EQ (steps.cycleLength.load(), 12);
        const bool stepEdited = cell (12).ch.load() != 0 || cell (12).tie.load() != 0;
        EXPECT_EQ (stepEdited, !c.grabs && c.y >= 11 && c.y < 35);
        release();
        // A grab that does not move still reports one change on release, and so does a flag edit;
        // any other press reports none.
        EXPECT_EQ (changes, c.grabs || stepEdited ? 1 : 0);
        EXPECT_FALSE (grid->draggingCycle);
    }

    changes = 0;
    press (264, 5);
    struct Drag
    {
        int x, cycle;
    };
    // The cycle is the pointer's distance from x 24 in 20-pixel columns, rounded. 274 is 12.5 and
    // gives 13, 273 gives 12, and 54 is 1.5 and gives 2. 2000 clamps to 32, while -100 and 24
    // clamp to 1.
    for (const auto& d :
         {Drag{274, 13}, Drag{273, 12}, Drag{2000, 32}, Drag{-100, 1}, Drag{24, 1}, Drag{54, 2}})
    {
        dragTo (d.x, 50);
        EXPECT_EQ (steps.cycleLength.load(), d.cycle) << "x " << d.x; // 274 is 12.5 columns
    }
    release();
    EXPECT_EQ (changes, 1);
}

// At the default width the marker is 24 plus 16 columns of 30.0625, that is 505. Hovering within
// grab distance outside the flag rows sets hoverCycle and the resize cursor; the flag rows and
// mouseExit clear both.
TEST_F (StepGridTest, HoverOnTheMarkerShowsTheResizeCursorOutsideTheFlagRows)
{
    const int mx = (int)grid->cycleMarkerX(); // 505
    EXPECT_EQ (mx, 505);

    grid->mouseMove (mouseEvent (*grid, {(float)mx + 8, 5}));
    EXPECT_TRUE (grid->hoverCycle);
    EXPECT_TRUE (grid->getMouseCursor() == juce::MouseCursor::LeftRightResizeCursor);

    grid->mouseMove (mouseEvent (*grid, {(float)mx, (float)gridChRowY}));
    EXPECT_FALSE (grid->hoverCycle);
    EXPECT_TRUE (grid->getMouseCursor() == juce::MouseCursor::NormalCursor);

    grid->mouseMove (mouseEvent (*grid, {(float)mx - 3, 80}));
    EXPECT_TRUE (grid->hoverCycle);
    grid->mouseExit (mouseEvent (*grid, {-5, 80}));
    EXPECT_FALSE (grid->hoverCycle);
    EXPECT_TRUE (grid->getMouseCursor() == juce::MouseCursor::NormalCursor);
}

// A seeded random pattern makes any stray edit visible. Presses in the STEP row away from the
// marker, and presses left of x 24, are each followed by drags. Afterwards every field of every
// step, the default cycle of 16 and the change counter must be untouched.
TEST_F (StepGridTest, PressInTheStepRowAwayFromTheMarkerOrInTheLabelColumnChangesNothing)
{
    juce::Random seeded (5);
    steps.randomize (seeded);
    // Snapshots on, vel, len, tie and ch of every step, one byte each, in order.
    const auto before = [this]
    {
        juce::MemoryBlock cells;
        for (const auto& s : steps.steps)
            for (auto v : {s.on.load(), s.vel.load(), s.len.load(), s.tie.load(), s.ch.load()})
                cells.append (&v, 1);
        return cells;
    };
    const auto original = before();

    for (const auto& at : {juce::Point<int> (columnMiddle (3), 5), juce::Point<int> (10, 15),
                           juce::Point<int> (10, 28), juce::Point<int> (23, 70)})
    {
        SCOPED_TRACE (at.toString());
        press (at.x, at.y);
        dragTo (at.x + 40, at.y);
        dragTo (at.x - 4, at.y + 30);
        release();
    }

    EXPECT_EQ (before(), original);
    EXPECT_EQ (steps.cycleLength.load(), 16);
    EXPECT_EQ (changes, 0);
}

// Result 0, a dismissed menu, does nothing. 1 clears the gates but keeps the cycle. 2 randomizes,
// keeps the cycle length and the playhead, and gives every velocity at least 60. 3 resets the
// cycle to 16 and every step to gate on, velocity 100, length 3 and no tie. Each real choice
// reports one change.
TEST_F (StepGridTest, MenuResultsClearRandomizeOrResetAndReportOnlyAChoice)
{
    steps.cycleLength = 12;
    steps.playheadStep = 4;
    grid->applyMenuResult (0); // dismissed
    EXPECT_EQ (changes, 0);
    EXPECT_EQ (cell (0).on.load(), 1);

    grid->applyMenuResult (1);
    EXPECT_EQ (changes, 1);
    EXPECT_EQ (cell (0).on.load(), 0);
    EXPECT_EQ (steps.cycleLength.load(), 12) << "clearing keeps the cycle";

    grid->applyMenuResult (2);
    EXPECT_EQ (changes, 2);
    int ons = 0;
    for (const auto& s : steps.steps)
    {
        ons += s.on.load();
        EXPECT_GE (s.vel.load(), 60);
    }
    EXPECT_GT (ons, 0);
    EXPECT_EQ (steps.cycleLength.load(), 12);
    EXPECT_EQ (steps.playheadStep.load(), 4);

    grid->applyMenuResult (3);
    EXPECT_EQ (changes, 3);
    EXPECT_EQ (steps.cycleLength.load(), 16) << "the reset sets the cycle to 16";
    for (const auto& s : steps.steps)
        EXPECT_TRUE (s.on.load() == 1 && s.vel.load() == 100 && s.len.load() == 3 && s.tie.load() == 0);

    // The items, in order, as the menu shows them.
    juce::StringArray texts;
    const auto menu = grid->makeContextMenu();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        // Item IDs run 1, 2 and 3 in display order, which are the results applyMenuResult takes.
        EXPECT_EQ (it.getItem().itemID, texts.size() + 1);
        EXPECT_TRUE (it.getItem().isEnabled && !it.getItem().isTicked);
        texts.add (it.getItem().text);
    }
    EXPECT_EQ (texts, juce::StringArray ({"Clear all steps", "Randomize", "Reset to default"}));

    // A result that arrives after the grid is gone leaves the pattern alone.
    auto handler = grid->makeMenuResultHandler();
    // The handler outlives the grid; calling it afterwards must neither clear the pattern nor
    // count a change.
    grid.reset();
    handler (1);
    EXPECT_EQ (cell (0).on.load(), 1);
    EXPECT_EQ (changes, 3);
}

// The grid sits in a desktop window so that the menu can open as a modal component. The down key
// and return pick the first item. The grid is destroyed before the pending messages that deliver
// the result are dispatched, so step 0 keeps its gate.
TEST_F (StepGridTest, ControlClickOpensTheMenuAndAChoiceArrivingAfterTheGridIsGoneDoesNothing)
{
    ASSERT_TRUE (controls_testing::haveDisplay());
    juce::Component window;
    window.setBounds (100, 100, 1000, 120);
    grid->setTopLeftPosition (5, 5);
    window.addAndMakeVisible (*grid);
    window.addToDesktop (0);
    window.setVisible (true);

    auto* modal = juce::ModalComponentManager::getInstance();
    ASSERT_EQ (modal->getNumModalComponents(), 0);

    // A left click with Control held opens the menu and edits nothing.
    press (columnMiddle (2), 70,
           juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier));
    release();
    ASSERT_EQ (modal->getNumModalComponents(), 1);
    EXPECT_EQ (cell (2).vel.load(), 100);
    EXPECT_EQ (changes, 0);

    // "Clear all steps" chosen from the keyboard; its result is delivered later, by then the grid
    // is gone.
    auto* menu = modal->getModalComponent (0);
    menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    grid.reset();
    test_support::dispatchPendingMessages();

    EXPECT_EQ (modal->getNumModalComponents(), 0);
    EXPECT_EQ (cell (0).on.load(), 1);
    EXPECT_EQ (changes, 0);
}
