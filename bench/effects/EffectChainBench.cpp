#include "effects/EffectChain.h"
#include "params/OrvaneParameters.h"

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

#include <vector>

// A whole effect chain as its owner drives it, per 512-sample stereo block at 48 kHz: the order
// and the default patch's parameter values pushed, then the seven slots in the default order on
// fresh noise. Argument 1: all seven units switched on; 0: all off (the latency line only). The
// "ns/sample" counter is the cost of one stereo sample.
static void BM_EffectChain (benchmark::State& state)
{
    constexpr int blockSize = 512;
    const bool allOn = state.range (0) != 0;

    auto values = EffectChain::read ([] (int p)
                                     { return defaultPlainValueOf (EffectChain::paramIds[(std::size_t)p]); });
    for (const auto p : {EffectChain::eqOn, EffectChain::odOn, EffectChain::distOn, EffectChain::chorusOn,
                         EffectChain::vinylOn, EffectChain::delayOn, EffectChain::reverbOn})
        values[(std::size_t)p] = allOn ? 1.0f : 0.0f;

    EffectChain chain;
    chain.prepare (48000.0, blockSize);

    juce::Random random (1);
    std::vector<float> sourceL (blockSize), sourceR (blockSize), left (blockSize), right (blockSize);
    for (int i = 0; i < blockSize; ++i)
    {
        sourceL[(std::size_t)i] = 0.5f * (2.0f * random.nextFloat() - 1.0f);
        sourceR[(std::size_t)i] = 0.5f * (2.0f * random.nextFloat() - 1.0f);
    }

    const auto runBlock = [&]
    {
        left = sourceL;
        right = sourceR;
        chain.setOrder (PackedFxOrder::defaultOrder);
        chain.applyParameters (values, 120.0);
        chain.process (left.data(), right.data(), blockSize);
    };

    for (int block = 0; block < 200; ++block) // past the reverb's and the EQ's smoothing
        runBlock();

    for (auto _ : state)
    {
        runBlock();
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
    }

    state.counters["ns/sample"] = benchmark::Counter (
        (double)state.iterations() * blockSize, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_EffectChain)->Arg (1)->Arg (0);
