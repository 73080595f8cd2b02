#include "../BenchSupport.h"
#include "processor/OrvaneProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

// Cost of a whole voice in nanoseconds per voice-sample ("per_voice_sample"): one layer with 64
// held notes rendered in 512-sample blocks at 44.1 kHz, the layer's per-block work included
// (settings pushed into 64 voices, both LFOs, the voice-mode stage). The same set-up as the peer
// yardstick ../shared/peers/voice-cost.
namespace
{
constexpr double rate = 44100.0;
constexpr int blockSize = 512;
constexpr int numVoices = 64;

void renderHeldVoices (benchmark::State& state, const BenchPatches::Settings& settings)
{
    initialiseJuceOnce();

    OrvaneProcessor processor;

    BenchPatches::apply (processor, settings);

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

// The default patch, held at full level.
static void BM_VoiceDefaultPatch (benchmark::State& state)
{
    renderHeldVoices (state, BenchPatches::defaultHeld);
}
BENCHMARK (BM_VoiceDefaultPatch)->Unit (benchmark::kMicrosecond);

// The heavy voice: every sound unit, both LFOs and six matrix rows.
static void BM_VoiceHeavy (benchmark::State& state)
{
    renderHeldVoices (state, BenchPatches::heavyVoice);
}
BENCHMARK (BM_VoiceHeavy)->Unit (benchmark::kMicrosecond);
