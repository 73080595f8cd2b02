#include "support/AudioMeasure.h"
#include "support/ProcessorHarness.h"
#include "support/ProcessorTestAccess.h"
#include "support/RealtimeProbe.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
const juce::String layerPrefixes[] = {"", "l2_", "l3_", "l4_"};

// One sample of 0.5 on the left channel of a layer's first rendered block, nothing else.
void addImpulse (OrvaneProcessor& processor, int layer)
{
    auto& voice = addSignal (processor, layer, 0.0f, 0.0f);
    voice.specialSample = 0;
    voice.specialChannel = 0;
    voice.specialValue = 0.5f;
}

// A plain echo of `ms` milliseconds that replaces its input (Digital, mix 1, no feedback).
void setEcho (OrvaneProcessor& processor, const juce::String& prefix, float ms)
{
    setParam (processor, prefix + "delay_on", 1.0f);
    setParam (processor, prefix + "delay_mode", 1.0f);
    setParam (processor, prefix + "delay_bpmsync", 0.0f);
    setParam (processor, prefix + "delay_time", ms);
    setParam (processor, prefix + "delay_fb", 0.0f);
    setParam (processor, prefix + "delay_mix", 1.0f);
    setParam (processor, prefix + "delay_mod", 0.0f);
    setParam (processor, prefix + "delay_width", 0.0f);
}

// The left channel of `blocks` blocks.
std::vector<float> renderLeft (OrvaneProcessor& processor, int blocks)
{
    std::vector<float> left;
    for (int b = 0; b < blocks; ++b)
    {
        const auto out = render (processor);
        left.insert (left.end(), out.getReadPointer (0), out.getReadPointer (0) + blockSize);
    }
    return left;
}
} // namespace

// The processor reports layer 1's chain latency plus the master chain's, at either oversampling
// factor, and that is exactly when a layer's sound leaves it with every effect off.
TEST (EffectChainInProcessorTest, ReportedLatencyIsWhenTheSoundLeaves)
{
    for (const double rate : {44100.0, 96000.0})
    {
        SCOPED_TRACE (rate);
        auto processor = std::make_unique<OrvaneProcessor>();
        processor->prepareToPlay (rate, blockSize);

        const auto layerLatency = processor->layers[0]->getLatencySamples();
        const auto masterLatency = ProcessorTestAccess::masterStage (*processor).getLatencySamples();
        EXPECT_GT (layerLatency, 0);
        EXPECT_EQ (processor->getLatencySamples(), layerLatency + masterLatency);

        addImpulse (*processor, 0);
        const auto left = renderLeft (*processor, 2);
        EXPECT_EQ (firstNonZero (left), processor->getLatencySamples());
    }
}

// Each layer's chain and the master chain play their own effects: an echo set in a layer's chain
// and one set in the master chain add up, after the latency of a layer chain and the master chain.
TEST (EffectChainInProcessorTest, EffectsSoundInEveryLayerChainAndInTheMasterChain)
{
    struct Case
    {
        int layer;
        float layerEchoMs, masterEchoMs;
    };
    const Case cases[] = {{0, 10.0f, 0.0f}, {1, 10.0f, 20.0f}, {2, 0.0f, 20.0f}, {3, 30.0f, 0.0f}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.layer);
        auto processor = makePreparedProcessor();
        const auto& prefix = layerPrefixes[c.layer];
        setParam (*processor, prefix + "layer_enable", 1.0f);
        if (c.layerEchoMs > 0.0f)
            setEcho (*processor, prefix, c.layerEchoMs);
        if (c.masterEchoMs > 0.0f)
            setEcho (*processor, "m_", c.masterEchoMs);
        addImpulse (*processor, c.layer);

        const auto left = renderLeft (*processor, 6);

        const auto latency = processor->layers[(size_t)c.layer]->getLatencySamples() +
                             ProcessorTestAccess::masterStage (*processor).getLatencySamples();
        const auto echo = (int)std::lround ((c.layerEchoMs + c.masterEchoMs) * 0.001 * sampleRate);
        EXPECT_EQ (firstNonZero (left, 1.0e-4f), latency + echo);
        EXPECT_GT (peak (left), 0.1f);
    }
}

// A playing processor with every effect on in layer 1 and in the master chain allocates nothing
// and locks nothing but the voice locks while the orders, switches and modes change.
TEST (EffectChainInProcessorTest, OrderAndParameterChangesWhilePlayingNeitherAllocateNorLock)
{
    auto processor = makePreparedProcessor();
    const char* switches[] = {"eq_on", "od_on", "dist_on", "chorus_on", "vinyl_on", "delay_on", "reverb_on"};
    for (const juce::String prefix : {"", "m_"})
    {
        for (const auto* name : switches)
            setParam (*processor, prefix + name, 1.0f);
        setParam (*processor, prefix + "reverb_duck", 0.5f);
        setParam (*processor, prefix + "delay_duck", 0.5f);
    }
    auto& signal = addSignal (*processor, 0, 0.3f, -0.2f);
    signal.specialSample = 100;
    signal.specialValue = 0.9f;

    juce::MidiBuffer chord;
    for (const int note : {48, 55, 60})
        chord.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8)100), 0);
    render (*processor, chord);
    render (*processor);

    const std::uint32_t orders[] = {0x1AC688u, 0x0A5C1Eu, 0u, 0x1FFFFFu};
    juce::AudioBuffer<float> audio (2, blockSize);
    juce::MidiBuffer midi;
    RealtimeProbe::Counts total;

    for (int block = 0; block < 12; ++block)
    {
        const juce::String prefix = block % 2 == 0 ? "" : "m_";
        const auto* name = switches[(size_t)(block % 7)];
        setParam (*processor, prefix + name, block % 3 == 0 ? 0.0f : 1.0f);
        setParam (*processor, prefix + "chorus_mode", (float)(block % 3));
        setParam (*processor, prefix + "reverb_mode", (float)(block % 6));
        setParam (*processor, prefix + "od_mode", (float)(block % 2));
        processor->layers[0]->getFxOrder().store (orders[(size_t)(block % 4)]);
        processor->masterFxOrder.store (orders[(size_t)((block + 1) % 4)]);

        RealtimeProbe::Scope probe ({&processor->layers[0]->getSynth().getVoiceLock(),
                                     &processor->layers[1]->getSynth().getVoiceLock(),
                                     &processor->layers[2]->getSynth().getVoiceLock(),
                                     &processor->layers[3]->getSynth().getVoiceLock()});
        audio.clear();
        processor->processBlock (audio, midi);
        const auto counts = probe.counts();
        total.allocations += counts.allocations;
        total.frees += counts.frees;
        total.foreignLocks += counts.foreignLocks;
    }

    EXPECT_EQ (total.allocations, 0);
    EXPECT_EQ (total.frees, 0);
    if (RealtimeProbe::interceptsLocks())
    {
        EXPECT_EQ (total.foreignLocks, 0);
    }
    EXPECT_GT (audio.getMagnitude (0, blockSize), 0.0f);
}
