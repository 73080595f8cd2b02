/*
 * Drives layer 0 of a prepared processor through its voice modes by parameter and MIDI. send
 * renders one block with its messages at sample 0 and returns the events the layer's synthesizer
 * received after the mode's handling, so the tests compare what the mode turned the input into.
 * setMode writes voice_mode and unison_voices, then renders an empty block so the change is in
 * force before the next send. soundingVoices lists the active voices, from which the tests read
 * counts, channels, notes and envelope stages.
 */
#include "layer/LayerEngine.h"
#include "support/LayerTestAccess.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <set>

using namespace testing_support;

namespace
{
// Every message goes at the same position, so the synthesizer receives them in the order listed.
juce::MidiBuffer midiOf (std::initializer_list<juce::MidiMessage> messages, int position = 0)
{
    juce::MidiBuffer midi;

    for (const auto& m : messages)
        midi.addEvent (m, position);

    return midi;
}

// Note-ons default to velocity 100 on channel 1, as do the other helpers' channels.
juce::MidiMessage on (int note, int velocity = 100, int channel = 1)
{
    return juce::MidiMessage::noteOn (channel, note, (juce::uint8)velocity);
}

juce::MidiMessage off (int note, int channel = 1)
{
    return juce::MidiMessage::noteOff (channel, note);
}

juce::MidiMessage cc (int controller, int value, int channel = 1)
{
    return juce::MidiMessage::controllerEvent (channel, controller, value);
}

class VoiceModesTest : public ::testing::Test
{
protected:
    // Renders one block with `messages` at sample 0; returns what the synthesizer received.
    std::vector<Event> send (std::initializer_list<juce::MidiMessage> messages)
    {
        auto midi = midiOf (messages);
        render (*processor, midi);
        return eventsOf (LayerTestAccess::synthMidi (engine));
    }

    void setMode (int mode, int unisonVoices = 4)
    {
        setParam (*processor, "voice_mode", (float)mode);
        setParam (*processor, "unison_voices", (float)unisonVoices);
        render (*processor);
    }

    std::vector<OrvaneVoice*> soundingVoices()
    {
        std::vector<OrvaneVoice*> result;

        for (auto* voice : LayerTestAccess::voices (engine))
            if (voice->isVoiceActive())
                result.push_back (voice);

        return result;
    }

    // processor is declared before engine, so it is already constructed when engine binds to its
    // first layer.
    std::unique_ptr<OrvaneProcessor> processor = makePreparedProcessor();
    LayerEngine& engine = *processor->layers[0];
};
} // namespace

TEST_F (VoiceModesTest, VoicesPerNoteFollowModeAndUnisonCountOneChannelEach)
{
    struct Case
    {
        int mode, unisonVoices, perNote;
    };

    // Each case is mode, unison count and the expected voices per note. Modes 0 and 1 give one
    // voice whatever the count; mode 2 uses the count with at least two (1 gives 2, 3 gives 3);
    // mode 3 gives 2, 4 or 8 (3 gives 2, 6 gives 4, 7 and 16 give 8).
    const Case cases[] = {{0, 8, 1}, {1, 8, 1}, {2, 1, 2}, {2, 2, 2}, {2, 3, 3}, {2, 16, 16},
                          {3, 3, 2}, {3, 4, 4}, {3, 6, 4}, {3, 7, 8}, {3, 16, 8}};

    for (const auto& c : cases)
    {
        setMode (c.mode, c.unisonVoices);
        send ({on (60)});
        const auto voices = soundingVoices();
        ASSERT_EQ ((int)voices.size(), c.perNote) << "mode " << c.mode << ", unison " << c.unisonVoices;

        std::set<int> channels;

        for (auto* v : voices)
            channels.insert (v->getPlayingChannel());

        EXPECT_EQ ((int)channels.size(), c.perNote) << "one voice per channel";
        // As many distinct channels as voices, with N as the highest, means the channels are
        // exactly 1 to N.
        EXPECT_EQ (*channels.rbegin(), c.perNote) << "channels 1..N";

        // (mode + 1) % 4 always differs from the case's mode.
        setParam (*processor, "voice_mode", (float)((c.mode + 1) % 4)); // cut before the next case
        render (*processor);
    }
}

TEST_F (VoiceModesTest, UnisonSpreadsDetuneAndPanAcrossItsChannelsAndScalesTheGain)
{
    setParam (*processor, "unison_detune", 40.0f);
    setParam (*processor, "stereo_spread", 0.8f);
    setMode (2, 2);
    send ({on (60)});

    for (auto* v : soundingVoices())
    {
        // The channel-1 voice takes the negative side. A detune of 40 gives ±0.2, a spread of 0.8
        // gives pans of 0.1 and 0.9, and two voices scale the gain by 1 / 2^0.25, about 0.841.
        const float t = v->getPlayingChannel() == 1 ? -1.0f : 1.0f;
        EXPECT_FLOAT_EQ (LayerTestAccess::unisonDetune (*v), t * 0.2f);
        EXPECT_FLOAT_EQ (LayerTestAccess::unisonPan (*v), 0.5f + t * 0.4f);
        EXPECT_FLOAT_EQ (LayerTestAccess::voiceGain (*v), 1.0f / std::pow (2.0f, 0.25f));
    }

    setParam (*processor, "unison_detune", 0.0f); // moves sounding voices at the next block
    render (*processor);

    for (auto* v : soundingVoices())
        EXPECT_EQ (LayerTestAccess::unisonDetune (*v), 0.0f);
}

TEST_F (VoiceModesTest, PolyUnisonFansEveryMessageOutToItsChannels)
{
    setMode (3, 4);
    // Every message arrives on channel 5; the expected status bytes 0x90 | k to 0x80 | k for k = 0
    // to 3 are channels 1 to 4. All four copies of one message come before the next message's
    // copies.
    const auto events = send ({on (60, 127, 5), cc (1, 64, 5), off (60, 5)});

    std::vector<Event> expected;

    for (int k = 0; k < 4; ++k)
        expected.push_back ({0, 0x90 | k, 60, 127});
    for (int k = 0; k < 4; ++k)
        expected.push_back ({0, 0xb0 | k, 1, 64});
    for (int k = 0; k < 4; ++k)
        expected.push_back ({0, 0x80 | k, 60, 0});

    EXPECT_EQ (events, expected);
}

TEST_F (VoiceModesTest, MonoPlaysTheLastHeldNoteAndGlidesFromTheOneItLeaves)
{
    setMode (1);
    // About 261.63 Hz for C4 (note 60) and 329.63 Hz for E4 (note 64).
    const float c4 = 440.0f * std::pow (2.0f, -9.0f / 12.0f), e4 = 440.0f * std::pow (2.0f, -5.0f / 12.0f);

    send ({on (60, 90)});
    // A new mono note first sends controller 120 with value 0 to the synthesizer, then the note,
    // and the glide starts from the note it left.
    EXPECT_EQ (send ({on (64, 100)}), (std::vector<Event>{{0, 0xb0, 120, 0}, {0, 0x90, 64, 100}}));
    EXPECT_NEAR (LayerTestAccess::glideSourceFrequency (engine), c4, 0.01f);

    // Release E: C takes over with its own velocity, legato, gliding from E.
    EXPECT_EQ (send ({off (64)}), (std::vector<Event>{{0, 0xb0, 120, 0}, {0, 0x90, 60, 90}}));
    EXPECT_TRUE (LayerTestAccess::legatoNote (*LayerTestAccess::voices (engine)[0]));
    EXPECT_NEAR (LayerTestAccess::glideSourceFrequency (engine), e4, 0.01f);
    EXPECT_EQ (LayerTestAccess::currentMonoNote (engine), 60);

    // Releasing the last held key sends a plain note-off and clears both the glide source and the
    // current note.
    EXPECT_EQ (send ({off (60)}), (std::vector<Event>{{0, 0x80, 60, 0}}));
    EXPECT_EQ (LayerTestAccess::glideSourceFrequency (engine), 0.0f);
    EXPECT_EQ (LayerTestAccess::currentMonoNote (engine), -1);

    // A released key that is not sounding only leaves the stack.
    send ({on (60)});
    send ({on (64)});
    EXPECT_TRUE (send ({off (60)}).empty());
    EXPECT_EQ (send ({off (64)}), (std::vector<Event>{{0, 0x80, 64, 0}}));
}

TEST_F (VoiceModesTest, MonoSustainHoldsReleasesUntilThePedalLiftsThenReleasesInOrder)
{
    setMode (1);
    // The pedal goes down before the notes; 64 is pressed last, so it is the sounding note.
    send ({cc (64, 127), on (60), on (67), on (64)});
    EXPECT_EQ (send ({off (60), off (64), off (67)}), std::vector<Event>{}) << "held by the pedal";

    // Lifting: 60 and 67 leave the stack, then the sounding 64 is released last.
    EXPECT_EQ (send ({cc (64, 0)}), (std::vector<Event>{{0, 0x80, 64, 0}, {0, 0xb0, 64, 0}}));
    EXPECT_EQ (LayerTestAccess::currentMonoNote (engine), -1);
    EXPECT_FALSE (LayerTestAccess::sustainDown (engine));
}

TEST_F (VoiceModesTest, AllNotesOffReleasesTheVoicesOfItsChannelAndInUnisonOfEveryUsedChannel)
{
    // A long release keeps released voices active, so their envelope stage can be checked.
    setParam (*processor, "aeg_release", 2000.0f);

    const auto notReleasing = [this] (int channel)
    {
        int count = 0;

        for (auto* v : soundingVoices())
            if (v->getPlayingChannel() == channel && v->getAmpEnvelope().getStage() != EnvStage::Release)
                ++count;

        return count;
    };

    send ({on (60, 100, 1), on (62, 100, 2)});
    // Controller 123 is all notes off, sent here in mode 0 on channel 1 only.
    send ({cc (123, 0, 1)});
    EXPECT_EQ (notReleasing (1), 0);
    EXPECT_EQ (notReleasing (2), 1) << "POLY: only its own channel";

    // Mode 2 with three voices puts one note on channels 1, 2 and 3; all notes off on channel 1
    // then releases all three.
    setMode (2, 3);
    send ({on (60)});
    ASSERT_EQ (notReleasing (1) + notReleasing (2) + notReleasing (3), 3);
    send ({cc (123, 0, 1)});
    EXPECT_EQ (notReleasing (1) + notReleasing (2) + notReleasing (3), 0);
}

TEST_F (VoiceModesTest, StealingSparesTheLowestAndHighestHeldNotesAndTheNewNote)
{
    // The long release keeps released voices active, so they can be chosen over held ones.
    setParam (*processor, "aeg_release", 5000.0f);

    // 64 held notes, oldest first: 93 (highest), then 30 (lowest) .. 92.
    juce::MidiBuffer fill;
    // Note 93 starts at sample 0 and notes 30 to 92 at samples 1 to 63, filling all 64 voices.
    fill.addEvent (on (93), 0);
    for (int note = 30; note < 93; ++note)
        fill.addEvent (on (note), note - 29);
    render (*processor, fill);
    ASSERT_EQ ((int)soundingVoices().size(), 64);

    const auto notesPlaying = [this]
    {
        std::set<int> notes;
        for (auto* v : soundingVoices())
            notes.insert (v->getCurrentlyPlayingNote());
        return notes;
    };

    // Every voice held: the oldest that is neither lowest nor highest goes.
    send ({on (100)});
    EXPECT_EQ (notesPlaying().count (31), 0u);
    EXPECT_EQ (notesPlaying().count (30), 1u) << "lowest held note protected";
    EXPECT_EQ (notesPlaying().count (93), 1u) << "highest held note protected, though the oldest";

    // Released voices go first, the oldest of them.
    send ({off (50), off (40)});
    send ({on (101)});
    EXPECT_EQ (notesPlaying().count (40), 0u);
    EXPECT_EQ (notesPlaying().count (50), 1u);

    // A voice already playing the new note is not preferred.
    send ({on (60)});
    EXPECT_EQ (notesPlaying().count (50), 0u) << "the released voice went";
    int playing60 = 0;
    for (auto* v : soundingVoices())
        playing60 += v->getCurrentlyPlayingNote() == 60 ? 1 : 0;
    EXPECT_EQ (playing60, 2) << "the old note releases beside the new one";
}
