/*
 * Checks the processor's fixed answers to the framework and the work done around the blocks: what
 * prepareToPlay resets, how the tempo is chosen, how the tail length is summed, how control
 * gestures become undo steps, what the Init preset restores and what the master chain receives
 * each block. Some cases render through a prepared processor; others only set parameters on a
 * fresh one and read the result back.
 */
#include "presets/PresetTestFolder.h"
#include "support/ExpectedJuceAssertions.h"
#include "support/LayerTestAccess.h"
#include "support/ProcessorHarness.h"
#include "support/ProcessorTestAccess.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
// A play head that reports nothing but a tempo, and no tempo at all when hasBpm is false, so the
// tempo choice can be tested without a host.
class FakePlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;

        if (hasBpm)
            info.setBpm (bpm);

        return info;
    }

    bool hasBpm = true;
    double bpm = 120.0;
};
} // namespace

// Every program index is named Init, and setting a program leaves the current one at 0.
TEST (OrvaneProcessorTest, AnswersTheFrameworkWithFixedValues)
{
    OrvaneProcessor processor;

    EXPECT_EQ (processor.getName(), "ORVANE");
    EXPECT_EQ (processor.getParameters().size(), 911);
    EXPECT_EQ (processor.apvts.state.getType().toString(), "ORVANE_PARAMS");
    EXPECT_EQ (processor.getTotalNumInputChannels(), 0);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getProgramName (5), "Init");
    processor.setCurrentProgram (3);
    EXPECT_EQ (processor.getCurrentProgram(), 0);

    // A 5.1 input beside a stereo output is still accepted. Only the mono output turns the layout
    // down.
    juce::AudioProcessor::BusesLayout layout;
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    layout.inputBuses.add (juce::AudioChannelSet::create5point1());
    EXPECT_TRUE (processor.isBusesLayoutSupported (layout));
    layout.outputBuses.getReference (0) = juce::AudioChannelSet::mono();
    EXPECT_FALSE (processor.isBusesLayoutSupported (layout));
}

TEST (OrvaneProcessorTest, PrepareDropsQueuedEditorMidiAndResetsMetersAndLimiter)
{
    auto processor = makePreparedProcessor();
    addSignal (*processor, 0, 3.0f, 3.0f);
    render (*processor);
    render (*processor); // a whole block of the signal, past the effect chains' latency
    const auto& masterStage = ProcessorTestAccess::masterStage (*processor);
    // Two blocks of a constant 3.0 have held the limiter envelope at the signal's peak.
    ASSERT_EQ (masterStage.getLimiterEnvelope(), 3.0f);

    processor->injectMidiFromUI (juce::MidiMessage::noteOn (1, 60, (juce::uint8)100));
    processor->layerPeak[2][1].store (0.7f);
    processor->masterPeak[0].store (0.7f);

    // The processor is prepared again at a new rate and block size while the editor ring, the
    // meters and the limiter still hold values.
    processor->prepareToPlay (48000.0, 256);

    EXPECT_EQ (ProcessorTestAccess::midiIntake (*processor).getNumEditorMessagesWaiting(), 0);
    EXPECT_EQ (processor->layerPeak[2][1].load(), 0.0f);
    EXPECT_EQ (processor->masterPeak[0].load(), 0.0f);
    EXPECT_EQ (masterStage.getLimiterEnvelope(), 1.0f);

    // A one-pole step of 480 samples, 10 ms at 48 kHz. The mono smoother and every layer's width
    // smoother get it, so the new rate reached them all.
    const auto coefficient = 1.0f - std::exp (-1.0f / 480.0f);
    EXPECT_NEAR (masterStage.getMono().getCoefficient(), coefficient, 1.0e-7f);
    for (int i = 0; i < OrvaneParamLayout::numLayers; ++i)
        EXPECT_NEAR (ProcessorTestAccess::layerMix (*processor).getWidth (i).getCoefficient(), coefficient,
                     1.0e-7f);
    // The reported latency is one layer's latency plus the master stage's.
    EXPECT_EQ (processor->getLatencySamples(),
               processor->layers[0]->getLatencySamples() + masterStage.getLatencySamples());
}

TEST (OrvaneProcessorTest, TempoFollowsAUsableHostTempoElseTheGlobalTempo)
{
    struct Case
    {
        bool follow, hasBpm;
        double hostBpm;
        double expected;
        bool fromHost;
    };

    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();
    // The host tempo is used only while following is on and the host gives a finite tempo above
    // zero. 0, NaN, negative, infinite or missing tempos all fall back to the global 97.
    const Case cases[] = {
        {true, true, 140.0, 140.0, true},  {true, true, 0.0, 97.0, false}, {true, true, nan, 97.0, false},
        {true, true, -60.0, 97.0, false},  {true, true, inf, 97.0, false}, {true, false, 0.0, 97.0, false},
        {false, true, 140.0, 97.0, false},
    };

    auto processor = makePreparedProcessor();
    FakePlayHead playHead;
    processor->setPlayHead (&playHead);
    setParam (*processor, "global_bpm", 97.0f);

    for (const auto& c : cases)
    {
        setParam (*processor, "bpm_follow_host", c.follow ? 1.0f : 0.0f);
        playHead.hasBpm = c.hasBpm;
        playHead.bpm = c.hostBpm;
        render (*processor);

        // Each case checks the tempo the processor reports and the tempo both the master chain and
        // layer 1's chain were given.
        EXPECT_DOUBLE_EQ (processor->currentBpm.load(), c.expected) << c.hostBpm;
        EXPECT_EQ (processor->bpmFromHost.load(), c.fromHost) << c.hostBpm;
        EXPECT_DOUBLE_EQ (ProcessorTestAccess::masterStage (*processor).getChain().getBpm(), c.expected);
        EXPECT_DOUBLE_EQ (LayerTestAccess::fxChain (*processor->layers[0]).getBpm(), c.expected);
    }

    // Without a play head, following the host also falls back to the global tempo.
    processor->setPlayHead (nullptr);
    setParam (*processor, "bpm_follow_host", 1.0f);
    render (*processor);
    EXPECT_DOUBLE_EQ (processor->currentBpm.load(), 97.0);
}

TEST (OrvaneProcessorTest, TailLengthAddsTheMasterEchoesToTheLongestLayerTail)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<const char*, float>> settings;
        double expected;
    };

    // 2 s is the layer tail with nothing on. 6.907755278982137 equals ln 1000, so feedback 0.5
    // adds log2 1000 + 1 ≈ 10.97 repeats: 0.5 s repeats give 2 + 5.48 ≈ 7.48 s, and 2 s repeats
    // give about 23.93 s. A feedback of 0.01 adds nothing, and any sum is capped at 40 s. The
    // master reverb adds decay plus predelay to the layer tail (2 + 2 + 0.05). A layer reverb
    // instead makes that layer the longest tail (5 + 0.1).
    const Case cases[] = {
        {"nothing on", {}, 2.0},
        {"master delay",
         {{"m_delay_on", 1}, {"m_delay_bpmsync", 0}, {"m_delay_time", 500}, {"m_delay_fb", 0.5f}},
         2.0 + 0.5 * (6.907755278982137 / std::log (2.0) + 1.0)},
        {"feedback too low", {{"m_delay_on", 1}, {"m_delay_bpmsync", 0}, {"m_delay_fb", 0.01f}}, 2.0},
        {"synced whole note",
         {{"m_delay_on", 1}, {"m_delay_note", 0}, {"m_delay_fb", 0.5f}},
         2.0 + 2.0 * (6.907755278982137 / std::log (2.0) + 1.0)},
        {"capped",
         {{"m_delay_on", 1}, {"m_delay_bpmsync", 0}, {"m_delay_time", 2000}, {"m_delay_fb", 1.1f}},
         40.0},
        {"master reverb", {{"m_reverb_on", 1}, {"m_reverb_decay", 2}, {"m_reverb_predelay", 50}}, 4.05},
        {"layer reverb", {{"l3_reverb_on", 1}, {"l3_reverb_decay", 5}, {"l3_reverb_predelay", 100}}, 5.1},
    };

    for (const auto& c : cases)
    {
        OrvaneProcessor processor;

        for (const auto& [id, value] : c.settings)
            setParam (processor, id, value);

        EXPECT_NEAR (processor.getTailLengthSeconds(), c.expected, 1.0e-4) << c.what;
    }
}

TEST (OrvaneProcessorTest, ControlGesturesBecomeUndoStepsFromTheirFirstBegin)
{
    OrvaneProcessor processor;
    auto* parameter = processor.apvts.getParameter ("l2_filter_cutoff");
    const auto index = parameter->getParameterIndex();

    const auto start = parameter->getValue();
    // The first begin opens the step and fixes its value before.
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (0.25f);

    {
        // A second begin on an open gesture warns but starts no new step. The single step runs
        // from the value before the first begin to the value after the last set.
        ExpectedJuceAssertions secondBegin; // the framework warns of a gesture begun twice
        parameter->beginChangeGesture();
    }

    parameter->setValueNotifyingHost (0.75f);
    const auto after = parameter->getValue();
    parameter->endChangeGesture();

    ASSERT_EQ (processor.undoHistory.undoStack.size(), 1u);
    ASSERT_EQ (processor.undoHistory.undoStack[0].changes.size(), 1u);
    const auto& change = processor.undoHistory.undoStack[0].changes[0];
    EXPECT_EQ (change.parameterIndex, index);
    EXPECT_EQ (change.valueBefore, start);
    EXPECT_EQ (change.valueAfter, after);

    EXPECT_TRUE (processor.undo());
    EXPECT_EQ (parameter->getValue(), start);
    EXPECT_EQ (processor.undoHistory.redoStack.size(), 1u);
    EXPECT_TRUE (processor.redo());
    EXPECT_EQ (parameter->getValue(), after);
    EXPECT_EQ (processor.undoHistory.undoStack.size(), 1u);

    // While the editor replays or pastes, gestures record nothing.
    processor.undoHistory.applyingUndoRedo = true;
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (0.5f);
    parameter->endChangeGesture();
    processor.undoHistory.applyingUndoRedo = false;
    EXPECT_EQ (processor.undoHistory.undoStack.size(), 1u);
    EXPECT_FALSE (processor.undoHistory.isGestureOpen (index));
}

TEST (OrvaneProcessorTest, InitPresetRestoresDefaultsPatternsAndOrders)
{
    // The home folder holds no default preset file, so loadInitPreset falls back to the built-in
    // Init state.
    preset_testing::ScopedHome home; // no def.orvane: the built Init state
    OrvaneProcessor processor;
    setParam (processor, "l4_filter_cutoff", 200.0f);
    setParam (processor, "m_limiter_on", 0.0f);
    processor.layers[2]->getStepSequencer().steps[5].vel.store (3);
    processor.layers[2]->getStepSequencer().cycleLength.store (7);
    processor.layers[1]->getFxOrder().store (PackedFxOrder::encode ({6, 5, 4, 3, 2, 1, 0}));
    processor.masterFxOrder.store (0);

    processor.loadInitPreset();

    for (auto* parameter : processor.getParameters())
        EXPECT_EQ (parameter->getValue(), parameter->getDefaultValue()) << parameter->getName (64);

    EXPECT_EQ (processor.layers[2]->getStepSequencer().steps[5].vel.load(), 100);
    EXPECT_EQ (processor.layers[2]->getStepSequencer().cycleLength.load(), 16);
    EXPECT_EQ (processor.layers[1]->getFxOrder().load(), PackedFxOrder::defaultOrder);
    EXPECT_EQ (processor.masterFxOrder.load(), PackedFxOrder::defaultOrder);

    // One undo step brings back the parameters, not the pattern or the orders.
    ASSERT_EQ (processor.undoHistory.undoStack.size(), 1u);
    EXPECT_EQ (processor.undoHistory.undoStack[0].changes.size(), 2u);
    processor.undo();
    EXPECT_FLOAT_EQ (plainValue (processor, "l4_filter_cutoff"), 200.0f);
    EXPECT_EQ (plainValue (processor, "m_limiter_on"), 0.0f);
    EXPECT_EQ (processor.layers[2]->getStepSequencer().cycleLength.load(), 16);

    processor.loadInitPreset();
    // After the first reload nothing differs from Init, so loading it again records no step.
    processor.loadInitPreset(); // nothing left to change: no further step
    EXPECT_EQ (processor.undoHistory.undoStack.size(), 1u);
}

TEST (OrvaneProcessorTest, MasterChainReceivesTheMasterValuesAndOrderEveryBlock)
{
    auto processor = makePreparedProcessor();
    setParam (*processor, "m_reverb_duck", 0.3f);
    setParam (*processor, "m_od_mode", 1.0f);
    setParam (*processor, "m_vinyl_wow_rate", 3.0f);
    setParam (*processor, "m_eq_hi_freq", 4.0f);
    setParam (*processor, "m_delay_duck", 0.6f);
    // The layer's eq_hi_freq, without the m_ prefix, must not reach the master chain.
    setParam (*processor, "eq_hi_freq", 1.0f);
    processor->masterFxOrder.store (PackedFxOrder::encode ({6, 5, 4, 3, 2, 1, 0}));

    render (*processor);

    const auto& masterChain = ProcessorTestAccess::masterStage (*processor).getChain();
    const auto& values = masterChain.getParameters();
    EXPECT_FLOAT_EQ (values[EffectChain::reverbDuck], 0.3f);
    EXPECT_FLOAT_EQ (values[EffectChain::odMode], 1.0f);
    EXPECT_NEAR (values[EffectChain::vinylWowRate], 3.0f, 1.0e-3f);
    EXPECT_FLOAT_EQ (values[EffectChain::eqHiFreq], 4.0f);
    EXPECT_FLOAT_EQ (values[EffectChain::delayDuck], 0.6f);
    // Master values left untouched arrive as shown. The stored order reaches the chain within the
    // same block.
    EXPECT_FLOAT_EQ (values[EffectChain::delayTime], 300.0f);
    EXPECT_FLOAT_EQ (values[EffectChain::eqLoGain], 0.0f);
    EXPECT_EQ (masterChain.getOrder(), (PackedFxOrder::Order{6, 5, 4, 3, 2, 1, 0}));
}

TEST (OrvaneProcessorTest, EditorShowsTheParameters)
{
    OrvaneProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());

    ASSERT_NE (editor, nullptr);
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_TRUE (editor->isResizable());
    EXPECT_GT (editor->getWidth(), 0);
    EXPECT_GT (editor->getHeight(), 0);
    ASSERT_GE (editor->getNumChildComponents(), 1);
    // The editor's first child covers the editor's whole area.
    EXPECT_EQ (editor->getChildComponent (0)->getBounds(), editor->getLocalBounds());
}
