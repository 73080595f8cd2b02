#include "voice/parts/DualFilter.h"
#include "voice/parts/DualFilterModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
constexpr double filterRate = 48000.0;

struct FilterSetup
{
    int type = DualFilter::lp12;
    float cutoff = 1000.0f;
    float resonance = 0.0f;
    float character = 0.5f;
    int routing = 0;
    float drive = 0.0f;
    float keyTrack = 0.0f;
    float note = 261.63f;
};

DualFilter makeFilter (const FilterSetup& s, double sampleRate = filterRate)
{
    DualFilter filter;
    filter.prepare (sampleRate);
    filter.setType (DualFilter::typeOf (s.type));
    filter.setCutoff (s.cutoff);
    filter.setResonance (s.resonance);
    filter.setCharacter (s.character);
    filter.setRouting (DualFilter::routingOf (s.routing));
    filter.setDrive (s.drive);
    filter.setKeyTrack (s.keyTrack);
    filter.setNoteFrequency (s.note);
    return filter;
}

// One sample through the block form.
float processOne (DualFilter& filter, float x, float cutoffMod, float resonanceMod, float env)
{
    float y;
    filter.process (&x, &cutoffMod, &resonanceMod, &env, &y, 1);
    return y;
}

// RMS of the filter's answer to a small sine (small enough for every saturating stage to be
// linear), after a settling second.
double sineRms (DualFilter& filter, double hz, double sampleRate = filterRate)
{
    double sum = 0.0;
    const int settle = (int)sampleRate, length = (int)sampleRate;

    for (int i = 0; i < settle + length; ++i)
    {
        const float x = 1.0e-3f * (float)std::sin (2.0 * 3.141592653589793 * hz * i / sampleRate);
        const float y = processOne (filter, x, 0.0f, 0.0f, 0.0f);
        if (i >= settle)
            sum += (double)y * y;
    }

    return std::sqrt (sum / length);
}

// Gain in dB at hz relative to the same filter wide open (cutoff 20 kHz, or 20 Hz for the
// high-pass), so that the post-filter stages' own response cancels out.
double relativeGainDb (FilterSetup s, double hz)
{
    auto filter = makeFilter (s);
    auto reference = s;
    reference.cutoff = s.type == DualFilter::highPass ? 20.0f : 20000.0f;
    reference.resonance = 0.0f;
    reference.type = s.type == DualFilter::bandPass ? DualFilter::lp12 : s.type;
    auto open = makeFilter (reference);
    return 20.0 * std::log10 (sineRms (filter, hz) / sineRms (open, hz));
}

std::vector<float> renderNoise (DualFilter& filter, int n, unsigned seed = 1)
{
    std::vector<float> out ((size_t)n);
    for (auto& v : out)
    {
        seed = seed * 1664525u + 1013904223u;
        const float x = (float)(seed >> 8) / 16777216.0f - 0.5f;
        v = processOne (filter, x, 0.0f, 0.0f, 0.0f);
    }
    return out;
}

// Bit patterns, so that a comparison tells -0 from +0 and sees a NaN as equal to itself.
std::vector<std::uint32_t> bitsOf (const std::vector<float>& v)
{
    std::vector<std::uint32_t> bits (v.size());
    std::memcpy (bits.data(), v.data(), v.size() * sizeof (float));
    return bits;
}

// Per-sample inputs for the block-versus-one-sample comparisons.
struct Inputs
{
    std::vector<float> x, cutoffMod, resonanceMod, env;

    explicit Inputs (int n)
        : x ((size_t)n)
        , cutoffMod ((size_t)n)
        , resonanceMod ((size_t)n)
        , env ((size_t)n)
    {
        unsigned seed = 7;
        for (auto& v : x)
        {
            seed = seed * 1664525u + 1013904223u;
            v = 1.6f * ((float)(seed >> 8) / 16777216.0f - 0.5f); // into the saturators' curved part
        }
    }
};

// Renders the inputs through the reference model sample by sample and through the filter in calls
// of the given lengths (repeated until the inputs run out), and requires identical bits.
void expectBlockMatchesSingle (const DualFilter& settings, DualFilter block, const Inputs& in,
                               const std::vector<int>& callLengths, const std::string& what)
{
    DualFilterModel single (settings);
    const int n = (int)in.x.size();
    std::vector<float> expected ((size_t)n), actual ((size_t)n);

    for (int i = 0; i < n; ++i)
        expected[(size_t)i] = single.process (in.x[(size_t)i], in.cutoffMod[(size_t)i],
                                              in.resonanceMod[(size_t)i], in.env[(size_t)i]);

    for (int start = 0, call = 0; start < n; ++call)
    {
        const int length = std::min (callLengths[(size_t)call % callLengths.size()], n - start);
        block.process (in.x.data() + start, in.cutoffMod.data() + start, in.resonanceMod.data() + start,
                       in.env.data() + start, actual.data() + start, length);
        start += length;
    }

    EXPECT_EQ (bitsOf (actual), bitsOf (expected)) << what;
    EXPECT_EQ (block.getFrequency(), single.getFrequency()) << what;
    EXPECT_EQ (block.getCutoff(), single.getCutoff()) << what;
    EXPECT_EQ (block.getResonance(), single.getResonance()) << what;
}
} // namespace

TEST (DualFilterTest, EachTypeAnswersAtAndAboveItsCutoff)
{
    // The state-variable types are bilinear second-order sections with k = 2 - 1.85 resonance:
    // at the cutoff low- and high-pass give 1 / k, the band-pass 1; the LP24 ladders are four
    // one-pole stages (-3.01 dB each at their cutoff), the clean one tuned 14% higher.
    const double octaveAbove = []
    {
        const double w =
            std::tan (3.141592653589793 * 2000.0 / filterRate) / std::tan (3.141592653589793 * 1000.0 / filterRate);
        return 20.0 * std::log10 (1.0 / std::hypot (1.0 - w * w, 2.0 * w));
    }();

    struct Case
    {
        const char* what;
        FilterSetup setup;
        double hz, expectedDb, toleranceDb;
    };
    const Case cases[] = {
        {"LP12 at cutoff", {DualFilter::lp12}, 1000.0, -6.02, 0.1},
        {"LP12 octave above", {DualFilter::lp12}, 2000.0, octaveAbove, 0.1},
        {"LP12 resonant at cutoff",
         {DualFilter::lp12, 1000.0f, 1.0f},
         1000.0,
         20.0 * std::log10 (1.0 / 0.15),
         0.2},
        {"HP at cutoff", {DualFilter::highPass}, 1000.0, -6.02, 0.1},
        {"HP octave below", {DualFilter::highPass}, 500.0, -14.0, 0.4},
        {"BP at centre", {DualFilter::bandPass}, 1000.0, 0.0, 0.1},
        {"BP resonant at centre", {DualFilter::bandPass, 1000.0f, 0.8f}, 1000.0, 0.0, 0.1},
        {"LP24 character 1 at cutoff", {DualFilter::lp24, 1000.0f, 0.0f, 1.0f}, 1000.0, -12.04, 0.15},
        {"LP24 character 0, clean ladder 14% up",
         {DualFilter::lp24, 1000.0f, 0.0f, 0.0f},
         1140.0,
         -12.04,
         0.15},
        {"LP24 two octaves above", {DualFilter::lp24, 1000.0f, 0.0f, 1.0f}, 4000.0, -48.0, 3.0},
    };

    for (const auto& c : cases)
        EXPECT_NEAR (relativeGainDb (c.setup, c.hz), c.expectedDb, c.toleranceDb) << c.what;
}

TEST (DualFilterTest, LadderResonanceLiftsTheCutoff)
{
    for (const float character : {0.0f, 0.5f, 1.0f})
    {
        const double flat = relativeGainDb ({DualFilter::lp24, 1000.0f, 0.0f, character}, 1000.0);
        const double resonant = relativeGainDb ({DualFilter::lp24, 1000.0f, 0.5f, character}, 1000.0);
        EXPECT_GT (resonant - flat, 4.0) << "character " << character;
    }

    // The lift against the small-signal response of the ladders as they are built: four bilinear
    // one-pole stages with feedback k = resonance x (1 + 0.12 c) x 3.8 taken from the previous
    // output (character 1), or k = resonance x (1 + 0.16 (1 - c)) x 3.8 taken from the fourth
    // stage's state (character 0, the ladder tuned 14% higher), and the character ladder's gain
    // 1.2 + 0.15 resonance.
    const auto ladderGain = [] (double hz, double ladderHz, double k, bool feedbackFromState)
    {
        using C = std::complex<double>;
        const auto t = std::tan (3.141592653589793 * ladderHz / filterRate);
        const auto zInv = std::polar (1.0, -2.0 * 3.141592653589793 * hz / filterRate);
        const auto stage = t * (1.0 + zInv) / ((1.0 + t) + (t - 1.0) * zInv);
        const auto g4 = stage * stage * stage * stage;
        const C feedback = feedbackFromState ? 2.0 * zInv / (1.0 + zInv) : zInv;
        return std::abs (g4 / (1.0 + k * feedback * g4));
    };

    const double resonance = 0.8;
    const double expectedCharacterDb =
        20.0 * std::log10 ((1.2 + 0.15 * resonance) / 1.2 *
                           ladderGain (1000.0, 1000.0, resonance * 1.12 * 3.8, false) /
                           ladderGain (1000.0, 20000.0, 0.0, false));
    const double expectedCleanDb =
        20.0 * std::log10 (ladderGain (1000.0, 1140.0, resonance * 1.16 * 3.8, true) /
                           ladderGain (1000.0, 20000.0, 0.0, true));

    EXPECT_NEAR (relativeGainDb ({DualFilter::lp24, 1000.0f, (float)resonance, 1.0f}, 1000.0),
                 expectedCharacterDb, 0.2);
    EXPECT_NEAR (relativeGainDb ({DualFilter::lp24, 1000.0f, (float)resonance, 0.0f}, 1000.0),
                 expectedCleanDb, 0.2);
}

TEST (DualFilterTest, ParallelRoutingsAreIdenticalAndSerialDiffers)
{
    auto outputFor = [] (int routing)
    {
        FilterSetup s{DualFilter::lp24, 800.0f, 0.4f, 0.5f, routing, 0.3f};
        auto filter = makeFilter (s);
        return renderNoise (filter, 4800);
    };

    EXPECT_EQ (outputFor (0), outputFor (2));
    EXPECT_NE (outputFor (0), outputFor (1));

    // Serial: the character ladder filters the clean ladder's output, two octaves up it is darker.
    const double parallel = relativeGainDb ({DualFilter::lp24, 1000.0f, 0.0f, 0.5f, 0}, 4000.0);
    const double serial = relativeGainDb ({DualFilter::lp24, 1000.0f, 0.0f, 0.5f, 1}, 4000.0);
    EXPECT_LT (serial, parallel - 6.0);
}

TEST (DualFilterTest, EnvelopeKeyTrackingAndVelocityMoveTheCutoffInOctaves)
{
    struct Case
    {
        const char* what;
        float cutoff, cutoffMod, env, envAmount, keyTrack, note, velocityAmount, velocity;
        float expectedCutoff, expectedFrequency;
    };
    const Case cases[] = {
        {"plain", 1000.0f, 0.0f, 0.0f, 0.0f, 0.0f, 261.63f, 0.0f, 1.0f, 1000.0f, 1000.0f},
        {"cutoff mod +0.5 is one octave", 1000.0f, 0.5f, 0.0f, 0.0f, 0.0f, 261.63f, 0.0f, 1.0f, 2000.0f,
         2000.0f},
        {"envelope 0.1 x 1 is one octave", 1000.0f, 0.0f, 1.0f, 0.1f, 0.0f, 261.63f, 0.0f, 1.0f, 1000.0f,
         2000.0f},
        {"key tracking 1, an octave up", 1000.0f, 0.0f, 0.0f, 0.0f, 1.0f, 523.26f, 0.0f, 1.0f, 1000.0f,
         2000.0f},
        {"key tracking 0.5, two octaves down", 1000.0f, 0.0f, 0.0f, 0.0f, 0.5f, 65.4075f, 0.0f, 1.0f, 1000.0f,
         500.0f},
        {"velocity 0.5 at amount 1: three octaves down", 1000.0f, 0.0f, 0.0f, 0.0f, 0.0f, 261.63f, 1.0f, 0.5f,
         1000.0f, 125.0f},
        {"velocity amount at the threshold does nothing", 1000.0f, 0.0f, 0.0f, 0.0f, 0.0f, 261.63f, 0.001f,
         0.0f, 1000.0f, 1000.0f},
        {"base held at 20 Hz before the envelope", 1000.0f, -10.0f, 1.0f, 0.1f, 0.0f, 261.63f, 0.0f, 1.0f,
         20.0f, 40.0f},
        {"base held at 20 kHz before the envelope", 1000.0f, 10.0f, -1.0f, 0.1f, 0.0f, 261.63f, 0.0f, 1.0f,
         20000.0f, 10000.0f},
        {"result held at 20 kHz", 15000.0f, 0.0f, 1.0f, 1.0f, 0.0f, 261.63f, 0.0f, 1.0f, 15000.0f, 20000.0f},
    };

    for (const auto& c : cases)
    {
        auto filter = makeFilter ({DualFilter::lp12, c.cutoff});
        filter.setKeyTrack (c.keyTrack);
        filter.setNoteFrequency (c.note);
        filter.setVelocityAmount (c.velocityAmount);
        filter.setVelocity (c.velocity);
        filter.setEnvAmount (c.envAmount);
        processOne (filter, 0.0f, c.cutoffMod, 0.0f, c.env);

        EXPECT_NEAR (filter.getCutoff(), c.expectedCutoff, c.expectedCutoff * 1.0e-5f) << c.what;
        EXPECT_NEAR (filter.getFrequency(), c.expectedFrequency, c.expectedFrequency * 1.0e-4f) << c.what;
    }
}

TEST (DualFilterTest, ResonanceModulationIsHeldToItsRange)
{
    auto filter = makeFilter ({DualFilter::lp12, 1000.0f, 0.5f});
    processOne (filter, 0.0f, 0.0f, 0.5f, 0.0f);
    EXPECT_FLOAT_EQ (filter.getResonance(), 0.8f);
    processOne (filter, 0.0f, 0.0f, 2.0f, 0.0f);
    EXPECT_EQ (filter.getResonance(), 1.0f);
    processOne (filter, 0.0f, 0.0f, -2.0f, 0.0f);
    EXPECT_EQ (filter.getResonance(), 0.0f);
}

TEST (DualFilterTest, VowelPositionFollowsTheCutoff)
{
    // At 20 kHz the filter sits on vowel 4 (formants 330 and 800 Hz), at 20 Hz on vowel 0 (730
    // and 1090 Hz): with sharp formants (full resonance) each passes its own formants far
    // better than the other's.
    const auto gain = [] (float cutoff, double hz)
    {
        auto filter = makeFilter ({DualFilter::vowel, cutoff, 1.0f});
        return 20.0 * std::log10 (sineRms (filter, hz));
    };

    EXPECT_GT (gain (20000.0f, 330.0) - gain (20000.0f, 1090.0), 6.0);
    EXPECT_GT (gain (20.0f, 1090.0) - gain (20.0f, 330.0), 6.0);
}

TEST (DualFilterTest, FrequenciesAreLimitedBelowHalfTheRate)
{
    // At 32 kHz every filter frequency stops at 0.49 x 32000 = 15680 Hz.
    for (const int type : {DualFilter::lp12, DualFilter::highPass, DualFilter::bandPass})
    {
        FilterSetup at20k{type, 20000.0f, 0.3f};
        FilterSetup atLimit{type, 15680.0f, 0.3f};
        auto a = makeFilter (at20k, 32000.0);
        auto b = makeFilter (atLimit, 32000.0);
        EXPECT_EQ (renderNoise (a, 2000), renderNoise (b, 2000)) << "type " << type;
    }
}

TEST (DualFilterTest, NonFiniteOutputClearsTheFilterAndGivesSilenceForThatSample)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();

    struct Case
    {
        int type;
        float drive, input;
    };
    // A driven input saturates an infinite sample to a finite one, so infinities are fed undriven
    // to the types that have no built-in drive (the ladders always saturate their input).
    const Case cases[] = {{DualFilter::lp24, 0.2f, nan},     {DualFilter::lp12, 0.2f, nan},
                          {DualFilter::highPass, 0.0f, inf}, {DualFilter::bandPass, 0.0f, -inf},
                          {DualFilter::vowel, 0.2f, nan},    {DualFilter::vowel, 0.0f, inf}};

    for (const auto& c : cases)
    {
        FilterSetup s{c.type, 2000.0f, 0.7f, 0.5f, 1, c.drive};
        auto filter = makeFilter (s);
        renderNoise (filter, 500, 3);

        EXPECT_EQ (processOne (filter, c.input, 0.0f, 0.0f, 0.0f), 0.0f)
            << "type " << c.type << " input " << c.input;

        // Afterwards it plays exactly as a freshly cleared filter would.
        auto fresh = makeFilter (s);
        const auto after = renderNoise (filter, 500, 9);
        EXPECT_EQ (after, renderNoise (fresh, 500, 9)) << "type " << c.type << " input " << c.input;
    }
}

TEST (DualFilterTest, BlockFormMatchesSampleBySampleProcessing)
{
    constexpr int n = 300;
    std::vector<float> x (n), cutoffMod (n), resonanceMod (n), env (n);
    for (int i = 0; i < n; ++i)
    {
        x[(size_t)i] = 0.8f * std::sin (0.05f * (float)i);
        cutoffMod[(size_t)i] = i < 100 ? 0.0f : 0.4f * std::sin (0.01f * (float)i); // still, then moving
        resonanceMod[(size_t)i] = 0.2f * std::cos (0.02f * (float)i);
        env[(size_t)i] = (float)i / n;
    }
    x[150] = std::numeric_limits<float>::quiet_NaN(); // the guard acts inside the block too

    for (int type = 0; type <= 5; ++type)
        for (const int routing : {0, 1})
        {
            FilterSetup s{type, 900.0f, 0.6f, 0.3f, routing, 0.25f, 0.5f, 330.0f};
            DualFilterModel single (makeFilter (s));
            auto block = makeFilter (s);
            single.settings.setEnvAmount (0.4f);
            block.setEnvAmount (0.4f);

            std::vector<float> expected (n), actual (n);
            for (int i = 0; i < n; ++i)
                expected[(size_t)i] = single.process (x[(size_t)i], cutoffMod[(size_t)i],
                                                      resonanceMod[(size_t)i], env[(size_t)i]);
            block.process (x.data(), cutoffMod.data(), resonanceMod.data(), env.data(), actual.data(), n);

            EXPECT_EQ (actual, expected) << "type " << type << " routing " << routing;
            EXPECT_EQ (block.getFrequency(), single.getFrequency());
        }
}

TEST (DualFilterTest, BlockFormMatchesSampleBySampleAcrossSettingsAndModulation)
{
    // Every type (5 is not a type: it plays as LP12), with and without drive and resonance (also
    // modulated across zero, so the ladders' feedback comes and goes inside a chunk, or in steps, so
    // that some chunks hold one resonance throughout and some do not), the character
    // at its ends (one post stage off) and between, both routings, and the frequency still, moved
    // every sample by the envelope or the cutoff modulation, or moved in steps; in calls of odd
    // lengths, so chunks start anywhere.
    constexpr int n = 200;
    enum Motion
    {
        still,
        envelope,
        modulation,
        steps,
        pinned // moved so far that it rests at either end of the range for stretches
    };
    const std::vector<int> lengths{1, 7, 32, 33, 5, 64, 2, 31};

    for (const int motion : {still, envelope, modulation, steps, pinned})
    {
        Inputs in (n);
        for (int i = 0; i < n; ++i)
        {
            const float t = (float)i;
            in.env[(size_t)i] = motion == envelope ? std::exp (-t / 60.0f) : 0.5f;
            in.cutoffMod[(size_t)i] = motion == modulation ? 0.6f * std::sin (0.05f * t)
                                      : motion == pinned   ? 3.0f * std::sin (0.05f * t)
                                      : motion == steps    ? 0.25f * (float)((i / 9) % 3)
                                                           : 0.0f;
        }

        for (int type = 0; type <= 5; ++type)
            for (const float resonance : {0.0f, 0.7f, -1.0f, -2.0f})
                for (const float drive : {0.0f, 0.3f})
                    for (const float character : {0.0f, 0.4f, 1.0f})
                        for (const int routing : {0, 1})
                        {
                            for (int i = 0; i < n; ++i)
                                in.resonanceMod[(size_t)i] =
                                    resonance == -1.0f   ? std::sin (0.11f * (float)i)
                                    : resonance == -2.0f ? 0.5f * (float)((i / 13) % 2) // still, in steps
                                                         : 0.0f;

                            FilterSetup s{type, 700.0f, std::max (resonance, 0.0f), character, routing, drive,
                                          0.7f, 440.0f};
                            auto single = makeFilter (s);
                            single.setEnvAmount (0.35f);
                            single.setVelocityAmount (0.5f);
                            single.setVelocity (0.8f);
                            expectBlockMatchesSingle (
                                single, single, in, lengths,
                                "motion " + std::to_string (motion) + " type " + std::to_string (type) +
                                    " resonance " + std::to_string (resonance) + " drive " +
                                    std::to_string (drive) + " character " + std::to_string (character) +
                                    " routing " + std::to_string (routing));
                        }
    }
}

TEST (DualFilterTest, BlockFormMatchesSampleBySampleThroughNonFiniteValuesAndSettingChanges)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();

    // Non-finite input or modulation mid-chunk, modulation outside the fast exponentials' range,
    // and an input large enough to take the saturators off their fast range: the guard must clear
    // the states at exactly the sample the reference model clears them.
    struct Case
    {
        const char* what;
        int at;
        float x, cutoffMod, env;
    };
    const Case cases[] = {
        {"NaN input", 45, nan, 0.0f, 0.5f},
        {"infinite input", 40, inf, 0.0f, 0.5f},
        {"negative infinite input", 63, -inf, 0.0f, 0.5f},
        {"NaN cutoff modulation", 50, 0.1f, nan, 0.5f},
        {"NaN envelope", 33, 0.1f, 0.0f, nan},
        {"infinite envelope", 70, 0.1f, 0.0f, inf},
        {"huge cutoff modulation", 38, 0.1f, 200.0f, 0.5f},
        {"huge input", 52, 3.0e20f, 0.0f, 0.5f},
    };

    for (const auto& c : cases)
        for (int type = 0; type <= 4; ++type)
            for (const float character : {0.0f, 0.6f, 1.0f})
                for (const float drive : {0.0f, 0.2f})
                {
                    Inputs in (160);
                    for (size_t i = 0; i < in.env.size(); ++i)
                    {
                        // The frequency held in steps, then moving: the cached coefficients
                        // both reused and replaced.
                        in.env[i] = i < 80 ? 0.5f : 0.5f + 0.3f * std::sin (0.07f * (float)i);
                        in.cutoffMod[i] = (i / 10) % 2 == 0 ? 0.0f : 0.1f;
                    }
                    in.x[(size_t)c.at] = c.x;
                    in.cutoffMod[(size_t)c.at] = c.cutoffMod;
                    in.env[(size_t)c.at] = c.env;

                    auto single = makeFilter ({type, 1500.0f, 0.5f, character, 1, drive});
                    single.setEnvAmount (0.2f);
                    expectBlockMatchesSingle (single, single, in, {32, 13, 32},
                                              std::string (c.what) + " type " + std::to_string (type) +
                                                  " character " + std::to_string (character) + " drive " +
                                                  std::to_string (drive));
                }

    // Settings changed between calls (as per block): the coefficients cached by the block form
    // must follow a new type, character or rate as the reference model's do.
    Inputs in (32);
    auto block = makeFilter ({DualFilter::lp24, 1000.0f, 0.3f, 0.5f});
    DualFilterModel single (block);
    std::vector<float> expected (32), actual (32);
    const auto step = [&] (const std::string& what)
    {
        for (int i = 0; i < 32; ++i)
            expected[(size_t)i] = single.process (in.x[(size_t)i], 0.0f, 0.0f, 0.0f);
        block.process (in.x.data(), in.cutoffMod.data(), in.resonanceMod.data(), in.env.data(), actual.data(),
                       32);
        EXPECT_EQ (bitsOf (actual), bitsOf (expected)) << what;
    };

    step ("first");
    for (auto* f : {&single.settings, &block})
        f->setType (DualFilter::vowel);
    step ("vowel");
    for (auto* f : {&single.settings, &block})
        f->setType (DualFilter::lp24);
    step ("back to LP24");
    for (auto* f : {&single.settings, &block})
        f->setCharacter (0.1f);
    step ("new character");
    single.prepare (96000.0);
    block.prepare (96000.0);
    for (auto* f : {&single.settings, &block})
        f->setCharacter (0.1f);
    step ("new rate");
}
