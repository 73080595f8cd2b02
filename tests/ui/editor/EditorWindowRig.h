#pragma once

#include "processor/presets/PresetTestFolder.h"
#include "support/PendingMessages.h"
#include "ui/controls/ControlsTestSupport.h"
#include "ui/editor/EditorTestAccess.h"

#include <gtest/gtest.h>

// The editor as the standalone application shows it: a prepared processor, its editor as the
// content of a top-level window on the X display, and that window given the keyboard focus (with
// no window manager nobody else gives it). The user's presses reach it the way the X events do:
// through the window's peer, with the pointer moved to the same place first, so that whatever the
// framework asks of the pointer agrees with the event. Run under xvfb-run.
struct EditorWindowRig
{
    preset_testing::ScopedHome home; // the presets folder lies in a temporary folder
    OrvaneProcessor processor;
    std::unique_ptr<OrvaneEditor> editor;
    juce::DocumentWindow window{"ORVANE", juce::Colours::black, juce::DocumentWindow::allButtons};
    juce::ComponentPeer* peer = nullptr;

    EditorWindowRig()
    {
        processor.prepareToPlay (44100.0, 512);
        editor.reset (static_cast<OrvaneEditor*> (processor.createEditor()));
        window.setUsingNativeTitleBar (true);
        window.setContentNonOwned (editor.get(), true);
        window.setTopLeftPosition (0, 0);
        window.setVisible (true);
        peer = window.getPeer();
        // The window has the focus once the server says so and the window has taken it in
        // (its focus event handled: the window itself is then the focused component).
        if (peer != nullptr)
            focused = test_support::dispatchUntil (
                [this]
                {
                    peer->grabFocus();
                    return peer->isFocused() && window.hasKeyboardFocus (true);
                });
        test_support::dispatchPendingMessages();
    }

    ~EditorWindowRig()
    {
        releaseButtons();
        juce::PopupMenu::dismissAllActiveMenus();
        test_support::dispatchPendingMessages();
        window.clearContentComponent();
        editor.reset();
    }

    bool ready() const { return peer != nullptr && focused; }
    EditorTestAccess access() { return EditorTestAccess{*editor}; }

    // A point of a component, in the window's own coordinates (through every transform on the way).
    juce::Point<float> pointOf (juce::Component& c, juce::Point<float> local)
    {
        return peer->getComponent().getLocalPoint (&c, local);
    }
    juce::Point<float> centreOf (juce::Component& c)
    {
        return pointOf (c, c.getLocalBounds().getCentre().toFloat());
    }

    // The pointer moves (or drags, while a button is down) to a point of the window, 10 ms after
    // the last event; presses come a second after it.
    void moveTo (juce::Point<float> p) { sendAt (p, eventTime += 10); }
    void press (juce::Point<float> p)
    {
        moveTo (p);
        juce::ModifierKeys::currentModifiers =
            juce::ModifierKeys::currentModifiers.withFlags (juce::ModifierKeys::leftButtonModifier);
        sendAt (p, eventTime += 1000); // a second after the last: never a double click
    }
    void release (juce::Point<float> p)
    {
        moveTo (p);
        releaseButtons();
        moveTo (p);
    }
    void click (juce::Point<float> p)
    {
        press (p);
        release (p);
        test_support::dispatchPendingMessages();
    }
    void click (juce::Component& c) { click (centreOf (c)); }

    // Runs the message loop until the editor's refresh tick has come once after this call, as the
    // window brings it. The tick is seen by the processor's clip report, which it alone takes (and
    // which lights the meter's clip segment for a second); false when no tick came in time.
    bool nextTick()
    {
        processor.outputClipped.store (true);
        return test_support::dispatchUntil ([this] { return !processor.outputClipped.load(); });
    }

    // A key typed on the keyboard: it goes where the window's focus is, or to a modal menu.
    bool type (const juce::KeyPress& key)
    {
        const bool used = peer->handleKeyPress (key);
        test_support::dispatchPendingMessages();
        return used;
    }

private:
    void sendAt (juce::Point<float> p, juce::int64 time)
    {
        juce::Desktop::setMousePosition (peer->localToGlobal (p).roundToInt());
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p,
                                juce::ModifierKeys::currentModifiers, juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, time);
    }

    static void releaseButtons()
    {
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys::currentModifiers.withoutMouseButtons();
    }

    juce::int64 eventTime = juce::Time::currentTimeMillis();
    bool focused = false;
};

// The popup menu open on the screen, if any.
inline juce::Component* openMenu()
{
    auto* modal = juce::ModalComponentManager::getInstance();
    return modal->getNumModalComponents() > 0 ? modal->getModalComponent (0) : nullptr;
}

// The texts of the open menu's items, top to bottom, as the menu tells them to assistive software.
inline juce::StringArray openMenuItems()
{
    juce::StringArray texts;
    auto* menu = openMenu();
    if (menu == nullptr)
        return texts;

    std::vector<juce::Component*> items;
    for (auto* child : menu->getChildren())
        if (auto* handler = child->getAccessibilityHandler())
            if (handler->getRole() == juce::AccessibilityRole::menuItem)
                items.push_back (child);
    std::sort (items.begin(), items.end(), [] (auto* a, auto* b) { return a->getY() < b->getY(); });
    for (auto* item : items)
        texts.add (item->getAccessibilityHandler()->getTitle());
    return texts;
}
