#pragma once

#include "support/PendingMessages.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// A user's hand on a window that is on the screen (an X server is needed): presses, drags, wheel
// turns and keys go in through the window's peer, so they take the framework's whole way to the
// controls (the component under the point, always-on-top overlays, mouse listeners, click
// counting, modal menus and call-out boxes). Presses come from a pen, for which buttons and sliders
// judge the event's own position: with a mouse they would ask the X server where the real pointer
// is (and the framework offers no touch source on Linux). Event times
// are the hand's own clock, a second apart between gestures, so no two gestures make a double
// click by accident.
namespace overlay_hands
{
class Hand
{
public:
    explicit Hand (juce::Component& windowToUse)
        : window (windowToUse)
    {
    }

    // A component's centre in the window's coordinates (through any transforms on the way).
    juce::Point<float> centreOf (juce::Component& c) const
    {
        return window.getLocalPoint (&c, c.getLocalBounds().toFloat().getCentre());
    }

    void tap (juce::Component& c) { tapAt (centreOf (c)); }

    void tapAt (juce::Point<float> at)
    {
        nextGesture();
        pen (at, true);
        pen (at, false);
    }

    void doubleTap (juce::Component& c)
    {
        nextGesture();
        const auto at = centreOf (c);
        for (int i = 0; i < 2; ++i)
        {
            pen (at, true);
            pen (at, false);
        }
    }

    // Presses at the centre, moves dy pixels down (up when negative) in four steps, runs whileHeld
    // and releases there.
    void drag (juce::Component& c, float dy, const std::function<void()>& whileHeld = {})
    {
        nextGesture();
        const auto from = centreOf (c);
        pen (from, true);
        for (int i = 1; i <= 4; ++i)
            pen (from.translated (0.0f, dy * (float)i / 4.0f), true);
        if (whileHeld)
            whileHeld();
        pen (from.translated (0.0f, dy), false);
    }

    // Rests the pointer somewhere without pressing: the component it leaves sees it go.
    void hover (juce::Point<float> at)
    {
        nextGesture();
        pen (at, false);
    }

    // One notch of a wheel over the component's centre (positive deltaY: away from the user).
    void wheel (juce::Component& c, float deltaY)
    {
        nextGesture();
        juce::MouseWheelDetails details{};
        details.deltaY = deltaY;
        peer().handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, centreOf (c), clock,
                                 details);
    }

    // A key to whatever holds the keyboard focus, or to the modal window that blocks it.
    bool key (const juce::KeyPress& k) { return peer().handleKeyPress (k); }

    void type (const juce::String& text)
    {
        for (int i = 0; i < text.length(); ++i)
            key (juce::KeyPress ((int)text[i], {}, text[i]));
    }

private:
    juce::ComponentPeer& peer() const
    {
        auto* p = window.getPeer();
        if (p == nullptr)
            throw std::runtime_error ("the hand's window is not on the screen");
        return *p;
    }

    void nextGesture() { clock += 1000; }

    void pen (juce::Point<float> at, bool down)
    {
        // The framework creates the pen's input source on its first event and drops that event.
        if (!penCreated)
            peer().handleMouseEvent (juce::MouseInputSource::InputSourceType::pen, at, {},
                                     juce::MouseInputSource::defaultPressure, 0.0f, clock);
        penCreated = true;

        clock += 10;
        peer().handleMouseEvent (juce::MouseInputSource::InputSourceType::pen, at,
                                 down ? juce::ModifierKeys::leftButtonModifier : juce::ModifierKeys(),
                                 juce::MouseInputSource::defaultPressure, 0.0f, clock);
    }

    juce::Component& window;
    juce::int64 clock = juce::Time::currentTimeMillis();
    bool penCreated = false;
};

// The popup menu window now open (waiting a little for the X server), or null.
inline juce::Component* openMenu()
{
    test_support::dispatchUntil ([] { return juce::Component::getCurrentlyModalComponent() != nullptr; });
    return juce::Component::getCurrentlyModalComponent();
}

// What an open menu offers, as a screen reader reads it.
struct MenuItems
{
    juce::StringArray titles;
    juce::String ticked;                               // empty when none is ticked
    std::vector<juce::AccessibilityHandler*> handlers; // one per title
};

inline MenuItems itemsOf (juce::Component& menu)
{
    MenuItems items;
    for (auto* child : menu.getChildren())
        if (auto* handler = child->getAccessibilityHandler())
            if (handler->getRole() == juce::AccessibilityRole::menuItem)
            {
                items.titles.add (handler->getTitle());
                items.handlers.push_back (handler);
                if (handler->getCurrentState().isChecked())
                    items.ticked = handler->getTitle();
            }
    return items;
}

// Chooses the item titled `title` from the menu now open as a user does from the keyboard (Down
// until it is highlighted, then Return), and delivers the menu's answer. What the menu offered is
// left in `seen` when asked for.
inline ::testing::AssertionResult chooseFromMenu (Hand& hand, const juce::String& title,
                                                  MenuItems* seen = nullptr)
{
    auto* menu = openMenu();
    if (menu == nullptr)
        return ::testing::AssertionFailure() << "no menu opened";

    auto items = itemsOf (*menu);
    if (seen != nullptr)
        *seen = items;

    const int index = items.titles.indexOf (title);
    if (index < 0)
    {
        hand.key (juce::KeyPress (juce::KeyPress::escapeKey));
        test_support::dispatchPendingMessages();
        return ::testing::AssertionFailure()
               << "no item \"" << title << "\" in " << items.titles.joinIntoString (", ");
    }

    auto* wanted = items.handlers[(size_t)index];
    for (int i = 0; i <= items.titles.size() && !wanted->hasFocus (false); ++i)
        hand.key (juce::KeyPress (juce::KeyPress::downKey));
    if (!wanted->hasFocus (false))
        return ::testing::AssertionFailure() << "the keys never reached \"" << title << "\"";

    hand.key (juce::KeyPress (juce::KeyPress::returnKey));
    test_support::dispatchUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; });
    test_support::dispatchPendingMessages();
    return ::testing::AssertionSuccess();
}

// Every parameter's normalised value, in the processor's order.
inline std::vector<float> parameterValues (juce::AudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* p : processor.getParameters())
        values.push_back (p->getValue());
    return values;
}

// The IDs of the parameters whose values differ from `before`.
inline juce::StringArray changedSince (juce::AudioProcessor& processor, const std::vector<float>& before)
{
    juce::StringArray ids;
    const auto& parameters = processor.getParameters();
    for (int i = 0; i < parameters.size(); ++i)
        if ((size_t)i >= before.size() || parameters[i]->getValue() != before[(size_t)i])
            if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameters[i]))
                ids.add (withId->paramID);
    return ids;
}
} // namespace overlay_hands
