/*
 * Tests OrvaneKeyboard in a real desktop window, set up as the front panel does. A press picks a
 * note from 24 to 95 in the shared MidiKeyboardState. Every press, drag and release calls
 * onInteraction, even away from the keys. The component draws nothing and is not opaque.
 */
#include "ui/controls/plain/OrvaneKeyboard.h"

#include "ui/controls/ControlsTestSupport.h"

#include <gtest/gtest.h>

using namespace controls_testing;

namespace
{
// Configured as the front panel does it, on a window: the framework's keyboard finds a key only
// where the component really is on screen, so these tests need an X server.
void configure (OrvaneKeyboard& keyboard, juce::Component& parent)
{
    ASSERT_TRUE (haveDisplay());
    parent.setBounds (20, 20, 1000, 100);
    parent.addAndMakeVisible (keyboard);
    parent.addToDesktop (0);
    parent.setVisible (true);
    // Notes 24 to 95 are six octaves starting on a C, 42 white keys, so a key width of 928 / 42
    // fills the 928-pixel width exactly.
    keyboard.setAvailableRange (24, 95);
    keyboard.setKeyWidth (928.0f / 42.0f);
    keyboard.setBlackNoteLengthProportion (0.534f);
    keyboard.setScrollButtonsVisible (false);
    // Alpha 0, as on the panel; the paint test raises it to 1 to show that nothing is drawn
    // anyway.
    keyboard.setAlpha (0.0f);
    keyboard.setSize (928, 73);
}
} // namespace

TEST (OrvaneKeyboardTest, EdgeColumnsPlayTheEndsOfTheRange)
{
    juce::MidiKeyboardState state;
    OrvaneKeyboard keyboard (state);
    juce::Component parent;
    configure (keyboard, parent);
    EXPECT_EQ (keyboard.getLowestVisibleKey(), 24);
    EXPECT_FALSE (keyboard.isOpaque());

    int interactions = 0;
    keyboard.onInteraction = [&] { ++interactions; };

    // Both probes are at y 70, below the black keys, which end at 0.534 of 73, about 39. The first
    // and last pixel columns play the lowest and highest notes.
    for (auto [x, note] : {std::pair{0.0f, 24}, std::pair{927.0f, 95}})
    {
        SCOPED_TRACE (note);
        const juce::Point<float> at (x, 70.0f);
        keyboard.mouseDown (mouseEvent (keyboard, at));
        // Notes sound on MIDI channel 1; the release is checked on all 16 channels.
        EXPECT_TRUE (state.isNoteOn (1, note));
        keyboard.mouseUp (mouseEvent (keyboard, at));
        EXPECT_FALSE (state.isNoteOnForChannels (0xffff, note));
    }
    // One call for each of the two presses and the two releases.
    EXPECT_EQ (interactions, 4);
}

TEST (OrvaneKeyboardTest, InteractionIsReportedWithoutAKeyAndNothingIsDrawn)
{
    juce::MidiKeyboardState state;
    OrvaneKeyboard keyboard (state);
    juce::Component parent;
    configure (keyboard, parent);
    int interactions = 0;
    keyboard.onInteraction = [&] { ++interactions; };

    const juce::Point<float> outside (-10.0f, 30.0f);
    keyboard.mouseDown (mouseEvent (keyboard, outside));
    keyboard.mouseDrag (dragEvent (keyboard, outside, {-20.0f, 30.0f}));
    keyboard.mouseUp (dragEvent (keyboard, outside, {-20.0f, 30.0f}));
    // A press, a drag and a release outside the keys each report an interaction, yet no note
    // sounds on any channel.
    EXPECT_EQ (interactions, 3);
    for (int note = 0; note < 128; ++note)
        EXPECT_FALSE (state.isNoteOnForChannels (0xffff, note));

    keyboard.setAlpha (1.0f);
    juce::Image image (juce::Image::ARGB, 928, 73, true);
    juce::Graphics g (image);
    keyboard.paintEntireComponent (g, false);
    // Every seventh column of row 40 stays fully transparent.
    for (int x = 0; x < 928; x += 7)
        ASSERT_EQ (image.getPixelAt (x, 40).getAlpha(), 0);
}

TEST (OrvaneKeyboardTest, PlaysIntoTheProcessorsKeyboardState)
{
    OrvaneProcessor processor;
    OrvaneKeyboard keyboard (processor.keyboardState);
    juce::Component parent;
    configure (keyboard, parent);
    keyboard.mouseDown (mouseEvent (keyboard, {470.0f, 70.0f}));
    int held = 0;
    for (int note = 24; note <= 95; ++note)
        held += processor.keyboardState.isNoteOnForChannels (0xffff, note) ? 1 : 0;
    // A press in the middle holds exactly one note in the processor's own keyboard state.
    EXPECT_EQ (held, 1);
    keyboard.mouseUp (mouseEvent (keyboard, {470.0f, 70.0f}));
}
