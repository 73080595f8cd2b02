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
constexpr int longPhraseLength = 32768;
constexpr int shortPhraseLength = 8192;

struct Patch
{
    const char* name;
    std::vector<std::pair<const char*, float>> settings;
    bool allEffects = false;  // all seven effects on in the layer's chain and the master's
    bool shortPhrase = false; // the short phrase (recorded small) in place of the long one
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

// The settings the three long phrases leave out, each played through the short phrase beside the
// same patch without it (the base), which must sound different or the phrase would not exercise it.
struct ShortCase
{
    Patch patch;
    Patch base;
};

const Patch shortDefault{"short default", {}, false, true};

// Filter settings that make the filter type and routing matter: a low cutoff that the filter
// envelope opens, resonance and drive.
const std::vector<std::pair<const char*, float>> shapedFilter{{"filter_cutoff", 800.0f},
                                                              {"filter_reso", 0.6f},
                                                              {"filter_drive", 0.5f},
                                                              {"filter_eg_amt", 0.4f},
                                                              {"feg_sustain", 0.3f}};

std::vector<std::pair<const char*, float>>
shapedFilterWith (std::initializer_list<std::pair<const char*, float>> more)
{
    auto settings = shapedFilter;
    settings.insert (settings.end(), more.begin(), more.end());
    return settings;
}

const std::vector<ShortCase> shortCases{
    {{"supersaw", {{"vco1_wave", 4.0f}}, false, true}, shortDefault},
    {{"sync", {{"vco2_on", 1.0f}, {"vco2_oct", 2.0f}, {"vco2_tune", 40.0f}, {"osc_sync", 1.0f}}, false, true},
     {"no sync", {{"vco2_on", 1.0f}, {"vco2_oct", 2.0f}, {"vco2_tune", 40.0f}}, false, true}},
    {{"serial", shapedFilterWith ({{"filter_routing", 1.0f}, {"character", 0.8f}}), false, true},
     {"parallel", shapedFilterWith ({{"character", 0.8f}}), false, true}},
    {{"lp12", shapedFilterWith ({{"filter_type", 1.0f}}), false, true}, {"lp24", shapedFilter, false, true}},
    {{"highpass", shapedFilterWith ({{"filter_type", 2.0f}}), false, true},
     {"lp24", shapedFilter, false, true}},
    {{"bandpass", shapedFilterWith ({{"filter_type", 3.0f}}), false, true},
     {"lp24", shapedFilter, false, true}},
    {{"vowel", shapedFilterWith ({{"filter_type", 4.0f}}), false, true}, {"lp24", shapedFilter, false, true}},
    {{"unison", {{"voice_mode", 2.0f}, {"unison_voices", 4.0f}}, false, true}, shortDefault},
    {{"p-uni", {{"voice_mode", 3.0f}, {"unison_voices", 3.0f}}, false, true}, shortDefault},
    {{"glide", {{"voice_mode", 1.0f}, {"glide_on", 1.0f}, {"glide_time", 150.0f}}, false, true},
     {"mono", {{"voice_mode", 1.0f}}, false, true}},
};

// The phrase: a chord and single notes starting inside blocks, wheels, releases and a retrigger.
struct PhraseEvent
{
    int sample;
    juce::MidiMessage message;
};

std::vector<PhraseEvent> longPhrase()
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

// The short phrase: a chord, a note played over it and let go (a legato move in MONO), the wheel,
// a release and a fresh note after it.
std::vector<PhraseEvent> shortPhrase()
{
    using M = juce::MidiMessage;
    return {{100, M::noteOn (1, 48, (juce::uint8)100)},
            {100, M::noteOn (1, 55, (juce::uint8)90)},
            {101, M::noteOn (1, 64, (juce::uint8)80)},
            {1500, M::noteOn (1, 72, (juce::uint8)60)},
            {3000, M::pitchWheel (1, 12000)},
            {4001, M::noteOff (1, 72)},
            {5000, M::noteOff (1, 48)},
            {5000, M::noteOff (1, 55)},
            {5000, M::noteOff (1, 64)},
            {5200, M::noteOn (1, 67, (juce::uint8)127)},
            {6500, M::noteOff (1, 67)}};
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

    const auto events = patch.shortPhrase ? shortPhrase() : longPhrase();
    const int phraseLength = patch.shortPhrase ? shortPhraseLength : longPhraseLength;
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
    const auto phraseLength = rendered.size() / 2;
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

// The supersaw, sync, the serial routing, the state-variable and vowel filters, UNISON, P-UNI and
// glide, each in the short phrase: as recorded, the same twice, and unlike its base patch.
TEST (SoundEquivalenceTest, ShortPhrasesSoundAsRecorded)
{
    for (const auto& c : shortCases)
    {
        SCOPED_TRACE (c.patch.name);
        compareWithRecording (c.patch);

        const auto rendered = renderPhrase (c.patch);
        EXPECT_EQ (rendered, renderPhrase (c.patch));
        const auto base = renderPhrase (c.base);
        float largestDifference = 0.0f;
        for (size_t i = 0; i < rendered.size(); ++i)
            largestDifference = std::max (largestDifference, std::fabs (rendered[i] - base[i]));
        EXPECT_GT (largestDifference, 0.01f) << "the phrase does not exercise " << c.patch.name;
    }
}
