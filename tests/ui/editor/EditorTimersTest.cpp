#include "support/PendingMessages.h"
#include "support/ProcessorHarness.h"
#include "support/RepaintRecorder.h"
#include "ui/controls/ControlsTestSupport.h"
#include "ui/editor/EditorLayout.h"
#include "ui/editor/EditorTestAccess.h"
#include "ui/editor/EditorWindowRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

// What the interface does by itself, through the real message loop: every tick here arrives as
// the framework delivers timer messages, never by calling a tick by hand. Audio is rendered on
// the test thread, as the device would between two ticks.

namespace editor_timers
{
using test_support::dispatchUntil;
using test_support::runMessageLoop;

// An editor on a prepared processor, its panels hidden and no note playing.
struct Rig : EditorRig
{
    Rig() { processor.prepareToPlay (testing_support::sampleRate, testing_support::blockSize); }

    void render (juce::MidiBuffer midi = {}) { testing_support::render (processor, midi); }

    void setPlain (const juce::String& id, float value) { testing_support::setParam (processor, id, value); }
};

int tabSlot (EditorTestAccess& a, int unit)
{
    return (a.fxTab (unit).getX() - 39) / 123;
}
} // namespace editor_timers

using editor_timers::dispatchUntil;
using editor_timers::runMessageLoop;

TEST (InterfaceTimers, MixerMetersFollowTheOutputWhileShownAndRestWhileHidden)
{
    editor_timers::Rig rig;
    auto& mixer = *rig.access.mixerPanel();
    auto& signal = testing_support::addSignal (rig.processor, 0, 0.5f, 0.25f);
    const auto layerPeak = [&] (int channel) { return rig.processor.layerPeak[0][channel].load(); };

    rig.access.layersButton().triggerClick();
    ASSERT_TRUE (dispatchUntil ([&] { return mixer.isVisible(); }));
    rig.render();
    ASSERT_GT (layerPeak (0), layerPeak (1));
    ASSERT_GT (layerPeak (1), 0.0f);
    ASSERT_TRUE (dispatchUntil ([&] { return mixer.meters[0].level[0] > 0.0f; })) << "layer 1's meter rises";
    EXPECT_FLOAT_EQ (mixer.meters[0].level[0], layerPeak (0));
    EXPECT_FLOAT_EQ (mixer.meters[0].level[1], layerPeak (1));
    EXPECT_GT (mixer.meters[4].level[0], 0.0f) << "the master meter rises with it";

    // Hidden, the tick stops: louder output and a limiter report change nothing on the meters.
    rig.access.layersButton().triggerClick();
    ASSERT_TRUE (dispatchUntil ([&] { return !mixer.isVisible(); }));
    EXPECT_FALSE (mixer.isTimerRunning());
    const auto before = mixer.meters[0];
    signal.left = signal.right = 0.9f;
    rig.render();
    rig.processor.limiterEngaged.store (true);
    runMessageLoop (300);
    EXPECT_EQ (mixer.meters[0].level[0], before.level[0]);
    EXPECT_EQ (mixer.meters[0].peakHold[0], before.peakHold[0]);
    EXPECT_TRUE (rig.processor.limiterEngaged.load()) << "a hidden mixer consumes no limiter report";

    // Shown again, the meters continue and the report lights the master's clip lamps.
    rig.access.layersButton().triggerClick();
    EXPECT_TRUE (dispatchUntil ([&] { return mixer.meters[4].clipHold[0] > 0; }));
    EXPECT_FALSE (rig.processor.limiterEngaged.load());
    EXPECT_FLOAT_EQ (mixer.meters[0].level[0], layerPeak (0));
}

TEST (InterfaceTimers, StepGridPlayheadMovesWhileTheArpeggiatorPlaysAndRestsOtherwise)
{
    editor_timers::Rig rig;
    auto& a = rig.access;
    auto& grid = *a.stepGrid();
    auto& steps = rig.processor.layers[0]->getStepSequencer();
    EXPECT_FALSE (grid.isTimerRunning()) << "no tick while the step screen is hidden";

    a.editToggle().triggerClick();
    ASSERT_TRUE (dispatchUntil ([&] { return grid.isVisible(); }));
    rig.setPlain ("arp_on", 1.0f);
    ASSERT_TRUE (dispatchUntil ([&] { return grid.arpEnabled; })) << "the editor's tick lights the grid";

    RepaintRecorder repaints (grid);
    juce::MidiBuffer hold;
    hold.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
    rig.render (hold);

    // Each step the arpeggiator begins is drawn: the grid repaints after every move of the playhead.
    int moves = 0, shown = steps.playheadStep.load();
    for (int block = 0; block < 200 && moves < 3; ++block)
    {
        rig.render();
        const int now = steps.playheadStep.load();
        if (now == shown)
            continue;
        repaints.clear();
        ASSERT_TRUE (dispatchUntil ([&] { return !repaints.areas().empty(); }))
            << "no repaint after the playhead moved to step " << now;
        shown = now;
        ++moves;
    }
    EXPECT_EQ (moves, 3);

    // With nothing moving, the ticks repaint nothing.
    repaints.clear();
    runMessageLoop (250);
    EXPECT_TRUE (repaints.areas().empty());

    // A pattern changed elsewhere is drawn too (the playhead stands still meanwhile).
    steps.steps[5].vel.store (20);
    EXPECT_TRUE (dispatchUntil ([&] { return !repaints.areas().empty(); }));

    a.editToggle().triggerClick();
    ASSERT_TRUE (dispatchUntil ([&] { return !grid.isVisible(); }));
    EXPECT_FALSE (grid.isTimerRunning());
}

TEST (InterfaceTimers, EditorTickFollowsWhatChangesElsewhere)
{
    editor_timers::Rig rig;
    auto& a = rig.access;

    {
        SCOPED_TRACE ("the shimmer row appears after a change of the reverb mode");
        a.selectFxTab (6);
        auto& pitch = *a.shimmerPitchPicker();
        runMessageLoop (150);
        ASSERT_FALSE (pitch.isVisible());
        rig.setPlain ("reverb_mode", 5.0f);
        EXPECT_TRUE (dispatchUntil ([&] { return pitch.isVisible(); }));
    }
    {
        SCOPED_TRACE ("the effect tabs follow an order dragged in the layer mixer");
        auto& mixer = *a.mixerPanel();
        a.layersButton().triggerClick();
        ASSERT_TRUE (dispatchUntil ([&] { return mixer.isVisible(); }));
        auto& list = *mixer.strips[0].fx;
        const juce::Point<float> press (40.0f, 13.0f), release (40.0f, 13.0f + 78.0f);
        list.mouseDown (controls_testing::mouseEvent (list, press));
        list.mouseDrag (controls_testing::dragEvent (list, press, release));
        list.mouseUp (controls_testing::dragEvent (list, press, release));
        const auto order = rig.processor.getLayerFxOrder (0);
        ASSERT_NE (order[0], 0) << "the drag moved EQ down the chain";
        EXPECT_TRUE (dispatchUntil (
            [&]
            {
                for (int slot = 0; slot < 7; ++slot)
                    if (editor_timers::tabSlot (a, order[(size_t)slot]) != slot)
                        return false;
                return true;
            }));
    }
    {
        SCOPED_TRACE ("the wheels follow pitch bend and modulation from MIDI");
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::pitchWheel (1, 8192 + 4096), 0);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 127), 1);
        rig.render (midi);
        auto& pitch = a.pitchWheelControl();
        auto& mod = a.modWheelControl();
        EXPECT_TRUE (dispatchUntil ([&] { return std::abs (pitch.value - 0.5f) < 0.01f && mod.value > 0.99f; }))
            << pitch.value << " " << mod.value;
    }
    {
        SCOPED_TRACE ("the voice count shows the sounding voices");
        rig.setPlain ("aeg_sustain", 1.0f);
        juce::MidiBuffer midi;
        for (int note : {60, 64, 67})
            midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), 0);
        rig.render (midi);
        int sounding = 0;
        for (auto& layer : rig.processor.layers)
            sounding += testing_support::countActiveVoices (LayerTestAccess::synth (*layer));
        ASSERT_GE (sounding, 3);
        EXPECT_TRUE (dispatchUntil ([&] { return a.voicesLabel().getText().getTrailingIntValue() == sounding; }))
            << a.voicesLabel().getText();
    }
}

// In a window, the host's notes reach the on-screen keyboard with the window's refreshes while the
// processor's own replay timer stands still; out of the window the timer takes the replay back.
TEST (InterfaceTimers, HostNotesReachTheKeyboardWithTheWindowsRefreshes)
{
    ASSERT_TRUE (controls_testing::haveDisplay());
    EditorWindowRig rig;
    ASSERT_TRUE (rig.ready());
    ASSERT_TRUE (dispatchUntil ([&] { return !rig.processor.isTimerRunning(); }, 3000));

    const auto play = [&] (const juce::MidiMessage& message)
    {
        juce::MidiBuffer midi;
        midi.addEvent (message, 0);
        testing_support::render (rig.processor, midi);
    };
    auto& keys = rig.processor.keyboardState;
    play (juce::MidiMessage::noteOn (1, 60, 0.8f));
    ASSERT_TRUE (dispatchUntil ([&] { return keys.isNoteOn (1, 60); }, 3000));
    play (juce::MidiMessage::noteOff (1, 60));
    ASSERT_TRUE (dispatchUntil ([&] { return !keys.isNoteOn (1, 60); }, 3000));
    EXPECT_TRUE (dispatchUntil ([&] { return !rig.processor.isTimerRunning(); }, 3000))
        << "the refreshes replay them";

    rig.window.clearContentComponent();
    EXPECT_TRUE (rig.processor.isTimerRunning()) << "off screen, the processor replays by itself";
    play (juce::MidiMessage::noteOn (1, 62, 0.8f));
    EXPECT_TRUE (dispatchUntil ([&] { return keys.isNoteOn (1, 62); }, 3000));
}

// The interface at rest wakes the process no more than an empty window of the same size does. A
// window on the desktop wakes the message thread at every refresh of the display (100 times a
// second under Xvfb, which gives no rate); the editor's ticks, the grid's and the replay of host
// notes ride those refreshes, and no text box waits in a hidden panel (every framework text box
// holds the desktop's pointer poll, ten wake-ups a second). What is left is the watchdog of each
// refresh-riding timer, once a second, and the parameter tree's own flush timer, twice a second at
// rest: about 4 a second in all.
TEST (InterfaceTimers, AnEditorAtRestWakesNoMoreThanAnEmptyWindow)
{
    // It runs alone on its display (tests/CMakeLists.txt), where nothing else moves the pointer.
    if (juce::SystemStats::getEnvironmentVariable ("ORVANE_ALONE_ON_DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "counted only when alone on the display";
    ASSERT_TRUE (controls_testing::haveDisplay());

    // The count takes in whatever reaches the process, the X server's events included. Each
    // figure is the quietest of a few short counts, so that a burst passes, while a timer of the
    // process's own comes back in every count.
    const auto quietest = [] (int tries, int durationMs, double limit)
    {
        double least = test_support::wakeupsPerSecond (durationMs);
        for (int i = 1; i < tries && least > limit; ++i)
            least = std::min (least, test_support::wakeupsPerSecond (durationMs));
        return least;
    };
    const auto settle = [] { dispatchUntil ([] { return false; }, 500); };

    // The floor: an empty window the editor's size, what earlier tests left behind included.
    double floor = 0.0;
    {
        juce::DocumentWindow empty{"ORVANE", juce::Colours::black, juce::DocumentWindow::allButtons};
        empty.setUsingNativeTitleBar (true);
        empty.setContentOwned (new juce::Component(), false);
        empty.getContentComponent()->setSize (EditorLayout::designWidth, EditorLayout::designHeight);
        empty.setTopLeftPosition (0, 0);
        empty.setVisible (true);
        settle();
        floor = quietest (3, 1500, 0.0);
    }
    settle();

    EditorWindowRig rig;
    ASSERT_TRUE (rig.ready());
    ASSERT_TRUE (dispatchUntil ([&] { return !rig.processor.isTimerRunning(); }, 3000))
        << "the replay of host notes rides the window's refreshes";
    settle();
    constexpr double limit = 8.0;
    const double editOff = quietest (5, 1500, floor + limit) - floor;

    auto a = rig.access();
    auto& grid = *a.stepGrid();
    rig.click (a.editToggle());
    ASSERT_TRUE (dispatchUntil ([&] { return grid.isShowing(); }));
    ASSERT_TRUE (dispatchUntil ([&] { return grid.getTimerInterval() == StepGrid::idleRepaintIntervalMs; }, 3000));
    rig.moveTo ({1.0f, 1.0f}); // off the grid: no hover to draw
    settle();
    const double editOn = quietest (5, 1500, floor + limit) - floor;

    ::testing::Test::RecordProperty ("wakeupsPerSecondEmptyWindow", juce::String (floor, 1).toStdString());
    ::testing::Test::RecordProperty ("wakeupsPerSecondEditOff", juce::String (editOff, 1).toStdString());
    ::testing::Test::RecordProperty ("wakeupsPerSecondEditOn", juce::String (editOn, 1).toStdString());
    EXPECT_LE (editOff, limit) << "above an empty window's " << floor;
    EXPECT_LE (editOn, limit) << "above an empty window's " << floor;
}
