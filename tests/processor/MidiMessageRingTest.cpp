/*
 * Checks that a ring with N slots accepts N - 1 messages and push returns false when it is full.
 * read passes messages to the callback in push order, also after the indices wrap, and takes only
 * the count asked for; discardAll empties the ring.
 */
#include "processor/MidiMessageRing.h"

#include <gtest/gtest.h>

#include <vector>

TEST (MidiMessageRingTest, HoldsOneLessThanItsSlotsAndKeepsOrderAcrossTheWrap)
{
    MidiMessageRing<8> ring;
    std::vector<int> values;
    auto collect = [&values] (const juce::MidiMessage& m) { values.push_back (m.getControllerValue()); };

    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE (ring.push (juce::MidiMessage::controllerEvent (1, 7, i)));

    EXPECT_FALSE (ring.push (juce::MidiMessage::controllerEvent (1, 7, 99)));
    EXPECT_EQ (ring.getNumReady(), 7);

    // Reading 5 of the 7 leaves 2. Pushing 7 to 11 fills the ring back to 7 and runs its indices
    // past the last slot.
    ring.read (5, collect);
    for (int i = 7; i < 12; ++i)
        EXPECT_TRUE (ring.push (juce::MidiMessage::controllerEvent (1, 7, i)));

    ring.read (ring.getNumReady(), collect);

    EXPECT_EQ (values, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ (ring.getNumReady(), 0);
}

TEST (MidiMessageRingTest, ReadTakesOnlyTheCountAskedFor)
{
    MidiMessageRing<128> ring;

    for (int i = 0; i < 10; ++i)
        ring.push (juce::MidiMessage::noteOn (1, 60 + i, (juce::uint8)100));

    int seen = 0;
    ring.read (4, [&seen] (const juce::MidiMessage&) { ++seen; });
    EXPECT_EQ (seen, 4);
    EXPECT_EQ (ring.getNumReady(), 6);

    ring.discardAll();
    EXPECT_EQ (ring.getNumReady(), 0);
}
