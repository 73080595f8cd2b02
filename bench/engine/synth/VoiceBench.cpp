#include "processor/OrvaneProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <initializer_list>
#include <utility>

// Cost of a whole voice in nanoseconds per voice-sample ("per_voice_sample"): one layer with 64
// held notes rendered in 512-sample blocks at 44.1 kHz, the layer's per-block work included
// (settings pushed into 64 voices, both LFOs, the voice-mode stage). The same set-up as the peer
// yardstick ../shared/peers/voice-cost.
namespace
{
constexpr double rate = 44100.0;
constexpr int blockSize = 512;
constexpr int numVoices = 64;

void set (OrvaneProcessor& processor, const char* id, float plainValue)
{
    auto* parameter = processor.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

void renderHeldVoices (benchmark::State& state, std::initializer_list<std::pair<const char*, float>> settings)
{
    static juce::ScopedJuceInitialiser_GUI juceInitialiser;

    OrvaneProcessor processor;

    for (const auto& [id, v] : settings)
        set (processor, id, v);

    processor.prepareToPlay (rate, blockSize);
    auto& layer = *processor.layers[0];

    juce::AudioBuffer<float> audio (2, blockSize);
    juce::MidiBuffer midi;

    for (int k = 0; k < numVoices; ++k)
        midi.addEvent (juce::MidiMessage::noteOn (1, 30 + k, (juce::uint8)100), 0);

    audio.clear();
    layer.process (audio, midi, blockSize, 120.0);
    midi.clear();

    // Past the attacks, into the steady state of the held notes.
    for (int b = 0; b < 20; ++b)
    {
        audio.clear();
        layer.process (audio, midi, blockSize, 120.0);
    }

    for (auto _ : state)
    {
        audio.clear();
        layer.process (audio, midi, blockSize, 120.0);
        benchmark::DoNotOptimize (audio.getReadPointer (0));
    }

    state.counters["per_voice_sample"] =
        benchmark::Counter ((double)state.iterations() * blockSize * numVoices,
                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

// The default patch (held at full level rather than decaying to its sustain of 0, which costs
// the same per sample).
static void BM_VoiceDefaultPatch (benchmark::State& state)
{
    renderHeldVoices (state, {{"aeg_sustain", 1.0f}});
}
BENCHMARK (BM_VoiceDefaultPatch)->Unit (benchmark::kMicrosecond);

// Everything on: three oscillators, sub, noise, ring modulation, the 24 dB low-pass with
// resonance and its envelope, a looping mod envelope, both LFOs and six matrix rows.
static void BM_VoiceHeavy (benchmark::State& state)
{
    renderHeldVoices (
        state,
        {{"aeg_sustain", 1.0f},  {"vco2_on", 1.0f},       {"vco3_on", 1.0f},       {"sub_on", 1.0f},
         {"noise_level", 0.3f},  {"ringmod_on", 1.0f},    {"ringmod_level", 0.5f}, {"filter_type", 0.0f},
         {"filter_reso", 0.4f},  {"filter_eg_amt", 0.4f}, {"feg_sustain", 0.5f},   {"meg_loop", 1.0f},
         {"meg_attack", 200.0f}, {"meg_decay", 300.0f},   {"lfo1_depth", 0.2f},    {"lfo2_depth", 0.2f},
         {"lfo2_wave", 1.0f},    {"mod1_src", 1.0f},                           // LFO 1 -> VCO1 PW
         {"mod1_dest", 5.0f},    {"mod1_amt", 0.3f},      {"mod2_src", 2.0f},  // LFO 2 -> CUTOFF
         {"mod2_dest", 8.0f},    {"mod2_amt", 0.2f},      {"mod3_src", 4.0f},  // MOD EG -> FM 2>1
         {"mod3_dest", 12.0f},   {"mod3_amt", 0.2f},      {"mod4_src", 3.0f},  // FILTER EG -> VCO2 PITCH
         {"mod4_dest", 3.0f},    {"mod4_amt", 0.05f},     {"mod5_src", 5.0f},  // VELOCITY -> AMP
         {"mod5_dest", 10.0f},   {"mod5_amt", -0.2f},     {"mod6_src", 10.0f}, // MACRO 1 -> RESO
         {"mod6_dest", 9.0f},    {"mod6_amt", 0.3f}});
}
BENCHMARK (BM_VoiceHeavy)->Unit (benchmark::kMicrosecond);
