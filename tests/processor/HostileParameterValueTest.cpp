#include "support/AudioMeasure.h"
#include "support/LayerTestAccess.h"
#include "support/ProcessorHarness.h"
#include "support/ProcessorTestAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

// Values that are not numbers, or lie far outside every range, written straight into the
// parameters' raw values, past their own clamps: the road a restored state, a preset, an undo
// step or the parameter API can take. Every unit reads such a setting as a safe value of its
// own, so the processor neither crashes nor goes silent, and once the value is set back a new
// note sounds as it does on a processor that never saw it.
//
// How the new note is compared: all four layers play, every effect of every chain is on and the
// limiter is off. After the bad value is set back, a panic request cuts every note and clears
// every effect line, a settle block lets the cut voices fade out, and a second panic clears what
// the fade left in the lines. So no effect tail of the disturbed sound reaches the new note, and
// every voice is free again: the synthesizer gives the new note the first voice of each layer,
// the one that played the note held while the value was bad. Every random source is seeded
// afresh before the note. What still differs from a fresh processor are the free-running
// phases (chorus, delay and vinyl modulation, the reverb's modulation, the voices' drift), which
// the tolerance of 0.5 dB on each layer's peak and on the output level covers. A voice or a unit
// that a bad value left silent or stuck misses it by far: before the units guarded their
// settings, a NaN character for a moment left layer 1 at -83 dB against -28 dB.
namespace
{
using namespace testing_support;

constexpr int hostileBlock = 16; // samples per block while and after the value is bad
constexpr int settleBlock = 224; // longer than the 5 ms fade of a cut voice
constexpr int listenBlock = 64;  // samples per block of the new note
constexpr int listenBlocks = 2;  // blocks of the new note that are compared
constexpr int playedNote = 57;
constexpr float levelToleranceDb = 0.5f;

const float hostileValues[] = {std::numeric_limits<float>::quiet_NaN(),
                               std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(), 1.0e30f};

const char* describe (float value)
{
    if (std::isnan (value))
        return "NaN";
    if (std::isinf (value))
        return value > 0.0f ? "+inf" : "-inf";
    return "1e30";
}

// What a new note sounds like: each layer's peak meter and the output's level per channel, over
// the compared blocks.
struct NoteLevels
{
    std::array<float, OrvaneParamLayout::numLayers> layerPeaks{};
    std::array<float, 2> outputRms{};
};

class HostileRig
{
public:
    HostileRig()
    {
        for (int layer = 0; layer < OrvaneParamLayout::numLayers; ++layer)
        {
            const juce::String prefix = layer == 0 ? "" : "l" + juce::String (layer + 1) + "_";
            setParam (*processor, prefix + "layer_enable", 1.0f);
            setEffectsOn (prefix);
        }

        setEffectsOn ("m_");
        setParam (*processor, "m_limiter_on", 0.0f);

        processor->prepareToPlay (sampleRate, blockSize);

        for (auto& layer : processor->layers)
            for (size_t v = 0; v < LayerTestAccess::voices (*layer).size(); ++v)
                LayerTestAccess::voices (*layer)[v]->prepareVoice (sampleRate, 0.25f - 0.01f * (float)v);

        for (auto* parameter : processor->getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                rawValues.push_back (
                    {ranged->paramID, processor->apvts.getRawParameterValue (ranged->paramID)});

        playNewNote();
    }

    struct RawValue
    {
        juce::String id;
        std::atomic<float>* value;
    };

    // Writes `value` into the raw values, renders a few blocks, writes the old values back and
    // renders one more; expects every output sample finite and, for a single parameter, sounding.
    void disturb (const std::vector<RawValue>& targets, float value, bool expectSound)
    {
        std::vector<float> saved;

        for (const auto& t : targets)
        {
            saved.push_back (t.value->load());
            t.value->store (value);
        }

        for (int b = 0; b < 2; ++b)
            expectHealthy (renderBlock (hostileBlock), expectSound);

        for (size_t i = 0; i < targets.size(); ++i)
            targets[i].value->store (saved[i]);

        expectHealthy (renderBlock (hostileBlock), expectSound);
    }

    // Cuts every note, clears the effect lines, seeds every random source and plays the note
    // again; returns its levels.
    NoteLevels playNewNote()
    {
        processor->panicRequested.store (true);
        renderBlock (hostileBlock);
        renderBlock (settleBlock);
        processor->panicRequested.store (true);
        renderBlock (hostileBlock);

        seedEverything();

        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, playedNote, (juce::uint8)100), 0);

        NoteLevels levels;
        std::array<double, 2> sumSquares{};

        for (int b = 0; b < listenBlocks; ++b)
        {
            const auto audio = render (*processor, midi, listenBlock);
            midi.clear();

            for (int layer = 0; layer < OrvaneParamLayout::numLayers; ++layer)
                levels.layerPeaks[(size_t)layer] =
                    std::max ({levels.layerPeaks[(size_t)layer], processor->layerPeak[layer][0].load(),
                               processor->layerPeak[layer][1].load()});

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < listenBlock; ++i)
                    sumSquares[(size_t)channel] +=
                        (double)audio.getSample (channel, i) * audio.getSample (channel, i);
        }

        for (size_t channel = 0; channel < 2; ++channel)
            levels.outputRms[channel] = (float)std::sqrt (sumSquares[channel] / (listenBlock * listenBlocks));

        return levels;
    }

    std::unique_ptr<OrvaneProcessor> processor = std::make_unique<OrvaneProcessor>();
    std::vector<RawValue> rawValues;

private:
    void setEffectsOn (const juce::String& prefix)
    {
        for (const auto* id : {"eq_on", "od_on", "dist_on", "chorus_on", "vinyl_on", "delay_on", "reverb_on"})
            setParam (*processor, prefix + id, 1.0f);
    }

    void seedEverything()
    {
        ProcessorTestAccess::seedMasterChain (*processor, 50);

        for (auto& layer : processor->layers)
        {
            LayerTestAccess::fxChain (*layer).setRandomSeed (20);
            LayerTestAccess::lfo1 (*layer).setSeed (3);
            LayerTestAccess::lfo2 (*layer).setSeed (4);
            LayerTestAccess::arp (*layer).setSeed (5);

            for (size_t v = 0; v < LayerTestAccess::voices (*layer).size(); ++v)
                LayerTestAccess::voices (*layer)[v]->setSeed (100 + (juce::int64)v * 10);
        }
    }

    juce::AudioBuffer<float> renderBlock (int numSamples) { return render (*processor, numSamples); }

    // The master stage turns a non-finite sample into 0 before it leaves the processor, so a
    // non-finite sample anywhere on the road shows as an exact zero in the dense sum of four
    // sounding layers.
    static void expectHealthy (const juce::AudioBuffer<float>& audio, bool expectSound)
    {
        int zeros = 0;

        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            const auto l = audio.getSample (0, i), r = audio.getSample (1, i);
            ASSERT_TRUE (std::isfinite (l) && std::isfinite (r)) << "sample " << i;
            zeros += (l == 0.0f && r == 0.0f) ? 1 : 0;
        }

        if (expectSound)
        {
            EXPECT_EQ (zeros, 0) << "samples cut to silence";
        }
    }
};

int failureCount()
{
    return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
}

void expectSameNote (const NoteLevels& heard, const NoteLevels& fresh, const juce::String& what)
{
    for (size_t layer = 0; layer < heard.layerPeaks.size(); ++layer)
        EXPECT_NEAR (decibels (heard.layerPeaks[layer]), decibels (fresh.layerPeaks[layer]), levelToleranceDb)
            << what << ", layer " << layer + 1;

    for (size_t channel = 0; channel < 2; ++channel)
        EXPECT_NEAR (decibels (heard.outputRms[channel]), decibels (fresh.outputRms[channel]),
                     levelToleranceDb)
            << what << ", output channel " << channel;
}

TEST (HostileParameterValue, EveryParameterAloneAndAllAtOnceLeaveNoLastingHarm)
{
    const auto fresh = HostileRig().playNewNote();

    for (size_t layer = 0; layer < fresh.layerPeaks.size(); ++layer)
        ASSERT_GT (fresh.layerPeaks[layer], 0.01f) << "the reference note sounds in layer " << layer + 1;

    auto rig = std::make_unique<HostileRig>();
    const auto numParameters = rig->rawValues.size();
    ASSERT_EQ (numParameters, 911u);

    // Each parameter of [first, end) takes the four values in turn, set back after each (the end
    // index numParameters stands for every parameter at once); then the new note is played. A harm
    // that lasts survives the later values. Returns true when nothing failed; a harmed processor
    // is replaced, so that the harm is not carried into later cases.
    const auto nameOf = [&] (size_t p)
    { return p == numParameters ? juce::String ("every parameter") : rig->rawValues[p].id; };

    const auto tryParameters = [&] (size_t first, size_t end)
    {
        const auto before = failureCount();

        for (size_t p = first; p < end; ++p)
        {
            const bool all = p == numParameters;
            SCOPED_TRACE (nameOf (p));

            for (const auto value : hostileValues)
            {
                SCOPED_TRACE (describe (value));

                // A value far outside the range reads as the range's end, which may rightly be silent
                // for a moment (a delay heard only wet, before its first echo).
                const bool expectSound = !all && !std::isfinite (value);
                rig->disturb (all ? rig->rawValues : std::vector<HostileRig::RawValue>{rig->rawValues[p]},
                              value, expectSound);
            }
        }

        expectSameNote (rig->playNewNote(), fresh, "after " + nameOf (first) + " .. " + nameOf (end - 1));

        if (failureCount() == before)
            return true;

        rig = std::make_unique<HostileRig>();
        return false;
    };

    // The new note is checked after each group of parameters, which keeps the run short; when it
    // fails, the group's parameters are tried again one at a time to name the one that harms.
    constexpr size_t groupSize = 8;

    for (size_t first = 0; first <= numParameters; first += groupSize)
    {
        const auto end = std::min (first + groupSize, numParameters + 1);

        if (!tryParameters (first, end) && end - first > 1)
            for (size_t p = first; p < end; ++p)
                tryParameters (p, p + 1);
    }
}
} // namespace
