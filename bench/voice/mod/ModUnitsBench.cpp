#include "voice/mod/MacroSmoother.h"
#include "voice/mod/ModMatrix.h"
#include "voice/mod/OrvaneLFO.h"

#include <benchmark/benchmark.h>

#include <vector>

// Cost of the modulation units in nanoseconds per sample ("per_sample"), at 48 kHz in blocks of
// 512 samples. The LFOs and macros run once per layer, the matrix once per voice.
namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

void countSamples (benchmark::State& state)
{
    state.counters["per_sample"] = benchmark::Counter (
        (double)state.iterations() * blockSize, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

// Both LFOs of a layer into their block buffers, with a note-on in the block.
static void BM_OrvaneLFOPair (benchmark::State& state)
{
    OrvaneLFO lfo1, lfo2;
    lfo1.prepare (rate);
    lfo2.prepare (rate);
    lfo1.setRateHz (5.0f);
    lfo2.setRateHz (0.7f);
    lfo1.setShape ((int)state.range (0));
    lfo2.setShape ((int)state.range (0));
    lfo1.setFadeTime (0.5f);

    std::vector<float> out1 (blockSize), out2 (blockSize);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8)100), 200);

    for (auto _ : state)
    {
        OrvaneLFO::renderBlock (lfo1, lfo2, midi, blockSize, out1.data(), out2.data());
        benchmark::DoNotOptimize (out1.data());
        benchmark::DoNotOptimize (out2.data());
    }
    countSamples (state);
}
BENCHMARK (BM_OrvaneLFOPair)->ArgName ("shape")->Arg (OrvaneLFO::sine)->Arg (OrvaneLFO::smoothRandom);

static void BM_MacroSmoother (benchmark::State& state)
{
    MacroSmoother macros;
    std::array<float, 4> targets{0.1f, 0.5f, 0.9f, 0.0f};

    for (auto _ : state)
    {
        targets[0] = 1.0f - targets[0];
        macros.advance (targets, blockSize, rate);
        benchmark::DoNotOptimize (macros.getValues());
    }
    countSamples (state);
}
BENCHMARK (BM_MacroSmoother);

// One voice's routes with all six matrix rows in use.
static void BM_ModMatrix (benchmark::State& state)
{
    ModMatrix matrix;
    for (int r = 0; r < ModMatrix::numMatrixRows; ++r)
        matrix.setRoute (r, ModRoute::fromMatrixRow ((float)(r + 1), (float)(2 * r + 1), 0.3f));

    float v = 0.0f;

    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int i = 0; i < blockSize; ++i)
        {
            v = v < 1.0f ? v + 0.001f : -1.0f;
            matrix.sources[ModSource::lfo1] = v;
            matrix.sources[ModSource::modEnv] = 0.5f * v;
            matrix.apply();
            sum += matrix.dest (ModDest::pitch) + matrix.dest (ModDest::cutoff);
        }
        benchmark::DoNotOptimize (sum);
    }
    countSamples (state);
}
BENCHMARK (BM_ModMatrix);
