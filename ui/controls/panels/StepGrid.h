#pragma once

#include "layer/arp/StepSequencer.h"
#include "ui/controls/plain/DisplayTimer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>

// The editor of one layer's 32-step pattern: step numbers, CH and TIE flags and velocity bars whose
// width shows the gate length, with the cycle length as a draggable marker and the playing step lit.
// Every edit is an atomic store into the step data, which the audio thread plays meanwhile; the
// grid goes through no parameter and no undo history and reports each edit through onChange.
//
// Geometry, in the grid's own pixels: a 24-pixel label column, then 32 columns of (w - 24) / 32;
// rows STEP (y < 11), CH (11..21), TIE (22..34) and VEL (from 35), the bars standing on h - 3.
class StepGrid : public juce::Component, public DisplayTimer
{
public:
    static constexpr int labelWidth = 24;
    static constexpr int chTop = 11, tieTop = 22, velTop = 35;
    static constexpr int barBaseInset = 3; // the bars stand on h - 3
    static constexpr float markerReach = 8.0f;
    // While it is shown the grid looks for changes made elsewhere (the playhead, above all) every
    // 33 ms, and repaints only when what it would draw differs from what it drew last. After a
    // second without a change it looks ten times a second, until the next change.
    static constexpr int repaintIntervalMs = 33, idleRepaintIntervalMs = 100, quietTicksBeforeIdle = 30;

    enum Row
    {
        stepRow = 0,
        chRow = 1,
        tieRow = 2,
        velRow = 3
    };

    enum VelocityDragMode
    {
        undecided = 0,
        vertical = 1,   // velocity of the pressed step
        horizontal = 2, // gate length from the place in the pressed step's cell
        acrossSteps = 3 // velocities painted across steps; final for the press
    };

    // `steps` must outlive the grid or be replaced through stepData first.
    explicit StepGrid (StepSequencer& steps);
    ~StepGrid() override;

    // Called once after each mouse gesture that edited the pattern and after each chosen menu item.
    std::function<void()> onChange;
    // The pattern shown and edited; never null. The owner re-points it when the edited layer changes.
    StepSequencer* stepData;

    // State of the press in progress.
    int pressedStep = -1;    // 0..31, -1 when idle
    int pressedRow = velRow; // a Row; VEL when idle
    int velocityDragMode = undecided;
    bool chPaintValue = false;  // what a drag begun in the CH row writes into the steps it crosses
    bool tiePaintValue = false; // the same for the TIE row
    bool arpEnabled = false;    // set by the owner: full colours and the playhead, else dimmed
    bool draggingCycle = false;
    bool hoverCycle = false;
    bool changedInGesture = false;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void timerTick() override;
    // The change tick runs only while the grid is visible with an area to draw in.
    void visibilityChanged() override;
    void resized() override;

    // Sets one step's velocity from a height in the bar area; the bottom 5 % switches the step off.
    void adjustVelocityAt (int step, int y);

    // Opens the pattern menu (clear, randomize, reset) at the pointer; the choice arrives later.
    void showContextMenu();

    // The menu showContextMenu opens, and the handler of its result, which does nothing once the
    // grid is gone.
    juce::PopupMenu makeContextMenu();
    std::function<void (int)> makeMenuResultHandler();

    // Applies a menu result: 1 clears, 2 randomizes, 3 resets the pattern, each followed by
    // onChange; 0 (dismissed) changes nothing. The grid repaints in every case.
    void applyMenuResult (int result);

    // Column width and cycle-marker x for the current size and cycle length.
    float columnWidth() const noexcept;
    float cycleMarkerX() const noexcept;

private:
    // Everything the drawing depends on besides the size: the cells, the cycle length, the lit
    // playhead (-1 when none is drawn), the light and the marker's highlight.
    struct Picture
    {
        std::array<std::uint8_t, StepSequencer::numSteps * 5> cells{};
        std::int32_t cycle = 0, playhead = -1;
        bool lit = false, markerLit = false;

        bool operator== (const Picture& other) const noexcept
        {
            return cells == other.cells && cycle == other.cycle && playhead == other.playhead && lit == other.lit
                   && markerLit == other.markerLit;
        }
        bool operator!= (const Picture& other) const noexcept { return !(*this == other); }
    };

    Picture currentPicture() const noexcept;
    void startOrStopTick();

    Picture shownPicture; // what the last paint drew, or the last tick asked to be drawn
    int quietTicks = 0;   // ticks in a row that found nothing new to draw

    bool isOnCycleMarker (int x, int y) const noexcept;
    int columnAt (int x) const noexcept;
    void setCycleFromX (int x);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StepGrid)
};
