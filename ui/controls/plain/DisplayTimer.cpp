#include "ui/controls/plain/DisplayTimer.h"

namespace
{
double nowMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}
} // namespace

DisplayTimer::DisplayTimer (juce::Component& ownerIn)
    : owner (ownerIn)
{
    owner.addComponentListener (this);
}

DisplayTimer::~DisplayTimer()
{
    owner.removeComponentListener (this);
    juce::Timer::stopTimer();
}

void DisplayTimer::startTimer (int intervalMs)
{
    interval = juce::jmax (1, intervalMs);
    lastTickMs = nowMs();

    if (refreshes == nullptr)
        refreshes = std::make_unique<juce::VBlankAttachment> (&owner, [this] { refreshed(); });

    // Riding on, if the refreshes already drive it; else the timer until they come.
    setRiding (riding && owner.getPeer() != nullptr);
}

void DisplayTimer::stopTimer()
{
    interval = 0;
    refreshes.reset();
    juce::Timer::stopTimer();
    setRiding (false);
}

void DisplayTimer::componentParentHierarchyChanged (juce::Component&)
{
    // Out of its window the component gets no refresh: the timer takes the ticks at once. Into a
    // window, the first refresh takes them back. The framework's attachment stays listening to
    // the window it left, so a new one replaces it.
    if (owner.getPeer() != nullptr || refreshes == nullptr)
        return;
    refreshes = std::make_unique<juce::VBlankAttachment> (&owner, [this] { refreshed(); });
    if (riding)
        setRiding (false);
}

void DisplayTimer::setRiding (bool shouldRide)
{
    const bool changed = riding != shouldRide;
    riding = shouldRide;
    if (!riding)
        lastRefreshMs = 0.0; // the next ride measures its refresh anew

    if (interval > 0)
        juce::Timer::startTimer (riding ? watchdogMs : interval);

    if (changed && onRideChanged)
        onRideChanged (riding);
}

void DisplayTimer::refreshed()
{
    if (interval <= 0 || owner.getPeer() == nullptr)
        return;

    const auto now = nowMs();
    const auto refreshPeriodMs = lastRefreshMs > 0.0 ? juce::jlimit (1.0, 50.0, now - lastRefreshMs) : 0.0;
    lastRefreshMs = now;

    if (!riding)
        setRiding (true);
    if (onRefresh)
        onRefresh();

    // Due once the interval is over, give or take half a refresh: at 100 refreshes a second a
    // 33 ms tick comes every 30 ms, not every 40.
    if (interval > 0 && now - lastTickMs + refreshPeriodMs * 0.5 >= interval)
        tickNow (now);
}

void DisplayTimer::timerCallback()
{
    const auto now = nowMs();

    if (riding)
    {
        // The watchdog: refreshes still coming, nothing to do.
        if (now - lastRefreshMs < watchdogMs && owner.getPeer() != nullptr)
            return;
        setRiding (false);
    }
    tickNow (now);
}

void DisplayTimer::tickNow (double now)
{
    lastTickMs = now;
    timerTick();
}
