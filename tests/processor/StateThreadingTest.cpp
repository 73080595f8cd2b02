/*
 * Builds two distinct sounds as saved state blobs, then restores, saves, undoes and redoes them on
 * the test thread while a second thread renders blocks without pause and counts every value that
 * is neither a default nor part of either sound. stateOf writes one sound into the parameters,
 * step velocities, cycle length and effect order of all four layers and then serialises the
 * processor. isOneOf accepts an order word only when it equals the default or the encoding of one
 * of two orders. Both threads share the processor and atomic counters, and the test thread makes
 * each state call only after another whole block, so every call overlaps live rendering.
 */
#include "processor/state/StateChunk.h"
#include "support/ProcessorHarness.h"
#include "support/RealtimeProbe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace testing_support;

namespace
{
// Holds one sound's values. soundA and soundB differ in every field, so a partial or mixed restore
// shows up as a value that matches neither.
struct Sound
{
    float cutoff;
    bool layer2On;
    std::uint8_t velocity;
    std::int32_t cycleLength;
    PackedFxOrder::Order layerOrder, masterOrder;
};

// Velocities 40 and 90 and cycle lengths 5 and 27 differ from the 100 and 16 the audio thread also
// accepts, so each accepted value points to a single source.
const Sound soundA{500.0f, true, 40, 5, {6, 5, 4, 3, 2, 1, 0}, {1, 0, 2, 3, 4, 5, 6}};
const Sound soundB{5000.0f, false, 90, 27, {3, 0, 1, 2, 4, 5, 6}, {6, 0, 1, 2, 3, 4, 5}};

// Changes the given processor itself before serialising it. After both calls the processor holds
// sound B, which is why the test restores A explicitly before it plays.
juce::MemoryBlock stateOf (OrvaneProcessor& processor, const Sound& sound)
{
    for (int layer = 0; layer < 4; ++layer)
    {
        const auto prefix = layerPrefixFor (layer);
        setParam (processor, prefix + "filter_cutoff", sound.cutoff);
        // The arpeggiator is switched on in every layer so the step sequencers advance while the
        // restores run.
        setParam (processor, prefix + "arp_on", 1.0f);

        auto& seq = processor.layers[(size_t)layer]->getStepSequencer();
        for (auto& step : seq.steps)
            step.vel.store (sound.velocity);
        seq.cycleLength.store (sound.cycleLength);
        processor.setLayerFxOrder (layer, sound.layerOrder);
    }

    setParam (processor, "l2_layer_enable", sound.layer2On ? 1.0f : 0.0f);
    processor.masterFxOrder.store (PackedFxOrder::encode (sound.masterOrder));

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

// A word that matches none of the three was read while only partly written.
bool isOneOf (std::uint32_t word, const PackedFxOrder::Order& a, const PackedFxOrder::Order& b)
{
    return word == PackedFxOrder::defaultOrder || word == PackedFxOrder::encode (a) ||
           word == PackedFxOrder::encode (b);
}
} // namespace

// The host saves and restores while blocks play on another thread with notes held and the
// arpeggiator stepping through its patterns: every block sees each step cell and order word whole
// (a default or one of the two sounds, as a restore resets before it loads), never allocates or
// takes a lock but the voice locks, and the last restore is what stays. Meant for the sanitizer
// build as much as for the release build.
TEST (StateThreadingTest, SavesAndRestoresWhileBlocksPlay)
{
    // Both blobs come from this one processor, so they serialise the same set of parameters and
    // can be compared byte for byte later.
    auto processor = makePreparedProcessor();
    const auto stateA = stateOf (*processor, soundA);
    const auto stateB = stateOf (*processor, soundB);

    processor->setStateInformation (stateA.getData(), (int)stateA.getSize());
    juce::MidiBuffer chord;
    // The notes get no note-off, so they stay held for the whole threaded phase. The four empty
    // renders that follow let the arpeggiator start stepping.
    for (const int note : {48, 55, 60, 64})
        chord.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8)100), 0);
    render (*processor, chord);
    for (int block = 0; block < 4; ++block)
        render (*processor);

    std::atomic<bool> stop{false};
    // These counters are atomic because the audio thread writes them while the test thread reads
    // blocks. counts is a plain value, written before join and read after it.
    std::atomic<int> blocks{0}, tornWords{0}, strayCells{0}, nonFinite{0};
    RealtimeProbe::Counts counts;

    std::thread audioThread (
        [&]
        {
            // The buffers are created before the probe scope opens, so their allocation is not
            // counted against the audio thread.
            juce::AudioBuffer<float> audio (2, blockSize);
            juce::MidiBuffer midi;
            auto& p = *processor;

            // The four voice locks are the only locks the probe tolerates. Any other lock taken
            // inside the scope counts as foreign.
            RealtimeProbe::Scope probe (
                {&p.layers[0]->getSynth().getVoiceLock(), &p.layers[1]->getSynth().getVoiceLock(),
                 &p.layers[2]->getSynth().getVoiceLock(), &p.layers[3]->getSynth().getVoiceLock()});

            while (!stop.load())
            {
                p.processBlock (audio, midi);

                for (int channel = 0; channel < 2; ++channel)
                    for (int i = 0; i < blockSize; ++i)
                        if (!std::isfinite (audio.getSample (channel, i)))
                            nonFinite.fetch_add (1);

                if (!isOneOf (p.masterFxOrder.load(), soundA.masterOrder, soundB.masterOrder))
                    tornWords.fetch_add (1);

                for (auto& layer : p.layers)
                {
                    if (!isOneOf (layer->getFxOrder().load(), soundA.layerOrder, soundB.layerOrder))
                        tornWords.fetch_add (1);

                    // 16 is the cycle length of a reset sequencer.
                    const auto length = layer->getStepSequencer().cycleLength.load();
                    if (length != 16 && length != soundA.cycleLength && length != soundB.cycleLength)
                        strayCells.fetch_add (1);

                    for (const auto& step : layer->getStepSequencer().steps)
                    {
                        const auto velocity = step.vel.load();
                        // 100 is the velocity of a reset step.
                        if (velocity != 100 && velocity != soundA.velocity && velocity != soundB.velocity)
                            strayCells.fetch_add (1);
                    }
                }

                // The count rises only after the checks, so a completed block in waitForABlock
                // includes its checks.
                blocks.fetch_add (1);
            }

            counts = probe.counts();
        });

    // Waits for at least one more full block than the count at call time. It spins with yield and
    // has no timeout.
    const auto waitForABlock = [&blocks]
    {
        const auto target = blocks.load() + 1;
        while (blocks.load() < target)
            std::this_thread::yield();
    };

    // There are six waits per round over ten rounds, plus one final wait. Each target is above the
    // previous count, so at least 61 blocks run, which covers the check for 51.
    for (int round = 0; round < 10; ++round)
    {
        waitForABlock();
        processor->setStateInformation (stateA.getData(), (int)stateA.getSize());

        waitForABlock();
        juce::MemoryBlock saved;
        processor->getStateInformation (saved);
        // A save taken while blocks play must equal the restored blob exactly, so neither
        // rendering nor arpeggiator stepping changes the saved state.
        EXPECT_EQ (saved, stateA) << "round " << round;

        waitForABlock();
        processor->applyStateBlob (stateB.getData(), (int)stateB.getSize(), true);
        waitForABlock();
        // Undo succeeds, so the applied blob was recorded in the undo history. Redo then brings
        // back B, which the final checks require.
        EXPECT_TRUE (processor->undo());
        waitForABlock();
        EXPECT_TRUE (processor->redo());
    }

    waitForABlock();
    stop.store (true);
    audioThread.join();

    EXPECT_GE (blocks.load(), 51);
    EXPECT_EQ (nonFinite.load(), 0);
    EXPECT_EQ (tornWords.load(), 0);
    EXPECT_EQ (strayCells.load(), 0);
    EXPECT_EQ (counts.allocations, 0);
    EXPECT_EQ (counts.frees, 0);
    // Foreign locks are checked only where the probe can intercept locks. Elsewhere this check is
    // skipped.
    if (RealtimeProbe::interceptsLocks())
    {
        EXPECT_EQ (counts.foreignLocks, 0);
    }

    // The last restore stands: sound B's parameters (redone), patterns and orders.
    EXPECT_FLOAT_EQ (plainValue (*processor, "l4_filter_cutoff"), soundB.cutoff);
    // Expected to be 0 because soundB.layer2On is false.
    EXPECT_EQ (plainValue (*processor, "l2_layer_enable"), 0.0f);
    EXPECT_EQ (processor->layers[3]->getStepSequencer().steps[31].vel.load(), soundB.velocity);
    EXPECT_EQ (processor->getLayerFxOrder (1), soundB.layerOrder);
    EXPECT_EQ (processor->getMasterFxOrder(), soundB.masterOrder);
    juce::MemoryBlock saved;
    processor->getStateInformation (saved);
    // The final save must be byte-identical to stateB, including patterns and orders that are not
    // parameters.
    EXPECT_EQ (saved, stateB);
}
