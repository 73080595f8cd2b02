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
} // namespace test_support
