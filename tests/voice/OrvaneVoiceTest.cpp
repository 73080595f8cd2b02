#include "layer/LayerEngine.h"
#include "support/AudioMeasure.h"
#include "support/LayerTestAccess.h"
#include "support/ProcessorHarness.h"
#include "support/ProcessorTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <utility>

using namespace testing_support;

namespace
{
// A processor whose layer 1 holds its notes at full level: sustain 1, and, unless the case says
// otherwise, VCO1 at 8' with character and drift at 0 so the pitch is exact.
std::unique_ptr<OrvaneProcessor> makeSteadyProcessor (bool exactPitch = true)
{
    auto processor = makePreparedProcessor();
    setParam (*processor, "aeg_sustain", 1.0f);

    if (exactPitch)
    {
        setParam (*processor, "vco1_oct", 1.0f);
        setParam (*processor, "character", 0.0f);
        setParam (*processor, "analog_drift", 0.0f);
    }

    return processor;
}

// Renders `blocks` blocks with `midi` in the first and returns the left channel.
std::vector<float> play (OrvaneProcessor& processor, juce::MidiBuffer midi, int blocks)
{
    std::vector<float> left;

    for (int b = 0; b < blocks; ++b)
    {
        auto out = render (processor, midi);
        midi.clear();
        left.insert (left.end(), out.getReadPointer (0), out.getReadPointer (0) + blockSize);
    }

    return left;
}

juce::MidiBuffer noteOn (int note, int position = 0, int channel = 1)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8)100), position);
    return midi;
}

double pitchOf (const std::vector<float>& left, int start, int count)
{
    return pitchByAutocorrelation (Samples (left).part (start, count), sampleRate, 50.0, 3000.0);
}
} // namespace

TEST (OrvaneVoiceTest, NotesSoundInTuneAndTheTuningControlsMoveThemByTheirAmounts)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<const char*, float>> settings;
        int pitchWheel; // -1: untouched
        double hz, toleranceCents;
    };

    const double bendUp = 440.0 * std::pow (2.0, 2.0 * (8191.0 / 8192.0) / 12.0);

    const Case cases[] = {
        {"VCO1 at 8'", {}, -1, 440.0, 1.0},
        {"master tune +100 cents", {{"master_tune", 100.0f}}, -1, 440.0 * std::pow (2.0, 1.0 / 12.0), 1.0},
        {"VCO1 at 4'", {{"vco1_oct", 2.0f}}, -1, 880.0, 1.0},
        {"VCO1 at 16'", {{"vco1_oct", 0.0f}}, -1, 220.0, 1.0},
        {"VCO1 tune -50 cents", {{"vco1_tune", -50.0f}}, -1, 440.0 * std::pow (2.0, -0.5 / 12.0), 1.0},
        {"wheel at its top, range 2", {}, 16383, bendUp, 1.0},
        {"wheel at its bottom, range 12", {{"pitch_bend_range", 12.0f}}, 0, 220.0, 1.0},
        // The default patch: VCO1 at 4', character 0.5 and drift 0.1 detune by a few cents.
        {"default patch", {{"vco1_oct", 2.0f}, {"character", 0.5f}, {"analog_drift", 0.1f}}, -1, 880.0, 8.0},
    };

    for (const auto& c : cases)
    {
        auto processor = makeSteadyProcessor();

        for (const auto& [id, v] : c.settings)
            setParam (*processor, id, v);

        auto midi = noteOn (69);

        if (c.pitchWheel >= 0)
            midi.addEvent (juce::MidiMessage::pitchWheel (1, c.pitchWheel), 0);

        const auto left = play (*processor, midi, 8);
        const double hz = pitchOf (left, 1024, 2048);
        const double cents = 1200.0 * std::log2 (hz / c.hz);
        EXPECT_NEAR (cents, 0.0, c.toleranceCents) << c.what << ": " << hz << " Hz";
    }
}

TEST (OrvaneVoiceTest, EveryLayerPlaysTheDefaultPatch)
{
    auto processor = makePreparedProcessor();

    for (const auto* prefix : {"", "l2_", "l3_", "l4_"})
    {
        setParam (*processor, juce::String (prefix) + "layer_enable", 1.0f);
        setParam (*processor, juce::String (prefix) + "aeg_sustain", 1.0f);
    }

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 57, (juce::uint8)100), 0);
    play (*processor, midi, 1);

    for (int layer = 0; layer < 4; ++layer)
        EXPECT_EQ (countActiveVoices (processor->layers[(size_t)layer]->getSynth()), 1)
            << "layer " << layer + 1;

    const auto left = play (*processor, {}, 6);
    EXPECT_GT (rms (left), 0.05f);
    EXPECT_NEAR (pitchOf (left, 0, 2048), 440.0, 3.0) << "VCO1 at 4' an octave above A3";
}

TEST (OrvaneVoiceTest, NoteStartsAtItsSamplePosition)
{
    auto processor = makeSteadyProcessor();
    const auto left = play (*processor, noteOn (69, 100), 1);

    for (int i = 0; i < 100; ++i)
        ASSERT_EQ (left[(size_t)i], 0.0f) << i;

    EXPECT_GT (peak (Samples (left).part (100)), 0.01f);
}

TEST (OrvaneVoiceTest, HardStopFadesToSilenceWithinFiveMilliseconds)
{
    auto processor = makeSteadyProcessor();
    play (*processor, noteOn (69), 4);

    setParam (*processor, "voice_mode", 1.0f); // a mode change hard-stops every voice
    const auto left = play (*processor, {}, 1);

    EXPECT_EQ (countActiveVoices (processor->layers[0]->getSynth()), 0) << "free at once";
    EXPECT_GT (peak (Samples (left).part (0, 50)), 0.01f) << "fading, not cut";
    // 5 ms is 221 samples at 44.1 kHz, heard after the effect chains' latency.
    EXPECT_EQ (peak (Samples (left).part (221 + processor->getLatencySamples())), 0.0f)
        << "silent after 5 ms";
}

TEST (OrvaneVoiceTest, GlideMovesFromThePreviousNoteOverItsTime)
{
    auto processor = makeSteadyProcessor();
    setParam (*processor, "glide_on", 1.0f);
    setParam (*processor, "glide_time", 62.3f); // 2747 samples

    juce::MidiBuffer first = noteOn (57);
    first.addEvent (juce::MidiMessage::noteOff (1, 57), 400);
    play (*processor, first, 1);

    const auto left = play (*processor, noteOn (69), 10);

    // Half-way through, the pitch stands half-way in semitones: 6 below A4.
    EXPECT_NEAR (pitchOf (left, 1373 - 300, 600), 440.0 * std::pow (2.0, -0.5), 8.0);
    EXPECT_NEAR (pitchOf (left, 2747 + 200, 2048), 440.0, 0.5) << "arrived";
    EXPECT_LT (pitchOf (left, 0, 400), 250.0) << "starts from A3";

    // Mode "LEG" glides only while a key is held.
    setParam (*processor, "glide_mode", 1.0f);
    juce::MidiBuffer release;
    release.addEvent (juce::MidiMessage::noteOff (1, 69), 0);
    play (*processor, release, 2);
    const auto detached = play (*processor, noteOn (57), 4);
    EXPECT_NEAR (pitchOf (detached, 0, 1024), 220.0, 0.5) << "no glide without legato";
}

TEST (OrvaneVoiceTest, MatrixRowCarriesASmoothedMacroToThePitch)
{
    auto processor = makeSteadyProcessor();
    setParam (*processor, "mod1_src", 10.0f); // MACRO 1
    setParam (*processor, "mod1_dest", 1.0f); // PITCH
    setParam (*processor, "mod1_amt", 1.0f);  // an octave per unit
    setParam (*processor, "macro1", 1.0f);

    const auto left = play (*processor, noteOn (69), 12);
    EXPECT_NEAR (pitchOf (left, 10 * blockSize, 2 * blockSize), 880.0, 1.0);
}

TEST (OrvaneVoiceTest, FullDepthLfoOneSwingsThePitchByTwoSemitones)
{
    auto processor = makeSteadyProcessor();
    setParam (*processor, "lfo1_wave", 4.0f); // square: whole half-cycles up and down
    setParam (*processor, "lfo1_rate", 2.0f);
    setParam (*processor, "lfo1_depth", 1.0f);

    const auto left = play (*processor, noteOn (69), 44);
    // The note-on restarts the LFO: up for the first quarter second, down for the next.
    EXPECT_NEAR (pitchOf (left, 2000, 4096), 440.0 * std::pow (2.0, 2.0 / 12.0), 1.0);
    EXPECT_NEAR (pitchOf (left, 13000, 4096), 440.0 * std::pow (2.0, -2.0 / 12.0), 1.0);
}

// Measured cases of what the layer hands its voices each block: the mod wheel's tremolo and
// vibrato depths, the note velocity scaling the filter envelope's amount, the glide source that
// P-UNI passes on from block to block, and the character floor of the unison modes. The unison
// cases spread the voices fully, so the left channel holds one voice of the note alone.
TEST (OrvaneVoiceTest, WheelDepthsVelocityGlideSourceAndUnisonCharacterMeasureAsSet)
{
    using Settings = std::vector<std::pair<const char*, float>>;

    const auto playWith = [] (const Settings& settings, int note, int velocity, int blocks, bool fullWheel)
    {
        auto processor = makeSteadyProcessor();
        for (const auto& [id, v] : settings)
            setParam (*processor, id, v);

        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8)velocity), 0);
        if (fullWheel)
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 127), 0);
        return play (*processor, midi, blocks);
    };

    // Largest over smallest of the peaks of 10 ms windows, and the pitch swing in semitones (half
    // the span between the highest and lowest pitch of 20 ms windows), over more than one cycle of
    // the 5 Hz wheel oscillator.
    const auto gainSwing = [] (const std::vector<float>& left)
    {
        float lowest = 1.0e9f, highest = 0.0f;
        for (int start = 4096; start + 441 <= (int)left.size(); start += 441)
        {
            const auto p = peak (Samples (left).part (start, 441));
            lowest = std::min (lowest, p);
            highest = std::max (highest, p);
        }
        return (double)(lowest / highest);
    };
    const auto pitchSwing = [] (const std::vector<float>& left)
    {
        double lowest = 1.0e9, highest = 0.0;
        for (int start = 4096; start + 882 <= (int)left.size(); start += 110)
        {
            const auto hz = pitchOf (left, start, 882);
            lowest = std::min (lowest, hz);
            highest = std::max (highest, hz);
        }
        return 6.0 * std::log2 (highest / lowest);
    };

    // The 8th harmonic against the fundamental of a 110 Hz saw through a 12 dB low-pass that
    // the filter envelope (held at 1) opens from 100 Hz by 10 x amount x velocity octaves. Velocity
    // 64 is a shade over a half: with twice the amount it opens the filter 0.024 octaves further.
    const auto brightness = [&] (float egAmount, int velocity)
    {
        const Settings filter{{"vco1_oct", 1.0f},         {"filter_type", 1.0f}, {"filter_cutoff", 100.0f},
                              {"filter_keytrack", 0.0f},  {"filter_vel", 0.0f},  {"feg_sustain", 1.0f},
                              {"filter_eg_amt", egAmount}};
        const auto left = playWith (filter, 45, velocity, 24, false);
        const auto tail = Samples (left).part (4096, 8192);
        return levelDbAt (tail, 880.0, sampleRate) - levelDbAt (tail, 110.0, sampleRate);
    };

    struct Case
    {
        const char* what;
        std::function<double()> measure;
        double expected, tolerance;
    };

    const Case cases[] = {
        {"tremolo at full wheel: gain from 1 down to 0.5",
         [&] {
             return gainSwing (playWith ({{"mod_wheel_dest", 3.0f}}, 69, 100, 30, true));
         },
         0.5, 0.02},
        {"vibrato at full wheel: ±0.3 semitones",
         [&] {
             return pitchSwing (playWith ({{"mod_wheel_dest", 0.0f}}, 69, 100, 30, true));
         },
         0.3, 0.02},
        {"velocity 64 with twice the amount opens the filter as far as velocity 127 (dB)",
         [&] { return brightness (0.6f, 64) - brightness (0.3f, 127); }, 0.0, 0.2},
        {"P-UNI glides from the note of an earlier block: half-way, 6 semitones below A4 (Hz)",
         [&]
         {
             auto processor = makeSteadyProcessor();
             for (const auto& [id, v] : Settings{{"voice_mode", 3.0f},
                                                 {"unison_voices", 2.0f},
                                                 {"unison_detune", 0.0f},
                                                 {"stereo_spread", 1.0f},
                                                 {"glide_on", 1.0f},
                                                 {"glide_time", 62.3f}})
                 setParam (*processor, id, v);

             juce::MidiBuffer first = noteOn (57);
             first.addEvent (juce::MidiMessage::noteOff (1, 57), 400);
             play (*processor, first, 1);
             return pitchOf (play (*processor, noteOn (69), 6), 1373 - 300, 600);
         },
         440.0 * std::pow (2.0, -0.5), 8.0},
        {"UNISON plays character 0 as 0.28: the CHARACTER source moves the pitch by 3.36 semitones",
         [&]
         {
             const Settings unison{{"voice_mode", 2.0f},    {"unison_voices", 2.0f}, {"unison_detune", 0.0f},
                                   {"stereo_spread", 1.0f}, {"mod1_src", 15.0f},     {"mod1_dest", 1.0f},
                                   {"mod1_amt", 1.0f}};
             return 12.0 * std::log2 (pitchOf (playWith (unison, 69, 100, 8, false), 1024, 2048) / 440.0);
         },
         0.28 * 12.0, 0.03},
    };

    for (const auto& c : cases)
        EXPECT_NEAR (c.measure(), c.expected, c.tolerance) << c.what;
}

// The voice renders its chunks in passes (controls, then each oscillator over the chunk, then the
// mix) unless a route reads an oscillator's output; either way the bits must be those of the
// sample-by-sample rendering. Two voices, one forced sample by sample, play the same notes:
// blocks that start and end inside chunks, a release that ends the voice inside a chunk, a
// retrigger while releasing, and a hard stop whose fade runs out inside a chunk.
TEST (OrvaneVoiceTest, ChunkPassesGiveTheSampleBySampleBits)
{
    const auto route = [] (std::int32_t source, std::int32_t dest, float amount) {
        return ModRoute{source, dest, amount, true};
    };

    OrvaneVoice::Settings base;
    base.oscillators[0] = {OrvaneOscillator::Wave::saw, 0.5f, 1, 3.0f, true, 0.5f, 0.8f};
    base.oscillators[1] = {OrvaneOscillator::Wave::pulse, 0.35f, 2, -7.0f, true, 0.5f, 0.6f};
    base.oscillators[2] = {OrvaneOscillator::Wave::triangle, 0.5f, 0, 11.0f, true, 0.3f, 0.5f};
    base.character = 0.6f;
    base.subOn = true;
    base.subLevel = 0.4f;
    base.noiseLevel = 0.2f;
    base.noiseType = 1;
    base.ringOn = true;
    base.ringLevel = 0.5f;
    base.ring1x3 = 0.5f;
    base.cutoff = 3000.0f;
    base.resonance = 0.4f;
    base.egAmount = 0.5f;
    base.filterEnv = {0.0f, 5.0f, 0.0f, 80.0f, 0.3f, 30.0f, 0};
    base.ampEnv = {0.0f, 2.0f, 0.0f, 50.0f, 0.7f, 17.0f, 0};
    base.modEnv = {1.0f, 10.0f, 0.0f, 20.0f, 0.2f, 40.0f, 1};
    base.polyModAmounts = {0.1f, 0.05f, 0.2f, 0.15f, 0.1f, 0.1f, 0.2f, 0.1f, 0.05f};
    base.fm2to1 = 0.3f;
    base.fm3to1 = 0.2f;
    base.fm3to2 = 0.4f;
    base.analogDrift = 0.3f;
    base.pwmDepth = 0.2f;
    base.routes[0] = route (ModSource::lfo1, ModDest::pitch, 0.1f);
    base.routes[1] = route (ModSource::modEnv, ModDest::fm2to1, 0.5f);
    base.routes[2] = route (ModSource::filterEnv, ModDest::vco1PulseWidth, 0.3f);
    base.routes[3] = route (ModSource::lfo2, ModDest::cutoff, 0.2f);

    struct Case
    {
        const char* what;
        OrvaneVoice::Settings settings;
        bool hardStop;
    };

    auto syncAndFm = base;
    syncAndFm.oscSync = true;

    auto fromVco2 = base;
    fromVco2.routes[4] = route (ModSource::vco2, ModDest::pitch, 0.2f);
    fromVco2.routes[5] = route (ModSource::vco3, ModDest::cutoff, 0.3f);

    auto supersaw = syncAndFm;
    supersaw.oscillators[0].wave = OrvaneOscillator::Wave::supersaw;
    supersaw.oscillators[1].wave = OrvaneOscillator::Wave::sawPulse;
    supersaw.character = 0.0f;
    supersaw.modWheelDest = OrvaneVoice::WheelDestination::tremolo;
    supersaw.routes = {};

    const Case cases[] = {{"sync and FM, released", syncAndFm, false},
                          {"sync and FM, hard stop", syncAndFm, true},
                          {"routes from VCO2 and VCO3", fromVco2, false},
                          {"supersaw, no routes, tremolo", supersaw, true}};

    std::vector<float> lfo1 (blockSize), lfo2 (blockSize);
    for (int i = 0; i < blockSize; ++i)
    {
        lfo1[(size_t)i] = std::sin (0.03f * (float)i);
        lfo2[(size_t)i] = (i / 100) % 2 == 0 ? 0.5f : -0.5f;
    }

    for (const auto& c : cases)
    {
        OrvaneVoice voices[2]; // the first renders sample by sample
        OrvaneVoice::Shared shared;
        shared.derive (c.settings);
        shared.setLfoInputs (lfo1.data(), lfo2.data(), blockSize, 0.3f, 0.4f, false);

        for (auto& voice : voices)
        {
            voice.prepareVoice (48000.0, 0.3f);
            voice.setSeed (11);
            voice.applySettings (c.settings, shared);
            voice.controllerMoved (1, 64);
            voice.startNote (45, 0.8f, nullptr, 9000);
        }

        for (int b = 0; b < 24; ++b)
        {
            const int start = (b * 7) % 29, length = blockSize - start - (b * 13) % 31;
            juce::AudioBuffer<float> out[2];

            for (int v = 0; v < 2; ++v)
            {
                auto& voice = voices[v];

                if (b == 6 || b == 14)
                    voice.stopNote (0.0f, !c.hardStop);
                if (b == 9)
                    voice.startNote (52, 0.6f, nullptr, 8192);

                out[v].setSize (2, blockSize);
                out[v].clear();
                if (v == 0)
                    LayerTestAccess::renderSampleBySample (voice, out[v], start, length);
                else
                    voice.renderNextBlock (out[v], start, length);
            }

            for (int ch = 0; ch < 2; ++ch)
                ASSERT_EQ (std::memcmp (out[0].getReadPointer (ch), out[1].getReadPointer (ch),
                                        sizeof (float) * blockSize),
                           0)
                    << c.what << ", block " << b << ", channel " << ch;

            ASSERT_EQ (voices[0].isSounding(), voices[1].isSounding()) << c.what << ", block " << b;
        }

        EXPECT_FALSE (voices[1].isSounding()) << c.what;
    }
}
