#include "layer/LayerEngine.h"
#include "support/LayerTestAccess.h"
#include "support/ProcessorTestAccess.h"
#include "voice/OrvaneSound.h"
#include "voice/OrvaneVoice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace
{
class OrvaneSynthTest : public ::testing::Test
{
protected:
    void SetUp() override { LayerTestAccess::synth (engine).setCurrentPlaybackSampleRate (44100.0); }

    OrvaneVoice* voicePlaying (int note)
    {
        for (auto* voice : LayerTestAccess::voices (engine))
            if (voice->isVoiceActive() && voice->getCurrentlyPlayingNote() == note)
                return voice;

        return nullptr;
    }

    LayerEngine engine;
    OrvaneSynth& synth = LayerTestAccess::synth (engine);
};
} // namespace

TEST_F (OrvaneSynthTest, NewVoicesStartFromTheChannelsControllerState)
{
    synth.handlePitchWheel (2, 20000);
    synth.handleController (2, 1, 127);
    synth.handleController (2, 11, 147); // above 127: stored as is, clamped in the voice
    synth.handleChannelPressure (2, 30);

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

    synth.handleController (3, 121, 0);

    EXPECT_EQ (synth.pitchWheel[3], 8192);
    EXPECT_EQ (synth.modWheel[3], 0.0f);
    EXPECT_EQ (synth.expression[3], 1.0f);
    EXPECT_EQ (synth.channelPressure[3], 0.0f);
    EXPECT_EQ (synth.polyAftertouch[3][64], 0.0f);
    EXPECT_EQ (synth.pitchWheel[4], 0);
    EXPECT_FLOAT_EQ (synth.polyAftertouch[4][64], 80.0f / 127.0f);

    EXPECT_EQ (voicePlaying (63)->pitchWheel, 0.0f);
    EXPECT_EQ (voicePlaying (63)->aftertouch, 0.0f);
    EXPECT_EQ (voicePlaying (64)->pitchWheel, -1.0f);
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

    synth.noteOff (1, 60, 0.0f, true);
    EXPECT_EQ (synth.polyAftertouch[1][60], 0.0f);
}

TEST_F (OrvaneSynthTest, VelocitySwitchOffPlaysFullVelocity)
{
    synth.velocityEnabled = false;
    synth.noteOn (1, 60, 20.0f / 127.0f);
    EXPECT_EQ (voicePlaying (60)->velocity, 1.0f);
}

namespace
{
// Renders a phrase through two synths of numVoices voices, voice v with the settings settingsOf (v):
// one renders its voices chunk by chunk (the filters and the oscillators of several voices together),
// the other voice by voice through the framework's own loop; every sample must carry the same bits.
// Two notes start a block at varying positions, each released six blocks later, and a hard stop of
// everything at block 25 fades every voice out inside a chunk; in block 12 a NaN reaches the LFO 2
// of every third voice.
void expectTheVoiceByVoiceBits (const std::function<OrvaneVoice::Settings (int)>& settingsOf, int numVoices)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 256, numBlocks = 40;

    std::vector<float> lfo1 (blockSize), lfo2 (blockSize), lfo2WithNaN (blockSize);
    for (int i = 0; i < blockSize; ++i)
    {
        lfo1[(size_t)i] = std::sin (0.02f * (float)i);
        lfo2[(size_t)i] = (i / 40) % 2 == 0 ? 0.4f : -0.4f;
    }
    lfo2WithNaN = lfo2;
    lfo2WithNaN[77] = std::numeric_limits<float>::quiet_NaN();

    // The second rig renders voice by voice, through the framework's own loop.
    struct VoiceByVoiceSynth : OrvaneSynth
    {
        void renderVoices (juce::AudioBuffer<float>& out, int start, int n) override
        {
            juce::Synthesiser::renderVoices (out, start, n);
        }
        using OrvaneSynth::renderVoices;
    };
    // Each voice reads shared values of its own, so that the voices' settings and LFO inputs differ.
    struct Rig
    {
        std::unique_ptr<OrvaneSynth> synth;
        std::vector<OrvaneVoice*> voices;
        std::vector<OrvaneVoice::Shared> shared;
    };
    Rig rigs[2] = {{std::make_unique<OrvaneSynth>(), {}, {}},
                   {std::make_unique<VoiceByVoiceSynth>(), {}, {}}};

    for (auto& rig : rigs)
    {
        rig.synth->addSound (new OrvaneSound());
        rig.synth->setCurrentPlaybackSampleRate (rate);
        rig.synth->setMinimumRenderingSubdivisionSize (1, true);
        rig.shared.resize ((size_t)numVoices);

        for (int v = 0; v < numVoices; ++v)
        {
            auto* voice = new OrvaneVoice();
            rig.synth->addVoice (voice);
            voice->prepareVoice (rate, 0.1f * (float)v - 1.0f);
            voice->setSeed (100 + v);
            const auto settings = settingsOf (v);
            rig.shared[(size_t)v].derive (settings);
            voice->applySettings (settings, rig.shared[(size_t)v]);
            rig.voices.push_back (voice);
        }
    }

    double energy = 0.0;

    for (int b = 0; b < numBlocks; ++b)
    {
        juce::MidiBuffer midi;
        for (int k = 0; k < 2; ++k)
        {
            const int on = b * 2 + k, off = on - 12;
            midi.addEvent (
                juce::MidiMessage::noteOn (1, 36 + (on * 7) % 48, (juce::uint8) (40 + (on * 13) % 80)),
                (on * 37) % blockSize);
            if (off >= 0)
                midi.addEvent (juce::MidiMessage::noteOff (1, 36 + (off * 7) % 48), (off * 53) % blockSize);
        }

        juce::AudioBuffer<float> out[2];

        for (int r = 0; r < 2; ++r)
        {
            auto& rig = rigs[r];

            for (int v = 0; v < numVoices; ++v)
                rig.shared[(size_t)v].setLfoInputs (lfo1.data(),
                                                    b == 12 && v % 3 == 0 ? lfo2WithNaN.data() : lfo2.data(),
                                                    blockSize, 0.2f, 0.3f, false);

            if (b == 25)
                rig.synth->allNotesOff (0, false);

            out[r].setSize (2, blockSize);
            out[r].clear();
            rig.synth->renderNextBlock (out[r], midi, 0, blockSize);
        }

        for (int ch = 0; ch < 2; ++ch)
            ASSERT_EQ (std::memcmp (out[0].getReadPointer (ch), out[1].getReadPointer (ch),
                                    sizeof (float) * blockSize),
                       0)
                << "block " << b << ", channel " << ch;

        for (int v = 0; v < numVoices; ++v)
            ASSERT_EQ (rigs[0].voices[(size_t)v]->isVoiceActive(), rigs[1].voices[(size_t)v]->isVoiceActive())
                << "block " << b << ", voice " << v;

        energy += out[0].getRMSLevel (0, 0, blockSize);
    }

    EXPECT_GT (energy, 1.0) << "the voices sounded";
}
} // namespace

// The synth renders its voices chunk by chunk, the 24 dB low-pass ladders of up to eight voices
// together; every sample must carry the bits of rendering the voices one after the other. Twenty
// voices, each with filter settings of its own (feedback on, off and modulated across zero, the
// warm stage on and off, a route that reads an oscillator, and settings the group leaves out),
// play notes that start, end and are stolen inside blocks and chunks; a hard stop fades every
// voice out inside a chunk, and a NaN reaches some voices' cutoff.
TEST (OrvaneSynthRenderTest, LaddersRunTogetherGiveTheVoiceByVoiceBits)
{
    const auto settingsOf = [] (int v)
    {
        OrvaneVoice::Settings s;
        s.oscillators[0] = {OrvaneOscillator::Wave::saw, 0.5f, 1, 0.0f, true, 0.5f, 0.8f};
        s.oscillators[1] = {OrvaneOscillator::Wave::pulse, 0.4f, 2, 7.0f, v % 2 == 0, 0.5f, 0.4f};
        s.character = 0.5f;
        s.cutoff = 2500.0f;
        s.egAmount = 0.3f;
        s.filterEnv = {0.0f, 3.0f, 0.0f, 60.0f, 0.4f, 20.0f, 0};
        s.ampEnv = {0.0f, 1.0f, 0.0f, 30.0f, 0.8f, 2.0f + 3.0f * (float)(v % 5), 0};
        s.analogDrift = 0.2f;

        switch (v % 7)
        {
            case 0: // the default patch's filter
                s.cutoff = 9456.3f;
                break;
            case 1: // resonance modulated across zero
                s.resonance = 0.1f;
                s.routes[0] = {ModSource::lfo2, ModDest::resonance, 0.6f, true};
                break;
            case 2: // full warm stage, high resonance, drive, the other parallel routing
                s.character = 0.0f;
                s.resonance = 0.9f;
                s.drive = 0.3f;
                s.routing = DualFilter::parallelToo;
                break;
            case 3: // no warm stage; a route from VCO2 makes the voice render sample by sample
                s.character = 1.0f;
                s.resonance = 0.4f;
                s.routes[0] = {ModSource::vco2, ModDest::cutoff, 0.3f, true};
                break;
            case 4: // the serial routing, left out of the group
                s.resonance = 0.5f;
                s.routing = DualFilter::serial;
                break;
            case 5: // another filter type, left out of the group
                s.filterType = DualFilter::lp12;
                s.resonance = 0.5f;
                break;
            default: // the heavy patch's filter
                s.resonance = 0.4f;
                s.egAmount = 0.4f;
                break;
        }

        return s;
    };

    expectTheVoiceByVoiceBits (settingsOf, 20);
}

// The synth runs the same oscillator of up to eight voices together (VCO3 of each, then VCO2, then
// VCO1); every sample must carry the bits of rendering the voices one after the other. Eighteen
// voices of three supersaws with FM on every route, sync, PWM and the poly-mod routes, the warm
// stage on, off and on again across the voices (only voices alike go together), VCO2 or VCO3
// switched off, plain waves, and a route that reads an oscillator, in the phrase above (notes that
// end inside chunks run alone).
TEST (OrvaneSynthRenderTest, OscillatorsRunTogetherGiveTheVoiceByVoiceBits)
{
    const auto settingsOf = [] (int v)
    {
        OrvaneVoice::Settings s;
        const auto supersaw = OrvaneOscillator::Wave::supersaw;
        s.oscillators[0] = {supersaw, 0.5f, 1, 0.0f, true, 0.5f, 0.6f};
        s.oscillators[1] = {supersaw, 0.3f, 2, 7.0f, v % 6 != 4, 0.5f, 0.4f};
        s.oscillators[2] = {supersaw, 0.7f, 0, -5.0f, v % 6 != 5, 0.5f, 0.3f};
        s.character = v % 3 == 1 ? 1.0f : 0.4f;
        s.fm2to1 = 0.3f;
        s.fm3to1 = 0.3f;
        s.fm3to2 = 0.3f;
        s.oscSync = true;
        s.pwmDepth = 0.5f;
        s.polyModAmounts = {0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f};
        s.cutoff = 3000.0f;
        s.filterEnv = {0.0f, 3.0f, 0.0f, 60.0f, 0.4f, 20.0f, 1};
        s.ampEnv = {0.0f, 1.0f, 0.0f, 30.0f, 0.8f, 2.0f + 3.0f * (float)(v % 5), 0};
        s.analogDrift = 0.5f;
        s.routes[0] = {ModSource::modEnv, ModDest::fm2to1, 0.2f, true};
        s.routes[1] = {ModSource::filterEnv, ModDest::vco2Pitch, 0.05f, true};

        if (v % 9 == 3) // plain waves
        {
            s.oscillators[0].wave = OrvaneOscillator::Wave::sawPulse;
            s.oscillators[1].wave = OrvaneOscillator::Wave::saw;
        }

        if (v % 9 == 7) // a route from VCO3 makes the voice render sample by sample
            s.routes[2] = {ModSource::vco3, ModDest::vco1PulseWidth, 0.3f, true};

        return s;
    };

    expectTheVoiceByVoiceBits (settingsOf, 18);
}
