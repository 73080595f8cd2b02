#pragma once

#include "support/PendingMessages.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>
#include <vector>

// A user's hands on a window that is on the desktop (under an X server). Pointer moves, presses,
// drags and wheel turns go in through the window's peer, where the platform's events arrive, so
// the framework itself finds the component under the pointer, sends enter and exit, tells the
// mouse listeners and counts clicks; keys go to the focused component the same way; a popup menu
// is answered from its keyboard. The events carry their own clock, presses further apart than a
// double-click. Nothing here reads or waits on the real pointer: keep it off the window (and off
// the menus) with parkRealPointer, or a menu may highlight the item under it.
namespace user_gestures
{
class Hands
{
public:
    // `window`: the component that is on the desktop, or any component inside it.
    explicit Hands (juce::Component& window)
        : peer (window.getPeer())
    {
        jassert (peer != nullptr); // not on the desktop
    }

    static juce::Point<float> centreOf (const juce::Component& c)
    {
        return c.getLocalBounds().toFloat().getCentre();
    }

    // The pointer over `c` at `local` (in c's own coordinates), no button held.
    void moveTo (juce::Component& c, juce::Point<float> local)
    {
        now += stepMs;
        send (c, local, {});
    }
    void moveTo (juce::Component& c) { moveTo (c, centreOf (c)); }

    void press (juce::Component& c, juce::Point<float> local, juce::ModifierKeys buttons = leftButton())
    {
        moveTo (c, local);
        now += pressGapMs;
        send (c, local, buttons);
    }
    void release (juce::Component& c, juce::Point<float> local)
    {
        now += stepMs;
        send (c, local, {});
    }

    void click (juce::Component& c, juce::Point<float> local, juce::ModifierKeys buttons = leftButton())
    {
        press (c, local, buttons);
        release (c, local);
    }
    void click (juce::Component& c) { click (c, centreOf (c)); }

    // Presses at `local`, moves by `delta` in `steps` even steps and lets go there.
    void drag (juce::Component& c, juce::Point<float> local, juce::Point<float> delta, int steps = 4)
    {
        press (c, local);
        for (int i = 1; i <= steps; ++i)
        {
            now += stepMs;
            send (c, local + delta * ((float)i / (float)steps), leftButton());
        }
        release (c, local + delta);
    }
    void drag (juce::Component& c, juce::Point<float> delta) { drag (c, centreOf (c), delta); }

    // A wheel turn over `c`: a positive deltaY turns the wheel up (away from the user).
    void wheel (juce::Component& c, float deltaY, juce::Point<float> local)
    {
        now += pressGapMs; // a slider takes one turn per event time
        juce::MouseWheelDetails details;
        details.deltaX = 0.0f;
        details.deltaY = deltaY;
        details.isReversed = false;
        details.isSmooth = false;
        details.isInertial = false;
        peer->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, inPeer (c, local), now,
                                details);
    }
    void wheel (juce::Component& c, float deltaY) { wheel (c, deltaY, centreOf (c)); }

    // Gives the window the keyboard focus and `c` the focus inside it; false when the X server has
    // not handed the focus over in time.
    bool focus (juce::Component& c)
    {
        return test_support::dispatchUntil (
            [&]
            {
                peer->grabFocus();
                c.grabKeyboardFocus();
                return peer->isFocused() && c.hasKeyboardFocus (true);
            });
    }

    // Types `text` into the focused component, one key at a time; then `last` (Return by default,
    // none for an empty key).
    void type (const juce::String& text, juce::KeyPress last = juce::KeyPress (juce::KeyPress::returnKey))
    {
        for (auto ch : text)
            peer->handleKeyPress (juce::KeyPress ((int)ch, {}, ch));
        if (last.isValid())
            peer->handleKeyPress (last);
        test_support::dispatchPendingMessages(); // a text editor answers Return with a posted message
    }

    static juce::ModifierKeys leftButton() { return juce::ModifierKeys::leftButtonModifier; }

private:
    static constexpr juce::int64 stepMs = 16, pressGapMs = 1000;

    juce::Point<float> inPeer (juce::Component& c, juce::Point<float> local) const
    {
        return peer->getComponent().getLocalPoint (&c, local);
    }

    void send (juce::Component& c, juce::Point<float> local, juce::ModifierKeys buttons)
    {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inPeer (c, local), buttons,
                                juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, now);
    }

    juce::ComponentPeer* peer;
    juce::int64 now = juce::Time::currentTimeMillis();
};

// Moves the X server's pointer to the bottom right corner of the screens, away from windows put at
// the top left and from the menus they open.
inline void parkRealPointer()
{
    const auto area = juce::Desktop::getInstance().getDisplays().getTotalBounds (true);
    juce::Desktop::setMousePosition (area.getBottomRight() - juce::Point<int> (1, 1));
}

// The popup menu window open now, waiting for the X server a little; null when none opens.
inline juce::Component* openMenu (int timeoutMs = 2000)
{
    test_support::dispatchUntil ([] { return juce::Component::getCurrentlyModalComponent() != nullptr; },
                                 timeoutMs);
    return juce::Component::getCurrentlyModalComponent();
}

// The texts of the items an open menu window shows, in order, and whether each can be chosen.
inline std::vector<std::pair<juce::String, bool>> menuItems (juce::Component& menuWindow)
{
    std::vector<std::pair<juce::String, bool>> items;
    for (auto* item : menuWindow.getChildren())
        if (auto* handler = item->getAccessibilityHandler())
            items.emplace_back (handler->getTitle(), handler->getRole() != juce::AccessibilityRole::ignored);
    return items;
}

// Chooses the item with this text in the open menu from the keyboard (down to it, then Return)
// and delivers the menu's answer. False, with the menu dismissed, when no menu is open or it has
// no such item that can be chosen.
inline bool chooseMenuItem (const juce::String& text)
{
    auto* menu = openMenu();
    if (menu == nullptr)
        return false;

    int downs = 0;
    bool found = false;
    for (const auto& [itemText, enabled] : menuItems (*menu))
    {
        if (!enabled)
            continue;
        ++downs;
        if (itemText == text)
        {
            found = true;
            break;
        }
    }

    const auto key = [menu] (int code)
    {
        const juce::KeyPress press (code);
        if (auto* menuPeer = menu->getPeer())
            menuPeer->handleKeyPress (press);
        else
            menu->keyPressed (press);
    };
    if (found)
    {
        for (int i = 0; i < downs; ++i)
            key (juce::KeyPress::downKey);
        key (juce::KeyPress::returnKey);
    }
    else
        juce::PopupMenu::dismissAllActiveMenus();

    test_support::dispatchPendingMessages();
    return found;
}
} // namespace user_gestures
