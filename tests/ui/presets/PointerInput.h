#pragma once

#include "support/PendingMessages.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Clicks and keys delivered to a window on the desktop the way the X server's events reach it:
// through the window's peer, so that hit testing, the front-most overlay, the list's own row
// components and keyboard focus all take part. Needs a display (xvfb-run).
namespace pointer_testing
{
// The time stamps of the events: each click a second after the last, so that no two clicks ever
// make a double-click, whatever the real clock does.
inline juce::int64& eventClock()
{
    static juce::int64 clock = juce::Time::currentTimeMillis();
    return clock;
}

// A press and release of the left button at a point of `target` (its own coordinates), then the
// messages those posted.
inline void click (juce::Component& target, juce::Point<int> local)
{
    auto* peer = target.getPeer();
    jassert (peer != nullptr);
    if (peer == nullptr)
        return;

    const auto at = peer->getComponent().getLocalPoint (&target, local).toFloat();
    auto& clock = eventClock();
    clock += 1000;
    const auto send = [&] (juce::ModifierKeys buttons, juce::int64 time)
    {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, buttons,
                                juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, time);
    };
    send ({}, clock - 10); // the pointer arrives
    send (juce::ModifierKeys::leftButtonModifier, clock);
    send ({}, clock + 20);
    test_support::dispatchPendingMessages();
}

inline void click (juce::Component& target)
{
    click (target, target.getLocalBounds().getCentre());
}

// A key as the focused component of the window receives it, then the messages it posted.
inline bool press (juce::Component& window, const juce::KeyPress& key)
{
    auto* peer = window.getPeer();
    jassert (peer != nullptr);
    const bool handled = peer != nullptr && peer->handleKeyPress (key);
    test_support::dispatchPendingMessages();
    return handled;
}

// Typing text, one character a key.
inline void type (juce::Component& window, const juce::String& text)
{
    for (auto c : text)
        press (window, juce::KeyPress ((int)c, {}, c));
}

// Gives a component of a window on the desktop the keyboard focus, waiting for the window
// manager's answer when there is one.
inline bool focus (juce::Component& c)
{
    return test_support::dispatchUntil (
        [&c]
        {
            c.grabKeyboardFocus();
            return c.hasKeyboardFocus (false);
        });
}
} // namespace pointer_testing
