#include "effects/reverb/ReverbPitchShifter.h"

#include "effects/reverb/ReverbMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr float grain80ms = 3840.0f; // 80 ms at 48 kHz
} // namespace

// The shared phasor moves by (ratio - 1) / grain length per sample and stays in 0..1 both ways.
TEST (ReverbPitchShifterTest, PhaseStepsFollowTheRatio)
{
    struct Case
    {
        float ratio;
        double step; // per sample, before wrapping
    };
    for (const Case c : {Case{4.0f, 3.0 / 3840.0}, Case{0.5f, -0.5 / 3840.0}, Case{1.0f, 0.0}})
    {
        SCOPED_TRACE (c.ratio);
        ReverbPitchShifter shifter;
        shifter.prepare (rate);
        for (int i = 1; i <= 100; ++i)
        {
            shifter.process (0.0f, c.ratio, grain80ms, 4);
            double expected = c.step * i;
            expected -= std::floor (expected);
            ASSERT_NEAR (shifter.getPhase(), expected, 1e-5);
            ASSERT_GE (shifter.getPhase(), 0.0f);
            ASSERT_LT (shifter.getPhase(), 1.0f);
        }
    }
}

// With four grains a quarter apart the windows sum to 2 and the output is halved; two grains sum
// to 1 and are not halved. Either way a constant input comes out at unity once the buffer holds it.
TEST (ReverbPitchShifterTest, UnityGainAtDc)
{
    for (const int grains : {4, 2})
        for (const float ratio : {2.0f, 0.5f, 4.0f})
        {
            SCOPED_TRACE (testing::Message() << grains << " grains, ratio " << ratio);
            ReverbPitchShifter shifter;
            shifter.prepare (rate);
            float out = 0.0f;
            for (int i = 0; i < 20000; ++i)
            {
                out = shifter.process (0.25f, ratio, grain80ms, grains);
                if (i > 4000)
                {
                    ASSERT_NEAR (out, 0.25f, 1e-4f);
                }
            }
        }
}

// An octave up moves a 400 Hz sine to 800 Hz, an octave down to 200 Hz.
TEST (ReverbPitchShifterTest, ShiftsASineByTheRatio)
{
    for (const float ratio : {2.0f, 0.5f})
    {
        SCOPED_TRACE (ratio);
        ReverbPitchShifter shifter;
        shifter.prepare (rate);
        std::vector<float> out;
        for (int i = 0; i < 48000; ++i)
        {
            const float in = (float)std::sin (2.0 * reverb_measure::pi * 400.0 * i / rate);
            const float y = shifter.process (in, ratio, grain80ms, 4);
            if (i >= 8000)
                out.push_back (y);
        }
        const double shifted = reverb_measure::toneAmplitude (out, 400.0 * ratio, rate);
        const double original = reverb_measure::toneAmplitude (out, 400.0, rate);
        EXPECT_GT (shifted, 0.5);
        EXPECT_LT (original, 0.1 * shifted);
    }
}

TEST (ReverbPitchShifterTest, BufferSizeAndNoGrains)
{
    ReverbPitchShifter shifter;
    shifter.prepare (48000.0);
    EXPECT_EQ (shifter.getSize(), 5280 + 8);
    shifter.prepare (400.0);
    EXPECT_EQ (shifter.getSize(), 56 + 8);
    EXPECT_EQ (shifter.process (1.0f, 2.0f, 16.0f, 0), 0.0f);
}

// The run form gives process()'s samples bit for bit, and leaves the same phase and write index:
// across grain counts, ratios both ways, uneven runs that straddle the buffer's end, and grains
// long enough that it has to fall back to process().
TEST (ReverbPitchShifterTest, RunMatchesSampleBySample)
{
    struct Case
    {
        double sampleRate;
        float ratio;
        float grainLength;
        int grains;
    };
    const Case cases[] = {
        {48000.0, 2.0f, 3840.0f, 4}, {48000.0, 0.5f, 2880.0f, 4},  {44100.0, 4.0f, 4410.0f, 3},
        {8000.0, 2.007f, 800.0f, 4}, {22050.0, 0.9965f, 1.5f, 1}, {48000.0, 1.5f, 3000.0f, 5},
        {400.0, 2.0f, 30.0f, 2},     {48000.0, 2.0f, 5260.0f, 4}, {48000.0, 2.0f, 3840.0f, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.sampleRate << " Hz, ratio " << c.ratio << ", grain " << c.grainLength
                                         << ", " << c.grains << " grains");
        ReverbPitchShifter reference, run;
        reference.prepare (c.sampleRate);
        run.prepare (c.sampleRate);

        std::uint32_t seed = 12345u;
        std::vector<float> input (33), expected (33), output (33);
        static constexpr int runLengths[] = {1, 32, 17, 33, 16, 5, 31};
        for (int block = 0; block < 700; ++block)
        {
            const int count = runLengths[block % 7];
            for (int i = 0; i < count; ++i)
            {
                seed = seed * 1664525u + 1013904223u;
                input[(size_t)i] = (float)(seed >> 8) / 8388608.0f - 1.0f;
                expected[(size_t)i] = reference.process (input[(size_t)i], c.ratio, c.grainLength, c.grains);
            }
            run.processRun (input.data(), output.data(), count, c.ratio, c.grainLength, c.grains);
            ASSERT_EQ (std::memcmp (expected.data(), output.data(), (size_t)count * sizeof (float)), 0)
                << "block " << block;
            ASSERT_EQ (run.getWriteIndex(), reference.getWriteIndex());
            const float phaseRun = run.getPhase(), phaseReference = reference.getPhase();
            ASSERT_EQ (std::memcmp (&phaseRun, &phaseReference, sizeof (float)), 0);
        }
    }
}
