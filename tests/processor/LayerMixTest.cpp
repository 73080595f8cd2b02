/*
 * Tests the stage that mixes each layer into the output, on a processor built and driven by the
 * harness: per-side pan and level gains, width folding and its per-sample glide, the solo fade,
 * when a quiet layer turns idle, how a switched-off layer treats MIDI, and how a switched-off
 * layer drains until idle or until a cut-off. Each test feeds a constant signal or MIDI into one
 * layer with addSignal or a MidiBuffer, changes parameters with setParam, renders whole blocks
 * with render, and then reads the output and, through the test-access classes, the layers' and mix
 * stage's private state.
 */
#include "support/LayerTestAccess.h"
#include "support/ProcessorHarness.h"
#include "support/ProcessorTestAccess.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
// Absolute error allowed for float results that are computed rather than passed through unchanged.
constexpr float tolerance = 1.0e-6f;
}

TEST (LayerMixTest, PanLowersOnlyTheFarSide)
{
    struct Case
    {
        float pan, level, gainL, gainR;
    };

    // The near side keeps the level and the far side is scaled by 1 - |pan|: pan 0.5 at level 0.8
    // gives left 0.8 * 0.5 = 0.4 and right 0.8.
    for (const auto& c : {Case{-1.0f, 0.8f, 0.8f, 0.0f}, Case{0.5f, 0.8f, 0.4f, 0.8f},
                          Case{0.0f, 1.0f, 1.0f, 1.0f}, Case{1.0f, 0.5f, 0.0f, 0.5f}})
    {
        auto processor = makePreparedProcessor();
        addSignal (*processor, 0, 0.5f, 0.25f);
        setParam (*processor, "layer_pan", c.pan);
        setParam (*processor, "layer_level", c.level);

        const auto out = render (*processor);

        EXPECT_NEAR (out.getSample (0, 100), 0.5f * c.gainL, tolerance) << c.pan;
        EXPECT_NEAR (out.getSample (1, 100), 0.25f * c.gainR, tolerance) << c.pan;
        // Only layer 0 sounds, so its per-channel peak meter equals the output after pan and
        // level.
        EXPECT_NEAR (processor->layerPeak[0][0].load(), 0.5f * c.gainL, tolerance);
        EXPECT_NEAR (processor->layerPeak[0][1].load(), 0.25f * c.gainR, tolerance);
    }
}

TEST (LayerMixTest, WidthZeroFoldsTheLayerToMonoAndWidthOneLeavesIt)
{
    for (const float width : {0.0f, 1.0f})
    {
        // Built by hand so the width is set before prepareToPlay; the smoothed width then starts
        // at its target, with no glide, so the samples can be compared exactly.
        auto processor = std::make_unique<OrvaneProcessor>();
        setParam (*processor, "layer_width", width);
        processor->prepareToPlay (sampleRate, blockSize);
        addSignal (*processor, 0, 0.6f, 0.2f);

        const auto out = render (*processor);

        // The signal arrives after the effect chains' latency.
        for (const int i : {processor->getLatencySamples(), 511})
        {
            // At width 0 both sides become the mid value, (0.6 + 0.2) / 2 = 0.4.
            EXPECT_EQ (out.getSample (0, i), width == 0.0f ? 0.4f : 0.6f);
            EXPECT_EQ (out.getSample (1, i), width == 0.0f ? 0.4f : 0.2f);
        }
    }
}

TEST (LayerMixTest, WidthChangeGlidesPerSampleAndSettles)
{
    auto processor = makePreparedProcessor();
    addSignal (*processor, 0, 0.6f, 0.2f);
    // This output is discarded; only the second block is checked.
    render (*processor); // the layer chain's latency line fills

    setParam (*processor, "layer_width", 0.0f);
    auto out = render (*processor);
    const auto& mix = ProcessorTestAccess::layerMix (*processor);
    // The smoothed width falls from 1 toward 0, so after its first step it is 1 - coefficient; the
    // side part, (0.6 - 0.2) / 2 = 0.2, is scaled by that value.
    const auto s = 1.0f - mix.getWidth (0).getCoefficient();
    // The glide's first sample leaves after the master chain's latency.
    const auto first = ProcessorTestAccess::masterStage (*processor).getLatencySamples();
    EXPECT_NEAR (out.getSample (0, first), 0.4f + 0.2f * s, tolerance);
    EXPECT_NEAR (out.getSample (1, first), 0.4f - 0.2f * s, tolerance);
    // The left sample is still higher later in the block, so the width moves per sample rather
    // than jumping once per block.
    EXPECT_GT (out.getSample (0, first), out.getSample (0, 511));

    for (int block = 0; block < 20; ++block)
        out = render (*processor);

    // After twenty more blocks the smoothed value must have landed exactly on 0, not just close to
    // it.
    EXPECT_EQ (mix.getWidth (0).getSmoothed(), 0.0f);
    EXPECT_EQ (out.getSample (0, 0), out.getSample (1, 0));
}

TEST (LayerMixTest, SoloFadesOtherLayersOutOverFifteenMilliseconds)
{
    auto processor = makePreparedProcessor();
    setParam (*processor, "l2_layer_enable", 1.0f);
    addSignal (*processor, 1, 0.5f, 0.5f);
    render (*processor);            // the layer chain's latency line fills
    // Bit 0 of the mask is the first layer; the signal is in the second layer (index 1), which is
    // not soloed and so fades.
    processor->soloMask.store (1u); // layer 1 soloed

    const auto& mix = ProcessorTestAccess::layerMix (*processor);
    // Each block's ramp leaves after the master chain's latency.
    const auto first = ProcessorTestAccess::masterStage (*processor).getLatencySamples();
    // The ramp index of the block's last output sample, which is shifted back by the master
    // chain's latency.
    const auto last = blockSize - 1 - first;

    // Each block multiplies the gain by about 0.4612, which is e^(-512 / (44100 * 0.015)), a 15 ms
    // time constant; once the gain falls below 0.0020 the next step goes straight to 0.
    const float expected[] = {0.4612f, 0.2127f, 0.0981f, 0.0452f, 0.0209f, 0.0096f, 0.0044f, 0.0020f, 0.0f};
    float previous = 1.0f;

    for (const auto gain : expected)
    {
        const auto out = render (*processor);
        const auto reached = mix.getSoloGain (1);
        EXPECT_NEAR (reached, gain, 5.0e-5f);

        // The ramp starts at the old gain and moves by (new - old) / n per sample.
        EXPECT_NEAR (out.getSample (0, first), 0.5f * previous, tolerance);
        // The ramp is linear inside the block, from the previous block's gain to the new one over
        // 512 steps.
        EXPECT_NEAR (out.getSample (0, 511), 0.5f * (previous + (reached - previous) * (float)last / 512.0f),
                     2.0e-5f);
        previous = reached;
    }

    EXPECT_EQ (mix.getSoloGain (1), 0.0f);

    const auto out = render (*processor);
    EXPECT_EQ (out.getMagnitude (0, first, blockSize - first), 0.0f);
    EXPECT_EQ (processor->layerPeak[1][0].load(), 0.0f);
    EXPECT_FALSE (processor->layers[1]->isIdle()) << "a muted layer keeps rendering";

    // Now layer 2 is also soloed; its gain climbs back by the same first step, 1 - 0.4612.
    processor->soloMask.fetch_or (2u); // layer 2 soloed as well: it fades back in
    render (*processor);
    EXPECT_NEAR (mix.getSoloGain (1), 1.0f - 0.4612f, 5.0e-5f);
}

TEST (LayerMixTest, QuietLayerTurnsIdleAtItsTwentySecondBlockAndIsThenSkipped)
{
    auto processor = makePreparedProcessor();
    auto& layer1 = *processor->layers[0];
    auto& layer2 = *processor->layers[1];

    // Twenty-one quiet blocks are not yet enough to make a layer idle; the twenty-second block is.
    for (int block = 1; block <= 21; ++block)
        render (*processor);

    EXPECT_FALSE (LayerTestAccess::idle (layer1));
    EXPECT_FALSE (LayerTestAccess::idle (layer2))
        << "a switched-off layer is rendered until it has been quiet";

    render (*processor);
    EXPECT_TRUE (LayerTestAccess::idle (layer1));
    EXPECT_TRUE (LayerTestAccess::idle (layer2));
    EXPECT_EQ (LayerTestAccess::quietSamples (layer1), 22 * blockSize);

    // An idle layer is skipped, so its count of quiet samples stays the same.
    render (*processor);
    EXPECT_EQ (LayerTestAccess::quietSamples (layer1), 22 * blockSize) << "skipped: nothing processed";

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), 0);
    render (*processor, midi);
    EXPECT_EQ (LayerTestAccess::quietSamples (layer1), 23 * blockSize) << "MIDI wakes a switched-on layer";
    EXPECT_EQ (LayerTestAccess::quietSamples (layer2), 22 * blockSize) << "but not a switched-off one";
}

TEST (LayerMixTest, SwitchedOffLayerFollowsControllersButNotNotes)
{
    auto processor = makePreparedProcessor();
    auto& synth = LayerTestAccess::synth (*processor->layers[1]);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8)100), 0);
    // Raw pitch bend with both data bytes at 0x7f, the 14-bit maximum, 16383.
    midi.addEvent (juce::MidiMessage (0xe0, 0x7f, 0x7f), 1);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 64), 2);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 11, 100), 3);
    midi.addEvent (juce::MidiMessage::channelPressureChange (1, 50), 4);
    midi.addEvent (juce::MidiMessage::aftertouchChange (1, 60, 70), 5);
    midi.addEvent (juce::MidiMessage::controllerEvent (2, 1, 90), 6);
    // Controller 121 on channel 2 resets that channel's controllers and clears the mod wheel set
    // at sample 6.
    midi.addEvent (juce::MidiMessage::controllerEvent (2, 121, 0), 7);
    render (*processor, midi);

    EXPECT_EQ (synth.pitchWheel[1], 16383);
    EXPECT_FLOAT_EQ (synth.modWheel[1], 64.0f / 127.0f);
    EXPECT_FLOAT_EQ (synth.expression[1], 100.0f / 127.0f);
    EXPECT_FLOAT_EQ (synth.channelPressure[1], 50.0f / 127.0f);
    EXPECT_FLOAT_EQ (synth.polyAftertouch[1][60], 70.0f / 127.0f);
    EXPECT_EQ (synth.modWheel[2], 0.0f) << "controller 121 reset channel 2";
    EXPECT_EQ (countActiveVoices (synth), 0);
    EXPECT_TRUE (LayerTestAccess::synthMidi (*processor->layers[1]).isEmpty());
    // The note reaches only layer 0, which is switched on.
    EXPECT_EQ (countActiveVoices (processor->layers[0]->getSynth()), 1);
}

TEST (LayerMixTest, SwitchingALayerOffDrainsItUntilIdle)
{
    auto processor = makePreparedProcessor();
    auto& layer = *processor->layers[0];

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8)100), 0);
    render (*processor, midi);
    ASSERT_EQ (countActiveVoices (layer.getSynth()), 1);

    setParam (*processor, "layer_enable", 0.0f);
    render (*processor);
    // Switching off releases the held voice and leaves the layer draining instead of stopping it
    // at once.
    EXPECT_TRUE (LayerTestAccess::draining (layer));
    EXPECT_EQ (countActiveVoices (layer.getSynth()), 0) << "released";

    setParam (*processor, "layer_enable", 1.0f);
    render (*processor);
    EXPECT_FALSE (LayerTestAccess::draining (layer)) << "switched on again";

    // The release sounded through the block of the switch-off; the quiet run began with the next
    // block: twenty-one more make it idle.
    setParam (*processor, "layer_enable", 0.0f);

    for (int block = 1; block < 21; ++block)
        render (*processor);

    EXPECT_TRUE (LayerTestAccess::draining (layer));
    render (*processor);
    EXPECT_FALSE (LayerTestAccess::draining (layer));
    EXPECT_TRUE (LayerTestAccess::idle (layer));
    EXPECT_EQ (LayerTestAccess::quietSamples (layer), 22 * blockSize);
}

TEST (LayerMixTest, DrainIsCutOffAfterTenSeconds)
{
    auto processor = makePreparedProcessor();
    auto& layer = *processor->layers[0];
    // The constant signal never falls quiet, so only the time limit can end the drain.
    addSignal (*processor, 0, 0.25f, 0.25f);
    setParam (*processor, "layer_enable", 0.0f);

    // 861 blocks of 512 samples stay below 441000 samples; the 862nd reaches it.
    for (int block = 1; block < 862; ++block)
    {
        const auto out = render (*processor);
        // The layer keeps sounding while it drains.
        ASSERT_EQ (out.getSample (0, 511), 0.25f) << block;
    }

    EXPECT_TRUE (LayerTestAccess::draining (layer));

    // Silent from the cut on; the master chain's latency line still plays the samples before it.
    auto out = render (*processor);
    // The cut happens at the start of the block, so output goes silent once the master chain's
    // latency has passed.
    const auto cut = ProcessorTestAccess::masterStage (*processor).getLatencySamples();
    EXPECT_EQ (out.getMagnitude (0, cut, blockSize - cut), 0.0f);
    EXPECT_FALSE (LayerTestAccess::draining (layer));
    EXPECT_TRUE (LayerTestAccess::idle (layer));

    out = render (*processor);
    EXPECT_EQ (out.getMagnitude (0, blockSize), 0.0f);
    // By the next block the layer's peak meter has also dropped to zero.
    EXPECT_EQ (processor->layerPeak[0][0].load(), 0.0f);
}
