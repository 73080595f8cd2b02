#include "../BenchSupport.h"
#include "processor/OrvaneProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <string>
#include <vector>

// The cost of a voice for each setting: the default patch, then one setting at a time on top of
// it, then the costliest voice (everything at once, serial routing). Each case runs through whole
// processBlock calls (layer 1 only, 44.1 kHz, 512-sample blocks) with 64 notes, in two ways:
//   held    the notes held from the start (the default sound sits at its sustain)
//   struck  the notes released and struck again every 0.75 s, so the envelopes keep moving
// Counters: "per_voice_sample" in nanoseconds per voice-sample, the same measure as the peer
// yardstick ../shared/peers/voice-cost; "voices", the voices sounding when the timing starts (the
// figure the time is divided by; a unison mode plays fewer notes with more voices each).
//   taskset -c 7 ./build/bench/orvane_bench --benchmark_filter=BM_CostTable
namespace
{
using BenchPatches::allPmRoutes;
using BenchPatches::costliestVoice;
using BenchPatches::Settings;
using BenchPatches::sixMatrixRows;

constexpr double rate = 44100.0;
constexpr int blockSize = 512;
constexpr int numNotes = 64;
constexpr int strikeInterval = 33075; // 0.75 s

struct CostCase
{
    std::string name;
    Settings settings;
};

Settings withParallelRouting (Settings settings)
{
    settings.push_back ({"filter_routing", 0.0f});
    return settings;
}

std::vector<CostCase> costCases()
{
    std::vector<CostCase> cases{
        {"default voice", {}},
        {"VCO1 triangle", {{"vco1_wave", 1.0f}}},
        {"VCO1 pulse", {{"vco1_wave", 2.0f}}},
        {"VCO1 saw+pulse", {{"vco1_wave", 3.0f}}},
        {"VCO1 supersaw", {{"vco1_wave", 4.0f}}},
        {"VCO2 on", {{"vco2_on", 1.0f}}},
        {"VCO3 on", {{"vco3_on", 1.0f}}},
        {"FM 2>1 (VCO2 on)", {{"vco2_on", 1.0f}, {"fm_2to1", 0.3f}}},
        {"FM 3>1 (VCO3 on)", {{"vco3_on", 1.0f}, {"fm_3to1", 0.3f}}},
        {"FM 3>2 (VCO2, VCO3 on)", {{"vco2_on", 1.0f}, {"vco3_on", 1.0f}, {"fm_3to2", 0.3f}}},
        {"sync (VCO2 on)", {{"vco2_on", 1.0f}, {"osc_sync", 1.0f}}},
        {"PWM", {{"pwm_depth", 0.5f}}},
        {"ring 1x2 (VCO2 on)", {{"vco2_on", 1.0f}, {"ringmod_on", 1.0f}, {"ringmod_level", 0.5f}}},
        {"ring 1x3 (VCO3 on)",
         {{"vco3_on", 1.0f},
          {"ringmod_on", 1.0f},
          {"ringmod_level", 0.5f},
          {"ringmod_1x2", 0.0f},
          {"ringmod_1x3", 1.0f}}},
        {"sub", {{"sub_on", 1.0f}}},
        {"noise white", {{"noise_level", 0.3f}}},
        {"noise white, pitch, tracking",
         {{"noise_level", 0.3f}, {"noise_pitch", 0.5f}, {"noise_track", 1.0f}}},
        {"noise pink", {{"noise_level", 0.3f}, {"noise_type", 1.0f}}},
        {"noise pink, pitch, tracking",
         {{"noise_level", 0.3f}, {"noise_type", 1.0f}, {"noise_pitch", 0.5f}, {"noise_track", 1.0f}}},
        {"drift full", {{"analog_drift", 1.0f}}},
    };

    const char* const typeNames[] = {"LP24", "LP12", "HP", "BP", "vowel"};
    const char* const routingNames[] = {"parallel", "serial"};
    for (int type = 0; type < 5; ++type)
        for (int routing = 0; routing < 2; ++routing)
            cases.push_back (
                {std::string ("filter ") + typeNames[type] + " " + routingNames[routing] + ", drive, reso",
                 {{"filter_type", (float)type},
                  {"filter_routing", (float)routing},
                  {"filter_drive", 0.5f},
                  {"filter_reso", 0.6f}}});

    for (const auto* loopId : {"feg_loop", "aeg_loop", "meg_loop"})
        for (int loop = 1; loop <= 3; ++loop)
            cases.push_back (
                {std::string (loopId, 3) + " loop " + std::to_string (loop), {{loopId, (float)loop}}});

    cases.push_back ({"LFO1 at depth", {{"lfo1_depth", 0.5f}}});
    cases.push_back ({"LFO2 at depth", {{"lfo2_depth", 0.5f}}});
    cases.push_back ({"PM routes, all nine", allPmRoutes});
    cases.push_back ({"six matrix rows", sixMatrixRows});
    cases.push_back ({"MONO", {{"voice_mode", 1.0f}}});
    for (const int count : {2, 4, 8, 16})
    {
        cases.push_back (
            {"UNISON " + std::to_string (count), {{"voice_mode", 2.0f}, {"unison_voices", (float)count}}});
        cases.push_back (
            {"P-UNI " + std::to_string (count), {{"voice_mode", 3.0f}, {"unison_voices", (float)count}}});
    }
    cases.push_back ({"costliest voice, serial", costliestVoice});
    cases.push_back ({"costliest voice, parallel", withParallelRouting (costliestVoice)});
    // The routing acts on the 24 dB low-pass alone; the other types in the costliest voice.
    for (int type = 1; type < 5; ++type)
    {
        auto settings = costliestVoice;
        settings.push_back ({"filter_type", (float)type});
        cases.push_back ({std::string ("costliest voice, ") + typeNames[type], settings});
    }
    return cases;
}

int soundingVoices (const OrvaneProcessor& processor)
{
    const auto& synth = processor.layers[0]->getSynth();
    int sounding = 0;
    for (int v = 0; v < synth.getNumVoices(); ++v)
        if (synth.getVoice (v)->isVoiceActive())
            ++sounding;
    return sounding;
}

void renderCase (benchmark::State& state, const Settings& settings, bool struck)
{
    initialiseJuceOnce();

    OrvaneProcessor processor;
    BenchPatches::apply (processor, settings);
    processor.prepareToPlay (rate, blockSize);

    juce::AudioBuffer<float> audio (2, blockSize);
    juce::MidiBuffer midi;
    long long position = 0, nextStrike = strikeInterval;

    for (int k = 0; k < numNotes; ++k)
        midi.addEvent (juce::MidiMessage::noteOn (1, 30 + k, (juce::uint8)100), 0);

    const auto renderBlock = [&]
    {
        if (struck && nextStrike < position + blockSize)
        {
            const int offset = (int)(nextStrike - position);
            for (int k = 0; k < numNotes; ++k)
                midi.addEvent (juce::MidiMessage::noteOff (1, 30 + k), offset);
            for (int k = 0; k < numNotes; ++k)
                midi.addEvent (juce::MidiMessage::noteOn (1, 30 + k, (juce::uint8)100), offset);
            nextStrike += strikeInterval;
        }

        audio.clear();
        processor.processBlock (audio, midi);
        midi.clear();
        position += blockSize;
    };

    // Past the attacks and the smoothing.
    for (int b = 0; b < 40; ++b)
        renderBlock();

    const int voices = soundingVoices (processor);

    for (auto _ : state)
    {
        renderBlock();
        benchmark::DoNotOptimize (audio.getReadPointer (0));
    }

    state.counters["voices"] = voices;
    state.counters["per_voice_sample"] =
        benchmark::Counter ((double)state.iterations() * blockSize * juce::jmax (1, voices),
                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

const bool registered = []
{
    for (const auto& c : costCases())
        for (const bool struck : {false, true})
            benchmark::RegisterBenchmark (
                (std::string ("BM_CostTable/") + (struck ? "struck/" : "held/") + c.name).c_str(),
                [settings = c.settings, struck] (benchmark::State& state)
                { renderCase (state, settings, struck); })
                ->Unit (benchmark::kMicrosecond);
    return true;
}();
} // namespace
