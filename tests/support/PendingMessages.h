#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

namespace juce
{
// The framework's own dispatcher of the platform's message queue (defined in juce_events).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace test_support
{
// Delivers every message already posted to the test thread's queue, and those that handling them
// posts in turn, then returns. With modal loops turned off the framework offers no dispatch loop
// to a test; this is the stand-in for the asynchronous closing of boxes and menus.
inline void dispatchPendingMessages (int maxMessages = 10000)
{
    for (int i = 0; i < maxMessages; ++i)
        if (!juce::dispatchNextMessageOnSystemQueue (true))
            return;
}
// Delivers messages, waiting for more, until `done` holds or the time runs out; for events that
// come back from the X server.
template <typename Predicate> bool dispatchUntil (Predicate&& done, int timeoutMs = 2000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;

    while (!done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        if (!juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (5);
    }
    return true;
}
// Runs the message loop for `durationMs` as the application's would, and returns how often the
// message thread woke for something to do (a timer's message, a posted call). Messages that
// arrive together count once: the thread wakes once for them.
inline int runMessageLoop (int durationMs)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + durationMs;
    int wakeups = 0;

    while (juce::Time::getMillisecondCounterHiRes() < end)
    {
        if (juce::dispatchNextMessageOnSystemQueue (true))
            ++wakeups;
        else
            juce::Thread::sleep (1);
    }
    return wakeups;
}
// The same as a rate: wake-ups per second over `durationMs`.
inline double wakeupsPerSecond (int durationMs)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    const int wakeups = runMessageLoop (durationMs);
    return wakeups * 1000.0 / (juce::Time::getMillisecondCounterHiRes() - start);
}
} // namespace test_support
