/*
 * Turns mouse gestures on the step grid into atomic stores on the StepSequencer's steps and
 * cycleLength. The press is remembered in pressedStep, pressedRow, the paint values and
 * velocityDragMode until mouseUp, which calls onChange once if anything changed. A timer tick
 * compares a Picture snapshot of everything drawn against the last one and repaints only on a
 * difference, slowing from 33 ms to 100 ms after 30 quiet ticks. paint draws from the live data
 * and records its snapshot. The context menu opens asynchronously, and its result arrives through
 * a handler that checks the grid still exists.
 */
#include "ui/controls/panels/StepGrid.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int numSteps = StepSequencer::numSteps;

constexpr juce::uint32 gridFill = 0xff15120f;
constexpr juce::uint32 gridOutline = 0xff2c2823;
constexpr juce::uint32 rowSeparator = 0xff231e1a;
constexpr juce::uint32 labelFill = 0xff191512;
constexpr juce::uint32 labelDivider = 0xff3a3128;
constexpr juce::uint32 labelText = 0xff8a7250;    // row labels, step numbers in the cycle
constexpr juce::uint32 numberBeyond = 0xff4a3f33; // step numbers beyond the cycle
constexpr juce::uint32 cellInCycle = 0xff1f1b17;
constexpr juce::uint32 cellBeyond = 0xff181513;
constexpr juce::uint32 chordColour = 0xffc07060; // CH dot, bar of a chord step
constexpr juce::uint32 tieColour = 0xffb07840;   // tie, bar of a plain step, idle marker
constexpr juce::uint32 playingBar = 0xffe6a65a;  // bar on the playhead, lit marker
constexpr juce::uint32 playingChordBar = 0xffe89a82;
constexpr juce::uint32 emptyDot = 0x22ffffff;
constexpr juce::uint32 emptyTie = 0x18ffffff;
constexpr juce::uint32 beatLine = 0xff2a2520;

constexpr juce::uint8 dimmedAlpha = 0x73;

// Bottom share of the bar area in which a press switches the step off.
constexpr float offShare = 0.05f;

// IDs start at 1 because a popup menu reports 0 when it is dismissed.
enum MenuItem
{
    clearItem = 1,
    randomizeItem = 2,
    resetItem = 3
};
} // namespace

StepGrid::StepGrid (StepSequencer& steps)
    : DisplayTimer (static_cast<juce::Component&> (*this)),
      stepData (&steps)
{
    setRepaintsOnMouseActivity (true);
    // The first tick compares against the state at construction, so an unchanged pattern causes no
    // repaint.
    shownPicture = currentPicture();
    startOrStopTick();
}

StepGrid::~StepGrid()
{
    // Stopping here keeps a tick from reaching timerTick while the grid is being destroyed.
    stopTimer();
}

float StepGrid::columnWidth() const noexcept
{
    // For example a width of 344 gives (344 - 24) / 32 = 10 pixels. A width of 24 or less gives
    // zero or less, which callers test before dividing by it.
    return (float)(getWidth() - labelWidth) / (float)numSteps;
}

float StepGrid::cycleMarkerX() const noexcept
{
    // With a cycle of 16 at width 344 the marker sits at 24 + 160 = 184, the right edge of step
    // 16's column.
    return (float)labelWidth + (float)stepData->getCycleLength() * columnWidth();
}

// The marker is reached from the STEP and VEL rows only: the CH and TIE rows edit their steps.
bool StepGrid::isOnCycleMarker (int x, int y) const noexcept
{
    // The zero-width test comes first so that no marker is found on an empty grid. With the marker
    // at 184, x from 176 to 192 reaches it.
    return columnWidth() > 0.0f && (y < chTop || y >= velTop) &&
           std::abs ((float)x - cycleMarkerX()) <= markerReach;
}

int StepGrid::columnAt (int x) const noexcept
{
    // For example x = 57 at width 344 gives 3.3, so column 3. Points right of the grid clamp to
    // column 31.
    return juce::jlimit (0, numSteps - 1, (int)((float)(x - labelWidth) / columnWidth()));
}

void StepGrid::setCycleFromX (int x)
{
    // The cycle snaps to the nearest column boundary: x = 188 gives 16.4, so 16. The clamp to
    // 1..32 keeps the cycle from ever being empty.
    const auto nearest = std::round ((float)(x - labelWidth) / columnWidth());
    stepData->cycleLength.store ((int)juce::jlimit (1.0f, (float)numSteps, nearest));
}

void StepGrid::mouseMove (const juce::MouseEvent& e)
{
    const bool hovered = isOnCycleMarker (e.x, e.y);
    setMouseCursor (hovered ? juce::MouseCursor::LeftRightResizeCursor : juce::MouseCursor::NormalCursor);

    // Hover changes the marker's colour, so a repaint is needed only when the hover state flips.
    if (hovered != hoverCycle)
    {
        hoverCycle = hovered;
        repaint();
    }
}

void StepGrid::mouseExit (const juce::MouseEvent&)
{
    if (!hoverCycle)
        return;

    hoverCycle = false;
    setMouseCursor (juce::MouseCursor::NormalCursor);
    repaint();
}

void StepGrid::mouseDown (const juce::MouseEvent& e)
{
    // Cleared on every press so that onChange reports only this gesture.
    changedInGesture = false;

    // isPopupMenu is the right button only on Linux, so the Control press is asked for as well.
    if (e.mods.isPopupMenu() || e.mods.isCtrlDown())
    {
        showContextMenu();
        return;
    }

    // The marker check runs before the row tests, so a press within reach of it in the VEL row
    // drags the cycle instead of setting a velocity.
    if (isOnCycleMarker (e.x, e.y))
    {
        draggingCycle = true;
        // Any marker press counts as an edit, even if the cycle length ends up the same.
        changedInGesture = true;
        setCycleFromX (e.x);
        repaint();
        return;
    }

    // pressedStep stays -1 here, so the drags of this press edit nothing.
    if (e.x < labelWidth || columnWidth() <= 0.0f)
        return;

    const int col = columnAt (e.x);
    auto& step = stepData->steps[(size_t)col];
    pressedStep = col;
    velocityDragMode = undecided;

    if (e.y < chTop)
    {
        // The STEP row records the press but edits nothing, so changedInGesture stays false.
        pressedRow = stepRow;
    }
    else if (e.y < tieTop)
    {
        pressedRow = chRow;
        changedInGesture = true;
        // A press on an off step without CH switches the step on and sets CH. A press on a step
        // with CH clears only CH. The new flag value is kept in chPaintValue for the drag.
        if (step.on.load() == 0 && step.ch.load() == 0)
            step.on.store (1);
        chPaintValue = step.ch.load() == 0;
        step.ch.store (chPaintValue ? 1 : 0);
    }
    else if (e.y < velTop)
    {
        pressedRow = tieRow;
        changedInGesture = true;
        if (step.on.load() == 0 && step.tie.load() == 0)
            step.on.store (1);
        tiePaintValue = step.tie.load() == 0;
        step.tie.store (tiePaintValue ? 1 : 0);
    }
    else
    {
        pressedRow = velRow;
        changedInGesture = true;
        adjustVelocityAt (col, e.y);
    }

    repaint();
}

void StepGrid::adjustVelocityAt (int step, int y)
{
    // The bar area runs from velTop down to the bar base, h - 35 - 3 pixels tall. A grid too short
    // for it edits nothing.
    const int area = getHeight() - 38;

    if (area <= 1)
        return;

    // For example h = 138 gives an area of 100. y = 53 gives f = 0.82 and velocity round(104.14) =
    // 104. y = 133 gives f = 0.02, below the off share, so the step switches off.
    const float f = juce::jlimit (0.0f, 1.0f, (float)(getHeight() - barBaseInset - y) / (float)area);
    auto& cell = stepData->steps[(size_t)step];

    if (f < offShare)
    {
        cell.on.store (0); // the velocity is kept for when the step comes back on
        return;
    }

    cell.on.store (1);
    // Stored velocities stay within 1..127.
    cell.vel.store ((std::uint8_t)juce::jlimit (1.0f, 127.0f, std::round (f * 127.0f)));
}

void StepGrid::mouseDrag (const juce::MouseEvent& e)
{
    // A cycle drag ignores the rows and only moves the marker, which needs a positive column
    // width.
    if (draggingCycle)
    {
        if (columnWidth() > 0.0f)
        {
            setCycleFromX (e.x);
            repaint();
        }
        return;
    }

    // Drags into the label column are ignored rather than clamped to step 0.
    if (pressedStep < 0 || e.x < labelWidth || columnWidth() <= 0.0f)
        return;

    const int col = columnAt (e.x);
    auto& step = stepData->steps[(size_t)col];

    switch (pressedRow)
    {
        // Each step the drag crosses gets the paint value chosen at the press, so moving back and
        // forth does not toggle it again.
        case chRow:
            // Painting CH on switches on the gates it crosses; painting it off leaves them alone.
            if (chPaintValue && step.on.load() == 0)
                step.on.store (1);
            step.ch.store (chPaintValue ? 1 : 0);
            break;

        case tieRow:
            if (tiePaintValue && step.on.load() == 0)
                step.on.store (1);
            step.tie.store (tiePaintValue ? 1 : 0);
            break;

        case velRow:
        {
            // The mode is chosen once per press. Leaving the pressed column makes it acrossSteps.
            // Inside the column, horizontal needs dx of 5 or more and dx above dy + 3; otherwise
            // dy of 4 or more makes it vertical. For example dx 6 and dy 2 is horizontal, while dx
            // 6 and dy 3 stays undecided.
            if (velocityDragMode == undecided)
            {
                if (col != pressedStep)
                {
                    velocityDragMode = acrossSteps;
                }
                else
                {
                    const int dx = std::abs (e.getDistanceFromDragStartX());
                    const int dy = std::abs (e.getDistanceFromDragStartY());

                    if (dx >= 5 && dx > dy + 3)
                        velocityDragMode = horizontal;
                    else if (dy >= 4)
                        velocityDragMode = vertical;
                }
            }

            // Horizontal gives way to acrossSteps when the pointer leaves the cell, and
            // acrossSteps stays until release.
            if (velocityDragMode == horizontal && col != pressedStep)
                velocityDragMode = acrossSteps;

            if (velocityDragMode == horizontal)
            {
                const float cw = columnWidth();
                // f is the pointer's place in the pressed cell: with cw = 10, pressedStep 3 and
                // e.x = 62, f = (38 - 30) / 10 = 0.8, which gives length 3.
                const float f =
                    juce::jlimit (0.0f, 1.0f, ((float)(e.x - labelWidth) - (float)pressedStep * cw) / cw);
                const std::uint8_t len = f < 0.3f ? 0 : (f < 0.55f ? 1 : (f < 0.8f ? 2 : 3));
                stepData->steps[(size_t)pressedStep].len.store (len);
            }
            else
            {
                // Vertical, acrossSteps and a still undecided mode all set the velocity of the
                // step under the pointer.
                adjustVelocityAt (col, e.y);
            }
            break;
        }

        default: // the STEP row edits nothing
            break;
    }

    repaint();
}

void StepGrid::mouseUp (const juce::MouseEvent&)
{
    // onChange fires on release, once per editing gesture, however many steps the drag touched.
    if (changedInGesture && onChange)
        onChange();

    draggingCycle = false;
    changedInGesture = false;
    pressedStep = -1;
    // Back to the idle values given in the header.
    pressedRow = velRow;
    velocityDragMode = undecided;
}

juce::PopupMenu StepGrid::makeContextMenu()
{
    juce::PopupMenu menu;
    menu.addItem (clearItem, "Clear all steps");
    menu.addItem (randomizeItem, "Randomize");
    menu.addItem (resetItem, "Reset to default");

    // A 7.0.5 menu draws with the look-and-feel set on the menu itself, not its target's.
    menu.setLookAndFeel (&getLookAndFeel());
    return menu;
}

std::function<void (int)> StepGrid::makeMenuResultHandler()
{
    // The menu is asynchronous, so the grid may be deleted before a result arrives; the
    // SafePointer then makes the handler do nothing.
    return [safeGrid = juce::Component::SafePointer<StepGrid> (this)] (int result)
    {
        if (safeGrid != nullptr)
            safeGrid->applyMenuResult (result);
    };
}

void StepGrid::showContextMenu()
{
    makeContextMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                                     makeMenuResultHandler());
}

void StepGrid::applyMenuResult (int result)
{
    // Results other than the three items, including 0, call no onChange.
    const bool chosen = result == clearItem || result == randomizeItem || result == resetItem;

    if (result == clearItem)
        stepData->clearAll();
    else if (result == randomizeItem)
        stepData->randomize();
    else if (result == resetItem)
        stepData->resetToDefault();

    if (chosen && onChange)
        onChange();

    repaint();
}

StepGrid::Picture StepGrid::currentPicture() const noexcept
{
    Picture picture;
    // Five bytes per step, in the order on, vel, len, tie, ch, which fills the numSteps * 5 array
    // exactly.
    auto cell = picture.cells.begin();
    for (const auto& step : stepData->steps)
        for (const auto* byte : {&step.on, &step.vel, &step.len, &step.tie, &step.ch})
            *cell++ = byte->load();

    picture.cycle = stepData->getCycleLength();
    // With the arpeggiator off the playhead is recorded as -1, so its movement causes no repaints
    // while it is not drawn.
    picture.playhead = arpEnabled ? stepData->playheadStep.load() : -1;
    picture.lit = arpEnabled;
    picture.markerLit = hoverCycle || draggingCycle;
    return picture;
}

void StepGrid::timerTick()
{
    // Changes made elsewhere: the playhead that the audio thread moves, a pattern loaded or
    // edited by another control. A tick that finds the picture as drawn repaints nothing.
    const auto picture = currentPicture();
    if (picture == shownPicture)
    {
        // quietTicks stops at 30, so only the thirtieth quiet tick in a row, about one second at
        // 33 ms, switches to the 100 ms rate.
        if (quietTicks < quietTicksBeforeIdle && ++quietTicks == quietTicksBeforeIdle)
            startTimer (idleRepaintIntervalMs);
        return;
    }

    shownPicture = picture;
    repaint();

    quietTicks = 0;
    // Any change brings back the 33 ms rate; the test avoids restarting a timer that already runs
    // at that rate.
    if (getTimerInterval() != repaintIntervalMs)
        startTimer (repaintIntervalMs);
}

void StepGrid::visibilityChanged()
{
    startOrStopTick();
}

void StepGrid::resized()
{
    startOrStopTick();
}

void StepGrid::startOrStopTick()
{
    // A hidden grid, or one without an area, has nothing to show; shown again, its first tick
    // catches up.
    if (!isVisible() || getLocalBounds().isEmpty())
    {
        stopTimer();
    }
    else if (!isTimerRunning())
    {
        quietTicks = 0;
        startTimer (repaintIntervalMs);
    }
}

void StepGrid::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const float wf = (float)w, hf = (float)h;
    const float cw = columnWidth();
    // The same h - 38 as adjustVelocityAt, so the drawn bar heights match the heights a press
    // sets.
    const float barArea = hf - 38.0f;
    const float barBase = hf - (float)barBaseInset;
    const auto& steps = *stepData;
    // Recording the snapshot here lets the next tick compare against what was actually drawn.
    shownPicture = currentPicture();
    const int cycle = shownPicture.cycle;
    const int playhead = shownPicture.playhead;

    // Accent colours fade while the arpeggiator is off; the frame and the marker do not.
    const auto accent = [this] (juce::uint32 argb)
    {
        const juce::Colour colour (argb);
        return arpEnabled ? colour : colour.withAlpha (dimmedAlpha);
    };

    g.setColour (juce::Colour (gridFill));
    g.fillRoundedRectangle (0.0f, 0.0f, wf, hf, 4.0f);
    g.setColour (juce::Colour (gridOutline));
    g.drawRoundedRectangle (0.5f, 0.5f, std::max (0.0f, wf - 1.0f), std::max (0.0f, hf - 1.0f), 4.0f, 1.0f);

    if (w - 2 > labelWidth)
    {
        g.setColour (juce::Colour (rowSeparator));
        // The line for VEL sits at velTop - 1, so it does not overlap the bar cells that start at
        // velTop.
        for (const int y : {chTop, tieTop, velTop - 1})
            g.fillRect (juce::Rectangle<float> ((float)labelWidth, (float)y, wf - 26.0f, 1.0f));
    }

    g.setColour (juce::Colour (labelFill));
    g.fillRect (juce::Rectangle<float> (1.0f, 1.0f, 22.0f, std::max (0.0f, hf - 2.0f)));

    if (h > 4)
    {
        g.setColour (juce::Colour (labelDivider));
        g.fillRect (juce::Rectangle<float> ((float)labelWidth, 2.0f, 1.0f, hf - 4.0f));
    }

    g.setColour (juce::Colour (labelText));
    g.setFont (juce::Font (6.8f, juce::Font::bold));
    g.drawText ("STEP", juce::Rectangle<int> (2, 1, 20, 10), juce::Justification::centredLeft);
    g.drawText ("CH", juce::Rectangle<int> (2, chTop, 20, 11), juce::Justification::centredLeft);
    g.drawText ("TIE", juce::Rectangle<int> (2, tieTop, 20, 11), juce::Justification::centredLeft);
    g.drawText ("VEL", juce::Rectangle<int> (2, velTop, 20, (int)barArea), juce::Justification::centredLeft);

    const juce::Font numberFont (7.5f, juce::Font::plain);

    for (int i = 0; i < numSteps; ++i)
    {
        const auto& step = steps.steps[(size_t)i];
        const float x = (float)labelWidth + (float)i * cw;
        const float cx = x + cw / 2.0f;
        const bool inCycle = i < cycle;
        const bool on = step.on.load() != 0;
        const bool ch = step.ch.load() != 0;

        g.setColour (juce::Colour (inCycle ? cellInCycle : cellBeyond));
        g.fillRect (juce::Rectangle<float> (x + 1.0f, (float)velTop, cw - 2.0f, barArea));

        // Step numbers appear on every fourth step: 1, 5, 9 and so on up to 29.
        if (i % 4 == 0)
        {
            g.setColour (juce::Colour (inCycle ? labelText : numberBeyond));
            g.setFont (numberFont);
            g.drawText (juce::String (i + 1), juce::Rectangle<int> ((int)(x + 1.0f), 1, (int)(cw - 2.0f), 10),
                        juce::Justification::centredLeft);
        }

        const juce::Rectangle<float> dot (cx - 2.5f, 14.0f, 5.0f, 5.0f);
        // The CH dot is filled only for an on step inside the cycle; otherwise a faint outline is
        // drawn.
        if (ch && on && inCycle)
        {
            g.setColour (accent (chordColour));
            g.fillEllipse (dot);
        }
        else
        {
            g.setColour (juce::Colour (emptyDot));
            g.drawEllipse (dot, 0.6f);
        }

        // A tie reaches the next step's centre; the last step has none to reach.
        if (i < numSteps - 1 && step.tie.load() != 0 && on && inCycle)
        {
            g.setColour (accent (tieColour));
            g.drawLine (cx, 27.5f, cx + cw, 27.5f, 1.7f);
            g.fillEllipse (cx - 1.6f, 25.9f, 3.2f, 3.2f);
            g.fillEllipse (cx + cw - 1.6f, 25.9f, 3.2f, 3.2f);
        }
        else
        {
            g.setColour (juce::Colour (emptyTie));
            g.drawLine (cx - 2.0f, 27.5f, cx + 2.0f, 27.5f, 0.5f);
        }

        if (on && inCycle)
        {
            // A height of at least 4 % keeps velocity 1 visible: 1 / 127 is about 0.008, so the
            // bar uses 0.04 of the area. The width follows the step's gate length.
            const float bh = std::max ((float)step.vel.load() / 127.0f, 0.04f) * barArea;
            const float bw = StepSequencer::lengthFraction (step.len.load()) * (cw - 2.0f);
            const float top = barBase - bh;
            const bool playing = i == playhead;
            const auto bar =
                accent (playing ? (ch ? playingChordBar : playingBar) : (ch ? chordColour : tieColour));

            g.setColour (bar);
            g.fillRect (juce::Rectangle<float> (x + 1.0f, top, bw, bh));
            g.setColour (bar.brighter (0.4f));
            g.drawLine (x + 1.0f, top, x + 1.0f + bw, top, 0.6f);
        }

        // Beat lines mark the left edge of steps 5, 9 and so on; step 1 already borders the label
        // divider.
        if (i % 4 == 0 && i != 0)
        {
            g.setColour (juce::Colour (beatLine));
            g.drawLine (x + 0.5f, 36.0f, x + 0.5f, hf - 4.0f, 0.6f);
        }
    }

    const bool markerLit = hoverCycle || draggingCycle;
    const float mx = (float)labelWidth + (float)cycle * cw;
    g.setColour (juce::Colour (markerLit ? playingBar : tieColour));
    g.drawLine (mx - 0.5f, (float)chTop, mx - 0.5f, barBase, markerLit ? 2.0f : 1.4f);
    // The marker's three dots sit in the STEP row, halfway between chTop and the bar base, and
    // near the bottom.
    g.fillEllipse (mx - 2.0f, 13.0f, 4.0f, 4.0f);
    g.fillEllipse (mx - 2.0f, ((float)chTop + barBase) / 2.0f - 2.0f, 4.0f, 4.0f);
    g.fillEllipse (mx - 2.0f, hf - 9.0f, 4.0f, 4.0f);
}
