/*
 * Checks how the synth keeps per-channel controller state (pitch wheel, mod wheel, expression,
 * channel pressure and poly aftertouch), and how voices take that state at note-on and follow
 * later changes. The fixture builds a LayerEngine, sets its synth to 44.1 kHz, and finds the voice
 * for a note by scanning the engine's voices for an active one playing that note.
 */
#include "engine/LayerEngine.h"
#include "engine/synth/OrvaneVoice.h"

#include <gtest/gtest.h>

namespace
{
class OrvaneSynthTest : public ::testing::Test
{
protected:
    void SetUp() override { engine.synth.setCurrentPlaybackSampleRate (44100.0); }

    // Returns null when no active voice plays the note, so callers that dereference the result
    // must first be sure the note sounds.
    OrvaneVoice* voicePlaying (int note)
    {
        for (auto* voice : engine.voices)
            if (voice->isVoiceActive() && voice->getCurrentlyPlayingNote() == note)
                return voice;

        return nullptr;
    }

    LayerEngine engine;
    OrvaneSynth& synth = engine.synth;
};
} // namespace

TEST_F (OrvaneSynthTest, NewVoicesStartFromTheChannelsControllerState)
{
    // 20000 lies above the 14-bit wheel range, and the channel stores it as 16383. The voice then
    // reads (16383 - 8192) / 8192 = 8191/8192.
    synth.handlePitchWheel (2, 20000);
    synth.handleController (2, 1, 127);
    synth.handleController (2, 11, 147); // above 127: stored as is, clamped in the voice
    synth.handleChannelPressure (2, 30);

    // The note is played after all the controllers are set, so the voice has to start from the
    // stored channel values and not from defaults.
    synth.noteOn (2, 60, 0.5f);
    auto* voice = voicePlaying (60);
    ASSERT_NE (voice, nullptr);

    EXPECT_EQ (synth.pitchWheel[2], 16383);
    EXPECT_FLOAT_EQ (voice->pitchWheel, 8191.0f / 8192.0f);
    EXPECT_FLOAT_EQ (voice->modWheel, 1.0f);
    EXPECT_GT (synth.expression[2], 1.0f);
    EXPECT_EQ (voice->expression, 1.0f);
    EXPECT_FLOAT_EQ (voice->aftertouch, 30.0f / 127.0f);
    EXPECT_FLOAT_EQ (voice->velocity, 0.5f);
}

TEST_F (OrvaneSynthTest, ResetAllControllersTouchesOnlyItsChannel)
{
    for (const int channel : {3, 4})
    {
        synth.handlePitchWheel (channel, 0);
        synth.handleController (channel, 1, 100);
        synth.handleController (channel, 11, 50);
        synth.handleChannelPressure (channel, 90);
        synth.handleAftertouch (channel, 64, 80);
        synth.noteOn (channel, 60 + channel, 1.0f);
    }

    // Controller 121 is MIDI Reset All Controllers, sent on channel 3 only.
    synth.handleController (3, 121, 0);

    EXPECT_EQ (synth.pitchWheel[3], 8192);
    EXPECT_EQ (synth.modWheel[3], 0.0f);
    EXPECT_EQ (synth.expression[3], 1.0f);
    EXPECT_EQ (synth.channelPressure[3], 0.0f);
    EXPECT_EQ (synth.polyAftertouch[3][64], 0.0f);
    EXPECT_EQ (synth.pitchWheel[4], 0);
    EXPECT_FLOAT_EQ (synth.polyAftertouch[4][64], 80.0f / 127.0f);

    // Note 63 is channel 3's note, so the reset reaches the sounding voice. Note 64 belongs to
    // channel 4, which keeps its wheel at 0, and that reads -1.0.
    EXPECT_EQ (voicePlaying (63)->pitchWheel, 0.0f);
    EXPECT_EQ (voicePlaying (63)->aftertouch, 0.0f);
    EXPECT_EQ (voicePlaying (64)->pitchWheel, -1.0f);
    // Channel 4's note 64 has poly aftertouch 80 and channel pressure 90, and the voice hears the
    // larger value, 90/127.
    EXPECT_FLOAT_EQ (voicePlaying (64)->aftertouch, 90.0f / 127.0f);
}

TEST_F (OrvaneSynthTest, AVoiceHearsTheLargerOfPolyAftertouchAndChannelPressure)
{
    synth.noteOn (1, 60, 1.0f);
    synth.handleAftertouch (1, 60, 100);
    synth.handleChannelPressure (1, 64);
    EXPECT_FLOAT_EQ (voicePlaying (60)->aftertouch, 100.0f / 127.0f);

    synth.handleChannelPressure (1, 120);
    EXPECT_FLOAT_EQ (voicePlaying (60)->aftertouch, 120.0f / 127.0f);

    // A note-off clears the poly aftertouch stored for that key.
    synth.noteOff (1, 60, 0.0f, true);
    EXPECT_EQ (synth.polyAftertouch[1][60], 0.0f);
}

TEST_F (OrvaneSynthTest, VelocitySwitchOffPlaysFullVelocity)
{
    // With velocity switched off, every note plays at velocity 1 whatever it arrived with.
    synth.velocityEnabled = false;
    synth.noteOn (1, 60, 20.0f / 127.0f);
    EXPECT_EQ (voicePlaying (60)->velocity, 1.0f);
}
