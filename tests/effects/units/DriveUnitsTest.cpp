/*
 * Checks the distortion and the two overdrive voicings for exact dry-path latency, clipper limits,
 * harmonic growth with drive, and the match between each clipper's curve and its antiderivative.
 * driveCases puts the three units behind one set of function objects, so a single loop applies the
 * latency rules to every voicing. Each case is configured, then prepared at a rate and block size,
 * then rendered through the UnitSignals helpers. The last test feeds the same input to a
 * per-sample reference clipper and to the run-based clipRun, and requires identical output bits
 * and identical memory after every run.
 */
#include "UnitSignals.h"
#include "effects/units/OrvaneDistortion.h"
#include "effects/units/OrvaneOverdrive.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <limits>

using namespace unit_signals;

namespace
{
// One drive unit behind a common face, so the latency rules are checked for every voicing.
struct DriveCase
{
    const char* name;
    // Sets only on/off and mix; drive, level and mode stay fixed for each case.
    std::function<void (bool on, float mix)> configure;
    std::function<void (double rate, int block)> prepare;
    std::function<void (float*, float*, int)> process;
    // Latency in samples, read after prepare because it depends on the prepared rate.
    std::function<int()> latency;
    // Oversampling factor; the first test expects 4 below 88.2 kHz and 2 at or above it.
    std::function<int()> factor;
};

// The closures hold the three units by reference, so those units must outlive the returned vector.
// BLUE and RED are the same type, told apart only by mode 0 or 1.
std::vector<DriveCase> driveCases (OrvaneDistortion& dist, OrvaneOverdrive& blue, OrvaneOverdrive& red)
{
    auto distSettings = [&dist] (bool on, float mix)
    {
        OrvaneDistortion::Settings s;
        s.on = on;
        s.drive = 0.8f;
        s.level = 0.5f;
        s.mix = mix;
        dist.setSettings (s);
    };
    // Builds one configure closure per overdrive, binding that unit and its fixed mode.
    auto odSettings = [] (OrvaneOverdrive& od, float mode)
    {
        return [&od, mode] (bool on, float mix)
        {
            OrvaneOverdrive::Settings s;
            s.on = on;
            s.drive = 0.7f;
            s.mix = mix;
            s.mode = mode;
            od.setSettings (s);
        };
    };
    return {
        {"distortion", distSettings, [&] (double r, int b) { dist.prepare (r, b); },
         [&] (float* l, float* r, int n) { dist.process (l, r, n); }, [&] { return dist.getLatency(); },
         [&] { return dist.getOversamplingFactor(); }},
        {"overdrive BLUE", odSettings (blue, 0.0f), [&] (double r, int b) { blue.prepare (r, b); },
         [&] (float* l, float* r, int n) { blue.process (l, r, n); }, [&] { return blue.getLatency(); },
         [&] { return blue.getOversamplingFactor(); }},
        {"overdrive RED", odSettings (red, 1.0f), [&] (double r, int b) { red.prepare (r, b); },
         [&] (float* l, float* r, int n) { red.process (l, r, n); }, [&] { return red.getLatency(); },
         [&] { return red.getOversamplingFactor(); }},
    };
}
} // namespace

// Switched off, and switched on with mix 0, a drive unit gives its input delayed by exactly its
// latency: the timing of the chain never depends on its switches.
TEST (DriveUnitsTest, OffAndDryPathsAreDelayedByExactlyTheLatency)
{
    // 44.1 kHz takes the factor-4 branch and 96 kHz the factor-2 branch.
    for (const double rate : {44100.0, 96000.0})
    {
        // Fresh units for each rate, so no state carries over from the other rate.
        OrvaneDistortion dist;
        OrvaneOverdrive blue, red;
        for (auto& unit : driveCases (dist, blue, red))
        {
            for (const bool on : {false, true})
            {
                // Mix 0 leaves no wet part when the unit is on, so both switch states should give
                // the bare delayed input.
                unit.configure (on, 0.0f);
                unit.prepare (rate, 512);
                EXPECT_EQ (unit.factor(), rate < 88200.0 ? 4 : 2) << unit.name;
                const int latency = unit.latency();
                // A positive latency ensures that the silent lead-in below is actually checked.
                ASSERT_GT (latency, 0) << unit.name;

                // 3000 samples are five full 512-sample blocks plus a partial block of 440.
                const int n = 3000;
                const auto in = noise (n, 5);
                auto left = in, right = in;
                renderInBlocks (left, right, 512, unit.process);
                for (int i = 0; i < n; ++i)
                {
                    // The line starts silent, so with latency L the first L outputs are 0 and
                    // output L holds in[0].
                    const float expected = i < latency ? 0.0f : in[(size_t)(i - latency)];
                    ASSERT_NEAR (left[(size_t)i], expected, 1e-6f)
                        << unit.name << " on " << on << " at " << rate << " Hz, sample " << i;
                    ASSERT_NEAR (right[(size_t)i], expected, 1e-6f);
                }
            }
        }
    }
}

// Switching a unit on and off while the signal runs keeps the dry part on the same grid.
TEST (DriveUnitsTest, SwitchingKeepsTheDelayedDryAligned)
{
    // At 48 kHz, 2048 samples are exactly eight blocks of 256.
    OrvaneDistortion dist;
    OrvaneOverdrive blue, red;
    for (auto& unit : driveCases (dist, blue, red))
    {
        unit.configure (false, 0.0f);
        unit.prepare (48000.0, 256);
        const int latency = unit.latency();
        const auto in = noise (2048, 9);
        auto left = in, right = in;
        for (int block = 0; block < 8; ++block)
        {
            // Odd blocks run on and even blocks off, so the state flips at every block boundary
            // while mix stays 0.
            unit.configure (block % 2 == 1, 0.0f);
            unit.process (left.data() + block * 256, right.data() + block * 256, 256);
        }
        // Starts at the latency because earlier samples hold the line's initial silence.
        for (int i = latency; i < 2048; ++i)
            ASSERT_NEAR (left[(size_t)i], in[(size_t)(i - latency)], 1e-6f) << unit.name << " " << i;
    }
}

// A held input drives the clipper through its near-equal branch; the asymmetric knees hold the
// positive half near 0.804 and the negative half near 0.704.
TEST (DriveUnitsTest, DistortionHoldsItsAsymmetricLimits)
{
    OrvaneDistortion dist;
    OrvaneDistortion::Settings s;
    s.on = true;
    s.drive = 1.0f;
    s.filterHz = 20000.0f;
    s.level = 1.0f;
    s.mix = 1.0f;
    dist.setSettings (s);
    // Settings are applied before prepare, as in the other tests.
    dist.prepare (48000.0, 512);

    for (const auto& [input, expected] : {std::pair{1.0f, 0.804f}, std::pair{-1.0f, -0.704f}})
    {
        // 9600 samples (0.2 s at 48 kHz) of a held value let the output settle; only the last
        // sample is checked.
        Buffer left (9600, input), right (9600, input);
        renderInBlocks (left, right, 512, [&] (float* l, float* r, int n) { dist.process (l, r, n); });
        EXPECT_NEAR (left.back(), expected, 0.002f) << input;
        EXPECT_NEAR (right.back(), expected, 0.002f) << input;
    }

    // Calls the static curve directly, without filter, level or smoothing, to check its saturated
    // ends.
    EXPECT_NEAR (OrvaneDistortion::shape (100.0), 0.804, 1e-6);
    EXPECT_NEAR (OrvaneDistortion::shape (-100.0), -0.704, 1e-6);
}

// The voicings differ audibly and the drive raises harmonic content in each.
TEST (DriveUnitsTest, DriveAddsHarmonics)
{
    for (const float mode : {0.0f, 1.0f})
    {
        // Renders one second of a 500 Hz sine at amplitude 0.5 and returns the output's magnitude
        // at 1500 Hz divided by its magnitude at 500 Hz.
        auto thirdHarmonicRatio = [mode] (float drive)
        {
            OrvaneOverdrive od;
            OrvaneOverdrive::Settings s;
            s.on = true;
            s.drive = drive;
            s.tone = 0.5f;
            s.level = 1.0f;
            s.mode = mode;
            od.setSettings (s);
            od.prepare (48000.0, 512);
            const int n = 48000;
            auto left = sine (500.0, 48000.0, n, 0.5f), right = left;
            renderInBlocks (left, right, 512, [&] (float* l, float* r, int k) { od.process (l, r, k); });
            // A single-bin DFT over the second half, which skips the start-up transient. That half
            // is 0.5 s long, so it holds 250 whole cycles of 500 Hz and 750 of 1500 Hz, and both
            // bins fall exactly.
            auto magnitude = [&] (double f)
            {
                double re = 0, im = 0;
                for (int i = n / 2; i < n; ++i)
                {
                    re += left[(size_t)i] * std::cos (6.283185307179586 * f * i / 48000.0);
                    im += left[(size_t)i] * std::sin (6.283185307179586 * f * i / 48000.0);
                }
                return std::hypot (re, im);
            };
            return magnitude (1500.0) / magnitude (500.0);
        };
        // Drive 0.9 must give more than four times the harmonic ratio of drive 0.05.
        EXPECT_GT (thirdHarmonicRatio (0.9f), 4.0 * thirdHarmonicRatio (0.05f)) << mode;
    }
}

// The anti-aliasing divides differences of each curve's antiderivative: a wrong constant or
// slope in any segment would make the clipper jump where the segments meet.
TEST (DriveUnitsTest, EachClipperIntegralIsTheAntiderivativeOfItsCurve)
{
    // Pairs each curve with its antiderivative, both as plain double functions.
    struct Curve
    {
        const char* name;
        std::function<double (double)> shape, integral;
    };
    const Curve curves[] = {
        {"distortion", OrvaneDistortion::shape, OrvaneDistortion::shapeIntegral},
        {"BLUE", [] (double u) { return OrvaneOverdrive::shape (OrvaneOverdrive::blue, u); },
         [] (double u) { return OrvaneOverdrive::shapeIntegral (OrvaneOverdrive::blue, u); }},
        {"RED", [] (double u) { return OrvaneOverdrive::shape (OrvaneOverdrive::red, u); },
         [] (double u) { return OrvaneOverdrive::shapeIntegral (OrvaneOverdrive::red, u); }},
    };
    for (const auto& curve : curves)
    {
        EXPECT_NEAR (curve.shape (0.0), 0.0, 1e-12) << curve.name;
        // A central difference of the integral must equal the curve within 2e-6 at every step of
        // 0.0125 across the knees.
        for (double u = -6.0; u <= 6.0; u += 0.0125)
        {
            const double h = 1e-4;
            const double slope = (curve.integral (u + h) - curve.integral (u - h)) / (2 * h);
            ASSERT_NEAR (slope, curve.shape (u), 2e-6) << curve.name << " at " << u;
        }
    }
    // BLUE saturates unevenly: -1.4 far on the negative side, 1.0 far on the positive.
    EXPECT_NEAR (OrvaneOverdrive::shape (OrvaneOverdrive::blue, -1e6), -1.4, 1e-6);
    EXPECT_NEAR (OrvaneOverdrive::shape (OrvaneOverdrive::blue, 1e6), 1.0, 1e-6);
}

namespace
{
// The clippers one raised-rate sample at a time, as the reference the run form must match bit
// for bit: the distortion's smoothing and knee ...
float distortionClipReference (OrvaneDistortion::ClipMemory& m, float x, float slewScale,
                               float followerDecay) noexcept
{
    // Peak follower: it jumps up to |x| at once and decays by followerDecay on each sample.
    m.follower = std::max (m.follower * followerDecay, std::abs (x));
    // The smoothing coefficient shrinks as the level grows. With slewScale 0.5 and follower 0.9, k
    // is about 0.556. With the follower under 0.5, or held at the 0.05 floor, k is clamped to 1
    // and the input passes unsmoothed.
    const float k = std::min (1.0f, slewScale / std::max (m.follower, 0.05f));
    m.smooth += k * (x - m.smooth);

    // The integral at the previous input is kept from the previous sample.
    const double u = m.smooth, p = m.previous;
    // Output is (F(u) - F(p)) / (u - p), the mean of the curve between the previous and the
    // current smoothed input.
    const double integral = OrvaneDistortion::shapeIntegral (u), previousValue = m.previousIntegral;
    m.previous = m.smooth;
    m.previousIntegral = integral;
    // When the inputs differ by 0.0001 or less, the quotient would lose precision, so the curve at
    // the midpoint is used instead.
    if (std::abs (u - p) > 0.0001)
        return (float)((integral - previousValue) / (u - p));
    return (float)OrvaneDistortion::shape ((u + p) / 2.0);
}

// ... and an overdrive voicing: BLUE's scaled input, RED's sagging bias.
float overdriveClipReference (int voicing, OrvaneOverdrive::ClipMemory& m, float x, float sagCoeff) noexcept
{
    // BLUE feeds the curve a fixed multiple of the input, with no bias.
    float bias = 0.0f, uf = x * 3.5714285f;
    double threshold = 0.0001;
    if (voicing == OrvaneOverdrive::red)
    {
        // RED's sag follows the excess of x over 0.7 through a one-pole with coefficient sagCoeff.
        // Sag 0 gives bias 0.23, and sag 0.05 gives 0.23 - 0.134 = 0.096.
        m.sag += sagCoeff * (std::max (0.0f, x - 0.7f) - m.sag);
        bias = 0.23f - 2.68f * m.sag;
        uf = x + bias;
        // RED switches to the midpoint form only below a tenfold smaller difference.
        threshold = 0.00001;
    }
    const double u = uf, p = m.previous;
    const double integral = OrvaneOverdrive::shapeIntegral (voicing, u), previousValue = m.previousIntegral;
    m.previous = uf;
    m.previousIntegral = integral;
    const double out = std::abs (u - p) > threshold ? (integral - previousValue) / (u - p)
                                                    : OrvaneOverdrive::shape (voicing, (u + p) / 2.0);
    // The bias added before the curve is subtracted from the output.
    return (float)out - bias;
}
} // namespace

// The clippers run whole raised-rate runs at a time; every run must give the bits of the
// sample-by-sample form, whatever the run lengths, across quiet stretches (where the midpoint
// curve stands in), held values, loud and non-finite input, and leave the same memory behind.
TEST (DriveUnitsTest, ClipperRunsMatchTheSampleBySampleForm)
{
    // Input stretches: loud noise, a 2e-5 noise stretch whose small steps reach the midpoint
    // branch, a held 0.9, then medium and loud noise.
    Buffer input;
    const auto append = [&input] (const Buffer& part)
    {
        for (const float x : part)
            input.push_back (x);
    };
    append (noise (300, 3, 4.0f));
    append (noise (150, 4, 2e-5f));
    append (Buffer (70, 0.9f));
    append (noise (200, 5, 0.6f));
    append (noise (130, 6, 1.5f));
    // Non-finite values last: they leave NaN in the memory for good.
    for (const float x : {1e6f, -1e6f, std::numeric_limits<float>::infinity(), 0.5f,
                          std::numeric_limits<float>::quiet_NaN(), -0.5f})
        input.push_back (x);
    // Run lengths cycle through this list and include 1 and values on both sides of 64 and 128.
    const int runLengths[] = {1, 64, 2, 65, 63, 129, 7, 200, 3};

    // Bit-identical doubles, or two NaNs of any payload; +0 and -0 count as different.
    const auto sameBits = [] (double a, double b)
    { return std::memcmp (&a, &b, sizeof a) == 0 || (std::isnan (a) && std::isnan (b)); };

    // The right channel gets its own signal, so crossed channels would show.
    Buffer inputRight = input;
    for (auto& x : inputRight)
        x *= -0.7f;

    struct Clipper
    {
        const char* name;
        std::function<float (int, float)> sample;
        std::function<void (float*, float*, int)> run;
        std::function<bool (int)> sameMemory;
    };
    // Indexed by slot (0 BLUE, 1 RED), each holding left and right memory; the Sample arrays serve
    // the reference and the Run arrays serve clipRun.
    std::array<OrvaneOverdrive::ClipMemory, 2> odSample[2], odRun[2];
    std::array<OrvaneDistortion::ClipMemory, 2> distSample{}, distRun{};
    const auto odClipper = [&] (const char* name, int voicing, int slot)
    {
        // Memory at rest, with the stored integral set to F(0) to match a zero previous input.
        const OrvaneOverdrive::ClipMemory cleared{0.0f, OrvaneOverdrive::shapeIntegral (voicing, 0.0), 0.0f};
        // Reference and run start from identical memory, so any later difference comes from
        // processing.
        odSample[slot] = odRun[slot] = {cleared, cleared};
        return Clipper{name,
                       [&, voicing, slot] (int ch, float x)
                       { return overdriveClipReference (voicing, odSample[slot][(size_t)ch], x, 0.01f); },
                       [&, voicing, slot] (float* l, float* r, int n)
                       { OrvaneOverdrive::clipRun (voicing, odRun[slot], l, r, n, 0.01f); },
                       [&, slot] (int ch)
                       {
                           // Every memory field of one channel must match bitwise.
                           const auto &a = odSample[slot][(size_t)ch], &b = odRun[slot][(size_t)ch];
                           return sameBits (a.previous, b.previous) && sameBits (a.sag, b.sag) &&
                                  sameBits (a.previousIntegral, b.previousIntegral);
                       }};
    };
    // Both forms get the same parameters: sag coefficient 0.01, slew scale 0.5, follower decay
    // 0.995.
    const Clipper clippers[] = {
        odClipper ("BLUE", OrvaneOverdrive::blue, 0),
        odClipper ("RED", OrvaneOverdrive::red, 1),
        {"distortion",
         [&] (int ch, float x) { return distortionClipReference (distSample[(size_t)ch], x, 0.5f, 0.995f); },
         [&] (float* l, float* r, int n) { OrvaneDistortion::clipRun (distRun, l, r, n, 0.5f, 0.995f); },
         [&] (int ch)
         {
             const auto &a = distSample[(size_t)ch], &b = distRun[(size_t)ch];
             return sameBits (a.follower, b.follower) && sameBits (a.smooth, b.smooth) &&
                    sameBits (a.previous, b.previous) && sameBits (a.previousIntegral, b.previousIntegral);
         }},
    };

    for (const auto& clipper : clippers)
    {
        SCOPED_TRACE (clipper.name);
        // Expected comes from the reference sample by sample, and actual from whole runs.
        Buffer expectedL = input, expectedR = inputRight, actualL = input, actualR = inputRight;
        // The memory (the antiderivative in doubles among it) is compared after every run.
        int at = 0, mismatches = 0, memoryMismatches = 0;
        for (int r = 0; at < (int)input.size(); ++r)
        {
            // Run lengths go 1, 64, 2, 65, … and repeat; min trims the last run to what remains.
            const int n = std::min (runLengths[r % 9], (int)input.size() - at);
            for (int i = at; i < at + n; ++i)
            {
                // The reference advances left and right separately, each with its own memory.
                expectedL[(size_t)i] = clipper.sample (0, expectedL[(size_t)i]);
                expectedR[(size_t)i] = clipper.sample (1, expectedR[(size_t)i]);
            }
            clipper.run (actualL.data() + at, actualR.data() + at, n);
            // Memory is checked after every run, so a divergence is counted at the run where it
            // appears.
            memoryMismatches += (clipper.sameMemory (0) ? 0 : 1) + (clipper.sameMemory (1) ? 0 : 1);
            at += n;
        }
        // Mismatches are counted instead of stopping at the first, so the total shows how far the
        // forms differ.
        for (size_t i = 0; i < input.size(); ++i)
            mismatches +=
                (sameBits (expectedL[i], actualL[i]) ? 0 : 1) + (sameBits (expectedR[i], actualR[i]) ? 0 : 1);
        EXPECT_EQ (mismatches, 0);
        EXPECT_EQ (memoryMismatches, 0);
    }
}
