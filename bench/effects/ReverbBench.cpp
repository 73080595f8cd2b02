/*
 * Measures the reverb's cost per stereo sample in its hall and shimmer modes. A shared runner
 * switches the unit on, sets the mode, then renders 200 warm-up blocks of fixed noise before the
 * timed blocks begin.
 */
#include "effects/units/OrvaneReverb.h"

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

#include <vector>

namespace
{
constexpr int blockSize = 512;

// The reverb unit running on full-scale noise at 48 kHz, settled, block by block. The time per
// stereo sample is reported as "per_sample".
void runReverb (benchmark::State& state, int mode)
{
    OrvaneReverb reverb;
    OrvaneReverb::Parameters parameters;
    parameters.on = 1.0f;
    parameters.mode = (float)mode;
    reverb.applyParameters (parameters);
    reverb.prepare (48000.0, blockSize);

    juce::Random random (1);
    std::vector<float> noiseL (blockSize), noiseR (blockSize), left (blockSize), right (blockSize);
    for (int i = 0; i < blockSize; ++i)
    {
        noiseL[(size_t)i] = random.nextFloat() * 2.0f - 1.0f;
        noiseR[(size_t)i] = random.nextFloat() * 2.0f - 1.0f;
    }

    const auto runBlock = [&]
    {
        // The noise is copied back in before each block, so every block gets the same input
        // instead of the previous block's output.
        left = noiseL;
        right = noiseR;
        reverb.process (left.data(), right.data(), blockSize);
    };

    for (int block = 0; block < 200; ++block) // past the settings' smoothing
        runBlock();

    for (auto _ : state)
    {
        runBlock();
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
    }

    // kIsRate with kInvert gives seconds per sample. For example, 1000 iterations in 0.01 s are
    // 512000 samples, which reports about 19.5 ns each.
    state.counters["per_sample"] = benchmark::Counter (
        (double)state.iterations() * blockSize, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Each mode gets its own registered benchmark and differs only in the mode constant passed to the
// runner.
void BM_ReverbHall (benchmark::State& state)
{
    runReverb (state, OrvaneReverb::modeHall);
}
void BM_ReverbShimmer (benchmark::State& state)
{
    runReverb (state, OrvaneReverb::modeShimmer);
}
} // namespace

BENCHMARK (BM_ReverbHall)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ReverbShimmer)->Unit (benchmark::kMicrosecond);
