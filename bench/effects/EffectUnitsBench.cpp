#include "effects/units/OrvaneChorus.h"
#include "effects/units/OrvaneDelay.h"
#include "effects/units/OrvaneDistortion.h"
#include "effects/units/OrvaneOverdrive.h"
#include "effects/units/ThreeBandEq.h"
#include "effects/units/VinylLoFi.h"

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

#include <vector>

// Each unit on a 512-sample stereo block of noise at 48 kHz, in its default-patch settings
// (the argument picks the mode where a unit has several). The "ns/sample" counter is the cost
// of one stereo sample.
namespace
{
constexpr int blockSize = 512;
constexpr double rate = 48000.0;

struct Block
{
    std::vector<float> left, right;
    Block()
        : left ((size_t)blockSize)
        , right ((size_t)blockSize)
    {
        juce::Random random (1);
        for (int i = 0; i < blockSize; ++i)
        {
            left[(size_t)i] = 0.5f * (2.0f * random.nextFloat() - 1.0f);
            right[(size_t)i] = 0.5f * (2.0f * random.nextFloat() - 1.0f);
        }
    }
};

template <typename Unit> void run (benchmark::State& state, Unit& unit)
{
    Block block;
    const Block source;
    for (auto _ : state)
    {
        // Fresh input each block, so that feedback paths see a steady signal.
        std::copy (source.left.begin(), source.left.end(), block.left.begin());
        std::copy (source.right.begin(), source.right.end(), block.right.begin());
        unit.process (block.left.data(), block.right.data(), blockSize);
        benchmark::DoNotOptimize (block.left.data());
        benchmark::DoNotOptimize (block.right.data());
    }
    state.counters["ns/sample"] = benchmark::Counter (
        (double)state.iterations() * blockSize, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

static void BM_ThreeBandEq (benchmark::State& state)
{
    ThreeBandEq eq;
    ThreeBandEq::Settings s;
    s.on = true;
    s.lowCutHz = 60.0f;
    s.highCutHz = 16000.0f;
    s.lowGainDb = 1.12f;
    s.midGainDb = -4.73f;
    s.highGainDb = 3.66f;
    eq.setSettings (s);
    eq.prepare (rate);
    run (state, eq);
}
BENCHMARK (BM_ThreeBandEq);

static void BM_OrvaneDistortion (benchmark::State& state)
{
    OrvaneDistortion dist;
    OrvaneDistortion::Settings s;
    s.on = true;
    dist.setSettings (s);
    dist.prepare (rate, blockSize);
    run (state, dist);
}
BENCHMARK (BM_OrvaneDistortion);

static void BM_OrvaneOverdrive (benchmark::State& state) // 0 BLUE, 1 RED
{
    OrvaneOverdrive od;
    OrvaneOverdrive::Settings s;
    s.on = true;
    s.mode = (float)state.range (0);
    od.setSettings (s);
    od.prepare (rate, blockSize);
    run (state, od);
}
BENCHMARK (BM_OrvaneOverdrive)->Arg (0)->Arg (1);

static void BM_OrvaneDelay (benchmark::State& state) // 0 Analog, 1 Digital, 2 Tape, 3 Diffuse
{
    OrvaneDelay delay;
    OrvaneDelay::Settings s;
    s.on = true;
    s.mode = (float)state.range (0);
    s.timeMs = 250.0f;
    s.duck = 0.3f;
    s.loCutHz = 100.0f;
    s.hiCutHz = 8000.0f;
    delay.setSettings (s);
    delay.prepare (rate);
    run (state, delay);
}
BENCHMARK (BM_OrvaneDelay)->DenseRange (0, 3);

static void BM_OrvaneChorus (benchmark::State& state) // 0 Chorus, 1 Vibrato, 2 Phaser
{
    OrvaneChorus chorus;
    OrvaneChorus::Settings s;
    s.on = true;
    s.mode = (float)state.range (0);
    chorus.setSettings (s);
    chorus.prepare (rate);
    run (state, chorus);
}
BENCHMARK (BM_OrvaneChorus)->DenseRange (0, 2);

static void BM_VinylLoFi (benchmark::State& state)
{
    VinylLoFi vinyl;
    VinylLoFi::Settings s; // flutter, warmth and hiss on by default
    s.on = true;
    s.age = 0.5f;
    s.wow = 0.3f;
    vinyl.setSettings (s);
    vinyl.prepare (rate);
    run (state, vinyl);
}
BENCHMARK (BM_VinylLoFi);

// The unit as the chains run it: the default settings (no age, no wow).
static void BM_VinylLoFiDefault (benchmark::State& state)
{
    VinylLoFi vinyl;
    VinylLoFi::Settings s;
    s.on = true;
    vinyl.setSettings (s);
    vinyl.prepare (rate);
    run (state, vinyl);
}
BENCHMARK (BM_VinylLoFiDefault);

// The six units of a chain in the default order with the default patch's settings, all switched
// on: the figure to hold against the cost of the voices.
static void BM_SixUnitsInSeries (benchmark::State& state)
{
    ThreeBandEq eq;
    ThreeBandEq::Settings eqSettings;
    eqSettings.on = true;
    eqSettings.lowGainDb = 1.12f;
    eqSettings.midGainDb = -4.73f;
    eqSettings.highGainDb = 3.66f;
    eq.setSettings (eqSettings);
    eq.prepare (rate);

    OrvaneOverdrive od;
    OrvaneOverdrive::Settings odSettings;
    odSettings.on = true;
    od.setSettings (odSettings);
    od.prepare (rate, blockSize);

    OrvaneDistortion dist;
    OrvaneDistortion::Settings distSettings;
    distSettings.on = true;
    dist.setSettings (distSettings);
    dist.prepare (rate, blockSize);

    OrvaneChorus chorus;
    OrvaneChorus::Settings chorusSettings;
    chorusSettings.on = true;
    chorus.setSettings (chorusSettings);
    chorus.prepare (rate);

    VinylLoFi vinyl;
    VinylLoFi::Settings vinylSettings;
    vinylSettings.on = true;
    vinyl.setSettings (vinylSettings);
    vinyl.prepare (rate);

    OrvaneDelay delay;
    OrvaneDelay::Settings delaySettings;
    delaySettings.on = true;
    delaySettings.timeMs = 250.0f;
    delay.setSettings (delaySettings);
    delay.prepare (rate);

    struct Series
    {
        ThreeBandEq& eq;
        OrvaneOverdrive& od;
        OrvaneDistortion& dist;
        OrvaneChorus& chorus;
        VinylLoFi& vinyl;
        OrvaneDelay& delay;
        void process (float* l, float* r, int n) noexcept
        {
            eq.process (l, r, n);
            od.process (l, r, n);
            dist.process (l, r, n);
            chorus.process (l, r, n);
            vinyl.process (l, r, n);
            delay.process (l, r, n);
        }
    } series{eq, od, dist, chorus, vinyl, delay};
    run (state, series);
}
BENCHMARK (BM_SixUnitsInSeries);
