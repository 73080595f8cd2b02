#include "support/GoldenFile.h"
#include "support/LayerTestAccess.h"
#include "support/ProcessorHarness.h"
#include "support/ProcessorTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

// A fixed phrase played through the whole processor with the default patch and with a heavy
// patch, dry and through all effects, compared with the recordings in tests/processor/golden/. Speed work on
// the voice keeps its sound: the two must agree to within the stated tolerance (none at all where CI builds).
namespace
{
using namespace testing_support;

// Largest difference allowed between a sample and its recording. On the platform the recordings
// come from (x86-64 Linux with GCC, where CI builds), every build renders the same bits, release
// and sanitizer builds alike, so none is allowed. Elsewhere another maths library, or a compiler
// that fuses multiplies with adds, rounds some operations differently: there -100 dB below full
// scale, far below anything audible.
#if defined(__x86_64__) && defined(__linux__) && defined(__GNUC__) && !defined(__clang__)
constexpr float tolerance = 0.0f;
#else
constexpr float tolerance = 1.0e-5f;
#endif
constexpr int phraseLength = 32768;

struct Patch
{
    const char* name;
    std::vector<std::pair<const char*, float>> settings;
    bool allEffects = false; // all seven effects on in the layer's chain and the master's
};

const Patch defaultPatch{"default", {}};

// Every sound unit on: three oscillators with FM, sub, noise, ring modulation, the resonant 24 dB
// low-pass with its envelope, a looping mod envelope, both LFOs and six matrix rows.
const Patch heavyPatch{
    "heavy", {{"vco2_on", 1.0f},      {"vco3_on", 1.0f},       {"sub_on", 1.0f},      {"noise_level", 0.3f},
              {"ringmod_on", 1.0f},   {"ringmod_level", 0.5f}, {"filter_reso", 0.4f}, {"filter_eg_amt", 0.4f},
              {"feg_sustain", 0.5f},  {"feg_decay", 200.0f},   {"aeg_sustain", 0.8f}, {"aeg_release", 120.0f},
              {"meg_loop", 1.0f},     {"meg_attack", 40.0f},   {"meg_decay", 60.0f},  {"lfo1_depth", 0.2f},
              {"lfo2_depth", 0.2f},   {"lfo2_wave", 1.0f},     {"mod1_src", 1.0f},    {"mod1_dest", 5.0f},
              {"mod1_amt", 0.3f},     {"mod2_src", 2.0f},      {"mod2_dest", 8.0f},   {"mod2_amt", 0.2f},
              {"mod3_src", 4.0f},     {"mod3_dest", 12.0f},    {"mod3_amt", 0.2f},    {"mod4_src", 3.0f},
              {"mod4_dest", 3.0f},    {"mod4_amt", 0.05f},     {"mod5_src", 5.0f},    {"mod5_dest", 10.0f},
              {"mod5_amt", -0.2f},    {"mod6_src", 10.0f},     {"mod6_dest", 9.0f},   {"mod6_amt", 0.3f},
              {"filter_drive", 0.3f}, {"character", 0.7f}}};

const Patch heavyPatchWithEffects{"effects", heavyPatch.settings, true};

// The phrase: a chord and single notes starting inside blocks, wheels, releases and a retrigger.
struct PhraseEvent
{
    int sample;
    juce::MidiMessage message;
};

std::vector<PhraseEvent> phrase()
{
    using M = juce::MidiMessage;
    return {{100, M::noteOn (1, 48, (juce::uint8)100)},
            {100, M::noteOn (1, 55, (juce::uint8)90)},
            {101, M::noteOn (1, 64, (juce::uint8)80)},
            {700, M::noteOn (1, 72, (juce::uint8)40)},
            {3000, M::pitchWheel (1, 12000)},
            {5000, M::controllerEvent (1, 1, 90)},
            {7001, M::noteOff (1, 64)},
            {9000, M::noteOn (1, 67, (juce::uint8)127)},
            {12000, M::pitchWheel (1, 8192)},
            {13333, M::noteOff (1, 72)},
            {15000, M::noteOn (1, 72, (juce::uint8)70)},
            {15000, M::noteOn (1, 36, (juce::uint8)110)},
            {20000, M::controllerEvent (1, 1, 0)},
            {22050, M::noteOff (1, 48)},
            {22050, M::noteOff (1, 55)},
            {22051, M::noteOff (1, 67)},
            {24000, M::noteOff (1, 72)},
            {24000, M::noteOff (1, 36)}};
}

// Renders the phrase in 512-sample blocks, repeatably: every random source seeded and every
// voice given the same fixed offset. Returns the left and right channels one after the other.
std::vector<float> renderPhrase (const Patch& patch)
{
    OrvaneProcessor processor;

    for (const auto& [id, value] : patch.settings)
        setParam (processor, id, value);

    if (patch.allEffects)
        for (const juce::String prefix : {"", "m_"})
            for (const auto* id :
                 {"eq_on", "od_on", "dist_on", "chorus_on", "vinyl_on", "delay_on", "reverb_on"})
                setParam (processor, prefix + id, 1.0f);

    processor.prepareToPlay (sampleRate, blockSize);

    ProcessorTestAccess::seedMasterChain (processor, 50);

    for (auto& layer : processor.layers)
    {
        LayerTestAccess::fxChain (*layer).setRandomSeed (20);
        LayerTestAccess::lfo1 (*layer).setSeed (3);
        LayerTestAccess::lfo2 (*layer).setSeed (4);

        for (size_t v = 0; v < LayerTestAccess::voices (*layer).size(); ++v)
        {
            LayerTestAccess::voices (*layer)[v]->prepareVoice (sampleRate, 0.25f - 0.01f * (float)v);
            LayerTestAccess::voices (*layer)[v]->setSeed (100 + (juce::int64)v * 10);
        }
    }

    const auto events = phrase();
    std::vector<float> out ((size_t)phraseLength * 2);

    for (int start = 0; start < phraseLength; start += blockSize)
    {
        juce::MidiBuffer midi;

        for (const auto& e : events)
            if (e.sample >= start && e.sample < start + blockSize)
                midi.addEvent (e.message, e.sample - start);

        const auto audio = render (processor, midi);

        for (int i = 0; i < blockSize; ++i)
        {
            out[(size_t)(start + i)] = audio.getSample (0, i);
            out[(size_t)(phraseLength + start + i)] = audio.getSample (1, i);
        }
    }

    return out;
}

void compareWithRecording (const Patch& patch)
{
    const auto rendered = renderPhrase (patch);
    const auto file = goldenFile (juce::String ("processor/golden/phrase_") + patch.name + ".f32");
    const auto hint = goldenUpdateHint (file, "SoundEquivalenceTest.*");

    if (goldenUpdateRequested())
    {
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithData (rendered.data(), rendered.size() * sizeof (float)));
        return;
    }

    juce::MemoryBlock data;
    ASSERT_TRUE (file.loadFileAsData (data)) << "missing " << file.getFullPathName() << "\n" << hint;
    ASSERT_EQ (data.getSize(), rendered.size() * sizeof (float)) << hint;

    std::vector<float> recorded (rendered.size());
    std::memcpy (recorded.data(), data.getData(), data.getSize());

    float peak = 0.0f, worst = 0.0f;
    size_t worstAt = 0;

    for (size_t i = 0; i < rendered.size(); ++i)
    {
        peak = std::max (peak, std::fabs (recorded[i]));
        const float difference = std::fabs (rendered[i] - recorded[i]);

        if (!(difference <= worst)) // a NaN counts as the worst
        {
            worst = difference;
            worstAt = i;
        }
    }

    EXPECT_GT (peak, 0.01f) << "the recording is silent";
    EXPECT_LE (worst, tolerance) << patch.name << ": channel " << worstAt / phraseLength << ", sample "
                                 << worstAt % phraseLength << " differs by " << worst << "\n"
                                 << hint;
}
} // namespace

TEST (SoundEquivalenceTest, DefaultPatchSoundsAsRecorded)
{
    compareWithRecording (defaultPatch);
}

TEST (SoundEquivalenceTest, HeavyPatchSoundsAsRecorded)
{
    compareWithRecording (heavyPatch);
}

TEST (SoundEquivalenceTest, HeavyPatchThroughAllEffectsSoundsAsRecorded)
{
    compareWithRecording (heavyPatchWithEffects);
}

// The renders are repeatable, or the comparison above would prove nothing.
TEST (SoundEquivalenceTest, PhraseRendersTheSameTwice)
{
    EXPECT_EQ (renderPhrase (heavyPatchWithEffects), renderPhrase (heavyPatchWithEffects));
}
