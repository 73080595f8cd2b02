/*
 * Checks rules every effect unit shares: bounded output under full-scale noise, recovery after
 * non-finite input, bypass from the next block, no effect from empty blocks, and no allocation or
 * locking while processing. wrap turns each unit type into an AnyUnit. It chooses the prepare form
 * at compile time, since only the drive units take a block size and report latency. It seeds the
 * units that have a tail and switches every unit on. allUnits builds the list in extreme settings.
 * Every test prepares a unit before it processes.
 */
#include "UnitSignals.h"
#include "effects/units/OrvaneChorus.h"
#include "effects/units/OrvaneDelay.h"
#include "effects/units/OrvaneDistortion.h"
#include "effects/units/OrvaneOverdrive.h"
#include "effects/units/ThreeBandEq.h"
#include "effects/units/VinylLoFi.h"
#include "support/RealtimeProbe.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>

using namespace unit_signals;

namespace
{
// Every unit in its most demanding settings behind one face, for the rules all units share.
struct AnyUnit
{
    std::string name;
    std::function<void (bool on)> setOn;
    std::function<void (double rate, int block)> prepare;
    std::function<void (float*, float*, int)> process;
    // Units that report no latency keep this default of 0.
    std::function<int()> latency = [] { return 0; };
    std::function<bool()> tailActive; // empty for units without a tail
};

// Settings are copied into the closures; seed matters only for units that take one.
template <typename Unit, typename Settings>
AnyUnit wrap (std::string name, Settings settings, std::int64_t seed)
{
    // Shared ownership keeps the unit alive as long as any copy of the AnyUnit or its closures.
    auto unit = std::make_shared<Unit>();
    AnyUnit any;
    any.name = std::move (name);
    // Copies the stored settings and changes only on, so switching never changes any other
    // setting.
    any.setOn = [unit, settings] (bool on)
    {
        auto s = settings;
        s.on = on;
        unit->setSettings (s);
    };
    any.process = [unit] (float* l, float* r, int n) { unit->process (l, r, n); };
    // Resolved at compile time; only the distortion and overdrive have a two-argument prepare and
    // getLatency.
    if constexpr (std::is_same_v<Unit, OrvaneDistortion> || std::is_same_v<Unit, OrvaneOverdrive>)
    {
        any.prepare = [unit] (double rate, int block) { unit->prepare (rate, block); };
        any.latency = [unit] { return unit->getLatency(); };
    }
    else
        any.prepare = [unit] (double rate, int) { unit->prepare (rate); };
    // Only chorus, delay and vinyl get a seed and a tail query; the twin comparison below relies
    // on equal seeds.
    if constexpr (std::is_same_v<Unit, OrvaneChorus> || std::is_same_v<Unit, OrvaneDelay> ||
                  std::is_same_v<Unit, VinylLoFi>)
    {
        unit->setRandomSeed (seed);
        any.tailActive = [unit] { return unit->isTailActive(); };
    }
    // Every unit leaves wrap switched on.
    any.setOn (true);
    return any;
}

std::vector<AnyUnit> allUnits (std::int64_t seed = 1)
{
    std::vector<AnyUnit> units;

    ThreeBandEq::Settings eq;
    eq.lowCutHz = 40.0f;
    eq.highCutHz = 15000.0f;
    // All three bands at +15 dB, the largest boost in this list.
    eq.lowGainDb = eq.midGainDb = eq.highGainDb = 15.0f;
    units.push_back (wrap<ThreeBandEq> ("eq", eq, seed));

    OrvaneDistortion::Settings dist;
    dist.drive = 1.0f;
    dist.filterHz = 20000.0f;
    dist.level = 1.0f;
    units.push_back (wrap<OrvaneDistortion> ("distortion", dist, seed));

    for (const float mode : {0.0f, 1.0f})
    {
        OrvaneOverdrive::Settings od;
        od.drive = 1.0f;
        od.tone = 1.0f;
        od.level = 1.0f;
        od.mode = mode;
        units.push_back (wrap<OrvaneOverdrive> (mode == 0.0f ? "overdrive BLUE" : "overdrive RED", od, seed));
    }

    for (const float mode : {0.0f, 1.0f, 2.0f})
    {
        OrvaneChorus::Settings chorus;
        chorus.rate = 10.0f;
        chorus.depth = 1.0f;
        chorus.mix = 1.0f;
        chorus.width = 1.0f;
        chorus.mode = mode;
        units.push_back (wrap<OrvaneChorus> ("chorus mode " + std::to_string ((int)mode), chorus, seed));
    }

    // Feedback 1.1 is above unity, and the 30 ms time makes the loop recirculate many times within
    // each test.
    for (const float mode : {0.0f, 1.0f, 2.0f, 3.0f})
    {
        OrvaneDelay::Settings delay;
        delay.mode = mode;
        delay.timeMs = 30.0f;
        delay.feedback = 1.1f;
        delay.mix = 1.0f;
        delay.mod = 1.0f;
        delay.pingPong = true;
        delay.width = 1.0f;
        delay.level = 1.5f;
        delay.hiCutHz = 8000.0f;
        delay.loCutHz = 200.0f;
        units.push_back (wrap<OrvaneDelay> ("delay mode " + std::to_string ((int)mode), delay, seed));
    }

    VinylLoFi::Settings vinyl;
    vinyl.age = 1.0f;
    vinyl.warmth = 1.0f;
    vinyl.noise = 1.0f;
    vinyl.wow = 1.0f;
    vinyl.wowRateHz = 4.0f;
    vinyl.flutter = 1.0f;
    units.push_back (wrap<VinylLoFi> ("vinyl", vinyl, seed));
    // Same motion settings as the first vinyl, with lower age and no noise.
    auto cleanVinyl = vinyl;
    cleanVinyl.age = 0.3f; // a depth of 19.2 bits
    cleanVinyl.noise = 0.0f;
    units.push_back (wrap<VinylLoFi> ("vinyl young", cleanVinyl, seed));

    return units;
}

// Checks samples from index from to the end.
bool allFinite (const Buffer& x, int from)
{
    for (size_t i = (size_t)from; i < x.size(); ++i)
        if (!std::isfinite (x[i]))
            return false;
    return true;
}
} // namespace

TEST (EffectUnitsTest, FullScaleNoiseStaysBounded)
{
    for (const double rate : {44100.0, 192000.0})
        for (auto& unit : allUnits())
        {
            unit.prepare (rate, 512);
            // Two seconds at each rate, for example 88200 samples at 44.1 kHz.
            const int n = (int)(2 * rate);
            auto left = noise (n, 21), right = noise (n, 22);
            renderInBlocks (left, right, 512, unit.process);
            ASSERT_TRUE (allFinite (left, 0) && allFinite (right, 0)) << unit.name << " at " << rate;
            // The largest boosts (EQ +15 dB, the RED tone shelf +12 dB) lift noise peaks several
            // times; the delay's saturating write holds feedback 1.1.
            EXPECT_LT (std::max (peakAbs (left, 0, n), peakAbs (right, 0, n)), 12.0f)
                << unit.name << " at " << rate;
        }
}

// A NaN or an infinity in the input leaves nothing bad in any line, filter or feedback loop:
// from the next sample on the output is finite, and the unit still sounds.
TEST (EffectUnitsTest, NonFiniteInputLeavesNoTrace)
{
    // Each bad value appears below at a different channel and time.
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    for (auto& unit : allUnits())
    {
        unit.prepare (48000.0, 512);
        const int n = 48000;
        auto left = noise (n, 31, 0.5f), right = noise (n, 32, 0.5f);
        // Left gets NaN at 1000 and -inf at 3000; right gets +inf at 1000 and NaN at 20000.
        left[1000] = bad[0];
        right[1000] = bad[1];
        left[3000] = bad[2];
        right[20000] = bad[0];
        renderInBlocks (left, right, 512, unit.process);
        for (const int at : {1000, 3000, 20000})
            left[(size_t)at] = right[(size_t)at] = 0.0f; // the bad positions themselves may hold anything
        EXPECT_TRUE (allFinite (left, 0) && allFinite (right, 0)) << unit.name;
        // The last 0.1 s must still carry signal, so a unit stuck at zero after the bad input
        // fails.
        EXPECT_GT (rms (left, n - 4800, n), 0.01) << unit.name;
    }
}

// Switching a unit off changes the very next block: the EQ, chorus, vinyl and delay pass their
// input unchanged (the tail units flush silently behind it), the drive units pass it through
// their latency line only. The chorus and vinyl tails end after 0.3 s.
TEST (EffectUnitsTest, SwitchedOffUnitsPassTheirInputFromTheNextBlock)
{
    for (auto& unit : allUnits())
    {
        // Blocks of 480 are 10 ms at 48 kHz; the first 0.1 s runs switched on so that lines and
        // tails hold signal before the switch.
        unit.prepare (48000.0, 480);
        auto left = noise (4800, 41), right = noise (4800, 42);
        renderInBlocks (left, right, 480, unit.process);

        unit.setOn (false);
        const int n = 48000;
        const auto inLeft = noise (n, 43), inRight = noise (n, 44);
        auto outLeft = inLeft, outRight = inRight;
        renderInBlocks (outLeft, outRight, 480, unit.process);

        // Nonzero only for the drive units, through their default latency of 0 for the rest.
        const int latency = unit.latency();
        if (latency == 0)
        {
            // Exact equality, with no tolerance.
            EXPECT_EQ (outLeft, inLeft) << unit.name;
            EXPECT_EQ (outRight, inRight) << unit.name;
        }
        else
        {
            // The first latency samples hold what was in the line before switching off and are not
            // checked.
            for (int i = latency; i < n; ++i)
                ASSERT_EQ (outLeft[(size_t)i], inLeft[(size_t)(i - latency)]) << unit.name << " " << i;
        }

        // Names starting with "delay" are skipped, so the delay's tail is not required to end
        // within 1 s.
        if (unit.tailActive && unit.name.rfind ("delay", 0) != 0)
        {
            EXPECT_FALSE (unit.tailActive()) << unit.name; // 1 s later
        }
    }
}

// A block of no samples changes nothing: the output afterwards equals that of a twin unit that
// never saw it.
TEST (EffectUnitsTest, EmptyBlocksChangeNothing)
{
    // Two lists with the same seed, so randomized units run identically unless the empty blocks
    // change something.
    auto units = allUnits (5), twins = allUnits (5);
    for (size_t u = 0; u < units.size(); ++u)
    {
        units[u].prepare (48000.0, 256);
        twins[u].prepare (48000.0, 256);
        auto left = noise (2048, 51), right = noise (2048, 52);
        auto twinLeft = left, twinRight = right;
        for (int block = 0; block < 8; ++block)
        {
            units[u].process (left.data() + block * 256, right.data() + block * 256, 256);
            // A zero-length call between real blocks, at the same pointers.
            units[u].process (left.data() + block * 256, right.data() + block * 256, 0);
            twins[u].process (twinLeft.data() + block * 256, twinRight.data() + block * 256, 256);
        }
        EXPECT_EQ (left, twinLeft) << units[u].name;
        EXPECT_EQ (right, twinRight) << units[u].name;
    }
}

// Under the probe: every unit at the highest rate, with long blocks, switches and mode changes,
// allocates and frees nothing and takes no lock.
TEST (EffectUnitsTest, ProcessingNeitherAllocatesNorLocks)
{
    // Prepared at 192 kHz with 4096-sample blocks.
    auto units = allUnits();
    for (auto& unit : units)
        unit.prepare (192000.0, 4096);
    Buffer left = noise (16384, 61), right = noise (16384, 62);

    // Declared outside the scope so the counts outlive the probe, and read before the Scope ends.
    RealtimeProbe::Counts counts;
    {
        RealtimeProbe::Scope probe;
        for (int round = 0; round < 4; ++round)
            for (auto& unit : units)
            {
                // Round 2 is off and the rest on, so the units switch off at round 2 and back on
                // at round 3.
                unit.setOn (round != 2);
                unit.process (left.data(), right.data(), 4096);
                unit.process (left.data(), right.data(), 16384); // longer than the prepared block
            }
        counts = probe.counts();
    }
    EXPECT_EQ (counts.allocations, 0);
    EXPECT_EQ (counts.frees, 0);
    EXPECT_EQ (counts.foreignLocks, 0);
}

TEST (EffectUnitsTest, ModeChangesWhilePlayingNeitherAllocateNorLock)
{
    OrvaneChorus chorus;
    OrvaneOverdrive overdrive;
    OrvaneDelay delay;
    // Chorus and delay take only a rate in prepare.
    chorus.prepare (96000.0);
    overdrive.prepare (96000.0, 512);
    delay.prepare (96000.0);
    Buffer left = noise (512, 71), right = noise (512, 72);

    RealtimeProbe::Counts counts;
    {
        RealtimeProbe::Scope probe;
        for (int round = 0; round < 12; ++round)
        {
            OrvaneChorus::Settings c;
            c.on = true;
            // Chorus cycles modes 0 to 2 and overdrive 0 to 1; the delay cycles 0 to 3 and
            // switches off every fourth round.
            c.mode = (float)(round % 3);
            chorus.setSettings (c);
            chorus.process (left.data(), right.data(), 512);

            OrvaneOverdrive::Settings o;
            o.on = true;
            o.mode = (float)(round % 2);
            overdrive.setSettings (o);
            overdrive.process (left.data(), right.data(), 512);

            OrvaneDelay::Settings d;
            d.on = round % 4 != 3;
            d.mode = (float)(round % 4);
            // Delay time grows by 150 ms a round, from 10 ms to 1660 ms at round 11.
            d.timeMs = 10.0f + 150.0f * (float)round;
            delay.setSettings (d);
            delay.process (left.data(), right.data(), 512);
        }
        counts = probe.counts();
    }
    EXPECT_EQ (counts.allocations, 0);
    EXPECT_EQ (counts.frees, 0);
    EXPECT_EQ (counts.foreignLocks, 0);
}
