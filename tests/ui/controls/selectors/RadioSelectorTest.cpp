/*
 * Tests a row of radio-style buttons bound to one choice parameter through the processor's state
 * tree. Each test builds a RadioSelector on a parameter, then drives it by sizing it, clicking its
 * buttons, flipping its dark flag or writing the parameter directly. The checks cover the split of
 * the width, the connected edges, the fill and text colours read back from each button, the
 * gestures recorded on a write, and which button lights for values outside the button count. Fill
 * and text are read through the button's own colour ids, so they reflect what updateColours last
 * set.
 */
#include "ui/controls/selectors/RadioSelector.h"

#include "ui/controls/ControlsTestSupport.h"
#include "ui/controls/look/LookHintKeys.h"
#include "ui/controls/look/OrvaneColors.h"

#include <gtest/gtest.h>

using namespace controls_testing;

namespace
{
class RadioSelectorTest : public ProcessorTest
{
protected:
    // Reads the colour set on button i itself, which is what the selector sets when it restyles.
    juce::Colour fillOf (const RadioSelector& s, int i)
    {
        return s.buttons[(size_t)i].findColour (juce::TextButton::buttonColourId);
    }
    juce::Colour textOf (const RadioSelector& s, int i)
    {
        return s.buttons[(size_t)i].findColour (juce::TextButton::textColourOffId);
    }
};
} // namespace

TEST_F (RadioSelectorTest, WidthsAddUpAndEdgesConnect)
{
    RadioSelector selector (processor.apvts, "filter_routing", {"A", "B", "C"}, nullptr);
    // 100 pixels over three buttons gives 33 each, and the last button takes the 1-pixel
    // remainder, so its width is 34 and its edge reaches 100.
    selector.setSize (100, 20);
    EXPECT_EQ (selector.buttons[0].getBounds(), juce::Rectangle<int> (0, 0, 33, 20));
    EXPECT_EQ (selector.buttons[1].getBounds(), juce::Rectangle<int> (33, 0, 33, 20));
    EXPECT_EQ (selector.buttons[2].getBounds(), juce::Rectangle<int> (66, 0, 34, 20));
    EXPECT_EQ (selector.buttons[0].getConnectedEdgeFlags(), juce::Button::ConnectedOnRight);
    EXPECT_EQ (selector.buttons[1].getConnectedEdgeFlags(),
               juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    // Only the inner edges are connected, so the outer corners stay rounded.
    EXPECT_EQ (selector.buttons[2].getConnectedEdgeFlags(), juce::Button::ConnectedOnLeft);
    // The selector holds more buttons than labels; the unused fourth stays hidden.
    EXPECT_FALSE (selector.buttons[3].isVisible());
}

TEST_F (RadioSelectorTest, ClicksWriteOneGestureAndRestyle)
{
    RadioSelector selector (processor.apvts, "voice_mode", {"POLY", "MONO", "UNISON", "P-UNI"}, nullptr);
    // The colours are set only when updateColours runs, so it is called after the dark flag is
    // changed.
    selector.dark = true;
    selector.updateColours();
    selector.setSize (200, 20);

    EXPECT_EQ (fillOf (selector, 0), juce::Colour (0x40D4A843u));
    EXPECT_EQ (fillOf (selector, 1), juce::Colour (0xFF302C28u));
    EXPECT_EQ (textOf (selector, 1), juce::Colours::white);
    EXPECT_TRUE (LookHintKeys::dark.of (selector.buttons[1]));

    // The parameter starts at 0, which lights the first button.
    clickButton (selector.buttons[0]); // lit already: writes nothing, colours kept
    EXPECT_EQ (gestures.totalBegins(), 0);
    EXPECT_EQ (fillOf (selector, 0), juce::Colour (0x40D4A843u));

    // A new choice makes one begin/end gesture pair and moves the lit fill from button 0 to button
    // 2.
    clickButton (selector.buttons[2]);
    EXPECT_EQ (plainValue ("voice_mode"), 2.0f);
    EXPECT_EQ (gestures.beginsOf (&parameter ("voice_mode")), 1);
    EXPECT_EQ (gestures.endsOf (&parameter ("voice_mode")), 1);
    EXPECT_EQ (fillOf (selector, 2), juce::Colour (0x40D4A843u));
    EXPECT_EQ (fillOf (selector, 0), juce::Colour (0xFF302C28u));

    // Switching to light mode recolours both the lit and the unlit buttons and clears the dark
    // hint on each one.
    selector.dark = false;
    selector.updateColours();
    EXPECT_EQ (fillOf (selector, 2), juce::Colour (0x1FD4A843u));
    EXPECT_EQ (fillOf (selector, 0), OrvaneColors::PANEL_BG);
    EXPECT_EQ (textOf (selector, 0), OrvaneColors::TEXT_PRIMARY);
    EXPECT_FALSE (LookHintKeys::dark.of (selector.buttons[0]));
}

TEST_F (RadioSelectorTest, UpdatesBeyondTheButtonsLightTheEnds)
{
    // Four values, two buttons: 2 and 3 light the last one.
    RadioSelector selector (processor.apvts, "voice_mode", {"A", "B"}, nullptr);
    // With four values and two buttons, value 3 is past the last index and lights the last button.
    setPlainValue ("voice_mode", 3.0f);
    EXPECT_TRUE (selector.buttons[1].getToggleState());
    setPlainValue ("voice_mode", 0.0f);
    EXPECT_TRUE (selector.buttons[0].getToggleState());
    EXPECT_FALSE (selector.buttons[1].getToggleState());

    // A parameter whose range starts below zero: negative values light the first.
    RadioSelector transpose (processor.apvts, "transpose", {"A", "B", "C"}, nullptr);
    // On transpose, -5 lies below the first index and lights button 0, while 7 lies past the third
    // and lights button 2.
    setPlainValue ("transpose", -5.0f);
    EXPECT_TRUE (transpose.buttons[0].getToggleState());
    setPlainValue ("transpose", 7.0f);
    EXPECT_TRUE (transpose.buttons[2].getToggleState());
}
