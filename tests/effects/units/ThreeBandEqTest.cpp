/*
 * Measures the three-band EQ and its low and high cuts. measureDb runs a fresh EQ over a
 * one-second sine in 512-sample blocks and compares the RMS of input and output over the second
 * half. The measured gains are compared with expected values at probe frequencies; on the low
 * shelf's slopes the expected value comes from the Cookbook shelf formula. Further tests check
 * that flat bands pass the input, that NaN or infinite samples act as zero, that gains glide
 * exactly onto their targets, and that non-finite settings are ignored. They also check that a
 * switched-off EQ passes its input and that a settled band redesigns like a fresh EQ.
 */
#include "effects/units/ThreeBandEq.h"
#include "UnitSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>

using namespace unit_signals;

namespace
{
constexpr double eqRate = 48000.0;

// Only on is set; the other fields keep their defaults, which FlatBandsWithoutCutsPassTheInput
// shows to be flat with no cuts.
ThreeBandEq::Settings flat()
{
    ThreeBandEq::Settings s;
    s.on = true;
    return s;
}

// Gain in dB of the EQ at one frequency, measured on a settled sine.
double measureDb (const ThreeBandEq::Settings& settings, double frequency)
{
    ThreeBandEq eq;
    eq.setSettings (settings);
    eq.prepare (eqRate);
    // 48000 samples; only the last 24000 are measured, so the filter start-up and the gain glides
    // are left out.
    const int n = (int)eqRate; // gains have long settled after half a second
    auto in = sine (frequency, eqRate, n);
    // Both channels get the same sine, but only the left one is measured.
    auto left = in, right = in;
    renderInBlocks (left, right, 512, [&] (float* l, float* r, int k) { eq.process (l, r, k); });
    return gainDb (in, left, n / 2, n);
}
} // namespace

TEST (ThreeBandEqTest, MagnitudeAtProbeFrequencies)
{
    struct Case
    {
        const char* what;
        ThreeBandEq::Settings settings;
        double frequency, expectedDb, toleranceDb;
    };
    // Copies the flat settings and applies one change, so each probe setup differs from flat in
    // just the fields named.
    auto with = [] (auto change)
    {
        auto s = flat();
        change (s);
        return s;
    };
    const auto lowShelf = with ([] (auto& s) { s.lowGainDb = 12.0f; }); // 160 Hz
    const auto peakCut = with ([] (auto& s) { s.midGainDb = -12.0f; }); // 800 Hz
    const auto highShelf = with (
        [] (auto& s)
        {
            s.highGainDb = 9.0f;
            s.highFreqChoice = 0.0f; // 3.5 kHz
        });
    const auto midAt2k = with (
        [] (auto& s)
        {
            s.midGainDb = 6.0f;
            s.midFreqChoice = 4.9f; // truncates to 2 kHz
        });
    const auto lowCut = with ([] (auto& s) { s.lowCutHz = 100.0f; });
    const auto highCut = with ([] (auto& s) { s.highCutHz = 1000.0f; });
    // 20 Hz is treated as the cut being off, while 20.5 Hz already shows the −3.01 dB corner, so
    // the switch lies between these two values.
    const auto lowCutAtLimit = with ([] (auto& s) { s.lowCutHz = 20.0f; });
    const auto lowCutAbove = with ([] (auto& s) { s.lowCutHz = 20.5f; });

    // The Cookbook low shelf's magnitude in dB at hz (corner 160 Hz, Q 0.7): on the slope, where
    // the shelf's shape shows, not only its ends and its corner.
    const auto lowShelfDb = [] (double gainDb, double hz)
    {
        // a is the shelf amplitude: 10^(12/40) ≈ 1.995 for +12 dB. w is the 160 Hz corner as an
        // angle per sample at 48 kHz.
        const double a = std::pow (10.0, gainDb / 40.0), w = 2.0 * 3.141592653589793 * 160.0 / eqRate;
        const double alpha = std::sin (w) / (2.0 * 0.7), sq = 2.0 * std::sqrt (a) * alpha, cw = std::cos (w);
        const double b0 = a * ((a + 1) - (a - 1) * cw + sq), b1 = 2 * a * ((a - 1) - (a + 1) * cw),
                     b2 = a * ((a + 1) - (a - 1) * cw - sq), a0 = (a + 1) + (a - 1) * cw + sq,
                     a1 = -2 * ((a - 1) + (a + 1) * cw), a2 = (a + 1) + (a - 1) * cw - sq;
        // z is e^(−jω) at the probe frequency, so the two polynomials evaluate the biquad's
        // transfer function at that point.
        const auto z = std::polar (1.0, -2.0 * 3.141592653589793 * hz / eqRate);
        return 20.0 * std::log10 (std::abs ((b0 + b1 * z + b2 * z * z) / (a0 + a1 * z + a2 * z * z)));
    };

    // The shelf corner is expected at half its gain (6 of 12 dB), and each cut corner at −3.01 dB.
    // A low cut at 100 Hz reading −24.1 dB at 25 Hz amounts to about 12 dB per octave over two
    // octaves.
    const Case cases[] = {
        {"flat, low", flat(), 50.0, 0.0, 0.01},
        {"flat, high", flat(), 15000.0, 0.0, 0.01},
        {"low shelf floor", lowShelf, 20.0, 12.0, 0.5},
        {"low shelf corner", lowShelf, 160.0, 6.0, 0.5},
        {"low shelf slope below the corner", lowShelf, 80.0, lowShelfDb (12.0, 80.0), 0.1},
        {"low shelf slope above the corner", lowShelf, 300.0, lowShelfDb (12.0, 300.0), 0.1},
        {"low shelf leaves highs", lowShelf, 8000.0, 0.0, 0.1},
        {"peak centre", peakCut, 800.0, -12.0, 0.05},
        {"peak leaves highs", peakCut, 12000.0, 0.0, 0.2},
        {"high shelf top", highShelf, 20000.0, 9.0, 0.5},
        {"high shelf leaves lows", highShelf, 100.0, 0.0, 0.05},
        {"mid choice table", midAt2k, 2000.0, 6.0, 0.05},
        {"low cut corner", lowCut, 100.0, -3.01, 0.1},
        {"low cut two octaves down", lowCut, 25.0, -24.1, 1.0},
        {"low cut passes", lowCut, 2000.0, 0.0, 0.05},
        {"high cut corner", highCut, 1000.0, -3.01, 0.1},
        {"high cut passes", highCut, 100.0, 0.0, 0.05},
        {"low cut at 20 Hz is off", lowCutAtLimit, 20.0, 0.0, 0.01},
        {"low cut at 20.5 Hz runs", lowCutAbove, 20.5, -3.01, 0.2},
    };

    // measureDb builds a new EQ for every case, so no filter state passes from one probe to the
    // next.
    for (const auto& c : cases)
        EXPECT_NEAR (measureDb (c.settings, c.frequency), c.expectedDb, c.toleranceDb) << c.what;
}

TEST (ThreeBandEqTest, FlatBandsWithoutCutsPassTheInput)
{
    ThreeBandEq eq;
    eq.setSettings (flat());
    eq.prepare (44100.0);
    const auto in = noise (4096, 7);
    auto left = in, right = in;
    // The whole buffer goes through in a single call, with no block splitting.
    eq.process (left.data(), right.data(), (int)left.size());
    // The tolerance allows only float rounding, not any filter colour.
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_NEAR (left[i], in[i], 5e-5f) << i; // float rounding of three sections
}

// A bad sample counts as 0 and leaves no trace: the output equals that of the same input with 0
// in its place, and cut and band states keep working.
TEST (ThreeBandEqTest, NonFiniteInputCountsAsZero)
{
    auto settings = flat();
    settings.lowCutHz = 80.0f;
    settings.highCutHz = 9000.0f;
    settings.lowGainDb = 6.0f;
    settings.midGainDb = -8.0f;

    // Both NaN and infinity are tried, each with its own pair of freshly prepared EQs.
    for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        ThreeBandEq withBad, withZero;
        for (auto* eq : {&withBad, &withZero})
        {
            eq->setSettings (settings);
            eq->prepare (eqRate);
        }
        auto in = noise (2048, 3);
        auto zeroed = in;
        // Only sample 700 differs between the two inputs, so any difference afterwards would come
        // from the bad value reaching the filter state.
        in[700] = bad;
        zeroed[700] = 0.0f;
        auto badRight = in, zeroRight = zeroed;
        withBad.process (in.data(), badRight.data(), 2048);
        withZero.process (zeroed.data(), zeroRight.data(), 2048);
        // Exact equality over the whole block, including every sample after 700, shows that the
        // cut and band states were not left NaN or infinite.
        for (size_t i = 0; i < in.size(); ++i)
            ASSERT_EQ (in[i], zeroed[i]) << i;
    }
}

TEST (ThreeBandEqTest, GainGlidesToItsTargetExactly)
{
    ThreeBandEq eq;
    eq.setSettings (flat());
    eq.prepare (eqRate);
    auto s = flat();
    s.lowGainDb = 12.0f;
    // The new gain arrives after prepare, so it has to glide from 0 dB instead of being set
    // directly.
    eq.setSettings (s);

    Buffer left (64, 0.0f), right (64, 0.0f);
    eq.process (left.data(), right.data(), 64);
    EXPECT_GT (eq.getSmoothedGainDb (0), 0.0f);
    EXPECT_LT (eq.getSmoothedGainDb (0), 6.0f); // one 64-sample step of a 37 ms glide

    // 200 × 64 = 12800 samples, about 267 ms at 48 kHz, which is well past the 37 ms glide. The
    // exact EXPECT_EQ then requires the glide to land on 12.0 exactly, not just near it.
    for (int block = 0; block < 200; ++block)
        eq.process (left.data(), right.data(), 64);
    EXPECT_EQ (eq.getSmoothedGainDb (0), 12.0f);
}

TEST (ThreeBandEqTest, NonFiniteSettingsKeepThePreviousValues)
{
    auto s = flat();
    s.lowCutHz = 100.0f;
    s.highGainDb = -12.0f;
    auto bad = s;
    bad.lowCutHz = std::numeric_limits<float>::quiet_NaN();
    // These non-finite values arrive after the good settings, so the EQ must keep lowCutHz 100 and
    // highGainDb −12.
    bad.highGainDb = std::numeric_limits<float>::infinity();

    ThreeBandEq eq;
    eq.setSettings (s);
    eq.setSettings (bad);
    eq.prepare (eqRate);
    const int n = (int)eqRate;
    // The expected results are the 100 Hz low cut corner at −3.01 dB and the −12 dB high shelf at
    // 20 kHz, both of which come from the earlier good settings.
    for (const auto& [frequency, expected] : {std::pair{100.0, -3.01}, std::pair{20000.0, -12.0}})
    {
        // Clears the filter state between the two probe sines so the second does not start from
        // the first one's state.
        eq.reset();
        auto in = sine (frequency, eqRate, n);
        auto left = in, right = in;
        eq.process (left.data(), right.data(), n);
        EXPECT_NEAR (gainDb (in, left, n / 2, n), expected, 0.5) << frequency;
    }
}

TEST (ThreeBandEqTest, SwitchedOffPassesTheSignalUnchanged)
{
    auto s = flat();
    s.lowCutHz = 300.0f;
    s.highGainDb = 10.0f;
    s.on = false;
    ThreeBandEq eq;
    eq.setSettings (s);
    eq.prepare (eqRate);
    const auto in = noise (1024, 11);
    auto left = in, right = in;
    eq.process (left.data(), right.data(), 1024);
    // The output matches bit for bit even though a cut and a shelf gain are set, because on is
    // false.
    EXPECT_EQ (left, in);
    EXPECT_EQ (right, in);
}

// Once a gain has settled a band keeps its coefficients from one refresh to the next; a new band
// frequency or a new rate with that same gain must still give the design of a fresh EQ.
TEST (ThreeBandEqTest, SettledBandRedesignsWhenItsFrequencyOrRateMoves)
{
    struct Case
    {
        const char* what;
        int midChoice;
        double newRate;
    };
    // The first case moves the mid band at the same rate. The second keeps mid choice 2 and
    // changes only the rate.
    const Case cases[] = {{"mid band to 2 kHz", 4, eqRate}, {"rate to 96 kHz", 2, 96000.0}};

    for (const auto& c : cases)
    {
        auto s = flat();
        s.midGainDb = 12.0f;
        ThreeBandEq moved;
        moved.setSettings (s);
        moved.prepare (eqRate);
        Buffer left (4096, 0.0f), right (4096, 0.0f);
        // 4096 silent samples let the 12 dB mid gain settle, which is the state in which a band
        // keeps its coefficients.
        moved.process (left.data(), right.data(), 4096); // the gain has long settled

        s.midFreqChoice = (float)c.midChoice;
        moved.setSettings (s);
        // prepare is called again only in the rate case, so the first case tests a frequency
        // change on its own.
        if (c.newRate != eqRate)
            moved.prepare (c.newRate);
        // Clears the filter history so the moved EQ starts from the same state as the fresh one.
        moved.reset();
        ThreeBandEq fresh;
        fresh.setSettings (s);
        fresh.prepare (c.newRate);

        const auto in = sine (2000.0, c.newRate, 2048);
        auto movedL = in, movedR = in, freshL = in, freshR = in;
        moved.process (movedL.data(), movedR.data(), 2048);
        fresh.process (freshL.data(), freshR.data(), 2048);
        // Exact equality: the moved EQ must produce the same samples as one that was designed from
        // scratch.
        EXPECT_EQ (movedL, freshL) << c.what;
        EXPECT_EQ (movedR, freshR) << c.what;
    }
}
