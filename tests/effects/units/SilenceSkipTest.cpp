#include "effects/units/OrvaneChorus.h"
#include "effects/units/ThreeBandEq.h"
#include "effects/units/VinylLoFi.h"
#include "UnitSignals.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace unit_signals;

namespace
{
constexpr double skipTestRate = 44100.0;

std::uint32_t bitsOf (float x)
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    return bits;
}

// A phrase that sounds, goes silent long enough for every state to flush to zero, stays silent,
// and sounds again; rendered in blocks of changing sizes (1 sample among them), with a settings
// change at the start of the silence.
struct SkipPhrase
{
    static constexpr int sounding = 3000, silent = 60000, total = 2 * sounding + silent;
    Buffer left, right;

    SkipPhrase()
        : left (noise (total, 11, 0.5f)), right (noise (total, 12, 0.5f))
    {
        std::fill (left.begin() + sounding, left.begin() + sounding + silent, 0.0f);
        std::fill (right.begin() + sounding, right.begin() + sounding + silent, 0.0f);
    }

    // process (left, right, count, sampleIndex) runs the unit on each block in turn.
    template <typename Process> void render (Process&& process)
    {
        static constexpr int sizes[] = {512, 1, 37, 64, 700, 2, 130};
        for (int start = 0, k = 0; start < total; ++k)
        {
            const int n = std::min (sizes[(size_t)k % std::size (sizes)], total - start);
            process (left.data() + start, right.data() + start, n, start);
            start += n;
        }
    }
};

// A unit that leaves silent stretches alone: its phrase rendered with the skip and without it.
struct SkippingUnit
{
    std::string what;
    // Renders the phrase through a fresh unit with the skip on or off.
    std::function<void (SkipPhrase&, bool skip)> render;
    // Its state flushes to zero in the silence. Some settings leave a filter ringing for ever
    // just above the flush threshold; the skip then never applies, and the run shows it.
    bool reachesZero = true;
};

ThreeBandEq::Settings eqOn()
{
    ThreeBandEq::Settings s;
    s.on = true;
    return s;
}

SkippingUnit eqCase (const std::string& what, ThreeBandEq::Settings settings, ThreeBandEq::Settings inSilence,
                     bool reachesZero)
{
    return {what,
            [settings, inSilence] (SkipPhrase& phrase, bool skip)
            {
                ThreeBandEq eq;
                eq.setSettings (settings);
                eq.prepare (skipTestRate);
                eq.setSkipSilence (skip);
                phrase.render (
                    [&] (float* l, float* r, int n, int start)
                    {
                        if (start >= SkipPhrase::sounding)
                            eq.setSettings (inSilence);
                        eq.process (l, r, n);
                    });
            },
            reachesZero};
}

std::vector<SkippingUnit> skippingUnits()
{
    auto shaped = eqOn();
    shaped.lowCutHz = 80.0f;
    shaped.highCutHz = 9000.0f;
    shaped.lowGainDb = 6.0f;
    shaped.midGainDb = -8.0f;
    shaped.highGainDb = 3.0f;
    auto gains = eqOn();
    gains.lowGainDb = 6.0f;
    gains.midGainDb = -8.0f;
    gains.highGainDb = 3.0f;
    auto gliding = gains;
    gliding.lowGainDb = -15.0f;
    gliding.highGainDb = 15.0f;

    return {eqCase ("EQ flat", eqOn(), eqOn(), true),
            eqCase ("EQ gliding to flat through the silence", gains, eqOn(), true),
            eqCase ("EQ band gains", gains, gains, false),
            eqCase ("EQ gains gliding through the silence", gains, gliding, false),
            eqCase ("EQ with cuts", shaped, shaped, false)};
}
} // namespace

// The skip gives the very bits of running every sample: through the sound, the silence (once
// the states are zero the unit skips) and the sound that follows.
TEST (SilenceSkipTest, SkipGivesTheSameBitsAsRunning)
{
    for (const auto& unit : skippingUnits())
    {
        SkipPhrase skipped, run;
        unit.render (skipped, true);
        unit.render (run, false);

        for (int i = 0; i < SkipPhrase::total; ++i)
        {
            ASSERT_EQ (bitsOf (skipped.left[(size_t)i]), bitsOf (run.left[(size_t)i])) << unit.what << " " << i;
            ASSERT_EQ (bitsOf (skipped.right[(size_t)i]), bitsOf (run.right[(size_t)i])) << unit.what << " " << i;
        }

        // The silence reached +0.0 in the run, so the skip had stretches to leave alone.
        const int lastSilent = SkipPhrase::sounding + SkipPhrase::silent - 1;
        if (unit.reachesZero)
            EXPECT_EQ (bitsOf (run.left[(size_t)lastSilent]), 0u) << unit.what;
        else
            EXPECT_NE (bitsOf (run.left[(size_t)lastSilent]), 0u) << unit.what;
        EXPECT_GT (peakAbs (run.left, lastSilent + 1, SkipPhrase::total), 0.01f) << unit.what;
    }
}

// The units that make sound of their own keep sounding on a silent input, however long.
TEST (SilenceSkipTest, SelfNoiseKeepsSoundingOnSilence)
{
    OrvaneChorus chorus;
    OrvaneChorus::Settings chorusSettings;
    chorusSettings.on = true;
    chorusSettings.depth = 0.5f;
    chorus.setSettings (chorusSettings);
    chorus.prepare (skipTestRate);
    chorus.setRandomSeed (5);

    VinylLoFi vinyl;
    VinylLoFi::Settings vinylSettings;
    vinylSettings.on = true;
    vinylSettings.noise = 0.5f;
    vinyl.setSettings (vinylSettings);
    vinyl.prepare (skipTestRate);
    vinyl.setRandomSeed (6);

    const std::vector<std::pair<const char*, std::function<void (float*, float*, int)>>> units{
        {"chorus", [&] (float* l, float* r, int n) { chorus.process (l, r, n); }},
        {"vinyl", [&] (float* l, float* r, int n) { vinyl.process (l, r, n); }}};

    for (const auto& [what, process] : units)
    {
        Buffer left (512, 0.0f), right (512, 0.0f);
        for (int block = 0; block < 400; ++block) // 4.6 s of silence
        {
            std::fill (left.begin(), left.end(), 0.0f);
            std::fill (right.begin(), right.end(), 0.0f);
            process (left.data(), right.data(), 512);
        }
        EXPECT_GT (peakAbs (left, 0, 512), 0.0f) << what;
    }
}
