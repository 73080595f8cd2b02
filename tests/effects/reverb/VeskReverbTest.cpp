#include "effects/reverb/VeskReverb.h"
#include "effects/units/OrvaneReverb.h"

#include "effects/reverb/ReverbMeasure.h"
#include "support/OutputHash.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace
{
constexpr double veskRate = 48000.0;

// Runs the engine on silence for the given time, in 512-sample blocks.
void runSilence (VeskReverb& engine, double seconds)
{
    std::vector<float> l (512), r (512);
    for (int done = 0; done < (int)(seconds * engine.getSampleRate()); done += 512)
    {
        std::fill (l.begin(), l.end(), 0.0f);
        std::fill (r.begin(), r.end(), 0.0f);
        engine.process (l.data(), r.data(), 512);
    }
}

// The left impulse response of a unit with the given settings after its smoothers settled.
std::vector<float> impulseResponse (OrvaneReverb::Parameters parameters, double seconds,
                                    double sampleRate = veskRate)
{
    OrvaneReverb reverb;
    parameters.on = 1.0f;
    reverb.applyParameters (parameters);
    reverb.prepare (sampleRate, 512);
    runSilence (reverb.engine, 3.0);

    std::vector<float> response ((size_t)(seconds * sampleRate)), right (response.size());
    response[0] = right[0] = 0.1f;
    reverb.process (response.data(), right.data(), (int)response.size());
    return response;
}

// A run of the engine that touches its paths: blocks of odd and even lengths, a pattern change,
// the shimmer switched, settings moved, and samples that are not finite in the input. Returns a
// hash of the bits of every output sample.
struct RecordedRun
{
    double sampleRate;
    int pattern;
    float shimmer;
    float character;
    float saturation;
    float size;
    int laterPattern;
    float laterShimmer;
};

template <typename Engine> std::uint64_t recordedRunHash (const RecordedRun& run)
{
    Engine engine;
    engine.pattern = run.pattern;
    engine.shimmerAmount = run.shimmer;
    engine.character = run.character;
    engine.saturation = run.saturation;
    engine.size = run.size;
    engine.prepare (run.sampleRate);

    testing_support::RepeatableNoise noise{777u};
    testing_support::OutputHash hash;

    static constexpr int blockSizes[] = {1, 31, 32, 33, 97, 7, 64, 200, 512};
    std::vector<float> left (512), right (512);
    for (int block = 0; block < 60; ++block)
    {
        if (block == 25)
        {
            engine.pattern = run.laterPattern;
            engine.shimmerAmount = run.laterShimmer;
            engine.tone = 0.4f;
            engine.width = 1.6f;
            engine.predelayMs = 120.0f;
            engine.modDepth = 0.7f;
        }
        if (block == 40)
            engine.applyGrainOption (0);

        const int count = blockSizes[block % 9];
        for (int i = 0; i < count; ++i)
        {
            const bool burst = block < 24 && i % 3 == 0;
            left[(size_t)i] = burst ? noise.next() : 0.0f;
            right[(size_t)i] = burst ? noise.next() : 0.0f;
        }
        if (block == 12)
        {
            left[3] = std::numeric_limits<float>::quiet_NaN();
            right[5] = -std::numeric_limits<float>::infinity();
        }
        engine.process (left.data(), right.data(), count);
        for (int i = 0; i < count; ++i)
        {
            hash.add (left[(size_t)i]);
            hash.add (right[(size_t)i]);
        }
    }
    return hash.value;
}
} // namespace

// One feedback gain serves all lines: 10^(-3 * mean line time / T), T the decay times the
// pattern's multiplier (and a size term), at most 0.998.
TEST (VeskReverbTest, FeedbackGainPerPattern)
{
    struct Case
    {
        int pattern;
        float decay, size;
        double gain;
    };
    const Case cases[] = {
        {ReverbPatterns::hall, 2.0f, 1.0f, 0.869894},   {ReverbPatterns::room, 2.0f, 1.0f, 0.756715},
        {ReverbPatterns::plate, 2.0f, 1.0f, 0.845979},  {ReverbPatterns::chamber, 2.0f, 1.0f, 0.887389},
        {ReverbPatterns::spring, 2.0f, 1.0f, 0.756715}, {ReverbPatterns::chamber, 50.0f, 5.0f, 0.984197},
        {ReverbPatterns::hall, 0.05f, 1.0f, 0.248120}, // decay limited to 0.2 s
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message()
                      << "pattern " << c.pattern << ", decay " << c.decay << ", size " << c.size);
        VeskReverb engine;
        engine.pattern = c.pattern;
        engine.decay = c.decay;
        engine.size = c.size;
        engine.prepare (veskRate);
        runSilence (engine, 3.0);
        EXPECT_NEAR (engine.getFeedbackGain(), c.gain, 2e-4);
        EXPECT_LE (engine.getFeedbackGain(), 0.998f);
    }
}

// Measured in the 1 kHz band, the reverberation time is the decay times the pattern's multiplier
// (Hall 1.2, Room 0.6) within 20 %. The feedback gain counts the mean nominal line length only;
// the modulated allpasses on half the lines lengthen the loop by about 15 %, so the measured
// times run that much long, by the same factor for every case (within 5 %), at 44.1 kHz as well.
TEST (VeskReverbTest, ReverberationTimeFollowsDecayAndPattern)
{
    struct Case
    {
        int mode;
        float decay;
        double expected;
        double sampleRate = veskRate;
    };
    std::vector<double> ratios;
    for (const Case c : {Case{OrvaneReverb::modeHall, 2.0f, 2.4}, Case{OrvaneReverb::modeHall, 1.0f, 1.2},
                         Case{OrvaneReverb::modeRoom, 2.0f, 1.2}, Case{OrvaneReverb::modeRoom, 4.0f, 2.4},
                         Case{OrvaneReverb::modeHall, 2.0f, 2.4, 44100.0}})
    {
        SCOPED_TRACE (testing::Message()
                      << "mode " << c.mode << ", decay " << c.decay << ", rate " << c.sampleRate);
        OrvaneReverb::Parameters parameters;
        parameters.mode = (float)c.mode;
        parameters.decay = c.decay;
        parameters.mix = 1.0f;
        const auto response = impulseResponse (parameters, c.expected * 1.2 + 0.3, c.sampleRate);
        const double measured = reverb_measure::rt60 (
            reverb_measure::bandPass (response, 1000.0, 1.4, c.sampleRate), c.sampleRate);
        EXPECT_NEAR (measured, c.expected, 0.2 * c.expected);
        ratios.push_back (measured / c.expected);
    }
    const auto [lowest, highest] = std::minmax_element (ratios.begin(), ratios.end());
    EXPECT_LT (*highest / *lowest, 1.05);
}

// After preparation the blend rises from 0 to the user's settings with its 200 ms smoother, so
// the user's predelay of 300 ms, not the built-in 10 ms, sets when the reverb begins.
TEST (VeskReverbTest, PreparedEngineTakesTheUserSettings)
{
    OrvaneReverb reverb;
    OrvaneReverb::Parameters parameters;
    parameters.on = 1.0f;
    parameters.predelayMs = 300.0f;
    parameters.mix = 1.0f;
    reverb.applyParameters (parameters);
    reverb.prepare (veskRate, 512);

    EXPECT_EQ (reverb.engine.userBlend, 1.0f);
    EXPECT_EQ (reverb.engine.getSmoothedBlend(), 0.0f);
    runSilence (reverb.engine, 0.2);
    EXPECT_NEAR (reverb.engine.getSmoothedBlend(), 1.0f - std::exp (-1.0f), 0.02f);
    runSilence (reverb.engine, 3.0);

    std::vector<float> left ((size_t)veskRate), right (left.size());
    left[0] = right[0] = 0.5f;
    reverb.process (left.data(), right.data(), (int)left.size());
    size_t onset = 0;
    while (onset < left.size() && std::abs (left[onset]) < 1e-6f && std::abs (right[onset]) < 1e-6f)
        ++onset;
    EXPECT_GE (onset, (size_t)(0.295 * veskRate));
    EXPECT_LE (onset, (size_t)(0.302 * veskRate));
}

// Lines are sized and tuned for the sample rate: the nominal lengths are the primes at 48 kHz,
// double at 96 kHz, and half of that once a size of 0.5 has settled (to within the 0.001 of the
// size factor by which the lengths are recomputed, and the last 0.1 % that the blend's float
// smoother does not cover at this rate).
TEST (VeskReverbTest, LineLengthsFollowRateAndSize)
{
    VeskReverb at48, at96, small;
    at48.prepare (48000.0);
    at96.prepare (96000.0);
    small.size = 0.5f;
    small.prepare (96000.0);
    runSilence (small, 3.0);
    for (int k = 0; k < VeskReverb::numLines; ++k)
    {
        EXPECT_FLOAT_EQ (at48.getLineLength (k), (float)VeskReverb::kPrimeDelays[(size_t)k]);
        EXPECT_FLOAT_EQ (at96.getLineLength (k), 2.0f * (float)VeskReverb::kPrimeDelays[(size_t)k]);
        EXPECT_NEAR (small.getLineLength (k), (float)VeskReverb::kPrimeDelays[(size_t)k],
                     0.003f * (float)VeskReverb::kPrimeDelays[(size_t)k]);
    }
}

// Full-scale noise into the longest, most saturated shimmer for ten seconds stays finite and
// bounded and keeps sounding; non-finite input samples count as silence.
TEST (VeskReverbTest, StaysFiniteAndBoundedUnderAbuse)
{
    OrvaneReverb reverb;
    OrvaneReverb::Parameters parameters;
    parameters.on = 1.0f;
    parameters.mode = (float)OrvaneReverb::modeShimmer;
    parameters.decay = 50.0f;
    parameters.size = 5.0f;
    parameters.shimmer = 1.0f;
    parameters.saturation = 1.0f;
    parameters.shimmerPitch = 0.0f;
    reverb.applyParameters (parameters);
    reverb.prepare (veskRate, 512);

    juce::Random random (11);
    std::vector<float> left (512), right (512);
    float largest = 0.0f;
    double lastEnergy = 0.0;
    const int blocks = (int)(10.0 * veskRate / 512);
    for (int block = 0; block < blocks; ++block)
    {
        for (size_t i = 0; i < 512; ++i)
        {
            left[i] = random.nextFloat() * 2.0f - 1.0f;
            right[i] = random.nextFloat() * 2.0f - 1.0f;
        }
        if (block == blocks / 2)
        {
            left[3] = std::numeric_limits<float>::quiet_NaN();
            right[4] = std::numeric_limits<float>::infinity();
            left[5] = -std::numeric_limits<float>::infinity();
        }
        reverb.process (left.data(), right.data(), 512);
        for (size_t i = 0; i < 512; ++i)
        {
            ASSERT_TRUE (std::isfinite (left[i]) && std::isfinite (right[i])) << "block " << block;
            largest = std::max ({largest, std::abs (left[i]), std::abs (right[i])});
            if (block == blocks - 1)
                lastEnergy += (double)left[i] * left[i];
        }
    }
    EXPECT_LT (largest, 2.0f);
    EXPECT_GT (lastEnergy / 512.0, 1e-3);
}

// With mix 0 the output is the sanitised dry signal through the output soft limit; a mono or
// empty buffer is left alone.
TEST (VeskReverbTest, DryPathAndBuffersItLeavesAlone)
{
    VeskReverb engine;
    engine.mix = 0.0f;
    engine.prepare (veskRate);

    juce::AudioBuffer<float> stereo (2, 4);
    const float in[4] = {0.3f, 1.5f, std::numeric_limits<float>::quiet_NaN(), -2.0f};
    for (int i = 0; i < 4; ++i)
        stereo.setSample (0, i, in[i]), stereo.setSample (1, i, in[i]);
    engine.process (stereo);
    const float expected[4] = {0.3f, 1.0f + std::tanh (0.5f), 0.0f, -(1.0f + std::tanh (1.0f))};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ (stereo.getSample (0, i), expected[i]);
        EXPECT_FLOAT_EQ (stereo.getSample (1, i), expected[i]);
    }

    juce::AudioBuffer<float> mono (1, 8);
    mono.clear();
    mono.setSample (0, 0, 0.7f);
    engine.process (mono);
    EXPECT_EQ (mono.getSample (0, 0), 0.7f);

    juce::AudioBuffer<float> empty (2, 0);
    engine.process (empty);

    VeskReverb unprepared;
    juce::AudioBuffer<float> copy (stereo);
    unprepared.process (stereo);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (stereo.getSample (0, i), copy.getSample (0, i));
}

// The shimmer feeds the late reverb back an octave up (or two, or one down): a sustained 300 Hz
// tone gains a component at the shifted pitch that the plain hall does not have.
TEST (VeskReverbTest, ShimmerAddsTheShiftedPitch)
{
    const auto levelAt = [] (int mode, float pitch, double frequency)
    {
        OrvaneReverb reverb;
        OrvaneReverb::Parameters parameters;
        parameters.on = 1.0f;
        parameters.mode = (float)mode;
        parameters.mix = 1.0f;
        parameters.shimmer = 1.0f;
        parameters.shimmerPitch = pitch;
        reverb.applyParameters (parameters);
        reverb.prepare (veskRate, 512);

        std::vector<float> left ((size_t)(3 * veskRate)), right (left.size());
        for (size_t i = 0; i < left.size(); ++i)
            left[i] = right[i] = 0.3f * (float)std::sin (2.0 * reverb_measure::pi * 300.0 * (double)i / veskRate);
        reverb.process (left.data(), right.data(), (int)left.size());
        const std::vector<float> settled (left.begin() + (long)(2 * veskRate), left.end());
        return reverb_measure::toneAmplitude (settled, frequency, veskRate) /
               reverb_measure::toneAmplitude (settled, 300.0, veskRate);
    };

    EXPECT_GT (levelAt (OrvaneReverb::modeShimmer, 1.0f, 600.0),
               4.0 * levelAt (OrvaneReverb::modeHall, 1.0f, 600.0));
    EXPECT_GT (levelAt (OrvaneReverb::modeShimmer, 0.0f, 1200.0),
               4.0 * levelAt (OrvaneReverb::modeHall, 0.0f, 1200.0));
}

// The engine's output stays bit for bit what it was when these hashes were recorded (before its
// processing was reorganised for speed), across rates, patterns, the shimmer and mid-run changes.
TEST (VeskReverbTest, OutputMatchesTheRecording)
{
    struct Case
    {
        RecordedRun run;
        std::uint64_t hash;
    };
    const Case cases[] = {
        {{48000.0, ReverbPatterns::hall, 0.0f, 0.5f, 0.15f, 1.0f, ReverbPatterns::hall, 0.0f},
         0x030d16836db6b724ull},
        {{48000.0, ReverbPatterns::hall, 0.6f, 0.5f, 0.15f, 1.0f, ReverbPatterns::plate, 0.0f},
         0x37a34a90d30d5a41ull},
        {{44100.0, ReverbPatterns::spring, 0.0f, 1.0f, 0.0f, 2.0f, ReverbPatterns::plate, 0.8f},
         0x4f468dc941a593b8ull},
        {{96000.0, ReverbPatterns::room, 0.0f, 0.2f, 0.7f, 0.5f, ReverbPatterns::chamber, 1.0f},
         0x92736a1fe9f018c8ull},
        {{22050.0, ReverbPatterns::chamber, 0.3f, 0.8f, 1.0f, 0.2f, ReverbPatterns::spring, 0.3f},
         0xfec801f156845512ull},
        {{8000.0, ReverbPatterns::hall, 0.0f, 0.0f, 0.4f, 0.2f, ReverbPatterns::room, 0.5f},
         0x56cf37c7ee0cc525ull},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.run.sampleRate << " Hz, pattern " << c.run.pattern);
        EXPECT_EQ (recordedRunHash<VeskReverb> (c.run), c.hash);
    }
}

// With the smallest room at a low rate and deep modulation the lines' reads come within a chunk
// of their writes, where the network cannot take a chunk's reads ahead of its loop. The output
// there stays bit for bit what it was when this hash was recorded.
TEST (VeskReverbTest, ShortLinesMatchTheRecording)
{
    VeskReverb engine;
    engine.size = 0.2f;
    engine.modDepth = 1.0f;
    engine.saturation = 0.6f;
    engine.prepare (8000.0);
    runSilence (engine, 7.0); // into the half of the LFOs' cycle that shortens the reads

    testing_support::RepeatableNoise noise{4242u};
    testing_support::OutputHash hash;
    static constexpr int blockSizes[] = {5, 32, 61, 128, 1, 300};
    std::vector<float> left (300), right (300);
    for (int block = 0; block < 60; ++block)
    {
        const int count = blockSizes[block % 6];
        for (int i = 0; i < count; ++i)
        {
            left[(size_t)i] = block < 20 ? noise.next() : 0.0f;
            right[(size_t)i] = block < 20 ? noise.next() : 0.0f;
        }
        engine.process (left.data(), right.data(), count);
        for (int i = 0; i < count; ++i)
        {
            hash.add (left[(size_t)i]);
            hash.add (right[(size_t)i]);
        }
    }
    EXPECT_EQ (hash.value, 0x0e524da9955da5c3ull);
}

// Input far above full scale drives the lines into their limiter, with and without the saturator;
// the output there stays bit for bit what it was when these hashes were recorded.
TEST (VeskReverbTest, LimitedLinesMatchTheRecording)
{
    struct Case
    {
        float saturation;
        float shimmer;
        std::uint64_t hash;
    };
    const Case cases[] = {{0.0f, 0.0f, 0x653cdc9b873d99ebull}, {0.1f, 0.5f, 0x91bf62ca7c246f2dull}};
    for (const auto& c : cases)
    {
        VeskReverb engine;
        engine.decay = 50.0f;
        engine.mix = 1.0f;
        engine.userBlend = 1.0f;
        engine.saturation = c.saturation;
        engine.shimmerAmount = c.shimmer;
        engine.prepare (48000.0);

        testing_support::RepeatableNoise noise{99u};
        testing_support::OutputHash hash;
        static constexpr int blockSizes[] = {32, 7, 64, 45, 512};
        std::vector<float> left (512), right (512);
        for (int block = 0; block < 40; ++block)
        {
            const int count = blockSizes[block % 5];
            for (int i = 0; i < count; ++i)
            {
                left[(size_t)i] = block < 20 ? 40.0f * noise.next() : 0.0f;
                right[(size_t)i] = block < 20 ? 40.0f * noise.next() : 0.0f;
            }
            engine.process (left.data(), right.data(), count);
            for (int i = 0; i < count; ++i)
            {
                hash.add (left[(size_t)i]);
                hash.add (right[(size_t)i]);
            }
        }
        SCOPED_TRACE (testing::Message() << "saturation " << c.saturation);
        EXPECT_EQ (hash.value, c.hash);
    }
}
