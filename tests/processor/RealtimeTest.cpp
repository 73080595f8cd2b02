#include "bench/BenchSupport.h"
#include "support/ProcessorHarness.h"
#include "support/ProcessorTestAccess.h"
#include "support/RealtimeProbe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace testing_support;

TEST (RealtimeProbeTest, SeesAllocationsAndLocksOnItsOwnThread)
{
    juce::CriticalSection allowed, foreign;
    RealtimeProbe::Counts counts;

    {
        RealtimeProbe::Scope probe ({&allowed});
        auto* number = new int (3);
        juce::HeapBlock<float> block (16); // the framework's heap blocks use the C allocator
        asm volatile("" : : "g"(number), "g"(block.get()) : "memory"); // keep both allocations
        delete number;
        {
            const juce::ScopedLock a (allowed);
        }
        {
            const juce::ScopedLock b (foreign);
        }
        counts = probe.counts();
    }

    EXPECT_GE (counts.allocations, RealtimeProbe::interceptsAllocator() ? 2 : 1);
    EXPECT_GE (counts.frees, 1);

    if (RealtimeProbe::interceptsLocks())
    {
        EXPECT_EQ (counts.allowedLocks, 1);
        EXPECT_EQ (counts.foreignLocks, 1);
    }
}

// A watched thread's allocations and locks are counted; the watching thread's own are not.
TEST (RealtimeProbeTest, SeesAllocationsAndLocksOnWatchedThreads)
{
    juce::CriticalSection allowed, foreign;
    std::atomic<int> stage{0};

    std::thread other (
        [&]
        {
            while (stage.load() == 0)
                std::this_thread::yield();

            auto* number = new int (5);
            asm volatile("" : : "g"(number) : "memory");
            delete number;
            {
                const juce::ScopedLock a (allowed);
            }
            {
                const juce::ScopedLock b (foreign);
            }
            stage.store (2);

            while (stage.load() != 3) // ends only once the counts are read: an ending thread frees
                std::this_thread::yield();
        });

    RealtimeProbe::Counts counts;
    {
        RealtimeProbe::ThreadsScope probe ({other.native_handle()}, {&allowed});
        auto* mine = new int (1); // the watching thread's own: not counted
        asm volatile("" : : "g"(mine) : "memory");
        delete mine;
        stage.store (1);
        while (stage.load() != 2)
            std::this_thread::yield();
        counts = probe.counts();
    }
    stage.store (3);
    other.join();

    EXPECT_EQ (counts.allocations, 1);
    EXPECT_EQ (counts.frees, 1);

    if (RealtimeProbe::interceptsLocks())
    {
        EXPECT_EQ (counts.allowedLocks, 1);
        EXPECT_EQ (counts.foreignLocks, 1);
    }
}

// A block in normal operation — notes held in two layers, incoming notes and controllers, editor
// messages, a soloed layer fading, width and mono smoothing, the limiter working — allocates and
// frees nothing and locks nothing but the layers' voice locks.
TEST (RealtimeTest, SteadyStateBlockNeitherAllocatesNorLocksForeignMutexes)
{
    auto processor = makePreparedProcessor();
    setParam (*processor, "l2_layer_enable", 1.0f);
    setParam (*processor, "transpose", 3.0f);
    setParam (*processor, "m_mono", 1.0f);
    addSignal (*processor, 0, 1.5f, 0.5f);

    juce::MidiBuffer chord;
    for (const int note : {48, 52, 55, 60})
        chord.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8)100), note);
    render (*processor, chord);

    for (int block = 0; block < 4; ++block)
        render (*processor);

    setParam (*processor, "layer_width", 0.3f);
    processor->soloMask.store (1u);

    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8)90), 10);
    midi.addEvent (juce::MidiMessage::noteOff (1, 48), 20);
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 9000), 30);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 70), 40);
    midi.addEvent (juce::MidiMessage::channelPressureChange (1, 20), 50);
    processor->keyboardState.noteOn (1, 67, 0.8f);
    processor->injectMidiFromUI (juce::MidiMessage::controllerEvent (1, 11, 90));

    juce::AudioBuffer<float> audio (2, blockSize);
    RealtimeProbe::Counts counts;

    {
        RealtimeProbe::Scope probe ({&processor->layers[0]->getSynth().getVoiceLock(),
                                     &processor->layers[1]->getSynth().getVoiceLock(),
                                     &processor->layers[2]->getSynth().getVoiceLock(),
                                     &processor->layers[3]->getSynth().getVoiceLock()});
        processor->processBlock (audio, midi);
        counts = probe.counts();
    }

    EXPECT_EQ (counts.allocations, 0);
    EXPECT_EQ (counts.frees, 0);

    if (RealtimeProbe::interceptsLocks())
    {
        EXPECT_EQ (counts.foreignLocks, 0);
        EXPECT_GT (counts.allowedLocks, 0);
    }

    ASSERT_EQ (countActiveVoices (processor->layers[0]->getSynth()), 6)
        << "three held, two new, and the signal";
    EXPECT_TRUE (processor->limiterEngaged.load());
}

// The master chain going to rest after a note, resting, and waking for a full chord with every
// master effect on: none of it allocates, frees or locks anything but the voice locks.
TEST (RealtimeTest, MasterChainRestingAndWakingNeitherAllocatesNorLocks)
{
    auto processor = makePreparedProcessor();
    for (const auto* id : {"eq_on", "od_on", "dist_on", "delay_on", "reverb_on"})
        setParam (*processor, juce::String ("m_") + id, 1.0f);
    setParam (*processor, "m_reverb_decay", 0.3f);
    setParam (*processor, "m_delay_bpmsync", 0.0f);
    setParam (*processor, "m_delay_fb", 0.0f);
    setParam (*processor, "aeg_release", 20.0f);

    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    juce::AudioBuffer<float> audio (2, blockSize);
    RealtimeProbe::Counts counts;
    bool rested = false;

    {
        RealtimeProbe::Scope probe ({&processor->layers[0]->getSynth().getVoiceLock(),
                                     &processor->layers[1]->getSynth().getVoiceLock(),
                                     &processor->layers[2]->getSynth().getVoiceLock(),
                                     &processor->layers[3]->getSynth().getVoiceLock()});

        for (int block = 0; block < 400; ++block)
        {
            if (block == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8)100), 0);
            if (block == 5)
                midi.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
            if (block == 380)
                for (int note = 30; note < 94; ++note)
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8)100), note);

            audio.clear();
            processor->processBlock (audio, midi);
            midi.clear();
            rested = rested || ProcessorTestAccess::masterStage (*processor).isChainResting();
        }

        counts = probe.counts();
    }

    ASSERT_TRUE (rested);
    EXPECT_FALSE (ProcessorTestAccess::masterStage (*processor).isChainResting());
    EXPECT_EQ (counts.allocations, 0);
    EXPECT_EQ (counts.frees, 0);

    if (RealtimeProbe::interceptsLocks())
    {
        EXPECT_EQ (counts.foreignLocks, 0);
    }
}

// Every unit at its costliest in all four layers and every effect on in all five chains, the layers
// full and stealing, while the voice mode, the filter's routing and type change and a saved state
// loads between blocks: the blocks neither allocate nor lock anything but the voice locks.
TEST (RealtimeTest, CostliestPatchStealingAndChangingNeitherAllocatesNorLocks)
{
    auto processor = makePreparedProcessor();
    ProcessorTestAccess::layerWorkers (*processor).start (0);
    BenchPatches::applyToAllLayers (*processor, BenchPatches::costliestVoice);
    BenchPatches::allEffectsOn (*processor);

    juce::MemoryBlock state;
    processor->getStateInformation (state);

    const auto& p = *processor;
    const std::initializer_list<const void*> voiceLocks{
        &p.layers[0]->getSynth().getVoiceLock(), &p.layers[1]->getSynth().getVoiceLock(),
        &p.layers[2]->getSynth().getVoiceLock(), &p.layers[3]->getSynth().getVoiceLock()};
    juce::AudioBuffer<float> audio (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (8192);
    RealtimeProbe::Counts counts;
    int nextNote = 24;

    for (int block = 0; block < 12; ++block)
    {
        // More notes than a layer has voices, a few each block, from block 1 on (block 0 warms up).
        midi.clear();
        for (int k = 0; k < 24; ++k, nextNote = nextNote >= 108 ? 24 : nextNote + 1)
            midi.addEvent (juce::MidiMessage::noteOn (1, nextNote, (juce::uint8)100), k * 20);

        setParam (*processor, "voice_mode", (float)(block % 4));
        setParam (*processor, "filter_routing", (float)(block % 3));
        setParam (*processor, "filter_type", (float)(block % 5));
        // Layer 1's effects through their modes; the master's reverb shimmers throughout.
        setParam (*processor, "reverb_mode", (float)(block % 6));
        setParam (*processor, "delay_mode", (float)(block % 4));
        setParam (*processor, "chorus_mode", (float)(block % 3));
        setParam (*processor, OrvaneParamLayout::masterPrefix + "reverb_mode", 5.0f);
        if (block == 8)
            processor->setStateInformation (state.getData(), (int)state.getSize());

        audio.clear();
        if (block == 0)
        {
            processor->processBlock (audio, midi);
            continue;
        }

        RealtimeProbe::Scope probe (voiceLocks);
        processor->processBlock (audio, midi);
        const auto blockCounts = probe.counts();
        counts.allocations += blockCounts.allocations;
        counts.frees += blockCounts.frees;
        counts.foreignLocks += blockCounts.foreignLocks;
    }

    EXPECT_GT (countActiveVoices (processor->layers[0]->getSynth()), 32);
    EXPECT_EQ (counts.allocations, 0);
    EXPECT_EQ (counts.frees, 0);
    if (RealtimeProbe::interceptsLocks())
    {
        EXPECT_EQ (counts.foreignLocks, 0);
    }
}
