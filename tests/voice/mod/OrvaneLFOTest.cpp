#include "voice/mod/OrvaneLFO.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Note lengths in beats of "1/1" .. "1/32", as the layer passes them in.
constexpr std::array<float, 10> noteBeats{4.0f, 2.0f,        4.0f / 3.0f, 1.0f,        2.0f / 3.0f,
                                          0.5f, 1.0f / 3.0f, 0.25f,       1.0f / 6.0f, 0.125f};

OrvaneLFO makeLfo (double rate, float hz, int shape, float fadeSeconds = 0.0f)
{
    OrvaneLFO lfo;
    lfo.setSeed (11);
    lfo.prepare (rate);
    lfo.setRateHz (hz);
    lfo.setShape (shape);
    lfo.setFadeTime (fadeSeconds);
    return lfo;
}

std::vector<float> render (OrvaneLFO& lfo, int n)
{
    std::vector<float> out ((size_t)n);
    for (auto& v : out)
        v = lfo.process();
    return out;
}
} // namespace

TEST (OrvaneLFOTest, ShapesAtStatedPhases)
{
    // Eight samples per cycle: phases 0, 1/8, .. 7/8.
    const float s = std::sqrt (0.5f);
    struct Case
    {
        int shape;
        std::vector<float> values;
    };
    const Case cases[] = {
        {OrvaneLFO::sine, {0.0f, s, 1.0f, s, 0.0f, -s, -1.0f, -s}},
        {OrvaneLFO::triangle, {-1.0f, -0.5f, 0.0f, 0.5f, 1.0f, 0.5f, 0.0f, -0.5f}},
        {OrvaneLFO::sawUp, {-1.0f, -0.75f, -0.5f, -0.25f, 0.0f, 0.25f, 0.5f, 0.75f}},
        {OrvaneLFO::sawDown, {1.0f, 0.75f, 0.5f, 0.25f, 0.0f, -0.25f, -0.5f, -0.75f}},
        {OrvaneLFO::square, {1.0f, 1.0f, 1.0f, 1.0f, -1.0f, -1.0f, -1.0f, -1.0f}},
        {9, std::vector<float> (8, 0.0f)},
    };

    for (const auto& c : cases)
    {
        auto lfo = makeLfo (8000.0, 1000.0f, c.shape);
        const auto out = render (lfo, 16);
        for (size_t i = 0; i < out.size(); ++i)
            EXPECT_NEAR (out[i], c.values[i % 8], 1.0e-6f) << "shape " << c.shape << " sample " << i;
    }
}

TEST (OrvaneLFOTest, TempoSyncedRatesFromNoteValues)
{
    struct Case
    {
        double bpm;
        float note, hz;
    };
    const Case cases[] = {
        {120.0, 3.0f, 2.0f},   // "1/4"
        {120.0, 0.0f, 0.5f},   // "1/1"
        {120.0, 2.0f, 1.5f},   // "1/2T"
        {90.0, 9.0f, 12.0f},   // "1/32"
        {120.0, -2.0f, 0.5f},  // held to "1/1"
        {120.0, 14.0f, 16.0f}, // held to "1/32"
    };

    for (const auto& c : cases)
    {
        OrvaneLFO lfo;
        OrvaneLFO::Settings settings;
        settings.rateHz = 7.0f;
        settings.bpmSync = true;
        settings.note = c.note;
        lfo.applySettings (settings, c.bpm, noteBeats);
        EXPECT_NEAR (lfo.getRateHz(), c.hz, 1.0e-5f) << c.bpm << " bpm, note " << c.note;
    }

    OrvaneLFO free;
    OrvaneLFO::Settings settings;
    settings.rateHz = 7.0f;
    settings.wave = 4.9f;
    free.applySettings (settings, 120.0, noteBeats);
    EXPECT_EQ (free.getRateHz(), 7.0f);
    EXPECT_EQ (free.getShape(), OrvaneLFO::square);
}

TEST (OrvaneLFOTest, SampleAndHoldKeepsOneValuePerCycleAndChangesOnItsLastSample)
{
    // 1 Hz at 100 Hz: a new value every 100 samples, taken on the sample after which the phase wraps.
    auto lfo = makeLfo (100.0, 1.0f, OrvaneLFO::sampleAndHold);
    std::vector<int> changes;
    float previous = lfo.process();

    for (int i = 1; i < 1050; ++i)
    {
        const float v = lfo.process();
        ASSERT_LE (std::fabs (v), 1.0f);

        if (v != previous)
        {
            changes.push_back (i);
            EXPECT_LT (lfo.getPhase(), 0.01f) << "the change at " << i << " is not the cycle's last sample";
        }
        previous = v;
    }

    ASSERT_EQ (changes.size(), 10u);
    EXPECT_NEAR (changes.front(), 99, 1);
    for (size_t k = 1; k < changes.size(); ++k)
        EXPECT_NEAR (changes[k] - changes[k - 1], 100, 1);
}

TEST (OrvaneLFOTest, SmoothRandomRunsThroughItsValuesWithoutJumps)
{
    auto lfo = makeLfo (1000.0, 10.0f, OrvaneLFO::smoothRandom);
    const auto out = render (lfo, 2000);

    // A segment spans at most 2 in one cycle of 100 samples.
    float largestStep = 0.0f, spread = 0.0f;
    for (size_t i = 1; i < out.size(); ++i)
    {
        largestStep = std::max (largestStep, std::fabs (out[i] - out[i - 1]));
        spread = std::max (spread, std::fabs (out[i]));
    }
    EXPECT_LE (largestStep, 2.0f * 0.01f + 1.0e-5f);
    EXPECT_GT (spread, 0.3f);
}

TEST (OrvaneLFOTest, FadeInRampsOverItsTimeAndRestartsAtNoteOn)
{
    // Square at full value for the first half of a slow cycle; 10 ms fade at 1 kHz = 10 samples.
    auto lfo = makeLfo (1000.0, 0.1f, OrvaneLFO::square, 0.01f);
    const auto ramp = render (lfo, 12);
    for (int i = 0; i < 10; ++i)
        EXPECT_NEAR (ramp[(size_t)i], i / 10.0f, 1.0e-5f) << i;
    EXPECT_EQ (ramp[10], 1.0f);
    EXPECT_EQ (ramp[11], 1.0f);

    // Without retrigger a note-on restarts only the fade; with it, the phase too.
    const float phase = lfo.getPhase();
    lfo.setRetrigger (false);
    lfo.noteOn();
    EXPECT_EQ (lfo.getPhase(), phase);
    EXPECT_EQ (lfo.process(), 0.0f);

    lfo.setRetrigger (true);
    lfo.noteOn();
    EXPECT_EQ (lfo.getPhase(), 0.0f);
}

TEST (OrvaneLFOTest, BlockRenderRetriggersBothLfosAtIncomingNoteOns)
{
    auto first = makeLfo (1000.0, 1.0f, OrvaneLFO::sawUp, 0.004f);
    auto second = makeLfo (1000.0, 2.0f, OrvaneLFO::sawUp);
    second.setRetrigger (false);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8)0), 5); // velocity 0: a note-off
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 8);
    midi.addEvent (juce::MidiMessage::noteOn (3, 64, (juce::uint8)90), 20);
    midi.addEvent (juce::MidiMessage::noteOn (1, 67, (juce::uint8)90), 64); // beyond the block

    std::vector<float> out1 (64), out2 (64);
    OrvaneLFO::renderBlock (first, second, midi, 64, out1.data(), out2.data());

    // The first LFO fades in from sample 0 and again from sample 20, where its phase restarts.
    EXPECT_EQ (out1[0], 0.0f);
    EXPECT_EQ (out1[20], 0.0f);
    EXPECT_NEAR (out1[21], 0.25f * (2.0f * 0.001f - 1.0f), 1.0e-5f);
    EXPECT_NEAR (out1[19], 2.0f * 0.019f - 1.0f, 1.0e-5f);
    // The second one keeps its phase: no retrigger, no fade time.
    EXPECT_NEAR (out2[20], 2.0f * 0.04f - 1.0f, 1.0e-5f);

    // The note-on beyond the block was not taken: the next sample continues the first LFO.
    EXPECT_NEAR (first.process(), 2.0f * 0.044f - 1.0f, 1.0e-5f);
}
