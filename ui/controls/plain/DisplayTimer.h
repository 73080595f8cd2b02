#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// A timer for a component's periodic refresh that costs no wake-up of its own while the component
// is in a window. The window's peer refreshes at the display's rate (60 times a second on a usual
// monitor, 100 when the display gives no rate) and wakes the message thread for that anyway; while
// those refreshes arrive, the ticks are taken from them: a tick comes with the first refresh at
// which its interval is (within half a refresh) over. Off screen, or when no refresh has come for
// a while (a window taken off the desktop under the component), an ordinary timer of the same
// interval stands in, until refreshes come again. While the refreshes drive it, a slow watchdog is
// all that remains of the timer.
//
// Used like juce::Timer: startTimer, stopTimer, isTimerRunning, getTimerInterval, and the
// owner's timerTick in place of timerCallback. Message thread only.
class DisplayTimer : private juce::Timer, private juce::ComponentListener
{
public:
    // How long the refreshes may stay away before the timer takes over again.
    static constexpr int watchdogMs = 1000;

    explicit DisplayTimer (juce::Component& owner);
    ~DisplayTimer() override;

    // (Re)starts the ticks: the next comes `intervalMs` from now.
    void startTimer (int intervalMs);
    void stopTimer();
    bool isTimerRunning() const noexcept { return interval > 0; }
    int getTimerInterval() const noexcept { return interval; }
    // True while the ticks come with the window's refreshes.
    bool ridesDisplay() const noexcept { return riding; }

    // Optional: called at every refresh while riding, before any tick; and when riding starts or
    // ends (the owner can hand per-refresh work of its own to the refreshes meanwhile).
    std::function<void()> onRefresh;
    std::function<void (bool riding)> onRideChanged;

protected:
    virtual void timerTick() = 0;

private:
    void timerCallback() override;
    void componentParentHierarchyChanged (juce::Component&) override;
    void refreshed();
    void setRiding (bool shouldRide);
    void tickNow (double now);

    juce::Component& owner;
    std::unique_ptr<juce::VBlankAttachment> refreshes;
    int interval = 0;
    bool riding = false;
    double lastTickMs = 0.0, lastRefreshMs = 0.0;

    JUCE_DECLARE_NON_COPYABLE (DisplayTimer)
};
