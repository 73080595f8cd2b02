#include "support/LayerTestAccess.h"
#include "support/PendingMessages.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

using namespace testing_support;

// The on-screen keyboard reaches the processor as a keyboard-state listener. The keyboard state
// itself passes any channel it is given, so the processor turns each key into a valid channel
// message of its own.
TEST (OnScreenKeyboardTest, KeysBecomeNotesOnAValidChannel)
{
    struct Case
    {
        int channel, note;
        float velocity;
        Event on, off;
    };

    const Case cases[]{
        {1, 60, 0.5f, {0, 0x90, 60, 64}, {0, 0x80, 60, 0}},
        {16, 61, 1.0f, {0, 0x9f, 61, 127}, {0, 0x8f, 61, 0}},
        {0, 62, 0.5f, {0, 0x90, 62, 64}, {0, 0x80, 62, 0}},
        {-5, 63, 0.5f, {0, 0x90, 63, 64}, {0, 0x80, 63, 0}},
        {17, 64, 0.5f, {0, 0x9f, 64, 64}, {0, 0x8f, 64, 0}},
        {200, 65, 0.5f, {0, 0x9f, 65, 64}, {0, 0x8f, 65, 0}},
        {3, 200, 7.0f, {0, 0x92, 200 & 127, 127}, {0, 0x82, 200 & 127, 0}},
    };

    for (const auto& c : cases)
    {
        auto processor = makePreparedProcessor();

        // The listener base is private: a C-style cast reaches it as the keyboard state does.
        auto& listener = (juce::MidiKeyboardState::Listener&)*processor;
        listener.handleNoteOn (&processor->keyboardState, c.channel, c.note, c.velocity);
        listener.handleNoteOff (&processor->keyboardState, c.channel, c.note, 0.3f);

        render (*processor);
        EXPECT_EQ (eventsOf (LayerTestAccess::synthMidi (*processor->layers[0])),
                   (std::vector<Event>{c.on, c.off}))
            << "channel " << c.channel << ", note " << c.note;
    }
}

// The host's notes reach the keyboard state through the replay tick, delivered by the message
// loop. At rest the tick slows down; the first note after the pause still arrives, and the tick
// is quick again while notes come in.
TEST (OnScreenKeyboardTest, HostNotesReachTheKeyboardAlsoAfterTheReplayTickSlowedAtRest)
{
    auto processor = makePreparedProcessor();
    EXPECT_EQ (processor->getTimerInterval(), OrvaneProcessor::replayIntervalMs);
    ASSERT_TRUE (test_support::dispatchUntil (
        [&] { return processor->getTimerInterval() == OrvaneProcessor::idleReplayIntervalMs; }, 3000));

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (3, 60, 0.8f), 0);
    render (*processor, midi);
    EXPECT_TRUE (test_support::dispatchUntil ([&] { return processor->keyboardState.isNoteOn (3, 60); }, 1000));
    EXPECT_EQ (processor->getTimerInterval(), OrvaneProcessor::replayIntervalMs);

    midi.clear();
    midi.addEvent (juce::MidiMessage::noteOff (3, 60), 0);
    render (*processor, midi);
    EXPECT_TRUE (test_support::dispatchUntil ([&] { return !processor->keyboardState.isNoteOn (3, 60); }, 1000));
}
