#include "support/PendingMessages.h"
#include "ui/controls/ControlsTestSupport.h"
#include "ui/controls/plain/DisplayTimer.h"

#include <gtest/gtest.h>

#include <vector>

// Where the ticks come from, through the real message loop: from the window's refreshes while the
// component is in a window, from a timer of their own otherwise, and back and forth as the
// component moves in and out of windows. A loaded machine (the sanitizer run) only makes ticks
// late, so the spacings are held from below and the counts loosely from above.

namespace
{
using test_support::dispatchUntil;

struct Ticking : juce::Component, DisplayTimer
{
    Ticking() : DisplayTimer (static_cast<juce::Component&> (*this)) { setSize (200, 100); }

    std::vector<double> ticks; // the times, in ms
    int refreshes = 0;
    std::vector<bool> rides;

    void timerTick() override { ticks.push_back (juce::Time::getMillisecondCounterHiRes()); }

    void listen()
    {
        onRefresh = [this] { ++refreshes; };
        onRideChanged = [this] (bool riding) { rides.push_back (riding); };
    }
    // The mean spacing of the ticks after the first.
    double meanSpacing() const
    {
        return ticks.size() < 2 ? 0.0 : (ticks.back() - ticks.front()) / (double)(ticks.size() - 1);
    }
    void waitTicks (size_t count) { dispatchUntil ([&] { return ticks.size() >= count; }, 5000); }
};

void runFor (int ms)
{
    dispatchUntil ([] { return false; }, ms);
}
} // namespace

TEST (DisplayTimer, OffScreenATimerOfItsOwnTicksAtTheInterval)
{
    Ticking t;
    t.listen();
    t.startTimer (40);
    EXPECT_TRUE (t.isTimerRunning());
    EXPECT_EQ (t.getTimerInterval(), 40);

    t.waitTicks (8);
    ASSERT_GE (t.ticks.size(), 8u);
    EXPECT_FALSE (t.ridesDisplay());
    EXPECT_EQ (t.refreshes, 0);
    EXPECT_TRUE (t.rides.empty());
    EXPECT_GE (t.meanSpacing(), 36.0);

    t.stopTimer();
    const auto count = t.ticks.size();
    runFor (200);
    EXPECT_EQ (t.ticks.size(), count) << "stopped, it ticks no more";
}

TEST (DisplayTimer, InAWindowTheRefreshesBringTheTicksAndOutOfItTheTimerAgain)
{
    ASSERT_TRUE (controls_testing::haveDisplay());

    Ticking t;
    t.listen();
    t.startTimer (66);

    juce::Component window;
    window.setSize (300, 200);
    window.addAndMakeVisible (t);
    window.addToDesktop (0);
    window.setVisible (true);

    ASSERT_TRUE (dispatchUntil ([&] { return t.ridesDisplay(); }, 3000)) << "the first refresh takes the ticks";
    EXPECT_EQ (t.rides, std::vector<bool> ({true}));
    t.ticks.clear();
    t.refreshes = 0;
    runFor (1000);
    // About 15 ticks in the second, never closer than the interval less half a refresh, riding
    // refreshes that come more often.
    EXPECT_GE (t.ticks.size(), 2u);
    EXPECT_LE (t.ticks.size(), 17u);
    EXPECT_GE (t.meanSpacing(), 60.0);
    EXPECT_GT (t.refreshes, (int)t.ticks.size());

    // Out of the window: the timer at once, and the ticks go on.
    window.removeChildComponent (&t);
    EXPECT_FALSE (t.ridesDisplay());
    EXPECT_EQ (t.rides, std::vector<bool> ({true, false}));
    t.ticks.clear();
    t.refreshes = 0;
    runFor (500);
    EXPECT_GE (t.ticks.size(), 2u);
    EXPECT_EQ (t.refreshes, 0);

    // Back in: the refreshes again.
    window.addAndMakeVisible (t);
    ASSERT_TRUE (dispatchUntil ([&] { return t.ridesDisplay(); }, 3000));
    EXPECT_EQ (t.rides, std::vector<bool> ({true, false, true}));

    // The window taken off the desktop under it tells the component nothing; the refreshes stop,
    // and the watchdog gives the ticks back to the timer (about a second later).
    window.removeFromDesktop();
    ASSERT_TRUE (dispatchUntil ([&] { return !t.ridesDisplay(); }, DisplayTimer::watchdogMs * 5));
    t.ticks.clear();
    t.waitTicks (3);
    EXPECT_GE (t.ticks.size(), 3u);
}

TEST (DisplayTimer, ARestartCountsTheIntervalFromNow)
{
    ASSERT_TRUE (controls_testing::haveDisplay());

    Ticking t;
    t.setVisible (true);
    t.addToDesktop (0);
    t.startTimer (1000);
    ASSERT_TRUE (dispatchUntil ([&] { return t.ridesDisplay(); }, 3000));

    // Restarted every 100 ms, a 1000 ms tick never comes; left alone, it does.
    for (int i = 0; i < 15; ++i)
    {
        runFor (100);
        t.startTimer (1000);
    }
    EXPECT_TRUE (t.ticks.empty());
    t.waitTicks (1);
    EXPECT_EQ (t.ticks.size(), 1u);
    t.removeFromDesktop();
}
