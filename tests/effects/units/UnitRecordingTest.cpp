/*
 * Pins each unit's output to a recorded 64-bit hash. recordedUnitHash builds a unit, applies the
 * first settings, prepares it (with a 512-sample largest block where the unit's prepare accepts
 * one) and seeds it where the unit has setRandomSeed. It then renders 60 blocks of seeded noise in
 * nine cycling sizes, switching settings at blocks 20 and 40, and hashes every output sample in
 * order. Any change to settings handling, block handling, random draws or arithmetic changes the
 * hash. The final test pins the clipper integrals in the same way, over corner values, a fine grid
 * and noise, both one input at a time and in uneven runs.
 */
#include "effects/units/OrvaneChorus.h"
#include "effects/units/OrvaneDelay.h"
#include "effects/units/OrvaneDistortion.h"
#include "effects/units/OrvaneOverdrive.h"
#include "effects/units/ThreeBandEq.h"
#include "effects/units/VinylLoFi.h"
#include "support/OutputHash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <vector>

// The units' output stays bit for bit what it was when these hashes were recorded (before their
// loops were reorganised for speed): each unit renders a seeded phrase in uneven blocks, with its
// settings changed twice and, for the units with a tail, a stretch switched off.
namespace
{
// A phrase's three stretches: settings for blocks 0..19, 20..39 and 40..59.
template <typename Settings> struct RecordedUnitRun
{
    // The rate passed to prepare for the whole run.
    double sampleRate;
    Settings first, second, third;
    // The expected OutputHash value for this run.
    std::uint64_t hash;
};

// The units with random draws start from the same seed every run.
template <typename Unit>
auto seedRecordedUnit (Unit& unit, int) -> decltype (unit.setRandomSeed (std::int64_t{}), void())
{
    unit.setRandomSeed (4242);
}

// Fallback for units without setRandomSeed: the int-to-long conversion ranks it below the overload
// above, so it is chosen only when that one is removed.
template <typename Unit> void seedRecordedUnit (Unit&, long) {}

// The drive units are prepared for a largest block as well.
template <typename Unit>
auto prepareRecordedUnit (Unit& unit, double sampleRate, int)
    -> decltype (unit.prepare (sampleRate, 512), void())
{
    unit.prepare (sampleRate, 512);
}

template <typename Unit> void prepareRecordedUnit (Unit& unit, double sampleRate, long)
{
    // Units whose prepare takes only a rate land here.
    unit.prepare (sampleRate);
}

template <typename Unit, typename Settings>
std::uint64_t recordedUnitHash (const RecordedUnitRun<Settings>& run)
{
    // Settings are applied before prepare and the seed after it, in the same order on every run,
    // so the hash also depends on that order.
    Unit unit;
    unit.setSettings (run.first);
    prepareRecordedUnit (unit, run.sampleRate, 0);
    seedRecordedUnit (unit, 0);

    testing_support::RepeatableNoise noise{99u};
    testing_support::OutputHash hash;

    // These sizes cycle through block % 9 and sum to 977. Sixty blocks make six full cycles (5862
    // samples) plus 1+31+32+33+97+7 = 201, so 6063 samples per channel in all.
    static constexpr int blockSizes[] = {1, 31, 32, 33, 97, 7, 64, 200, 512};
    // 512 is the largest block size, so each block fits in these buffers.
    std::vector<float> left (512), right (512);
    for (int block = 0; block < 60; ++block)
    {
        if (block == 20)
            unit.setSettings (run.second);
        if (block == 40)
            unit.setSettings (run.third);

        const int count = blockSizes[block % 9];
        for (int i = 0; i < count; ++i)
        {
            // Loud bursts, quiet stretches and silence, so that saturation, filters and tails all
            // take part.
            const float level = block < 15 ? 0.9f : (block < 30 ? 0.05f : (block < 45 ? 0.0f : 1.6f));
            // Left and right take alternate draws from a single generator, so the order of these
            // two lines is part of the recorded phrase.
            left[(size_t)i] = level * noise.next();
            right[(size_t)i] = level * noise.next();
        }
        unit.process (left.data(), right.data(), count);
        for (int i = 0; i < count; ++i)
        {
            // Samples are hashed interleaved, left then right, in the order they are played.
            hash.add (left[(size_t)i]);
            hash.add (right[(size_t)i]);
        }
    }
    return hash.value;
}

template <typename Unit, typename Settings>
void expectRecordedUnitRuns (const std::vector<RecordedUnitRun<Settings>>& runs)
{
    for (size_t k = 0; k < runs.size(); ++k)
    {
        SCOPED_TRACE (testing::Message() << "case " << k << " at " << runs[k].sampleRate << " Hz");
        // On a mismatch the run is rendered again so that its new hash can be printed in hex.
        EXPECT_EQ (recordedUnitHash<Unit> (runs[k]), runs[k].hash)
            << std::hex << "0x" << recordedUnitHash<Unit> (runs[k]);
    }
}

OrvaneDelay::Settings recordedDelay (float mode, bool pingPong, float hiCut, float loCut, float duck,
                                     bool on = true)
{
    OrvaneDelay::Settings s;
    s.on = on;
    s.mode = mode;
    // The mode sets the time and feedback: mode 0 gives 23 ms at 0.7, and mode 3 gives 143 ms at
    // 1.0.
    s.timeMs = 23.0f + 40.0f * mode;
    s.feedback = 0.7f + 0.1f * mode;
    s.mix = 0.5f;
    s.pingPong = pingPong;
    s.mod = 0.6f;
    s.hiCutHz = hiCut;
    s.loCutHz = loCut;
    s.width = 0.8f;
    s.level = 1.2f;
    s.duck = duck;
    return s;
}

// A delay as short as it goes, swept hard by its modulation: its reads come within a few samples
// of the ones it has just written.
OrvaneDelay::Settings shortDelay (float mode, bool pingPong, float duck = 0.0f)
{
    // Builds on the recorded delay with a 9000 Hz high cut and a 20 Hz low cut, then overrides the
    // time and the modulation.
    auto s = recordedDelay (mode, pingPong, 9000, 20, duck);
    s.timeMs = 1.0f;
    s.mod = 1.0f;
    return s;
}

VinylLoFi::Settings recordedVinyl (float age, float warmth, float noise, float wow, float flutter,
                                   bool on = true)
{
    VinylLoFi::Settings s;
    s.on = on;
    s.age = age;
    s.warmth = warmth;
    s.noise = noise;
    s.wow = wow;
    s.wowRateHz = 1.3f;
    s.flutter = flutter;
    s.mix = 0.8f;
    return s;
}

OrvaneChorus::Settings recordedChorus (float mode, float depth, float width, bool on = true)
{
    OrvaneChorus::Settings s;
    s.on = on;
    s.rate = 2.5f;
    s.depth = depth;
    s.mix = 0.6f;
    s.width = width;
    s.mode = mode;
    return s;
}

OrvaneOverdrive::Settings recordedOverdrive (float mode, float drive, float tone, bool on = true)
{
    OrvaneOverdrive::Settings s;
    s.on = on;
    s.drive = drive;
    s.tone = tone;
    s.level = 0.5f;
    s.mix = 0.85f;
    s.mode = mode;
    return s;
}

OrvaneDistortion::Settings recordedDistortion (float drive, float filterHz, bool on = true)
{
    OrvaneDistortion::Settings s;
    s.on = on;
    s.drive = drive;
    s.filterHz = filterHz;
    s.level = 0.4f;
    s.mix = 0.9f;
    return s;
}

ThreeBandEq::Settings recordedEq (float lowCut, float highCut, float low, float mid, float high)
{
    ThreeBandEq::Settings s;
    s.on = true;
    s.lowCutHz = lowCut;
    s.highCutHz = highCut;
    s.lowGainDb = low;
    s.midGainDb = mid;
    s.highGainDb = high;
    s.lowFreqChoice = 1.0f;
    s.midFreqChoice = 3.0f;
    s.highFreqChoice = 2.0f;
    return s;
}
} // namespace

TEST (UnitRecordingTest, DelayOutputMatchesTheRecording)
{
    // In runs 1 and 3 the third stretch is switched off, so the delay's tail after switching off
    // is part of the hash.
    expectRecordedUnitRuns<OrvaneDelay, OrvaneDelay::Settings> ({
        {44100.0, recordedDelay (0, false, 20000, 20, 0), recordedDelay (0, true, 5000, 200, 0.5f),
         recordedDelay (0, false, 20000, 20, 0, false), 0x97f3f8408fe584eeull},
        {48000.0, recordedDelay (1, true, 20000, 20, 0), recordedDelay (1, false, 3000, 20, 0.8f),
         recordedDelay (1, true, 8000, 400, 0), 0x875c94071e07a3a6ull},
        {44100.0, recordedDelay (2, false, 20000, 20, 0), recordedDelay (2, false, 4000, 100, 0.3f),
         recordedDelay (2, true, 20000, 20, 0, false), 0x8d0ba27f532e8c77ull},
        {96000.0, recordedDelay (3, false, 20000, 20, 0), recordedDelay (3, true, 12000, 50, 0),
         recordedDelay (0, false, 2500, 20, 1.0f), 0xbfb1673b310e6f09ull},
        {44100.0, shortDelay (2, false), shortDelay (0, true, 0.5f), shortDelay (3, false),
         0x2a892774f8d0a42dull},
        {96000.0, shortDelay (2, true), shortDelay (1, false), shortDelay (0, false), 0x43bbb58863683667ull},
    });
}

TEST (UnitRecordingTest, VinylOutputMatchesTheRecording)
{
    expectRecordedUnitRuns<VinylLoFi, VinylLoFi::Settings> ({
        {44100.0, recordedVinyl (0, 0.5f, 0.04f, 0, 1), recordedVinyl (0.6f, 0.9f, 0.5f, 0.7f, 0.3f),
         recordedVinyl (0.2f, 0.5f, 0.04f, 0, 1, false), 0x58681d58baa50cb8ull},
        {48000.0, recordedVinyl (1, 0, 0, 0.4f, 0), recordedVinyl (0.3f, 0.2f, 1, 1, 1),
         recordedVinyl (0, 1, 0.1f, 0, 0), 0x39c3cf63e60a84c2ull},
    });
}

TEST (UnitRecordingTest, ChorusOutputMatchesTheRecording)
{
    expectRecordedUnitRuns<OrvaneChorus, OrvaneChorus::Settings> ({
        {44100.0, recordedChorus (0, 0.2f, 0.5f), recordedChorus (1, 0.9f, 0),
         recordedChorus (0, 0.5f, 1, false), 0xd6f114ec348ef791ull},
        {48000.0, recordedChorus (2, 0.7f, 0.5f), recordedChorus (0, 1, 0.3f), recordedChorus (1, 0, 0.5f),
         0xef7abe846adf39caull},
    });
}

TEST (UnitRecordingTest, EqOutputMatchesTheRecording)
{
    expectRecordedUnitRuns<ThreeBandEq, ThreeBandEq::Settings> ({
        {44100.0, recordedEq (20, 20000, 1.12f, -4.73f, 3.66f), recordedEq (120, 9000, -12, 6, -3),
         recordedEq (20, 16000, 15, 0, 15), 0x3c7718ad0ff91898ull},
    });
}

TEST (UnitRecordingTest, DriveUnitsOutputMatchesTheRecording)
{
    expectRecordedUnitRuns<OrvaneOverdrive, OrvaneOverdrive::Settings> ({
        {44100.0, recordedOverdrive (0, 0.14f, 0.9f), recordedOverdrive (0, 0.8f, 0.2f),
         recordedOverdrive (0, 0.5f, 0.5f, false), 0x12300dbec78b0eb5ull},
        {96000.0, recordedOverdrive (1, 0.3f, 0.7f), recordedOverdrive (1, 1, 0),
         recordedOverdrive (0, 0.6f, 1), 0x2b3a41db2c6f4070ull},
    });
    expectRecordedUnitRuns<OrvaneDistortion, OrvaneDistortion::Settings> ({
        {44100.0, recordedDistortion (0.35f, 6102.6f), recordedDistortion (1, 800),
         recordedDistortion (0.1f, 20000, false), 0x3ac2e9b4124991fbull},
        {96000.0, recordedDistortion (0.7f, 3000), recordedDistortion (0, 200),
         recordedDistortion (0.5f, 12000), 0xe3c9c447277a4004ull},
    });
}

// The clippers' antiderivatives are kept in doubles between samples, where a change in the last
// bits need not reach the float output at once: their values over every piece, the corners, tiny
// and huge inputs are pinned bit for bit as well, in the one-input form and, where a voicing has
// one, the form that takes a run of inputs at a time.
TEST (UnitRecordingTest, ClipperIntegralsMatchTheRecording)
{
    struct Curve
    {
        const char* name;
        std::function<double (double)> integral;
        std::function<void (const double*, double*, int)> runForm; // empty: none
        std::uint64_t hash;
    };
    const Curve curves[] = {
        {"distortion", OrvaneDistortion::shapeIntegral, OrvaneDistortion::shapeIntegrals,
         0xf2242eb7e91907a5ull},
        {"BLUE",
         [] (double u) { return OrvaneOverdrive::shapeIntegral (OrvaneOverdrive::blue, u); },
         {},
         0xabf73ed6f3c6a90bull},
        {"RED",
         [] (double u) { return OrvaneOverdrive::shapeIntegral (OrvaneOverdrive::red, u); },
         {},
         0xbc95e84406b80326ull},
    };
    // The corners include both signed zeros, ±0.52, ±0.62, ±0.68 and ±0.78, the tiniest and hugest
    // doubles used here, and both infinities.
    constexpr double infinity = std::numeric_limits<double>::infinity();
    const double corners[] = {0.0,  -0.0,  0.52,   -0.52,   0.62,  -0.62,  0.68,     -0.68,
                              0.78, -0.78, 1e-300, -1e-300, 1e300, -1e300, infinity, -infinity};
    std::vector<double> inputs (std::begin (corners), std::end (corners));
    // A step of 1/128 is exact in binary, so the grid has 3073 evenly spaced values from −12 to 12
    // with no accumulated drift.
    for (double u = -12.0; u <= 12.0; u += 1.0 / 128.0)
        inputs.push_back (u);
    testing_support::RepeatableNoise noise{7u};
    for (int i = 0; i < 4000; ++i)
    {
        // Products of two draws with a 1e-9 offset, so the inputs are not grid points and differ
        // in their low bits.
        const double coarse = 20.0 * noise.next(), scale = noise.next(), fine = 1e-9 * noise.next();
        inputs.push_back (coarse * scale + fine);
    }

    for (const auto& curve : curves)
    {
        testing_support::OutputHash hash;
        for (const double u : inputs)
            hash.add (curve.integral (u));
        EXPECT_EQ (hash.value, curve.hash) << curve.name << std::hex << " 0x" << hash.value;

        // Curves without a run form are checked only one input at a time.
        if (!curve.runForm)
            continue;
        // Uneven runs, so that every input meets every lane position somewhere.
        std::vector<double> integrals (inputs.size());
        for (size_t at = 0, r = 0; at < inputs.size(); ++r)
        {
            // Run lengths are 1 + (r·37) mod 101, which gives 1, 38, 75, 12 and so on, always
            // between 1 and 101. The last run is clipped to the inputs left.
            const size_t n = std::min (inputs.size() - at, (size_t)(1 + (r * 37) % 101));
            curve.runForm (inputs.data() + at, integrals.data() + at, (int)n);
            at += n;
        }
        testing_support::OutputHash runHash;
        for (const double integral : integrals)
            runHash.add (integral);
        // The run form is checked against the same recorded hash as the one-input form, so the two
        // must agree bit for bit on every input.
        EXPECT_EQ (runHash.value, curve.hash) << curve.name << " in runs";
    }
}
