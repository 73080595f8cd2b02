/*
 * Tests a noise generator, built by makeNoise with a fixed seed at 44.1 kHz and read by render one
 * sample at a time. The plain setting must draw a new value almost every sample, stay within the
 * level and repeat with its seed. Pitch and key tracking must set how long each value is held, and
 * pink must carry less high-frequency energy than white. A level at or below 0.001 must switch the
 * source off, and the array form must give the one-sample form's values and leave the same state.
 * Hold times are measured by averageRun, which counts changes between neighbours.
 */
#include "voice/parts/NoiseSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

namespace
{
NoiseSource makeNoise (int type, float pitch, float track, float level = 1.0f)
{
    NoiseSource noise;
    // The seed is set the same for every source made here, so two sources with equal settings give
    // equal sequences, as the first test expects.
    noise.setSeed (42);
    noise.prepare (44100.0);
    noise.setType (type);
    noise.setPitch (pitch);
    noise.setTrack (track);
    noise.setLevel (level);
    return noise;
}

std::vector<float> render (NoiseSource& noise, int n)
{
    std::vector<float> out ((size_t)n);
    for (auto& v : out)
        v = noise.process();
    return out;
}

// Average length of runs of equal consecutive values.
double averageRun (const std::vector<float>& x)
{
    // The first value opens a run, and every change between neighbours opens another: {1, 1, 2}
    // gives 2 runs and an average of 1.5.
    int runs = 1;
    for (size_t i = 1; i < x.size(); ++i)
        if (x[i] != x[i - 1])
            ++runs;
    return (double)x.size() / runs;
}
} // namespace

TEST (NoiseSourceTest, PlainNoiseDrawsEverySampleWithinTheLevelAndRepeatsWithItsSeed)
{
    auto a = makeNoise (0, 1.0f, 0.0f, 0.25f);
    auto b = makeNoise (0, 1.0f, 0.0f, 0.25f);
    EXPECT_TRUE (a.isPlain());

    const auto x = render (a, 10000);
    EXPECT_EQ (x, render (b, 10000));
    // An average run near 1 means nearly every sample differs from the one before; equal
    // neighbours come only by chance.
    EXPECT_NEAR (averageRun (x), 1.0, 0.01);

    for (const float v : x)
        ASSERT_LE (std::fabs (v), 0.25f);
}

TEST (NoiseSourceTest, PitchSetsTheHoldTimeAndKeyTrackingScalesIt)
{
    struct Case
    {
        float pitch, track, note, rateHz;
    };
    // Pitch 0 gives 120 Hz and pitch 0.5 gives 120·√200 ≈ 1697 Hz. Tracking scales the rate by the
    // note's octaves from middle C times the tracking, so 1.0 over one octave and 0.5 over two
    // octaves both double it.
    const Case cases[] = {
        {0.0f, 0.0f, 261.63f, 120.0f},
        {0.5f, 0.0f, 261.63f, 120.0f * std::sqrt (200.0f)},         // about 0.59 ms per value
        {0.5f, 1.0f, 523.26f, 2.0f * 120.0f * std::sqrt (200.0f)},  // an octave up doubles it
        {0.5f, 0.5f, 1046.52f, 2.0f * 120.0f * std::sqrt (200.0f)}, // half tracking over two octaves
        {0.5f, 1.0f, 261.63f, 120.0f * std::sqrt (200.0f)},         // middle C is the reference
    };

    for (const auto& c : cases)
    {
        auto noise = makeNoise (0, c.pitch, c.track);
        noise.setNoteFrequency (c.note);
        EXPECT_FALSE (noise.isPlain());
        EXPECT_NEAR (noise.getHoldRate(), c.rateHz, c.rateHz * 1.0e-4f);
        // The average run is the sample rate over the hold rate: 44100 / 120 = 367.5 samples at
        // pitch 0, about 26 at pitch 0.5, within 2%.
        EXPECT_NEAR (averageRun (render (noise, 44100)), 44100.0 / c.rateHz, 44100.0 / c.rateHz * 0.02);
    }
}

TEST (NoiseSourceTest, PinkNoiseHasLessHighFrequencyEnergyThanWhite)
{
    // Energy of the first difference relative to the signal's energy: about 2 for white noise.
    const auto slopeRatio = [] (const std::vector<float>& x)
    {
        // For independent samples the mean squared first difference is twice the variance, hence
        // the ratio of about 2; correlated neighbours lower it.
        double e = 0.0, d = 0.0;
        for (size_t i = 1; i < x.size(); ++i)
        {
            e += (double)x[i] * x[i];
            d += (double)(x[i] - x[i - 1]) * (x[i] - x[i - 1]);
        }
        return d / e;
    };

    auto white = makeNoise (0, 1.0f, 0.0f);
    auto pink = makeNoise (1, 1.0f, 0.0f);
    const double whiteRatio = slopeRatio (render (white, 44100));
    const double pinkRatio = slopeRatio (render (pink, 44100));

    EXPECT_NEAR (whiteRatio, 2.0, 0.1);
    EXPECT_LT (pinkRatio, 0.5 * whiteRatio);
}

TEST (NoiseSourceTest, LevelAtOrBelowTheThresholdSwitchesTheNoiseOff)
{
    // Level 0.001 sits at the threshold, so the source is off and process returns exactly 0; 0.002
    // lies above it and switches it on.
    auto noise = makeNoise (0, 1.0f, 0.0f, 0.001f);
    EXPECT_FALSE (noise.isOn());
    EXPECT_EQ (noise.process(), 0.0f);

    noise.setLevel (0.002f);
    EXPECT_TRUE (noise.isOn());
}

// The array form against the one-sample form: the same values and the same state afterwards
// (checked by the samples that follow), for each kind of noise, in chunks of several sizes.
TEST (NoiseSourceTest, ArrayFormMatchesOneSampleFormBitForBit)
{
    struct Case
    {
        const char* name;
        int type;
        float pitch, track, level;
    };

    const Case cases[] = {{"white, every sample", 0, 1.0f, 0.0f, 0.7f},
                          {"pink, every sample", 1, 1.0f, 0.0f, 0.7f},
                          {"white, held", 0, 0.3f, 0.0f, 0.5f},
                          {"pink, held and tracked", 1, 0.5f, 1.0f, 0.3f},
                          {"off", 1, 0.5f, 1.0f, 0.0f}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        auto one = makeNoise (c.type, c.pitch, c.track, c.level);
        auto array = makeNoise (c.type, c.pitch, c.track, c.level);

        for (auto* noise : {&one, &array})
            noise->setNoteFrequency (220.0f);

        const auto expected = render (one, 3000);
        // Every slot starts at -2, a value outside every level used here, so a sample the array
        // form fails to write cannot match.
        std::vector<float> got (expected.size(), -2.0f);
        const int chunks[] = {1, 32, 7, 13, 32, 5};

        for (size_t done = 0, k = 0; done < got.size(); ++k)
        {
            // Chunk sizes cycle through 1, 32, 7, 13, 32, 5 (90 a cycle), and the last is cut to
            // what is left: after 33 cycles 2970 samples are done, then 1, then 32 trimmed to 29.
            const int n = std::min (chunks[k % std::size (chunks)], (int)(got.size() - done));
            array.process (got.data() + done, n);
            done += (size_t)n;
        }

        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ (got[i], expected[i]) << "sample " << i;

        // One more sample from each compares the state the two forms left behind.
        EXPECT_EQ (array.process(), one.process());
    }
}
