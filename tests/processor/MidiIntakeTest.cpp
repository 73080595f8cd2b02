/*
 * Checks the path MIDI takes from the host buffer and the editor ring into layer 1's synthesizer.
 * A note-off keeps the pitch its note-on was given, even after transpose changes. A repeated
 * note-on closes the open note first, transposed notes stop at 127, and release velocities are
 * dropped. Editor messages follow the host's events at position zero, and an overflowing editor
 * ring ends in all-notes-off on all 16 channels. Wheel positions follow the block's last message,
 * and the timer tick replays host notes into the keyboard state without sending them back through
 * the editor ring.
 */
#include "support/LayerTestAccess.h"
#include "support/ProcessorHarness.h"
#include "support/ProcessorTestAccess.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
// Each test gets a freshly prepared processor, so no open note, ring content or flag carries over
// from another test.
class MidiIntakeTest : public ::testing::Test
{
protected:
    void SetUp() override { processor = makePreparedProcessor(); }

    // Renders one block with `midi` and returns what layer 1's synthesizer received.
    std::vector<Event> play (juce::MidiBuffer midi = {})
    {
        // `midi` is taken by value, so whatever render does to its buffer never reaches the
        // caller's buffer.
        render (*processor, midi);
        return eventsOf (LayerTestAccess::synthMidi (*processor->layers[0]));
    }

    // Read-only view of the processor's MIDI intake, used for the ring counts and the overflow and
    // reset flags.
    const MidiIntake& intake() const { return ProcessorTestAccess::midiIntake (*processor); }

    std::unique_ptr<OrvaneProcessor> processor;
};

// Builds a buffer from (sample position, message) pairs; the buffer sorts by position and keeps
// events at one position in the order they were added.
juce::MidiBuffer midiOf (std::initializer_list<std::pair<int, juce::MidiMessage>> events)
{
    juce::MidiBuffer midi;

    for (const auto& [position, message] : events)
        midi.addEvent (message, position);

    return midi;
}

using juce::MidiMessage;
// The cast makes noteOn and noteOff pick the 0..127 byte overload rather than the float one, which
// a plain int would leave ambiguous.
constexpr juce::uint8 vel (int v)
{
    return (juce::uint8)v;
}
} // namespace

TEST_F (MidiIntakeTest, NoteOffReleasesTheNoteThatItsNoteOnStarted)
{
    EXPECT_EQ (play (midiOf ({{0, MidiMessage::noteOn (1, 60, vel (100))}})),
               (std::vector<Event>{{0, 0x90, 60, 100}}));

    // Transpose changes while note 60 is open: its off at position 3 still carries 60, and only
    // the next note-on gets 60 + 5 = 65.
    setParam (*processor, "transpose", 5.0f);
    EXPECT_EQ (play (midiOf ({{3, MidiMessage::noteOff (1, 60, vel (0))}})),
               (std::vector<Event>{{3, 0x80, 60, 0}}));
    EXPECT_EQ (play (midiOf ({{0, MidiMessage::noteOn (1, 60, vel (90))}})),
               (std::vector<Event>{{0, 0x90, 65, 90}}));
}

TEST_F (MidiIntakeTest, RepeatedNoteOnClosesTheOpenNoteFirst)
{
    // With transpose 2, key 60 sounds as 62. The second on at position 100 first sends an off for
    // 62 at that same position, then the new on with velocity 80.
    setParam (*processor, "transpose", 2.0f);

    const auto received = play (
        midiOf ({{0, MidiMessage::noteOn (1, 60, vel (100))}, {100, MidiMessage::noteOn (1, 60, vel (80))}}));

    EXPECT_EQ (received, (std::vector<Event>{{0, 0x90, 62, 100}, {100, 0x80, 62, 0}, {100, 0x90, 62, 80}}));
}

TEST_F (MidiIntakeTest, TransposedNotesAreLimitedAndEachKeyReleasesItsOwnNote)
{
    // 120 + 12 = 132 and 125 + 12 = 137 both become 127. Each key still has its own off, so 127 is
    // released twice, at positions 2 and 3.
    setParam (*processor, "transpose", 12.0f);

    const auto received = play (midiOf ({{0, MidiMessage::noteOn (1, 120, vel (100))},
                                         {1, MidiMessage::noteOn (1, 125, vel (100))},
                                         {2, MidiMessage::noteOff (1, 120, vel (0))},
                                         {3, MidiMessage::noteOff (1, 125, vel (0))}}));

    EXPECT_EQ (
        received,
        (std::vector<Event>{{0, 0x90, 127, 100}, {1, 0x90, 127, 100}, {2, 0x80, 127, 0}, {3, 0x80, 127, 0}}));
}

TEST_F (MidiIntakeTest, ZeroVelocityNoteOnAndReleaseVelocityBothArriveAsPlainNoteOff)
{
    // Channel 2 shows as status 0x91 and 0x81. The zero-velocity on at 5 becomes an off, and the
    // release velocity of 64 at 7 arrives as 0.
    const auto received = play (midiOf ({{0, MidiMessage::noteOn (2, 60, vel (100))},
                                         {5, MidiMessage::noteOn (2, 60, vel (0))},
                                         {6, MidiMessage::noteOn (2, 61, vel (100))},
                                         {7, MidiMessage::noteOff (2, 61, vel (64))}}));

    EXPECT_EQ (received, (std::vector<Event>{
                             {0, 0x91, 60, 100}, {5, 0x81, 60, 0}, {6, 0x91, 61, 100}, {7, 0x81, 61, 0}}));
}

TEST_F (MidiIntakeTest, AllNotesOffForgetsOnlyItsOwnChannel)
{
    play (
        midiOf ({{0, MidiMessage::noteOn (3, 60, vel (100))}, {0, MidiMessage::noteOn (1, 60, vel (100))}}));
    setParam (*processor, "transpose", 5.0f);

    // All-notes-off on channel 3 (0xb2, controller 123) forgets that channel's open note, so its
    // later off is transposed by the new 5 to 65. Channel 1's note is still open and is released
    // as the 60 it started as.
    const auto received = play (midiOf ({{0, MidiMessage::allNotesOff (3)},
                                         {1, MidiMessage::noteOff (3, 60, vel (0))},
                                         {2, MidiMessage::noteOff (1, 60, vel (0))}}));

    EXPECT_EQ (received, (std::vector<Event>{{0, 0xb2, 123, 0}, {1, 0x82, 65, 0}, {2, 0x80, 60, 0}}));
}

TEST_F (MidiIntakeTest, EditorMessagesFollowIncomingEventsAtPositionZero)
{
    // Controller 7 is queued before the block. It lands after the host's position-0 event and
    // before the one at 9.
    processor->injectMidiFromUI (MidiMessage::controllerEvent (1, 7, 50));

    const auto received = play (midiOf (
        {{0, MidiMessage::controllerEvent (1, 10, 1)}, {9, MidiMessage::controllerEvent (1, 10, 2)}}));

    EXPECT_EQ (received, (std::vector<Event>{{0, 0xb0, 10, 1}, {0, 0xb0, 7, 50}, {9, 0xb0, 10, 2}}));
}

TEST_F (MidiIntakeTest, FullEditorRingDropsTheRestAndSendsAllNotesOffOnEveryChannel)
{
    // The ring takes 127 of the 128 pushes, so the last one overflows.
    for (int i = 0; i < 128; ++i)
        processor->injectMidiFromUI (MidiMessage::controllerEvent (1, 7, i));

    EXPECT_TRUE (intake().hasEditorOverflow());

    const auto received = play();
    ASSERT_EQ (received.size(), 127u + 16u);

    for (int i = 0; i < 127; ++i)
        EXPECT_EQ (received[(size_t)i], (Event{0, 0xb0, 7, i}));

    // Controller 123 on every status from 0xb0 to 0xbf follows the 127 queued messages. The
    // overflow flag is then cleared, and the next block brings nothing more.
    for (int channel = 0; channel < 16; ++channel)
        EXPECT_EQ (received[(size_t)(127 + channel)], (Event{0, 0xb0 + channel, 123, 0}));

    EXPECT_FALSE (intake().hasEditorOverflow());
    EXPECT_TRUE (play().empty());
}

TEST_F (MidiIntakeTest, WheelPositionsFollowTheLastMessageOfTheBlock)
{
    struct Case
    {
        MidiMessage message;
        float pitch, mod;
    };

    // The cases run on one processor, so each case starts from the values the one before left.
    // Pitch 0 gives -1 and 0x2000 gives 0. 0x3fff, here on channel 6, gives (16383 - 8192) / 8192
    // = 0.9998779296875. Mod wheel 127 gives 1 and leaves the pitch where it was. Controller 121
    // sets both back to 0.
    const Case cases[] = {
        {MidiMessage (0xe0, 0x00, 0x00), -1.0f, 0.0f},
        {MidiMessage (0xe0, 0x00, 0x40), 0.0f, 0.0f},
        {MidiMessage (0xe5, 0x7f, 0x7f), 0.9998779296875f, 0.0f},
        {MidiMessage::controllerEvent (4, 1, 127), 0.9998779296875f, 1.0f},
        {MidiMessage::controllerEvent (1, 121, 0), 0.0f, 0.0f},
    };

    for (const auto& c : cases)
    {
        processor->injectMidiFromUI (c.message);
        play();
        EXPECT_EQ (processor->pitchWheelValue.load(), c.pitch);
        EXPECT_EQ (processor->modWheelValue.load(), c.mod);
    }
}

TEST_F (MidiIntakeTest, OnScreenKeyboardPlaysThroughTheEditorRing)
{
    // Velocity 0.5 arrives as 64 and the note-off's 0.9 as 0. Both come through the editor ring at
    // position 0 on status 0x91 and 0x81.
    processor->keyboardState.noteOn (2, 64, 0.5f);
    processor->keyboardState.noteOff (2, 64, 0.9f);

    EXPECT_EQ (play(), (std::vector<Event>{{0, 0x91, 64, 64}, {0, 0x81, 64, 0}}));
}

TEST_F (MidiIntakeTest, TimerReplaysHostNotesIntoTheKeyboardWithoutEcho)
{
    play (midiOf ({{0, MidiMessage::noteOn (1, 60, vel (100))}, {10, MidiMessage::noteOn (4, 72, vel (1))}}));
    processor->timerCallback();

    EXPECT_TRUE (processor->keyboardState.isNoteOn (1, 60));
    EXPECT_TRUE (processor->keyboardState.isNoteOn (4, 72));
    // The replayed host notes sit in the keyboard state, yet nothing was queued back into the
    // editor ring.
    EXPECT_EQ (intake().getNumEditorMessagesWaiting(), 0);

    // All-notes-off on channel 4 clears 72 from the keyboard, while the pitch wheel message leaves
    // 60 held on channel 1.
    play (midiOf ({{0, MidiMessage::allNotesOff (4)}, {1, MidiMessage::pitchWheel (1, 0)}}));
    processor->timerCallback();

    EXPECT_TRUE (processor->keyboardState.isNoteOn (1, 60));
    EXPECT_FALSE (processor->keyboardState.isNoteOn (4, 72));
    EXPECT_EQ (intake().getNumEditorMessagesWaiting(), 0);
}

TEST_F (MidiIntakeTest, FullKeyboardRingClearsTheKeyboardOnTheNextTick)
{
    processor->keyboardState.noteOn (1, 30, 1.0f);
    play();

    juce::MidiBuffer flood;

    for (int i = 0; i < 512; ++i)
        flood.addEvent (MidiMessage::noteOn (1, 40 + i % 40, vel (100)), i);

    play (flood);
    EXPECT_TRUE (intake().isKeyboardResetPending());
    // 511 of the 512 note-ons fit the keyboard ring, so a reset is marked pending.
    EXPECT_EQ (intake().getNumHostNotesWaiting(), 511);

    processor->timerCallback();

    // The reset also clears note 30, which was held from the on-screen key before the flood.
    for (int note = 0; note < 128; ++note)
        EXPECT_FALSE (processor->keyboardState.isNoteOn (1, note)) << note;

    // After the tick both rings are empty, so the reset's note-offs are not queued for the editor
    // either.
    EXPECT_EQ (intake().getNumHostNotesWaiting(), 0);
    EXPECT_EQ (intake().getNumEditorMessagesWaiting(), 0);
}
