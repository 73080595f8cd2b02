#include "effects/EffectChain.h"
#include "params/OrvaneParameters.h"
#include "support/AudioMeasure.h"
#include "support/RealtimeProbe.h"
#include "support/SignalSources.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace testing_support;

namespace
{
constexpr double rate = 48000.0;
constexpr int chainBlockSize = 480;

using P = EffectChain::Param;

// Every effect parameter at its default: every unit switched off.
EffectChain::Parameters defaults()
{
    return EffectChain::read ([] (int p) { return defaultPlainValueOf (EffectChain::paramIds[(size_t)p]); });
}

constexpr std::uint32_t wordOf (std::initializer_list<int> fields)
{
    std::uint32_t word = 0;
    int k = 0;
    for (auto field : fields)
        word |= (std::uint32_t)field << (3 * k++);
    return word;
}

struct Stereo
{
    std::vector<float> left, right;
};

// Runs the chain over both signals block by block, pushing the order and parameters before each
// block as an owner does.
Stereo render (EffectChain& chain, Stereo in, const EffectChain::Parameters& values,
               std::uint32_t order = PackedFxOrder::defaultOrder, double bpm = 120.0, int block = chainBlockSize)
{
    const int total = (int)in.left.size();
    for (int start = 0; start < total; start += block)
    {
        chain.setOrder (order);
        chain.applyParameters (values, bpm);
        chain.process (in.left.data() + start, in.right.data() + start, std::min (block, total - start));
    }
    return in;
}

EffectChain::Parameters plainDigitalEcho()
{
    auto v = defaults();
    v[P::delayOn] = 1.0f;
    v[P::delayMode] = 1.0f;
    v[P::delayBpmsync] = 0.0f;
    v[P::delayFb] = 0.0f;
    v[P::delayMix] = 1.0f;
    v[P::delayMod] = 0.0f;
    v[P::delayWidth] = 0.0f;
    return v;
}
} // namespace

// The order word decides which unit runs first: a mid-band cut after a hard-clipping distortion
// lowers the result by the cut, before it the clipper restores the level. Invalid words play the
// default order (EQ before DIST); bits above bit 20 are ignored.
TEST (EffectChainTest, OrderWordsDecideTheSlotOrder)
{
    auto v = defaults();
    v[P::eqOn] = 1.0f;
    v[P::eqLoGain] = v[P::eqHiGain] = 0.0f;
    v[P::eqMidGain] = -15.0f; // 800 Hz band
    v[P::eqMidFreq] = 2.0f;
    v[P::distOn] = 1.0f;
    v[P::distDrive] = 1.0f;
    v[P::distLevel] = 0.5f;
    v[P::distFilter] = 20000.0f;

    const auto levelFor = [&] (std::uint32_t word)
    {
        EffectChain chain;
        chain.prepare (rate, chainBlockSize);
        const int n = 24000;
        const auto out = render (chain, {sine (800.0, rate, n, 0.5f), sine (800.0, rate, n, 0.5f)}, v, word);
        return levelDbAt (Samples (out.left).part (n / 2), 800.0, rate);
    };

    const auto eqFirst = levelFor (PackedFxOrder::defaultOrder);
    const auto distFirst = wordOf ({2, 0, 1, 3, 4, 5, 6});
    EXPECT_LT (levelFor (distFirst), eqFirst - 12.0);

    struct Case
    {
        const char* name;
        std::uint32_t word;
        bool distFirst;
    };
    const Case cases[] = {
        {"DIST first, high bits set", distFirst | 0xFFE00000u, true},
        {"the word 0", 0u, false},
        {"a field of 7", wordOf ({2, 0, 1, 3, 4, 5, 7}), false},
        {"DIST twice", wordOf ({2, 0, 1, 3, 4, 2, 6}), false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto level = levelFor (c.word);
        if (c.distFirst)
        {
            EXPECT_LT (level, eqFirst - 12.0);
        }
        else
        {
            EXPECT_NEAR (level, eqFirst, 0.01);
        }
    }
}

// The delay time reaches the echo: free times held to 1..2000 ms, synced times as note lengths at
// the tempo (the note index truncated and held to 0..9), in samples after the chain's latency.
TEST (EffectChainTest, DelayTimeBindingPlacesTheEcho)
{
    struct Case
    {
        const char* name;
        float sync, timeMs, note;
        double bpm;
        int echoSamples;
    };
    const Case cases[] = {
        {"free 0.5 ms is held to 1 ms", 0.0f, 0.5f, 5.0f, 120.0, 48},
        {"free 300 ms", 0.0f, 300.0f, 0.0f, 120.0, 14400},
        {"1/1 at 40 BPM is 6 s, held to 2 s", 1.0f, 300.0f, 0.0f, 40.0, 96000},
        {"note 12 reads as 1/32", 1.0f, 300.0f, 12.0f, 120.0, 3000},
        {"note -1 reads as 1/1", 1.0f, 300.0f, -1.0f, 240.0, 48000},
        {"1/16 at 150 BPM", 1.0f, 2000.0f, 7.0f, 150.0, 4800},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto v = plainDigitalEcho();
        v[P::delayBpmsync] = c.sync;
        v[P::delayTime] = c.timeMs;
        v[P::delayNote] = c.note;

        EffectChain chain;
        chain.prepare (rate, chainBlockSize);
        const int latency = chain.getLatencySamples();
        const int n = latency + c.echoSamples + 960;
        const auto out = render (chain, {impulse (n, 0, 0.5f), impulse (n, 0, 0.5f)}, v,
                                 PackedFxOrder::defaultOrder, c.bpm);

        EXPECT_EQ (firstNonZero (out.left, 1.0e-3f), latency + c.echoSamples);
        EXPECT_EQ (firstNonZero (out.right, 1.0e-3f), latency + c.echoSamples);
    }
}

// The rows that the units turn into something else: the reverb's sixteen rows (its width from the
// row shown as "Reverb Width", clamps and shimmer mappings), the overdrive voicing and the vinyl age.
TEST (EffectChainTest, UnitRowsReachTheirUnits)
{
    EffectChain chain;
    chain.prepare (rate, chainBlockSize);

    auto v = defaults();
    v[P::reverbOn] = 1.0f;
    v[P::reverbMode] = 5.9f; // Shimmer
    v[P::reverbPredelay] = 120.0f;
    v[P::reverbDecay] = 7.0f;
    v[P::reverbDamping] = 10000.0f;
    v[P::reverbLocut] = 800.0f;
    v[P::reverbSize] = 1.7f;
    v[P::reverbMix] = 0.45f;
    v[P::reverbDuck] = 0.0f;
    v[P::reverbDiffusion] = 0.3f;
    v[P::reverbCharacter] = 0.8f;
    v[P::reverbSaturation] = 0.6f;
    v[P::reverbModRate] = 1.6f;
    v[P::reverbModDepth] = 3.0f;
    v[P::reverbShimmer] = 0.25f;
    v[P::reverbShimmerPitch] = 2.0f;
    v[P::odMode] = 0.9f;
    v[P::vinylAge] = 1.5f;
    chain.applyParameters (v, 120.0);

    const auto& reverb = chain.getReverb();
    EXPECT_FALSE (reverb.isBypassed());
    EXPECT_EQ (reverb.getMode(), OrvaneReverb::modeShimmer);
    const auto& engine = reverb.engine;
    EXPECT_FLOAT_EQ (engine.predelayMs, 120.0f);
    EXPECT_FLOAT_EQ (engine.decay, 7.0f);
    EXPECT_FLOAT_EQ (engine.dampingHz, 13500.0f);
    EXPECT_FLOAT_EQ (engine.lowCutHz, 500.0f);
    EXPECT_FLOAT_EQ (engine.size, 1.7f);
    EXPECT_FLOAT_EQ (engine.mix, 0.45f);
    EXPECT_NEAR (engine.diffusion, 0.0f, 1.0e-6f); // 2 (0.3 - 0.5) + 0.4
    EXPECT_FLOAT_EQ (engine.character, 0.8f);
    EXPECT_FLOAT_EQ (engine.saturation, 0.6f);
    EXPECT_FLOAT_EQ (engine.width, 1.6f);
    EXPECT_FLOAT_EQ (engine.modDepth, 0.5f);
    EXPECT_FLOAT_EQ (engine.shimmerAmount, 0.25f);
    EXPECT_FLOAT_EQ (engine.shimmerRatio, 0.5f);

    EXPECT_EQ (chain.getOverdrive().getMode(), OrvaneOverdrive::blue);
    EXPECT_FLOAT_EQ (chain.getVinyl().getBitDepth(), 8.0f);
    EXPECT_FLOAT_EQ (chain.getVinyl().getTargetRate(), 8000.0f);

    v[P::odMode] = 1.0f;
    v[P::vinylAge] = -0.5f;
    v[P::reverbOn] = 0.0f;
    chain.applyParameters (v, 120.0);
    EXPECT_EQ (chain.getOverdrive().getMode(), OrvaneOverdrive::red);
    EXPECT_FLOAT_EQ (chain.getVinyl().getBitDepth(), 24.0f);
    EXPECT_FLOAT_EQ (chain.getVinyl().getTargetRate(), (float)rate);
    EXPECT_TRUE (reverb.isBypassed());
}

// With every unit switched off, whatever their other settings and order, the chain is a pure
// delay by the latency it reports: the two drive stages' latency, at either oversampling factor.
TEST (EffectChainTest, AllOffIsAPureDelayByTheReportedLatency)
{
    for (const double sampleRate : {44100.0, 96000.0})
        for (const auto word : {PackedFxOrder::defaultOrder, wordOf ({6, 5, 4, 3, 2, 1, 0})})
        {
            SCOPED_TRACE (sampleRate);
            EffectChain chain;
            chain.prepare (sampleRate, 512);
            const int latency = chain.getLatencySamples();
            EXPECT_GT (latency, 0);
            EXPECT_EQ (latency, chain.getDistortion().getLatency() + chain.getOverdrive().getLatency());

            auto v = defaults();
            v[P::eqMidGain] = 15.0f;
            v[P::distDrive] = 1.0f;
            v[P::delayMix] = 1.0f;
            v[P::reverbMix] = 1.0f;
            v[P::vinylNoise] = 1.0f;
            const int n = 6000;
            const auto inLeft = noise (n, 3), inRight = noise (n, 4);
            const auto out =
                render (chain, {inLeft, inRight}, v, word, 120.0, 300); // blocks below the maximum

            EXPECT_EQ (out.left, delayed (inLeft, latency));
            EXPECT_EQ (out.right, delayed (inRight, latency));
        }
}

// Switching a unit off changes the very next block: the unit passes its input, so the chain's
// output is its input delayed by the chain latency again (the tail units keep draining behind it,
// the drive units keep their latency line), with no fade.
TEST (EffectChainTest, SwitchedOffUnitPassesItsInputFromTheNextBlock)
{
    const P switches[] = {P::eqOn, P::odOn, P::distOn, P::chorusOn, P::vinylOn, P::delayOn, P::reverbOn};

    for (const auto onOff : switches)
    {
        SCOPED_TRACE (EffectChain::paramIds[(size_t)onOff]);
        EffectChain chain;
        chain.setRandomSeed (5);
        chain.prepare (rate, chainBlockSize);
        const int latency = chain.getLatencySamples();

        const int played = 10 * chainBlockSize, n = played + 4 * chainBlockSize;
        const auto inLeft = noise (n, 11, 0.5f), inRight = noise (n, 12, 0.5f);

        auto v = defaults();
        v[P::delayTime] = 20.0f;
        v[P::delayBpmsync] = 0.0f;

        Stereo stream{inLeft, inRight};
        for (int start = 0; start < n; start += chainBlockSize)
        {
            v[onOff] = start < played ? 1.0f : 0.0f;
            chain.setOrder (PackedFxOrder::defaultOrder);
            chain.applyParameters (v, 120.0);
            chain.process (stream.left.data() + start, stream.right.data() + start, chainBlockSize);
        }

        const auto expectedLeft = delayed (inLeft, latency), expectedRight = delayed (inRight, latency);
        float difference = 0.0f;
        for (int i = played - chainBlockSize; i < played; ++i)
            difference = std::max (difference, std::abs (stream.left[(size_t)i] - expectedLeft[(size_t)i]));
        EXPECT_GT (difference, 1.0e-3f) << "the unit sounds while on";
        // A unit before the drive stages has its last processed samples still in their latency
        // lines; from there on the output is the plain delayed input.
        for (int i = played + latency; i < n; ++i)
        {
            ASSERT_EQ (stream.left[(size_t)i], expectedLeft[(size_t)i]) << i;
            ASSERT_EQ (stream.right[(size_t)i], expectedRight[(size_t)i]) << i;
        }
    }
}

// A reset silences every unit's memory: after loud material through every unit, silence in gives
// silence out (no echo, reverberation, chorus line or filter ringing left), and the units still
// sound afterwards.
TEST (EffectChainTest, ResetClearsEverySignalMemory)
{
    EffectChain chain;
    chain.setRandomSeed (7);
    chain.prepare (rate, chainBlockSize);

    auto v = defaults();
    for (const auto p : {P::eqOn, P::odOn, P::distOn, P::chorusOn, P::vinylOn, P::delayOn, P::reverbOn})
        v[p] = 1.0f;
    v[P::vinylNoise] = 0.0f;
    v[P::chorusDepth] = 0.0f; // the chorus adds a faint noise that grows with its depth
    v[P::delayFb] = 0.9f;
    v[P::reverbDecay] = 10.0f;

    const int n = 9600;
    render (chain, {noise (n, 21, 0.5f), noise (n, 22, 0.5f)}, v);
    chain.reset();
    const auto out = render (chain, {std::vector<float> ((size_t)n), std::vector<float> ((size_t)n)}, v);

    EXPECT_LT (peak (out.left), 1.0e-6f);
    EXPECT_LT (peak (out.right), 1.0e-6f);

    const auto again = render (chain, {noise (n, 23, 0.5f), noise (n, 24, 0.5f)}, v);
    EXPECT_GT (rms (Samples (again.left).part (n / 2)), 0.01f);
}

// Order changes, switches, mode changes and tempo changes while playing, with every unit busy,
// allocate and free nothing and take no lock.
TEST (EffectChainTest, OrderAndParameterChangesWhilePlayingNeitherAllocateNorLock)
{
    EffectChain chain;
    chain.prepare (rate, chainBlockSize);

    auto v = defaults();
    for (const auto p : {P::eqOn, P::odOn, P::distOn, P::chorusOn, P::vinylOn, P::delayOn, P::reverbOn})
        v[p] = 1.0f;
    v[P::reverbDuck] = 0.5f;
    v[P::delayDuck] = 0.5f;

    const int n = 4 * 4096;
    auto left = noise (n, 31, 0.5f), right = noise (n, 32, 0.5f);
    render (chain, {left, right}, v);

    const std::uint32_t orders[] = {PackedFxOrder::defaultOrder, wordOf ({6, 5, 4, 3, 2, 1, 0}), 0u,
                                    wordOf ({3, 0, 6, 1, 5, 2, 4})};
    const P switches[] = {P::eqOn, P::odOn, P::distOn, P::chorusOn, P::vinylOn, P::delayOn, P::reverbOn};
    RealtimeProbe::Counts counts;
    {
        RealtimeProbe::Scope probe;
        for (int block = 0; block < 48; ++block)
        {
            const auto on = switches[(size_t)(block % 7)];
            v[on] = v[on] > 0.5f ? 0.0f : 1.0f;
            v[P::chorusMode] = (float)(block % 3);
            v[P::odMode] = (float)(block % 2);
            v[P::reverbMode] = (float)(block % 6);
            v[P::delayMode] = (float)(block % 4);
            v[P::delayBpmsync] = (float)(block % 2);
            v[P::eqLocut] = block % 5 == 0 ? std::numeric_limits<float>::quiet_NaN() : 40.0f + (float)block;
            const int length = block % 8 == 7 ? 4096 : 256; // one block longer than prepared for
            const int start = (block * 256) % (n - 4096);
            chain.setOrder (orders[(size_t)(block % 4)]);
            chain.applyParameters (v, 60.0 + block);
            chain.process (left.data() + start, right.data() + start, length);
        }
        chain.reset();
        counts = probe.counts();
    }

    EXPECT_EQ (counts.allocations, 0);
    EXPECT_EQ (counts.frees, 0);
    if (RealtimeProbe::interceptsLocks())
    {
        EXPECT_EQ (counts.foreignLocks + counts.allowedLocks, 0);
    }
}
