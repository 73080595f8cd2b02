/*
 * Tests LayerEngine: how it binds its parameters to the processor's tree, with a per-layer prefix
 * and shared globals, and the defaults it uses for missing IDs. It also covers tail length, the
 * quiet and drain counters with their saturation, unison gain, voice-mode cuts, panic reset, the
 * MIDI block window and the values passed to each layer's effect chain. LayerTestAccess reaches
 * the engine's internal state. processFilled calls LayerEngine::process directly on a buffer
 * filled with a constant.
 */
#include "layer/LayerEngine.h"
#include "voice/OrvaneVoice.h"
#include "support/ExpectedJuceAssertions.h"
#include "support/LayerTestAccess.h"
#include "support/ProcessorHarness.h"
#include "support/StubProcessor.h"

#include <gtest/gtest.h>

#include <set>

using namespace testing_support;

namespace
{
// A processor whose tree holds only a handful of the layer's parameters.
class SparseProcessor : public testing_support::StubProcessor
{
public:
    // The tree holds only "character" and "voice_mode". voice_mode defaults to 2, which the
    // binding test below reads as UNISON.
    SparseProcessor()
        : apvts (*this, nullptr, "SPARSE",
                 {std::make_unique<juce::AudioParameterFloat> (juce::ParameterID{"character", 1}, "Character",
                                                               0.0f, 1.0f, 0.7f),
                  std::make_unique<juce::AudioParameterInt> (juce::ParameterID{"voice_mode", 1}, "Voice Mode",
                                                             0, 3, 2)})
    {
    }

    juce::AudioProcessorValueTreeState apvts;
};

class LayerEngineTest : public ::testing::Test
{
protected:
    void SetUp() override { processor = makePreparedProcessor(); }

    // Indexes are 0-based, so layer(2) is the third layer, whose IDs carry the "l3_" prefix.
    LayerEngine& layer (int index = 0) { return *processor->layers[(size_t)index]; }

    // Runs the engine directly on a buffer that already holds `level` in every sample.
    juce::AudioBuffer<float> processFilled (LayerEngine& engine, float level,
                                            const juce::MidiBuffer& midi = {})
    {
        juce::AudioBuffer<float> buffer (2, blockSize);

        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), level, blockSize);

        // For silence the buffer is cleared with clear(), which also sets JUCE's cleared flag.
        // Filling with zeros would not set it.
        if (level == 0.0f)
            buffer.clear();

        engine.process (buffer, midi, blockSize, 120.0);
        return buffer;
    }

    std::unique_ptr<OrvaneProcessor> processor;
};
} // namespace

TEST_F (LayerEngineTest, BindsEveryParameterOfItsLayerAndTheSharedGlobals)
{
    struct Anchor
    {
        LayerSettings::Param param;
        const char* id;
    };

    // Per-layer parameters must bind to the "l3_" IDs, while master tune, pitch bend range, master
    // volume and the macros bind to unprefixed IDs.
    const Anchor anchors[] = {
        {LayerSettings::character, "l3_character"},
        {LayerSettings::masterTune, "master_tune"},
        {LayerSettings::vco2Tune, "l3_vco2_tune"},
        {LayerSettings::aegRelease, "l3_aeg_release"},
        {LayerSettings::pitchBendRange, "pitch_bend_range"},
        {LayerSettings::masterVol, "master_vol"},
        {LayerSettings::lfo2Note, "l3_lfo2_note"},
        {LayerSettings::arpRate, "l3_arp_rate"},
        {LayerSettings::delayWidth, "l3_delay_width"},
        {LayerSettings::eqHiFreq, "l3_eq_hi_freq"},
        {LayerSettings::delayLevel, "l3_delay_level"},
        {LayerSettings::reverbDuck, "l3_reverb_duck"},
        {LayerSettings::mod6Amt, "l3_mod6_amt"},
        {LayerSettings::filterType, "l3_filter_type"},
        {LayerSettings::macro4, "macro4"},
    };

    // The test compares pointers, not values. Each parameter must point at the tree's own atomic.
    for (const auto& anchor : anchors)
        EXPECT_EQ (LayerTestAccess::settings (layer (2)).parameter (anchor.param).get(),
                   processor->apvts.getRawParameterValue (anchor.id))
            << anchor.id;

    for (auto& engine : processor->layers)
    {
        EXPECT_EQ (engine->getNumUnboundParameters(), 0);
        std::set<std::atomic<float>*> distinct;
        // Every parameter must have its own atomic, so no two parameters can be bound to the same
        // ID.
        for (int p = 0; p < LayerSettings::numParams; ++p)
            distinct.insert (LayerTestAccess::settings (*engine).parameter ((LayerSettings::Param)p).get());
        EXPECT_EQ (distinct.size(), (size_t)LayerSettings::numParams);
    }

    // The macros are shared by all layers, so layers 2 and 4 see the same atomic. Character is per
    // layer, so their atomics differ.
    EXPECT_EQ (LayerTestAccess::settings (layer (1)).parameter (LayerSettings::macro1).get(),
               LayerTestAccess::settings (layer (3)).parameter (LayerSettings::macro1).get());
    EXPECT_NE (LayerTestAccess::settings (layer (1)).parameter (LayerSettings::character).get(),
               LayerTestAccess::settings (layer (3)).parameter (LayerSettings::character).get());
}

TEST (LayerEngineBindingTest, MissingParametersAreCaughtAtBindingAndTheirDefaultsStandIn)
{
    SparseProcessor sparse;
    LayerEngine engine;

    {
        ExpectedJuceAssertions wiringFaults;
        engine.cacheParameterPointers (sparse.apvts, "");

        // The count is checked only when ExpectedJuceAssertions::reported is set.
        if (ExpectedJuceAssertions::reported)
        {
            // Two parameters exist in the tree, so the rest, numParams - 2, are each reported
            // once.
            EXPECT_EQ (wiringFaults.count(), LayerSettings::numParams - 2) << "one report per missing ID";
        }
    }

    engine.prepare (sampleRate, blockSize);

    EXPECT_EQ (engine.getNumUnboundParameters(), LayerSettings::numParams - 2);
    EXPECT_TRUE (LayerTestAccess::settings (engine).parameter (LayerSettings::character).isBound());
    EXPECT_FALSE (LayerTestAccess::settings (engine).parameter (LayerSettings::filterCutoff).isBound());
    // An unbound parameter reads its default: 9456.3 for the filter cutoff and 1 for delay BPM
    // sync.
    EXPECT_FLOAT_EQ (LayerTestAccess::settings (engine).parameter (LayerSettings::filterCutoff)->load(),
                     9456.3f);
    EXPECT_FLOAT_EQ (LayerTestAccess::settings (engine).parameter (LayerSettings::delayBpmsync)->load(),
                     1.0f);
    EXPECT_EQ (engine.tailLengthSeconds (120.0), 2.0);

    juce::AudioBuffer<float> buffer (2, blockSize);
    buffer.clear();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8)100), 0);
    engine.process (buffer, midi, blockSize, 120.0);

    EXPECT_EQ (LayerTestAccess::voiceMode (engine), VoiceMode::unison) << "the bound value is read";
    // The bound voice_mode of 2 is UNISON, so one note starts as many voices as voicesPerNote
    // gives for UNISON with 4.
    EXPECT_EQ (countActiveVoices (engine.getSynth()), voicemode::voicesPerNote (VoiceMode::unison, 4))
        << "UNISON fans out";
}

TEST_F (LayerEngineTest, TailLengthFollowsReverbAndDelayEchoes)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<const char*, float>> settings;
        double bpm, expected;
    };

    // Delay tail = delay time × ln 1000 / -ln(feedback), where 6.907755 is ln 1000. For 0.3 s at
    // 0.4 this gives about 2.26 s. Feedback above the cap is taken as 0.95, which gives about 40.4
    // s. Results under 2 s are raised to 2 s. The reverb case expects predelay plus decay, 0.05 +
    // 2.
    const Case cases[] = {
        {"all off", {}, 120.0, 2.0},
        {"reverb", {{"reverb_on", 1}, {"reverb_predelay", 50}, {"reverb_decay", 2}}, 120.0, 2.05},
        {"delay",
         {{"delay_on", 1}, {"delay_bpmsync", 0}, {"delay_time", 300}, {"delay_fb", 0.4f}},
         120.0,
         0.3 * 6.907755278982137 / -std::log (0.4)},
        {"synced eighth", {{"delay_on", 1}, {"delay_note", 5}, {"delay_fb", 0.4f}}, 120.0, 2.0},
        {"low feedback", {{"delay_on", 1}, {"delay_bpmsync", 0}, {"delay_fb", 0.01f}}, 120.0, 2.0},
        {"feedback above the cap",
         {{"delay_on", 1}, {"delay_bpmsync", 0}, {"delay_time", 300}, {"delay_fb", 1.1f}},
         120.0,
         0.3 * 6.907755278982137 / -std::log (0.95)},
        {"longest",
         {{"delay_on", 1}, {"delay_note", 0}, {"delay_fb", 1.1f}},
         40.0,
         2.0 * 6.907755278982137 / -std::log (0.95)},
    };

    for (const auto& c : cases)
    {
        // Each case gets a new processor so settings from earlier cases do not carry over.
        OrvaneProcessor fresh;

        for (const auto& [id, value] : c.settings)
            setParam (fresh, id, value);

        EXPECT_NEAR (fresh.layers[0]->tailLengthSeconds (c.bpm), c.expected, 1.0e-4) << c.what;
    }

    // Index 2 of the note divisions is 4/3, and index 9 is 1/8.
    EXPECT_NEAR (LayerEngine::noteDivisions[2], 1.3333334f, 1.0e-7f);
    EXPECT_EQ (LayerEngine::noteDivisions[9], 0.125f);
}

TEST_F (LayerEngineTest, QuietRunBreaksOnAnyAudibleBlockAndSaturatesInsteadOfOverflowing)
{
    auto& engine = layer();

    for (int block = 0; block < 10; ++block)
        processFilled (engine, 0.0f);

    // Ten silent blocks add up to ten blocks' worth of quiet samples.
    EXPECT_EQ (LayerTestAccess::quietSamples (engine), 10 * blockSize);

    // 1e-7 counts as audible and resets the run. 0.9e-7 counts as quiet, but only from the second
    // such block, once the latency line has passed the louder one.
    processFilled (engine, 1.0e-7f);
    EXPECT_EQ (LayerTestAccess::quietSamples (engine), 0);
    processFilled (engine, 0.9e-7f);
    EXPECT_EQ (LayerTestAccess::quietSamples (engine), 0)
        << "the effect chain's latency line still plays the louder block";
    processFilled (engine, 0.9e-7f);
    EXPECT_EQ (LayerTestAccess::quietSamples (engine), blockSize);

    // Near the int32 limit the counter stops at the maximum instead of wrapping negative, and the
    // layer still goes idle.
    LayerTestAccess::quietSamples (engine) = std::numeric_limits<std::int32_t>::max() - 100;
    processFilled (engine, 0.0f);
    EXPECT_EQ (LayerTestAccess::quietSamples (engine), std::numeric_limits<std::int32_t>::max());
    EXPECT_TRUE (LayerTestAccess::idle (engine));

    LayerTestAccess::draining (engine) = true;
    // The drain counter saturates the same way. Reaching the limit ends draining and marks the
    // layer idle.
    LayerTestAccess::drainSamples (engine) = std::numeric_limits<std::int32_t>::max() - 100;
    LayerTestAccess::idle (engine) = false;
    processFilled (engine, 0.5f);
    EXPECT_EQ (LayerTestAccess::drainSamples (engine), std::numeric_limits<std::int32_t>::max());
    EXPECT_FALSE (LayerTestAccess::draining (engine)) << "cut off";
    EXPECT_TRUE (LayerTestAccess::idle (engine));
}

TEST_F (LayerEngineTest, UnisonModesScaleTheLayerAfterItsEffects)
{
    // With input 1.0, modes 0 and 1 pass it at unity and modes 2 and 3 scale it to 0.7. Sample 300
    // of channel 1 is read.
    for (const auto& [mode, gain] : {std::pair{0, 1.0f}, {1, 1.0f}, {2, 0.7f}, {3, 0.7f}})
    {
        setParam (*processor, "voice_mode", (float)mode);
        const auto buffer = processFilled (layer(), 1.0f);
        EXPECT_FLOAT_EQ (buffer.getSample (1, 300), gain) << mode;
    }
}

TEST_F (LayerEngineTest, VoiceModeOrVoicesPerNoteChangeCutsSoundingNotes)
{
    struct Case
    {
        const char* what;
        int modeBefore, voicesBefore, modeAfter, voicesAfter;
        bool cut;
    };

    // Sounding notes are cut when the mode changes, or in MONO when the voice count changes. In
    // POLY, and in P-UNI while voices per note stay at 4, they keep playing.
    const Case cases[] = {
        {"POLY, 4 to 5 voices", 0, 4, 0, 5, false},
        {"MONO, 4 to 5 voices", 1, 4, 1, 5, true},
        {"P-UNI, 4 to 5 voices (4 per note both)", 3, 4, 3, 5, false},
        {"POLY to MONO", 0, 4, 1, 4, true},
    };

    for (const auto& c : cases)
    {
        auto fresh = makePreparedProcessor();
        auto& engine = *fresh->layers[0];
        setParam (*fresh, "voice_mode", (float)c.modeBefore);
        setParam (*fresh, "unison_voices", (float)c.voicesBefore);
        // An empty render first applies the settings before the note arrives.
        render (*fresh);

        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8)100), 0);
        render (*fresh, midi);
        // Outside P-UNI a single note sounds one voice.
        const int sounding =
            c.modeBefore == 3 ? voicemode::voicesPerNote (VoiceMode::polyUnison, c.voicesBefore) : 1;
        ASSERT_EQ (countActiveVoices (engine.getSynth()), sounding) << c.what;

        setParam (*fresh, "voice_mode", (float)c.modeAfter);
        setParam (*fresh, "unison_voices", (float)c.voicesAfter);
        render (*fresh);
        EXPECT_EQ (countActiveVoices (engine.getSynth()), c.cut ? 0 : sounding) << c.what;
    }
}

TEST_F (LayerEngineTest, PanicStopsEveryVoiceAndLeavesIdleAndDrainAlone)
{
    auto& engine = layer();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8)100), 0);
    // Controller 64 down is the sustain pedal. Together with the pitch wheel at 100, it is state
    // that panicReset must clear.
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 1);
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 100), 2);
    processFilled (engine, 0.0f, midi);

    // A playhead of -1 after the reset means the step sequencer was cleared.
    engine.getStepSequencer().playheadStep.store (5);
    LayerTestAccess::glideSourceFrequency (engine) = 440.0f;
    LayerTestAccess::draining (engine) = true;
    LayerTestAccess::idle (engine) = true;

    engine.panicReset();

    EXPECT_EQ (countActiveVoices (engine.getSynth()), 0);
    EXPECT_EQ (engine.getStepSequencer().playheadStep.load(), -1);
    EXPECT_EQ (LayerTestAccess::glideSourceFrequency (engine), 0.0f);
    EXPECT_EQ (LayerTestAccess::synth (engine).pitchWheel[1], 8192);
    // Panic leaves the draining and idle flags as they were.
    EXPECT_TRUE (LayerTestAccess::draining (engine));
    EXPECT_TRUE (LayerTestAccess::idle (engine));

    // The sustain pedal is up again: a new note ends on its note-off.
    juce::MidiBuffer again;
    again.addEvent (juce::MidiMessage::noteOn (1, 62, (juce::uint8)100), 0);
    // Had the pedal still been down, this note would keep sounding past its note-off.
    again.addEvent (juce::MidiMessage::noteOff (1, 62), 10);
    processFilled (engine, 0.0f, again);
    EXPECT_EQ (countActiveVoices (engine.getSynth()), 0);
}

TEST_F (LayerEngineTest, OnlyEventsInsideTheBlockReachTheSynthesizer)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8)100), 0);
    midi.addEvent (juce::MidiMessage::noteOn (1, 61, (juce::uint8)100), blockSize - 1);
    // Position blockSize lies outside the block [0, blockSize), so note 62 must not reach the
    // synth.
    midi.addEvent (juce::MidiMessage::noteOn (1, 62, (juce::uint8)100), blockSize);

    processFilled (layer(), 0.0f, midi);

    // 0x90 is note-on on MIDI channel 1.
    EXPECT_EQ (eventsOf (LayerTestAccess::synthMidi (layer())),
               (std::vector<Event>{{0, 0x90, 60, 100}, {blockSize - 1, 0x90, 61, 100}}));
}

TEST_F (LayerEngineTest, LayerChainGetsItsOwnLayerValuesAndOrder)
{
    setParam (*processor, "l3_delay_duck", 0.4f);
    setParam (*processor, "l3_reverb_shimmer_pitch", 2.0f);
    setParam (*processor, "l3_eq_mid_gain", 7.5f);
    // The unprefixed delay_duck belongs to layer 1, so layer 3's chain must still read its own
    // 0.4.
    setParam (*processor, "delay_duck", 0.9f);
    // The order is written straight into the layer's atomic, and the chain must pick it up on the
    // next process call.
    layer (2).getFxOrder().store (PackedFxOrder::encode ({1, 0, 2, 3, 4, 5, 6}));

    processFilled (layer (2), 0.0f);

    const auto& values = LayerTestAccess::fxChain (layer (2)).getParameters();
    EXPECT_FLOAT_EQ (values[EffectChain::delayDuck], 0.4f);
    EXPECT_FLOAT_EQ (values[EffectChain::reverbShimmerPitch], 2.0f);
    EXPECT_NEAR (values[EffectChain::eqMidGain], 7.5f, 0.01f);
    EXPECT_NEAR (values[EffectChain::eqLoGain], 1.12f, 0.01f);
    EXPECT_EQ (LayerTestAccess::fxChain (layer (2)).getOrder(), (PackedFxOrder::Order{1, 0, 2, 3, 4, 5, 6}));
}
