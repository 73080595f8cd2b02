#include "support/LayerTestAccess.h"
#include "support/ProcessorHarness.h"
#include "support/ProcessorTestAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace testing_support;

TEST (MasterStageTest, LimiterCatchesTheFirstSampleAndReleasesOverTwoHundredMilliseconds)
{
    auto processor = makePreparedProcessor();
    auto& signal = addSignal (*processor, 0, 2.0f, 2.0f);

    // The signal arrives after the effect chains' latency.
    const auto arrival = processor->getLatencySamples();
    auto out = render (*processor);
    EXPECT_EQ (out.getSample (0, arrival), 1.0f);
    EXPECT_EQ (out.getSample (1, 511), 1.0f);
    EXPECT_TRUE (processor->limiterEngaged.exchange (false));

    signal.left = signal.right = 0.5f;
    out = render (*processor);
    // The loud samples still in the latency lines were caught just before.
    EXPECT_NEAR (out.getSample (0, arrival), 0.25f, 1.0e-4f);
    EXPECT_GT (out.getSample (0, 511), out.getSample (0, arrival));

    // One second later the envelope has fallen by e^-5 of its excess.
    for (int block = 0; block < 85; ++block)
        out = render (*processor);

    const auto envelope = 1.0f + std::exp (-5.0f);
    EXPECT_NEAR (out.getSample (0, 511), 0.5f / envelope, 2.0e-3f);
}

TEST (MasterStageTest, WithoutTheLimiterPeaksAboveOneAreFlaggedAsClipped)
{
    struct Case
    {
        float level;
        bool clipped;
    };

    for (const auto& c : {Case{1.5f, true}, Case{1.0f, false}})
    {
        auto processor = makePreparedProcessor();
        setParam (*processor, "m_limiter_on", 0.0f);
        addSignal (*processor, 0, c.level, -c.level);

        const auto out = render (*processor);

        EXPECT_EQ (out.getSample (0, 300), c.level);
        EXPECT_EQ (out.getSample (1, 300), -c.level);
        EXPECT_EQ (processor->outputPeak.load(), c.level);
        EXPECT_EQ (processor->masterPeak[1].load(), c.level);
        EXPECT_EQ (processor->outputClipped.load(), c.clipped);
        EXPECT_FALSE (processor->limiterEngaged.load());
    }
}

TEST (MasterStageTest, NonFiniteSamplesNeverReachTheOutput)
{
    struct Case
    {
        bool limiter;
        float special;
    };

    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();

    for (const auto& c : {Case{true, nan}, Case{true, -inf}, Case{false, nan}, Case{false, inf}})
    {
        auto processor = makePreparedProcessor();
        setParam (*processor, "m_limiter_on", c.limiter ? 1.0f : 0.0f);
        auto& signal = addSignal (*processor, 0, 0.5f, 0.5f);
        signal.specialSample = 40;
        signal.specialChannel = 1;
        signal.specialValue = c.special;

        const auto out = render (*processor);

        // The layer chain's drive stages already take the bad sample as 0, so the limiter never
        // sees it and the other channel plays on; it arrives after the chains' latency.
        const auto at = 40 + processor->getLatencySamples();
        EXPECT_EQ (out.getSample (1, at), 0.0f);
        EXPECT_EQ (out.getSample (0, at), 0.5f) << "limiter " << c.limiter;
        EXPECT_EQ (out.getSample (1, at + 1), 0.5f);
        EXPECT_EQ (ProcessorTestAccess::masterStage (*processor).getLimiterEnvelope(), 1.0f);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_TRUE (std::isfinite (out.getSample (channel, i)));
    }
}

TEST (MasterStageTest, MonoRemovesTheSideSignal)
{
    auto processor = std::make_unique<OrvaneProcessor>();
    setParam (*processor, "m_mono", 1.0f);
    processor->prepareToPlay (sampleRate, blockSize);
    addSignal (*processor, 0, 0.6f, 0.2f);

    const auto out = render (*processor);

    const auto arrival = processor->getLatencySamples();
    EXPECT_FLOAT_EQ (out.getSample (0, arrival), 0.4f);
    EXPECT_FLOAT_EQ (out.getSample (1, arrival), 0.4f);
}

TEST (MasterStageTest, OneChannelOutputSumsLeftChannelsWithoutMonoOrLimiter)
{
    auto processor = std::make_unique<OrvaneProcessor>();
    setParam (*processor, "m_mono", 1.0f);
    processor->prepareToPlay (sampleRate, blockSize);
    setParam (*processor, "layer_level", 0.5f);
    setParam (*processor, "layer_pan", -1.0f);
    setParam (*processor, "l2_layer_enable", 1.0f);
    addSignal (*processor, 0, 0.3f, 0.9f);
    addSignal (*processor, 1, 2.5f, -7.0f);

    juce::MidiBuffer midi;
    const auto out = render (*processor, midi, blockSize, 1);

    EXPECT_FLOAT_EQ (out.getSample (0, processor->getLatencySamples()), 0.15f + 2.5f);
    EXPECT_FLOAT_EQ (processor->masterPeak[0].load(), 2.65f);
    EXPECT_FLOAT_EQ (processor->masterPeak[1].load(), 2.65f);
    EXPECT_TRUE (processor->outputClipped.load());
}

TEST (MasterStageTest, BypassedBlockIsSilentButTheLayersRunOn)
{
    auto processor = makePreparedProcessor();
    addSignal (*processor, 0, 0.5f, 0.5f);
    setParam (*processor, "vco1_on", 0.0f); // the note's voice sounds silently

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8)100), 0);
    juce::AudioBuffer<float> audio (2, blockSize);
    processor->processBlockBypassed (audio, midi);

    EXPECT_EQ (audio.getMagnitude (0, blockSize), 0.0f);
    EXPECT_EQ (processor->outputPeak.load(), 0.0f);
    EXPECT_EQ (processor->layerPeak[0][0].load(), 0.0f);
    EXPECT_EQ (processor->masterPeak[0].load(), 0.0f);
    EXPECT_EQ (countActiveVoices (processor->layers[0]->getSynth()), 2) << "the note and the signal";

    const auto out = render (*processor);
    EXPECT_EQ (out.getSample (0, 0), 0.5f);
}

TEST (MasterStageTest, PanicSilencesTheBlockDropsItsMidiAndForgetsOpenNotes)
{
    auto processor = makePreparedProcessor();
    auto& layer = *processor->layers[0];
    addSignal (*processor, 0, 0.5f, 0.5f);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8)100), 0);
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 0), 1);
    render (*processor, midi);
    processor->timerCallback();
    ASSERT_TRUE (processor->keyboardState.isNoteOn (1, 60));
    ASSERT_EQ (processor->pitchWheelValue.load(), -1.0f);
    processor->outputClipped.store (true);

    processor->panicRequested.store (true);
    juce::MidiBuffer lost;
    lost.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8)100), 0);
    const auto out = render (*processor, lost);

    EXPECT_EQ (out.getMagnitude (0, blockSize), 0.0f);
    EXPECT_TRUE (lost.isEmpty());
    EXPECT_EQ (countActiveVoices (layer.getSynth()), 0);
    EXPECT_EQ (processor->pitchWheelValue.load(), 0.0f);
    EXPECT_FALSE (processor->outputClipped.load());
    EXPECT_FALSE (processor->panicRequested.load());

    processor->timerCallback();
    EXPECT_FALSE (processor->keyboardState.isNoteOn (1, 60));

    setParam (*processor, "transpose", 5.0f);
    juce::MidiBuffer release;
    release.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
    render (*processor, release);
    EXPECT_EQ (eventsOf (LayerTestAccess::synthMidi (layer)), (std::vector<Event>{{0, 0x80, 65, 0}}))
        << "the open note was forgotten";
}

namespace
{
struct MasterRestCase
{
    const char* name;
    std::vector<std::pair<const char*, float>> settings; // master parameters, "m_" left off
    bool rests;
};

// Two notes on the default patch through the master chain set up as `c` asks: the first held for
// ten blocks, the second struck at block `secondNote`. Returns the left channel, and for each block
// whether the chain rested after it.
struct MasterRestRun
{
    std::vector<float> left;
    std::vector<bool> resting;
};

MasterRestRun renderTwoNotes (const MasterRestCase& c, bool mayRest, int blocks, int secondNote)
{
    auto processor = makePreparedProcessor();
    ProcessorTestAccess::seedMasterChain (*processor, 7);
    ProcessorTestAccess::letMasterChainRest (*processor, mayRest);

    // Every random source of the layer that plays seeded, so that two runs can be compared.
    auto& layer = *processor->layers[0];
    LayerTestAccess::fxChain (layer).setRandomSeed (20);
    LayerTestAccess::lfo1 (layer).setSeed (3);
    LayerTestAccess::lfo2 (layer).setSeed (4);
    for (size_t v = 0; v < LayerTestAccess::voices (layer).size(); ++v)
    {
        LayerTestAccess::voices (layer)[v]->prepareVoice (sampleRate, 0.25f);
        LayerTestAccess::voices (layer)[v]->setSeed (100 + (juce::int64)v);
    }

    for (const auto& [id, value] : c.settings)
        setParam (*processor, juce::String ("m_") + id, value);
    setParam (*processor, "aeg_release", 20.0f); // the notes end soon after their note-offs

    MasterRestRun run;

    for (int block = 0; block < blocks; ++block)
    {
        juce::MidiBuffer midi;

        if (block == 0 || block == secondNote)
            midi.addEvent (juce::MidiMessage::noteOn (1, block == 0 ? 60 : 67, (juce::uint8)100), 0);
        if (block == 10 || block == secondNote + 10)
            midi.addEvent (juce::MidiMessage::noteOff (1, block == 10 ? 60 : 67), 0);

        const auto out = render (*processor, midi);
        run.left.insert (run.left.end(), out.getReadPointer (0), out.getReadPointer (0) + blockSize);
        run.resting.push_back (ProcessorTestAccess::masterStage (*processor).isChainResting());
    }

    return run;
}
} // namespace

// Once its tail has died away below 1e-7 the master chain rests: its output is exact silence and
// it costs nothing, until the next sound, which it plays from the state it kept (its modulation
// paused meanwhile). An echo still on its way keeps it awake; so do the units that make a noise of
// their own.
TEST (MasterStageTest, ChainRestsOnceItsTailIsOverAndWakesForTheNextSound)
{
    const std::vector<MasterRestCase> cases{
        {"drive, EQ and a short reverb",
         {{"eq_on", 1.0f}, {"od_on", 1.0f}, {"dist_on", 1.0f}, {"reverb_on", 1.0f}, {"reverb_decay", 0.3f}},
         true},
        {"an echo 2 s after the note", {{"delay_on", 1.0f}, {"delay_bpmsync", 0.0f}, {"delay_time", 2000.0f}, {"delay_fb", 0.0f}}, true},
        {"the chorus's noise", {{"chorus_on", 1.0f}}, false},
        {"the vinyl's hiss", {{"vinyl_on", 1.0f}}, false},
    };
    constexpr int blocks = 520, secondNote = 430; // about 6 s, the second note at 5 s

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto reference = renderTwoNotes (c, false, blocks, secondNote);
        const auto run = renderTwoNotes (c, true, blocks, secondNote);

        // Up to the second note only what lies below 1e-7 is left out.
        const auto wake = (size_t)secondNote * blockSize;
        float largestDifference = 0.0f;
        for (size_t i = 0; i < wake; ++i)
            largestDifference = std::max (largestDifference, std::abs (run.left[i] - reference.left[i]));
        EXPECT_LE (largestDifference, 1.0e-7f);

        // The second note meets the chain's modulation where it paused, so it differs in detail
        // from the unresting chain's, but not in level.
        const auto level = [wake] (const std::vector<float>& x)
        {
            double sum = 0.0;
            for (size_t i = wake; i < x.size(); ++i)
                sum += (double)x[i] * x[i];
            return std::sqrt (sum / (double)(x.size() - wake));
        };
        EXPECT_NEAR (level (run.left) / level (reference.left), 1.0, 0.02);

        int firstRest = -1;
        for (int block = 0; block < secondNote; ++block)
            if (run.resting[(size_t)block] && firstRest < 0)
                firstRest = block;

        if (!c.rests)
        {
            EXPECT_EQ (firstRest, -1);
            const auto tail = run.left.begin() + (secondNote - 20) * blockSize;
            EXPECT_TRUE (std::any_of (tail, tail + blockSize, [] (float x) { return x != 0.0f; }))
                << "the noise sounds on";
            continue;
        }

        ASSERT_GE (firstRest, 0) << "the chain never rested";
        EXPECT_TRUE (std::all_of (run.left.begin() + (firstRest + 1) * blockSize,
                                  run.left.begin() + secondNote * blockSize, [] (float x) { return x == 0.0f; }));
        EXPECT_FALSE (run.resting[(size_t)secondNote]) << "the second note wakes it";
        const auto second = run.left.begin() + secondNote * blockSize;
        EXPECT_GT (*std::max_element (second, second + 10 * blockSize), 0.01f);
    }
}
