#include "support/LayerTestAccess.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

using namespace testing_support;

// All Sound Off (120) and All Notes Off (123) close every open note of their channel, so a later
// note-off is transposed afresh instead of releasing the stored note. Only All Notes Off also
// releases the on-screen keyboard's keys of that channel; both reach the layers unchanged.
TEST (AllNotesOffTest, ClosesTheChannelsOpenNotesAndOnlyAllNotesOffClearsItsKeys)
{
    for (const int controller : {120, 123})
    {
        auto processor = makePreparedProcessor();
        auto& keyboard = processor->keyboardState;
        const auto velocity = (juce::uint8)100;

        juce::MidiBuffer press;
        press.addEvent (juce::MidiMessage::noteOn (3, 60, velocity), 0);
        press.addEvent (juce::MidiMessage::noteOn (3, 62, velocity), 0);
        press.addEvent (juce::MidiMessage::noteOn (1, 60, velocity), 0);
        press.addEvent (juce::MidiMessage::noteOn (1, 64, velocity), 0);
        render (*processor, press);
        processor->timerCallback();
        ASSERT_TRUE (keyboard.isNoteOn (3, 62));

        setParam (*processor, "transpose", 5.0f);
        juce::MidiBuffer release;
        release.addEvent (juce::MidiMessage::controllerEvent (3, controller, 0), 0);
        release.addEvent (juce::MidiMessage::noteOff (3, 60), 1);
        release.addEvent (juce::MidiMessage::noteOff (1, 60), 2);
        render (*processor, release);

        EXPECT_EQ (eventsOf (LayerTestAccess::synthMidi (*processor->layers[0])),
                   (std::vector<Event>{{0, 0xb2, controller, 0}, {1, 0x82, 65, 0}, {2, 0x80, 60, 0}}))
            << "controller " << controller;

        processor->timerCallback();
        EXPECT_EQ (keyboard.isNoteOn (3, 62), controller == 120) << "controller " << controller;
        EXPECT_TRUE (keyboard.isNoteOn (1, 64)) << "controller " << controller;
    }
}
