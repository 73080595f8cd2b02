/*
 * Checks the measuring helpers against generated signals whose answers are known beforehand: the
 * levels of sines and of silence, pitch by two methods, the first non-silent sample, the delay
 * between two copies of a signal, and the repeatability and spread of seeded noise. Each test
 * builds its signals with the sources, measures them, and compares the result with the value the
 * signal's own construction dictates.
 */
#include "support/AudioMeasure.h"
#include "support/SignalSources.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
constexpr double rate = 44100.0;

// Adds `b` into a copy of `a` sample by sample, so the result has `a`'s length and `b` must be at
// least as long; every use here passes two 8192-sample signals.
std::vector<float> sum (const std::vector<float>& a, const std::vector<float>& b)
{
    auto result = a;

    for (size_t i = 0; i < result.size(); ++i)
        result[i] += b[i];

    return result;
}
} // namespace

TEST (AudioMeasureTest, LevelsOfASineAndOfSilence)
{
    const auto tone = sine (1000.0, rate, 8192, 0.5f);

    // For a sine the RMS is the amplitude over √2, so 0.5 gives about 0.3536.
    EXPECT_NEAR (rms (tone), 0.5f / std::sqrt (2.0f), 1.0e-3f);
    EXPECT_NEAR (peak (tone), 0.5f, 1.0e-3f);
    // The level is in decibels relative to an amplitude of 1: 20·log10(0.5) ≈ -6.02.
    EXPECT_NEAR (levelDbAt (tone, 1000.0, rate), -6.02, 0.01);

    // Two components are read apart, each at its own level, off any bin centre.
    const auto pair = sum (sine (441.7, rate, 8192, 0.5f), sine (3520.0, rate, 8192, 0.05f, 1.0));
    EXPECT_NEAR (levelDbAt (pair, 441.7, rate), -6.02, 0.02);
    // 20·log10(0.05) ≈ -26.02, twenty decibels under the louder tone.
    EXPECT_NEAR (levelDbAt (pair, 3520.0, rate), -26.02, 0.02);
    // Halfway between the two tones the reading must stay below -90 dB, so neither tone's energy
    // may spread that far.
    EXPECT_LT (levelDbAt (pair, 2000.0, rate), -90.0);

    const std::vector<float> silence (1024, 0.0f);
    EXPECT_EQ (rms (silence), 0.0f);
    EXPECT_EQ (peak (silence), 0.0f);
    // Silence reads as a finite floor rather than minus infinity.
    EXPECT_EQ (levelDbAt (silence, 1000.0, rate), -300.0);
    EXPECT_EQ (firstNonZero (silence), -1);
    // Both pitch methods answer 0 when they find no period.
    EXPECT_EQ (pitchByZeroCrossings (silence, rate), 0.0);
    EXPECT_EQ (pitchByAutocorrelation (silence, rate), 0.0);

    // The part is a view into `tone`, not a copy: its data pointer lies 100 samples into the
    // vector.
    const auto part = Samples (tone).part (100, 50);
    EXPECT_EQ (part.data, tone.data() + 100);
    EXPECT_EQ (part.size, 50);
    // Given only a start, the part runs to the end: 8192 − 8000 = 192.
    EXPECT_EQ (Samples (tone).part (8000).size, 192);
}

TEST (AudioMeasureTest, PitchOfSinesAndOfARichTone)
{
    for (const auto frequency : {55.0, 440.0, 1234.5, 4000.0})
    {
        const auto tone = sine (frequency, rate, 8192, 0.8f, 0.3);
        // Zero crossings must land within 0.01 % and the autocorrelation within 0.1 %; at 4000 Hz
        // those are ±0.4 Hz and ±4 Hz.
        EXPECT_NEAR (pitchByZeroCrossings (tone, rate), frequency, frequency * 1.0e-4) << frequency;
        EXPECT_NEAR (pitchByAutocorrelation (tone, rate), frequency, frequency * 1.0e-3) << frequency;
    }

    // A strong second harmonic crosses zero four times a period; the autocorrelation still finds
    // the fundamental, not an octave up or down.
    const auto rich = sum (sine (220.0, rate, 8192, 0.4f), sine (440.0, rate, 8192, 0.5f, 0.5));
    EXPECT_NEAR (pitchByAutocorrelation (rich, rate), 220.0, 0.3);
}

TEST (AudioMeasureTest, OnsetAndDelay)
{
    const auto click = impulse (256, 37, -0.25f);
    EXPECT_EQ (firstNonZero (click), 37);
    // The click is negative, yet the peak is 0.25, so `peak` measures magnitude.
    EXPECT_EQ (peak (click), 0.25f);
    EXPECT_EQ (firstNonZero (click, 0.25f), -1) << "the threshold is exclusive";
    // Index 8 lies past the last index, 7, of an 8-sample run.
    EXPECT_EQ (impulse (8, 8)[7], 0.0f) << "a position outside the run leaves silence";

    const auto source = noise (4096, 7);
    // A positive delay moves the copy later and a negative one earlier, and `delayBetween` returns
    // the same signed count.
    EXPECT_EQ (delayBetween (source, delayed (source, 123), 200), 123);
    EXPECT_EQ (delayBetween (source, delayed (source, -45), 200), -45);
    EXPECT_EQ (delayBetween (source, source, 200), 0);
    // Delaying by 10 moves the onset from 37 to 47.
    EXPECT_EQ (firstNonZero (delayed (click, 10)), 47);
}

TEST (AudioMeasureTest, NoiseIsExactPerSeedAndFillsItsRange)
{
    const auto a = noise (8192, 42, 0.5f);

    EXPECT_EQ (a, noise (8192, 42, 0.5f));
    EXPECT_NE (a, noise (8192, 43, 0.5f));
    // Noise spread evenly over ±0.5 has an RMS of 0.5/√3 ≈ 0.289.
    EXPECT_NEAR (rms (a), 0.5f / std::sqrt (3.0f), 0.01f);
    EXPECT_LE (peak (a), 0.5f);
    EXPECT_GT (peak (a), 0.49f);
}
