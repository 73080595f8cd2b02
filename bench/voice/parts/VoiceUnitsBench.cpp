#include "voice/mod/ModMatrix.h"
#include "voice/parts/DAHDSREnvelope.h"
#include "voice/parts/DualFilter.h"
#include "voice/parts/LadderGroup.h"
#include "voice/parts/NoiseSource.h"
#include "voice/parts/OrvaneOscillator.h"
#include "voice/parts/SubOscillator.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

// Cost of the voice's units for one voice, in nanoseconds per sample ("per_sample"), at 48 kHz
// in blocks of 512 samples, with per-sample modulation so nothing is cached away.
namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

void countSamples (benchmark::State& state)
{
    state.counters["per_sample"] = benchmark::Counter (
        (double)state.iterations() * blockSize, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// A slow wobble for pitch and cutoff modulation, different every sample (a table, so that the
// benchmark measures the units and not the wobble).
float wobble (int i)
{
    static const auto table = []
    {
        std::array<float, 4096> t{};
        for (size_t k = 0; k < t.size(); ++k)
            t[k] = 0.3f * std::sin (6.2831853f * (float)k / (float)t.size());
        return t;
    }();
    return table[(size_t)i & 4095u];
}
} // namespace

static void BM_DAHDSREnvelope (benchmark::State& state)
{
    // Looping attack-decay: the costly stages all the time.
    DAHDSREnvelope env;
    env.prepare (rate);
    env.setParameters (0.0f, 3.0f, 0.0f, 7.0f, 0.3f, 50.0f, 1);
    env.setCurveAmount (0.5f);
    env.trigger();

    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int i = 0; i < blockSize; ++i)
            sum += env.process();
        benchmark::DoNotOptimize (sum);
    }
    countSamples (state);
}
BENCHMARK (BM_DAHDSREnvelope);

// One envelope in its Decay stage (curve 0.5, the costly mix of two powers), by the one-sample form
// ("form" 0) and by the array form in 32-sample chunks as the voice calls it (form 1).
static void BM_DAHDSREnvelopeDecay (benchmark::State& state)
{
    DAHDSREnvelope decaying;
    decaying.prepare (rate);
    decaying.setParameters (0.0f, 0.5f, 0.0f, 20000.0f, 0.3f, 50.0f, 0);
    decaying.setCurveAmount (0.5f);
    decaying.trigger();
    while (decaying.getStage() != EnvStage::Decay)
        decaying.process();

    DAHDSREnvelope env = decaying;
    const bool arrayForm = state.range (0) != 0;
    std::array<float, blockSize> out{};

    for (auto _ : state)
    {
        if (env.getStage() != EnvStage::Decay)
            env = decaying; // back to the start of the decay, once every 20 s of samples

        if (arrayForm)
            for (int i = 0; i < blockSize; i += 32)
                env.process (out.data() + i, 32);
        else
            for (int i = 0; i < blockSize; ++i)
                out[(size_t)i] = env.process();

        benchmark::DoNotOptimize (out.data());
        benchmark::ClobberMemory();
    }
    countSamples (state);
}
BENCHMARK (BM_DAHDSREnvelopeDecay)->ArgName ("form")->Arg (0)->Arg (1);

static void BM_OrvaneOscillator (benchmark::State& state)
{
    OrvaneOscillator osc;
    osc.setSeed (1);
    osc.prepare (rate);
    osc.setWave ((OrvaneOscillator::Wave)state.range (0));
    osc.setCharacter (0.5f);
    osc.setPulseWidth (0.4f);
    osc.noteOn (220.0f, true);
    int t = 0;

    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int i = 0; i < blockSize; ++i, ++t)
        {
            const float m = wobble (t);
            sum += osc.processRaw (0.2f * m, m, 0.0f);
        }
        benchmark::DoNotOptimize (sum);
    }
    countSamples (state);
}
BENCHMARK (BM_OrvaneOscillator)->ArgName ("wave")->Arg (0)->Arg (3)->Arg (4);

// The same in the block form, 32 samples a call as the voice renders them.
static void BM_OrvaneOscillatorBlock (benchmark::State& state)
{
    constexpr int chunk = 32;
    OrvaneOscillator osc;
    osc.setSeed (1);
    osc.prepare (rate);
    osc.setWave ((OrvaneOscillator::Wave)state.range (0));
    osc.setCharacter (0.5f);
    osc.setPulseWidth (0.4f);
    osc.noteOn (220.0f, true);
    float pwMod[chunk], pitch[chunk], fm[chunk]{}, out[chunk];
    int t = 0;

    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int done = 0; done < blockSize; done += chunk)
        {
            for (int i = 0; i < chunk; ++i, ++t)
            {
                pitch[i] = wobble (t);
                pwMod[i] = 0.2f * pitch[i];
            }

            osc.process (pwMod, pitch, fm, nullptr, out, nullptr, chunk);

            for (int i = 0; i < chunk; ++i)
                sum += out[i];
        }
        benchmark::DoNotOptimize (sum);
    }
    countSamples (state);
}
BENCHMARK (BM_OrvaneOscillatorBlock)->ArgName ("wave")->Arg (0)->Arg (3)->Arg (4);

// Eight voices' three oscillators run together as the voice renders them, 32 samples a call: the
// third alone, the second with FM from it and its wrap flags, the first with FM from the second
// and restarted where the second wrapped; low notes, moving pitch and width ("per_sample" is per
// oscillator-sample). Supersaws (wave 4) or saw + pulse (wave 3).
static void BM_OrvaneOscillatorGroup (benchmark::State& state)
{
    constexpr int voices = 8, chunk = 32, stages = 3;
    std::vector<OrvaneOscillator> osc ((size_t)(voices * stages));

    for (size_t k = 0; k < osc.size(); ++k)
    {
        auto& o = osc[k];
        o.setSeed (1 + (juce::int64)k);
        o.prepare (rate);
        o.setWave ((OrvaneOscillator::Wave)state.range (0));
        o.setCharacter (0.5f);
        o.setPulseWidth (0.4f);
        o.noteOn (440.0f * std::exp2 ((float)(30 + 2 * (int)(k % voices) - 69) / 12.0f), true);
    }

    float pwMod[voices][chunk], pitch[voices][chunk], fm[voices][chunk], out[stages][voices][chunk]{};
    std::uint8_t wraps[voices][chunk];
    int t = 0;

    for (auto _ : state)
    {
        for (int done = 0; done < blockSize; done += chunk)
        {
            for (int v = 0; v < voices; ++v)
                for (int i = 0; i < chunk; ++i)
                {
                    pitch[v][i] = wobble (t + i + 97 * v);
                    pwMod[v][i] = 0.2f * pitch[v][i];
                    fm[v][i] = 0.3f * out[0][v][i];
                }

            t += chunk;
            OrvaneOscillator::Job jobs[voices];

            for (int v = 0; v < voices; ++v)
                jobs[v] = {
                    &osc[(size_t)(2 * voices + v)], pwMod[v], pitch[v], fm[v], nullptr, out[2][v], nullptr};
            OrvaneOscillator::processGroup (jobs, voices, chunk);

            for (int v = 0; v < voices; ++v)
                jobs[v] = {
                    &osc[(size_t)(voices + v)], pwMod[v], pitch[v], out[2][v], nullptr, out[1][v], wraps[v]};
            OrvaneOscillator::processGroup (jobs, voices, chunk);

            for (int v = 0; v < voices; ++v)
                jobs[v] = {&osc[(size_t)v], pwMod[v], pitch[v], out[1][v], wraps[v], out[0][v], nullptr};
            OrvaneOscillator::processGroup (jobs, voices, chunk);
        }

        benchmark::DoNotOptimize (out);
    }

    state.counters["per_sample"] =
        benchmark::Counter ((double)state.iterations() * blockSize * voices * stages,
                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_OrvaneOscillatorGroup)->ArgName ("wave")->Arg (3)->Arg (4);

static void BM_SubOscillator (benchmark::State& state)
{
    SubOscillator sub;
    sub.prepare (rate);
    sub.setOn (true);
    sub.setLevel (0.5f);
    sub.noteOn (220.0f);

    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int i = 0; i < blockSize; ++i)
            sum += sub.process();
        benchmark::DoNotOptimize (sum);
    }
    countSamples (state);
}
BENCHMARK (BM_SubOscillator);

static void BM_NoiseSource (benchmark::State& state)
{
    // Pink noise drawn every sample (the pitched kind draws less often).
    NoiseSource noise;
    noise.setSeed (1);
    noise.prepare (rate);
    noise.setType (1);
    noise.setLevel (0.5f);

    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int i = 0; i < blockSize; ++i)
            sum += noise.process();
        benchmark::DoNotOptimize (sum);
    }
    countSamples (state);
}
BENCHMARK (BM_NoiseSource);

// The filter as a voice rendering in sub-blocks calls it, with the frequency still (no modulation, the
// envelope held) or moving every sample.
static void BM_DualFilterBlock (benchmark::State& state)
{
    const bool moving = state.range (1) != 0;
    DualFilter filter;
    filter.prepare (rate);
    filter.setType (DualFilter::typeOf ((int)state.range (0)));
    filter.setCutoff (1200.0f);
    filter.setResonance (0.4f);
    filter.setDrive (0.2f);
    filter.setCharacter (0.5f);
    filter.setEnvAmount (0.3f);
    filter.setNoteFrequency (220.0f);

    std::array<float, blockSize> x{}, cutoffMod{}, resonanceMod{}, env{}, out{};
    for (int i = 0; i < blockSize; ++i)
    {
        x[(size_t)i] = -0.9f + 0.01f * (float)(i % 180);
        cutoffMod[(size_t)i] = moving ? wobble (i * 8) : 0.0f;
        env[(size_t)i] = moving ? 0.5f + wobble (i * 8 + 1000) : 0.5f;
    }

    for (auto _ : state)
    {
        filter.process (x.data(), cutoffMod.data(), resonanceMod.data(), env.data(), out.data(), blockSize);
        benchmark::DoNotOptimize (out.data());
    }
    countSamples (state);
}
BENCHMARK (BM_DualFilterBlock)->ArgNames ({"type", "moving"})->ArgsProduct ({{0, 1, 2, 3, 4}, {0, 1}});

// The LP24 ladders in the block form with the filter envelope decaying (the frequency moves every
// sample), without and with resonance (resonance feeds the saturators back), parallel and serial.
static void BM_DualFilterBlockLadders (benchmark::State& state)
{
    DualFilter filter;
    filter.prepare (rate);
    filter.setType (DualFilter::lp24);
    filter.setCutoff (800.0f);
    filter.setResonance (0.01f * (float)state.range (0));
    filter.setRouting (DualFilter::routingOf ((int)state.range (1)));
    filter.setDrive (0.2f);
    filter.setCharacter (0.5f);
    filter.setEnvAmount (0.4f);
    filter.setNoteFrequency (220.0f);

    std::array<float, blockSize> x{}, cutoffMod{}, resonanceMod{}, env{}, out{};
    for (int i = 0; i < blockSize; ++i)
    {
        x[(size_t)i] = -0.9f + 0.01f * (float)(i % 180);
        env[(size_t)i] = std::exp (-(float)i / 300.0f);
    }

    for (auto _ : state)
    {
        filter.process (x.data(), cutoffMod.data(), resonanceMod.data(), env.data(), out.data(), blockSize);
        benchmark::DoNotOptimize (out.data());
    }
    countSamples (state);
}
BENCHMARK (BM_DualFilterBlockLadders)->ArgNames ({"resonance", "routing"})->ArgsProduct ({{0, 80}, {0, 1}});

// Several filters in 32-sample chunks through LadderGroup, the filters and post stages of up to
// sixteen at a time in vector lanes; per sample of one filter, as above. Kinds: 0 the LP24 ladders
// in parallel routing, 1 in serial routing, 2 LP12, 3 HP, 4 BP, 5 vowel.
static void BM_LadderGroup (benchmark::State& state)
{
    constexpr int chunk = 32;
    const int numFilters = (int)state.range (1);
    std::vector<DualFilter> filters ((size_t)numFilters);
    std::vector<std::array<float, blockSize>> x ((size_t)numFilters), out ((size_t)numFilters);
    std::array<float, blockSize> cutoffMod{}, resonanceMod{}, env{};

    for (int f = 0; f < numFilters; ++f)
    {
        auto& filter = filters[(size_t)f];
        filter.prepare (rate);
        const int kind = (int)state.range (2);
        filter.setType (kind < 2 ? DualFilter::lp24 : DualFilter::typeOf (kind - 1));
        filter.setRouting (kind == 1 ? DualFilter::serial : DualFilter::parallel);
        filter.setCutoff (800.0f);
        filter.setResonance (0.01f * (float)state.range (0));
        filter.setDrive (0.2f);
        filter.setCharacter (0.5f);
        filter.setEnvAmount (0.4f);
        filter.setNoteFrequency (220.0f);

        for (int i = 0; i < blockSize; ++i)
            x[(size_t)f][(size_t)i] = -0.9f + 0.01f * (float)((i + 7 * f) % 180);
    }

    for (int i = 0; i < blockSize; ++i)
        env[(size_t)i] = std::exp (-(float)i / 300.0f);

    auto group = std::make_unique<LadderGroup>();

    for (auto _ : state)
    {
        for (int start = 0; start < blockSize; start += chunk)
        {
            for (int f = 0; f < numFilters; ++f)
            {
                group->add (filters[(size_t)f], x[(size_t)f].data() + start, cutoffMod.data() + start,
                            resonanceMod.data() + start, env.data() + start, out[(size_t)f].data() + start,
                            chunk);

                if (group->isFull())
                    group->run();
            }

            group->run();
        }

        benchmark::DoNotOptimize (out.data());
    }

    state.counters["per_sample"] =
        benchmark::Counter ((double)state.iterations() * blockSize * numFilters,
                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_LadderGroup)
    ->ArgNames ({"resonance", "filters", "kind"})
    ->ArgsProduct ({{0, 80}, {1, 2, 4, 8, 16}, {0, 1, 2, 3, 4, 5}});

// Every unit of one heavy voice together, as the voice will call them: three oscillators
// (saw, saw + pulse, supersaw), sub, pink noise, the LP24 filter with its envelope moving,
// three envelopes and six matrix routes.
static void BM_VoiceUnitsTogether (benchmark::State& state)
{
    OrvaneOscillator osc[3];
    const OrvaneOscillator::Wave waves[3] = {OrvaneOscillator::Wave::saw, OrvaneOscillator::Wave::sawPulse,
                                             OrvaneOscillator::Wave::supersaw};
    for (int k = 0; k < 3; ++k)
    {
        osc[k].setSeed (k + 1);
        osc[k].prepare (rate);
        osc[k].setWave (waves[k]);
        osc[k].setCharacter (0.5f);
        osc[k].noteOn (220.0f, true);
    }

    SubOscillator sub;
    sub.prepare (rate);
    sub.setOn (true);
    sub.noteOn (220.0f);

    NoiseSource noise;
    noise.prepare (rate);
    noise.setType (1);
    noise.setLevel (0.1f);

    DualFilter filter;
    filter.prepare (rate);
    filter.setCutoff (1200.0f);
    filter.setResonance (0.3f);
    filter.setDrive (0.1f);
    filter.setCharacter (0.5f);
    filter.setEnvAmount (0.4f);
    filter.setNoteFrequency (220.0f);

    DAHDSREnvelope env[3];
    for (auto& e : env)
    {
        e.prepare (rate);
        e.setParameters (0.0f, 5.0f, 0.0f, 400.0f, 0.5f, 100.0f, 1); // looping: never settles
        e.setCurveAmount (0.5f);
        e.trigger();
    }

    ModMatrix matrix;
    for (int r = 0; r < ModMatrix::numMatrixRows; ++r)
        matrix.setRoute (r, ModRoute::fromMatrixRow ((float)(r + 1), (float)(r + 1), 0.1f));

    int t = 0;
    // The units per sample, then the filter over the block in its block form, then the amplitude.
    std::array<float, blockSize> x{}, cutoffMod{}, resonanceMod{}, fe{}, ae{}, y{};

    for (auto _ : state)
    {
        for (int i = 0; i < blockSize; ++i, ++t)
        {
            const float ef = env[0].process();
            const float ea = env[1].process();
            const float em = env[2].process();
            const float l1 = wobble (t);
            matrix.sources[ModSource::lfo1] = l1;
            matrix.sources[ModSource::filterEnv] = ef;
            matrix.sources[ModSource::modEnv] = em;
            matrix.apply();

            const float p = 0.2f * l1 + 12.0f * matrix.dest (ModDest::pitch);
            const float o3 = osc[2].processRaw (0.4f * matrix.dest (ModDest::vco3PulseWidth), p, 0.0f);
            const float o2 = osc[1].processRaw (0.4f * matrix.dest (ModDest::vco2PulseWidth), p, 0.1f * o3);
            const float o1 = osc[0].processRaw (0.4f * matrix.dest (ModDest::vco1PulseWidth), p, 0.1f * o2);
            x[(size_t)i] = o1 + 0.5f * o2 + 0.5f * o3 + sub.process() + noise.process();
            cutoffMod[(size_t)i] = matrix.dest (ModDest::cutoff);
            fe[(size_t)i] = ef;
            ae[(size_t)i] = ea;
        }

        filter.process (x.data(), cutoffMod.data(), resonanceMod.data(), fe.data(), y.data(), blockSize);

        float sum = 0.0f;
        for (int i = 0; i < blockSize; ++i)
            sum += ae[(size_t)i] * y[(size_t)i];
        benchmark::DoNotOptimize (sum);
    }
    countSamples (state);
}
BENCHMARK (BM_VoiceUnitsTogether);

// The units a voice of the Init sound uses: VCO1 (saw), the LP24 filter (character 0.5) opened by
// its decaying filter envelope, the three envelopes with their default times, no matrix rows.
static void BM_VoiceUnitsInitSound (benchmark::State& state)
{
    OrvaneOscillator vco1;
    vco1.setSeed (1);
    vco1.prepare (rate);
    vco1.setCharacter (0.5f);
    vco1.setPulseWidth (0.44f);
    vco1.setOctaveIndex (2);
    vco1.noteOn (220.0f, true);

    DualFilter filter;
    filter.prepare (rate);
    filter.setCutoff (9456.3f);
    filter.setCharacter (0.5f);
    filter.setEnvAmount (0.0f);
    filter.setNoteFrequency (220.0f);

    DAHDSREnvelope filterEnv, ampEnv, modEnv;
    filterEnv.setParameters (0.0f, 0.6f, 0.0f, 1146.2f, 0.26f, 27.5f, 0);
    ampEnv.setParameters (0.0f, 4.6f, 0.0f, 995.1f, 0.0f, 0.5f, 0);
    modEnv.setParameters (0.0f, 0.5f, 0.0f, 300.0f, 0.0f, 190.8f, 0);

    for (auto* env : {&filterEnv, &ampEnv, &modEnv})
    {
        env->prepare (rate);
        env->setCurveAmount (0.5f);
        env->trigger();
    }

    ModMatrix matrix;
    int t = 0;
    // Rendered in stages as a voice may do: envelopes, matrix and oscillator per sample, then the
    // filter over the block in its block form, then the amplitude.
    std::array<float, blockSize> x{}, cutoffMod{}, resonanceMod{}, fe{}, ae{}, y{};

    for (auto _ : state)
    {
        for (int i = 0; i < blockSize; ++i, ++t)
        {
            // Retrigger every second so the envelopes keep moving as they do after a note-on.
            if (t % 48000 == 0)
                for (auto* env : {&filterEnv, &ampEnv, &modEnv})
                    env->trigger();

            fe[(size_t)i] = filterEnv.process();
            ae[(size_t)i] = ampEnv.process();
            modEnv.process();
            matrix.apply();
            x[(size_t)i] = vco1.processRaw (0.0f, 0.01f * wobble (t), 0.0f);
        }

        filter.process (x.data(), cutoffMod.data(), resonanceMod.data(), fe.data(), y.data(), blockSize);

        float sum = 0.0f;
        for (int i = 0; i < blockSize; ++i)
            sum += ae[(size_t)i] * y[(size_t)i];
        benchmark::DoNotOptimize (sum);
    }
    countSamples (state);
}
BENCHMARK (BM_VoiceUnitsInitSound);
