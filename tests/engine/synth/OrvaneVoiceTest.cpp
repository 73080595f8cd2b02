/*
 * End-to-end tests of the voice through a prepared OrvaneProcessor. Each case renders blocks with
 * MIDI in the first block, keeps the left channel and measures its pitch by autocorrelation. The
 * cases cover tuning controls, all four layers, sample-accurate note starts, hard stop, glide, a
 * mod-matrix row and LFO 1 on pitch. makeSteadyProcessor holds notes at full sustain and can zero
 * character and drift, so that pitches are exact enough for cent-level checks.
 */
#include "engine/LayerEngine.h"
#include "support/AudioMeasure.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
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
    // A sustain of 1 keeps the level flat, so the autocorrelation measures a steady tone.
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
        // The MIDI is cleared after the first block so its events are sent once and not repeated
        // in every block.
        auto out = render (processor, midi);
        midi.clear();
        left.insert (left.end(), out.getReadPointer (0), out.getReadPointer (0) + blockSize);
    }

    return left;
}

juce::MidiBuffer noteOn (int note, int position = 0, int channel = 1)
{
    juce::MidiBuffer midi;
    // Velocity 100 is used for every note in these tests.
    midi.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8)100), position);
    return midi;
}

double pitchOf (const std::vector<float>& left, int start, int count)
{
    // The pitch search is limited to 50–3000 Hz.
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

    // At the top of the wheel the bend is 8191/8192 of the 2-semitone range, so the note lands
    // just under a whole tone above 440 Hz.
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

        // The wheel event goes at position 0 together with the note-on, so the bend applies from
        // the first sample.
        if (c.pitchWheel >= 0)
            midi.addEvent (juce::MidiMessage::pitchWheel (1, c.pitchWheel), 0);

        const auto left = play (*processor, midi, 8);
        // The first 1024 samples are skipped so the attack stays out of the 2048-sample pitch
        // window.
        const double hz = pitchOf (left, 1024, 2048);
        // This is the error in cents. For example, 441 Hz against 440 Hz gives about 3.9 cents.
        const double cents = 1200.0 * std::log2 (hz / c.hz);
        EXPECT_NEAR (cents, 0.0, c.toleranceCents) << c.what << ": " << hz << " Hz";
    }
}

TEST (OrvaneVoiceTest, EveryLayerPlaysTheDefaultPatch)
{
    auto processor = makePreparedProcessor();

    // The empty prefix is layer 1, and "l2_" to "l4_" are the other layers.
    for (const auto* prefix : {"", "l2_", "l3_", "l4_"})
    {
        setParam (*processor, juce::String (prefix) + "layer_enable", 1.0f);
        setParam (*processor, juce::String (prefix) + "aeg_sustain", 1.0f);
    }

    juce::MidiBuffer midi;
    // Note 57 is A3 at 220 Hz. The default VCO1 at 4' sounds it an octave up.
    midi.addEvent (juce::MidiMessage::noteOn (1, 57, (juce::uint8)100), 0);
    play (*processor, midi, 1);

    // Each enabled layer should hold exactly one active voice for the single note.
    for (int layer = 0; layer < 4; ++layer)
        EXPECT_EQ (countActiveVoices (processor->layers[(size_t)layer]->synth), 1) << "layer " << layer + 1;

    const auto left = play (*processor, {}, 6);
    EXPECT_GT (rms (left), 0.05f);
    EXPECT_NEAR (pitchOf (left, 0, 2048), 440.0, 3.0) << "VCO1 at 4' an octave above A3";
}

TEST (OrvaneVoiceTest, NoteStartsAtItsSamplePosition)
{
    auto processor = makeSteadyProcessor();
    // The note-on sits at sample 100 of the first block.
    const auto left = play (*processor, noteOn (69, 100), 1);

    // Every sample before the event must be exactly zero, which shows the note does not start at
    // the block boundary.
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ (left[(size_t)i], 0.0f) << i;

    EXPECT_GT (peak (Samples (left).part (100)), 0.01f);
}

TEST (OrvaneVoiceTest, HardStopFadesToSilenceWithinFiveMilliseconds)
{
    auto processor = makeSteadyProcessor();
    // Four blocks let the note reach its sustained level before the hard stop.
    play (*processor, noteOn (69), 4);

    setParam (*processor, "voice_mode", 1.0f); // a mode change hard-stops every voice
    const auto left = play (*processor, {}, 1);

    EXPECT_EQ (countActiveVoices (processor->layers[0]->synth), 0) << "free at once";
    // The voice is freed at once, but the output still fades over the first 50 samples.
    EXPECT_GT (peak (Samples (left).part (0, 50)), 0.01f) << "fading, not cut";
    // 5 ms is 221 samples at 44.1 kHz, heard after the effect chains' latency.
    EXPECT_EQ (peak (Samples (left).part (221 + processor->getLatencySamples())), 0.0f)
        << "silent after 5 ms";
}

TEST (OrvaneVoiceTest, GlideMovesFromThePreviousNoteOverItsTime)
{
    auto processor = makeSteadyProcessor();
    setParam (*processor, "glide_on", 1.0f);
    // 62.3 ms at 44.1 kHz is about 2747 samples, so the half-way point used below is sample 1373.
    setParam (*processor, "glide_time", 62.3f); // 2747 samples

    juce::MidiBuffer first = noteOn (57);
    // The note-off at sample 400 releases A3, which still becomes the glide source for the next
    // note.
    first.addEvent (juce::MidiMessage::noteOff (1, 57), 400);
    play (*processor, first, 1);

    const auto left = play (*processor, noteOn (69), 10);

    // Half-way through, the pitch stands half-way in semitones: 6 below A4.
    EXPECT_NEAR (pitchOf (left, 1373 - 300, 600), 440.0 * std::pow (2.0, -0.5), 8.0);
    EXPECT_NEAR (pitchOf (left, 2747 + 200, 2048), 440.0, 0.5) << "arrived";
    // The first 400 samples measure below 250 Hz, which is still near A3 at 220 Hz.
    EXPECT_LT (pitchOf (left, 0, 400), 250.0) << "starts from A3";

    // Mode "LEG" glides only while a key is held.
    setParam (*processor, "glide_mode", 1.0f);
    juce::MidiBuffer release;
    release.addEvent (juce::MidiMessage::noteOff (1, 69), 0);
    // Two blocks after the release pass before the next note.
    play (*processor, release, 2);
    // No key is held when this note starts, so in LEG mode it jumps straight to 220 Hz.
    const auto detached = play (*processor, noteOn (57), 4);
    EXPECT_NEAR (pitchOf (detached, 0, 1024), 220.0, 0.5) << "no glide without legato";
}

TEST (OrvaneVoiceTest, MatrixRowCarriesASmoothedMacroToThePitch)
{
    auto processor = makeSteadyProcessor();
    setParam (*processor, "mod1_src", 10.0f); // MACRO 1
    setParam (*processor, "mod1_dest", 1.0f); // PITCH
    setParam (*processor, "mod1_amt", 1.0f);  // an octave per unit
    // With the macro at 1 and an amount of an octave per unit, the target is 880 Hz.
    setParam (*processor, "macro1", 1.0f);

    const auto left = play (*processor, noteOn (69), 12);
    // The window is blocks 10 and 11, late enough that the macro's smoothing has settled.
    EXPECT_NEAR (pitchOf (left, 10 * blockSize, 2 * blockSize), 880.0, 1.0);
}

TEST (OrvaneVoiceTest, FullDepthLfoOneSwingsThePitchByTwoSemitones)
{
    auto processor = makeSteadyProcessor();
    setParam (*processor, "lfo1_wave", 4.0f); // square: whole half-cycles up and down
    // At 2 Hz each half-cycle lasts 0.25 s, which is 11025 samples at 44.1 kHz. The window at
    // 2000–6096 lies in the upper half-cycle, and the one at 13000–17096 lies in the lower
    // half-cycle.
    setParam (*processor, "lfo1_rate", 2.0f);
    setParam (*processor, "lfo1_depth", 1.0f);

    const auto left = play (*processor, noteOn (69), 44);
    // The note-on restarts the LFO: up for the first quarter second, down for the next.
    EXPECT_NEAR (pitchOf (left, 2000, 4096), 440.0 * std::pow (2.0, 2.0 / 12.0), 1.0);
    EXPECT_NEAR (pitchOf (left, 13000, 4096), 440.0 * std::pow (2.0, -2.0 / 12.0), 1.0);
}
