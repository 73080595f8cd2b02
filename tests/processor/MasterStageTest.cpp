#include "support/LayerTestAccess.h"
#include "support/ProcessorHarness.h"
#include "support/ProcessorTestAccess.h"

#include <gtest/gtest.h>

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
