#include "processor/LayerWorkers.h"
#include "support/ProcessorHarness.h"
#include "support/ProcessorTestAccess.h"
#include "support/RealtimeProbe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <sched.h>
#include <thread>
#include <vector>

using namespace testing_support;

namespace
{
// What a job saw: how often it ran, on which thread, and in which floating-point mode.
struct JobLog
{
    std::atomic<int> runs[LayerWorkers::maxJobs];
    std::atomic<int> offCaller{0}, otherFpMode{0};
    std::thread::id caller;
    bool denormalsDisabled = false;
};

void logJob (void* context, int job) noexcept
{
    auto& log = *static_cast<JobLog*> (context);
    log.runs[job].fetch_add (1);

    if (std::this_thread::get_id() != log.caller)
        log.offCaller.fetch_add (1);

    if (juce::FloatVectorOperations::areDenormalsDisabled() != log.denormalsDisabled)
        log.otherFpMode.fetch_add (1);

    // Long enough for a helper to wake and take a share.
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds (30);
    while (std::chrono::steady_clock::now() < until)
    {
    }
}

// Runs the calling thread on its first allowed core only while it lives.
struct OneCoreOnly
{
    OneCoreOnly()
    {
        sched_getaffinity (0, sizeof (before), &before);
        cpu_set_t one;
        CPU_ZERO (&one);
        for (size_t cpu = 0; cpu < (size_t)CPU_SETSIZE; ++cpu)
            if (CPU_ISSET (cpu, &before))
            {
                CPU_SET (cpu, &one);
                break;
            }
        sched_setaffinity (0, sizeof (one), &one);
    }

    ~OneCoreOnly() { sched_setaffinity (0, sizeof (before), &before); }

    cpu_set_t before;
};

void seedLayerThreadsProcessor (OrvaneProcessor& processor)
{
    ProcessorTestAccess::seedMasterChain (processor, 7);

    for (auto& layer : processor.layers)
    {
        LayerTestAccess::fxChain (*layer).setRandomSeed (11);
        LayerTestAccess::lfo1 (*layer).setSeed (3);
        LayerTestAccess::lfo2 (*layer).setSeed (4);

        for (size_t v = 0; v < LayerTestAccess::voices (*layer).size(); ++v)
        {
            LayerTestAccess::voices (*layer)[v]->prepareVoice (sampleRate, 0.3f - 0.01f * (float)v);
            LayerTestAccess::voices (*layer)[v]->setSeed (500 + (juce::int64)v * 7);
        }
    }
}

// Four layers of different sounds with every effect on in all five chains.
void setFourLayerPatch (OrvaneProcessor& processor)
{
    for (int layer = 0; layer < 4; ++layer)
    {
        const auto prefix = layerPrefixFor (layer);
        setParam (processor, prefix + "layer_enable", 1.0f);
        setParam (processor, prefix + "vco1_wave", (float)layer);
        setParam (processor, prefix + "filter_reso", 0.2f * (float)layer);
        setParam (processor, prefix + "layer_pan", -0.6f + 0.4f * (float)layer);
        setParam (processor, prefix + "aeg_sustain", 0.8f);
    }

    for (const juce::String prefix : {"", "l2_", "l3_", "l4_", "m_"})
        for (const auto* id : {"eq_on", "od_on", "dist_on", "chorus_on", "vinyl_on", "delay_on", "reverb_on"})
            setParam (processor, prefix + id, 1.0f);
}

// A phrase over all four layers: chords, voice modes changed while notes sound, a layer switched
// off and on, a solo, and a saved state of another patch loaded while notes play. Returns both
// channels, one block after the other.
std::vector<float> renderLayerPhrase (int helpers, std::uint64_t& jobsOnHelpers)
{
    OrvaneProcessor processor;
    setFourLayerPatch (processor);

    setParam (processor, "filter_cutoff", 900.0f);
    juce::MemoryBlock otherState;
    processor.getStateInformation (otherState);
    setParam (processor, "filter_cutoff", 5000.0f);

    processor.prepareToPlay (sampleRate, blockSize);
    ProcessorTestAccess::layerWorkers (processor).start (helpers);
    seedLayerThreadsProcessor (processor);

    constexpr int numBlocks = 48;
    std::vector<float> out;
    out.reserve ((size_t)(numBlocks * blockSize * 2));

    for (int block = 0; block < numBlocks; ++block)
    {
        juce::MidiBuffer midi;

        if (block == 1)
            for (const int note : {48, 55, 60, 64, 67})
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8)100), 37 + note);
        if (block == 9)
            midi.addEvent (juce::MidiMessage::noteOff (1, 55), 100);
        if (block == 30)
            midi.addEvent (juce::MidiMessage::noteOn (1, 72, (juce::uint8)80), 5);
        if (block == 40)
            for (const int note : {48, 60, 64, 67, 72})
                midi.addEvent (juce::MidiMessage::noteOff (1, note), 200);

        if (block == 6)
        {
            setParam (processor, "l2_voice_mode", 2.0f);
            setParam (processor, "l3_voice_mode", 1.0f);
        }
        if (block == 12)
            setParam (processor, "l4_layer_enable", 0.0f);
        if (block == 16)
            processor.soloMask.store (0b0101u);
        if (block == 20)
        {
            processor.soloMask.store (0u);
            setParam (processor, "l4_layer_enable", 1.0f);
        }
        if (block == 24)
            processor.setStateInformation (otherState.getData(), (int)otherState.getSize());

        const auto audio = render (processor, midi);

        for (int channel = 0; channel < 2; ++channel)
            out.insert (out.end(), audio.getReadPointer (channel), audio.getReadPointer (channel) + blockSize);
    }

    jobsOnHelpers = ProcessorTestAccess::layerWorkers (processor).getJobsRunByHelpers();
    return out;
}
} // namespace

// Every job runs once in every round, with the caller's floating-point mode, with no helpers (in
// order, on the caller) and with helpers taking a share.
TEST (LayerWorkersTest, RunsEveryJobOnceInTheCallersFloatingPointMode)
{
    for (const int helpers : {0, 1, 3})
    {
        LayerWorkers workers;
        workers.start (helpers);
        ASSERT_EQ (workers.getNumHelpers(), helpers);

        JobLog log;
        log.caller = std::this_thread::get_id();
        juce::ScopedNoDenormals noDenormals;
        log.denormalsDisabled = juce::FloatVectorOperations::areDenormalsDisabled();
        ASSERT_TRUE (log.denormalsDisabled);

        for (int round = 0; round < 300; ++round)
        {
            const int numJobs = round % 9;

            for (auto& runs : log.runs)
                runs.store (0);

            workers.run (&logJob, &log, numJobs);

            for (int job = 0; job < LayerWorkers::maxJobs; ++job)
                ASSERT_EQ (log.runs[job].load(), job < numJobs ? 1 : 0)
                    << helpers << " helpers, round " << round << ", job " << job;
        }

        EXPECT_EQ (log.otherFpMode.load(), 0) << helpers << " helpers";
        EXPECT_EQ ((std::uint64_t)log.offCaller.load(), workers.getJobsRunByHelpers());

        if (helpers == 0)
            EXPECT_EQ (workers.getJobsRunByHelpers(), 0u);
        else
            EXPECT_GT (workers.getJobsRunByHelpers(), 0u) << helpers << " helpers";

        workers.start (helpers == 0 ? 2 : 0); // restarting with another count, and stopping
        EXPECT_EQ (workers.getNumHelpers(), helpers == 0 ? 2 : 0);
    }
}

// One thread when the process may run on one core only; otherwise one helper per further core,
// at most three.
TEST (LayerWorkersTest, HelpersFollowTheCoresAllowed)
{
    cpu_set_t allowed;
    ASSERT_EQ (sched_getaffinity (0, sizeof (allowed), &allowed), 0);
    EXPECT_EQ (LayerWorkers::helpersForThisMachine(), std::min (CPU_COUNT (&allowed) - 1, 3));

    OneCoreOnly oneCore;
    EXPECT_EQ (LayerWorkers::helpersForThisMachine(), 0);

    auto processor = makePreparedProcessor();
    EXPECT_EQ (ProcessorTestAccess::layerWorkers (*processor).getNumHelpers(), 0);
}

// The helpers change nothing in the sound: the same phrase renders to the same bits on one thread
// and with one or three helpers.
TEST (LayerThreadsTest, HelpersRenderTheSameBitsAsOneThread)
{
    std::uint64_t jobsWithout = 0;
    const auto oneThread = renderLayerPhrase (0, jobsWithout);
    EXPECT_EQ (jobsWithout, 0u);

    float peak = 0.0f;
    for (const auto sample : oneThread)
        peak = std::max (peak, std::abs (sample));
    EXPECT_GT (peak, 0.01f);

    for (const int helpers : {1, 3})
    {
        std::uint64_t jobsWith = 0;
        const auto helped = renderLayerPhrase (helpers, jobsWith);
        EXPECT_GT (jobsWith, 0u) << "no layer rendered on one of " << helpers << " helpers";

        ASSERT_EQ (oneThread.size(), helped.size());
        size_t firstDifference = oneThread.size();
        for (size_t i = 0; i < oneThread.size() && firstDifference == oneThread.size(); ++i)
            if (std::memcmp (&oneThread[i], &helped[i], sizeof (float)) != 0)
                firstDifference = i;

        EXPECT_EQ (firstDifference, oneThread.size())
            << helpers << " helpers: block " << firstDifference / (2 * blockSize) << " differs: "
            << oneThread[firstDifference] << " vs " << helped[firstDifference];
    }
}

// With helpers rendering layers, neither the audio thread nor a helper allocates, frees or locks
// anything but the layers' voice locks. With one layer sounding the audio thread renders it alone.
TEST (LayerThreadsTest, HelpedBlocksNeitherAllocateNorLockForeignMutexes)
{
    auto processor = makePreparedProcessor();
    auto& workers = ProcessorTestAccess::layerWorkers (*processor);
    workers.start (3);

    // The switched-off layers go idle after a quarter of a second of quiet.
    for (int block = 0; block < 24; ++block)
        render (*processor);
    for (int layer = 1; layer < 4; ++layer)
        ASSERT_TRUE (processor->layers[(size_t)layer]->isIdle()) << layer;

    const auto jobsWhileQuiet = workers.getJobsRunByHelpers();
    juce::MidiBuffer chord;
    for (const int note : {48, 52, 55, 60})
        chord.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8)100), note);
    render (*processor, chord);
    render (*processor);
    EXPECT_EQ (workers.getJobsRunByHelpers(), jobsWhileQuiet) << "one layer sounds: no helper takes it";

    setFourLayerPatch (*processor);
    juce::MidiBuffer more;
    more.ensureSize (4096);
    for (const int note : {64, 67})
        more.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8)90), note);
    render (*processor, more);
    render (*processor);
    more.clear();
    more.addEvent (juce::MidiMessage::noteOff (1, 48), 20);
    more.addEvent (juce::MidiMessage::pitchWheel (1, 9000), 30);

    const auto& p = *processor;
    const std::initializer_list<const void*> voiceLocks{
        &p.layers[0]->getSynth().getVoiceLock(), &p.layers[1]->getSynth().getVoiceLock(),
        &p.layers[2]->getSynth().getVoiceLock(), &p.layers[3]->getSynth().getVoiceLock()};
    std::vector<pthread_t> helpers;
    for (int i = 0; i < workers.getNumHelpers(); ++i)
        helpers.push_back (workers.nativeHandle (i));

    juce::AudioBuffer<float> audio (2, blockSize);
    const auto jobsBefore = workers.getJobsRunByHelpers();
    RealtimeProbe::Counts onAudioThread, onHelpers;

    {
        RealtimeProbe::ThreadsScope helperProbe (helpers, voiceLocks);
        RealtimeProbe::Scope probe (voiceLocks);

        for (int block = 0; block < 8; ++block)
        {
            processor->processBlock (audio, more);
            more.clear();
        }

        onAudioThread = probe.counts();
        onHelpers = helperProbe.counts();
    }

    EXPECT_GT (workers.getJobsRunByHelpers(), jobsBefore) << "no helper rendered a layer";

    for (const auto& counts : {onAudioThread, onHelpers})
    {
        EXPECT_EQ (counts.allocations, 0);
        EXPECT_EQ (counts.frees, 0);
        if (RealtimeProbe::interceptsLocks())
        {
            EXPECT_EQ (counts.foreignLocks, 0);
        }
    }
}
