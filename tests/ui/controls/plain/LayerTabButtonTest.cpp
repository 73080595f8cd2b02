/*
 * Checks that LayerTabButton treats a right-button press or a Control-left press as a menu
 * request. Such a press calls onPopupMenu when it is set, never calls onClick and never shows the
 * button as pressed. An ordinary press still clicks.
 */
#include "ui/controls/plain/LayerTabButton.h"

#include "ui/controls/ControlsTestSupport.h"

#include <gtest/gtest.h>

using namespace controls_testing;

TEST (LayerTabButtonTest, MenuPressCallsTheMenuAndNeverClicks)
{
    struct Case
    {
        const char* name;
        juce::ModifierKeys mods;
        bool withAction;
    };
    const Case cases[] = {
        {"right button", juce::ModifierKeys::rightButtonModifier, true},
        {"Control press",
         juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier),
         true},
        {"right button, no action", juce::ModifierKeys::rightButtonModifier, false},
        {"Control press, no action",
         juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier),
         false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LayerTabButton tab ("B");
        tab.setSize (16, 18);
        tab.setVisible (true);
        EXPECT_EQ (tab.getButtonText(), "B");
        int menus = 0, clicks = 0;
        // Without onPopupMenu, a menu press must still not fall through to a click.
        if (c.withAction)
            tab.onPopupMenu = [&] { ++menus; };
        tab.onClick = [&] { ++clicks; };

        const juce::Point<float> at (8, 9);
        tab.mouseDown (mouseEvent (tab, at, c.mods));
        EXPECT_EQ (tab.getState(), juce::Button::buttonNormal) << "not shown as pressed";
        // mouseUp is called through the Component base, where it is public; the virtual call still
        // reaches the button's own handler.
        static_cast<juce::Component&> (tab).mouseUp (mouseEvent (tab, at, c.mods));

        EXPECT_EQ (menus, c.withAction ? 1 : 0);
        EXPECT_EQ (clicks, 0);
    }
}

TEST (LayerTabButtonTest, OrdinaryPressClicks)
{
    LayerTabButton tab ("A");
    tab.setSize (16, 18);
    tab.setVisible (true);
    int menus = 0, clicks = 0;
    tab.onPopupMenu = [&] { ++menus; };
    tab.onClick = [&] { ++clicks; };
    // An ordinary click must call onClick once and leave the menu alone.
    clickButton (tab);
    EXPECT_EQ (clicks, 1);
    EXPECT_EQ (menus, 0);
}
