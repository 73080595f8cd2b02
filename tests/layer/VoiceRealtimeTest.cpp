/*
 * Runs six voice-mode and unison pairs. Each pair renders three probed blocks: every key down,
 * then wheels, pressure and aftertouch, then an empty block. After that it releases all keys and
 * renders forty more blocks. The probe counts from every processBlock are summed into total. Each
 * scope is handed the four layers' voice locks, so taking those is not counted as a foreign lock.
 */
#include "support/ProcessorHarness.h"
#include "support/RealtimeProbe.h"

#include <gtest/gtest.h>

#include <functional>

using namespace testing_support;

// The hardest voice paths: all 128 keys into one 64-voice layer (a steal on every note past 64),
// voice-mode and unison changes that hard-stop full layers, P-UNI and UNISON fan-out of every
// key, wheels and pressure, then everything released. No block allocates, frees or takes a lock
// other than the voice locks.
TEST (VoiceRealtimeTest, FullLayerStealsFansOutAndReleasesWithoutAllocating)
{
    auto processor = makePreparedProcessor();
    setParam (*processor, "aeg_sustain", 1.0f);
    setParam (*processor, "aeg_release", 300.0f);
    setParam (*processor, "mod1_src", 1.0f); // LFO 1 to cutoff: the matrix runs too
    setParam (*processor, "mod1_dest", 8.0f);
    setParam (*processor, "mod1_amt", 0.5f);

    juce::MidiBuffer midi;
    midi.ensureSize (8192);
    juce::AudioBuffer<float> audio (2, blockSize);
    RealtimeProbe::Counts total;
    int blocks = 0;

    const auto allKeys = [&] (bool down)
    {
        midi.clear();
        // Note n goes at sample 3n, so the 128 events fill samples 0 to 381 in pitch order.
        for (int note = 0; note < 128; ++note)
            midi.addEvent (down ? juce::MidiMessage::noteOn (1, note, (juce::uint8)100)
                                : juce::MidiMessage::noteOff (1, note),
                           note * 3);
    };

    const auto renderProbed = [&]
    {
        audio.clear();
        // The scope wraps only processBlock; filling the MIDI buffer happens outside it.
        RealtimeProbe::Scope probe ({&processor->layers[0]->getSynth().getVoiceLock(),
                                     &processor->layers[1]->getSynth().getVoiceLock(),
                                     &processor->layers[2]->getSynth().getVoiceLock(),
                                     &processor->layers[3]->getSynth().getVoiceLock()});
        processor->processBlock (audio, midi);
        const auto c = probe.counts();
        total.allocations += c.allocations;
        total.frees += c.frees;
        total.foreignLocks += c.foreignLocks;
        ++blocks;
    };

    const auto wheels = [&]
    {
        midi.clear();
        midi.addEvent (juce::MidiMessage::pitchWheel (1, 16383), 0);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 127), 10);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 11, 60), 20);
        midi.addEvent (juce::MidiMessage::channelPressureChange (1, 90), 30);
        midi.addEvent (juce::MidiMessage::aftertouchChange (1, 100, 50), 40);
    };

    // Pairs of voice mode and unison count, visited in this order so that every change meets a
    // layer full of voices.
    const std::pair<int, int> modes[] = {{0, 4}, {2, 16}, {3, 16}, {3, 4}, {1, 4}, {2, 3}};

    for (const auto& [mode, unison] : modes)
    {
        setParam (*processor, "voice_mode", (float)mode);
        setParam (*processor, "unison_voices", (float)unison);
        allKeys (true);
        renderProbed();
        wheels();
        renderProbed();
        midi.clear();
        renderProbed();
    }

    // Voices are still sounding after the last mode, so the release phase below has something to
    // release.
    EXPECT_EQ (countActiveVoices (processor->layers[0]->getSynth()) > 0, true);

    allKeys (false);
    // Sustain-off controller at the block's last sample, after every note-off.
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 0), blockSize - 1);
    renderProbed();
    midi.clear();

    // These forty empty blocks are meant to outlast the 300 ms release set above, since the
    // active-voice count must reach zero.
    for (int b = 0; b < 40; ++b)
        renderProbed();

    EXPECT_EQ (countActiveVoices (processor->layers[0]->getSynth()), 0) << "all released";
    EXPECT_EQ (total.allocations, 0) << "over " << blocks << " blocks";
    EXPECT_EQ (total.frees, 0);

    // The lock count is checked only when the probe can intercept locks.
    if (RealtimeProbe::interceptsLocks())
    {
        EXPECT_EQ (total.foreignLocks, 0);
    }
}
