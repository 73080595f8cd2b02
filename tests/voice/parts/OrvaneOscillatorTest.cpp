/*
 * Tests an oscillator with five waves, where wave 4 carries side saws, through makeOscillator
 * (seed 7, then prepare, wave and character) and render, which calls processRaw once per sample
 * with constant pulse-width modulation, pitch and FM. The checks cover the phase increment from
 * note, octave index, tune, pitch and FM with its limits, the measured pitch, pulse-width
 * clamping, zero DC for the pulse waves, switching off, the tone and warmth coefficients, seeded
 * start phases, the supersaw spread, and the treatment of non-finite settings and states. The
 * block form and processGroup must give the one-sample form's output bits, wrap flags and phases
 * for any piece length.
 */
#include "voice/parts/OrvaneOscillator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
OrvaneOscillator makeOscillator (double rate, int wave = 0, float character = 0.5f)
{
    OrvaneOscillator osc;
    osc.setSeed (7);
    osc.prepare (rate);
    // The int is cast straight to the wave enum; the tests use 0 to 4.
    osc.setWave ((OrvaneOscillator::Wave)wave);
    osc.setCharacter (character);
    return osc;
}

std::vector<float> render (OrvaneOscillator& osc, int n, float pwMod = 0.0f, float pitch = 0.0f,
                           float fm = 0.0f)
{
    std::vector<float> out ((size_t)n);
    for (auto& v : out)
        v = osc.processRaw (pwMod, pitch, fm);
    return out;
}

// Frequency from rising zero crossings over the whole signal, skipping the first second's start.
double measureFrequency (const std::vector<float>& x, double rate)
{
    // Between the first and last rising crossing lie crossings - 1 whole periods. Crossings at 10,
    // 110 and 210 at 44.1 kHz give 2 × 44100 / 200 = 441 Hz; fewer than two crossings give 0.
    int first = -1, last = -1, crossings = 0;
    for (size_t i = 1; i < x.size(); ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            if (first < 0)
                first = (int)i;
            last = (int)i;
            ++crossings;
        }
    return crossings > 1 ? (crossings - 1) * rate / (last - first) : 0.0;
}

// Averages the samples from index from on, so the start-up can be left out.
double mean (const std::vector<float>& x, size_t from)
{
    double sum = 0.0;
    for (size_t i = from; i < x.size(); ++i)
        sum += x[i];
    return sum / (double)(x.size() - from);
}
} // namespace

TEST (OrvaneOscillatorTest, PhaseIncrementFollowsNoteOctaveTuneModulationAndLimits)
{
    struct Case
    {
        const char* what;
        double rate;
        int octave;
        float tune, pitch, fm, expectedHz;
    };
    // Octave index 1 keeps the note, 2 doubles it, 0 halves it and 5 drops three octaves, while 9
    // falls back to the note. FM is linear: +0.5 gives 440 × 1.5 = 660 Hz, and -3 would give -880
    // Hz but is held at 1 Hz. The last case is capped at 0.49 × 44100 = 21609 Hz.
    const Case cases[] = {
        {"note at 44.1 kHz", 44100.0, 1, 0.0f, 0.0f, 0.0f, 440.0f},
        {"octave index 2 at 48 kHz", 48000.0, 2, 0.0f, 0.0f, 0.0f, 880.0f},
        {"octave index 0", 44100.0, 0, 0.0f, 0.0f, 0.0f, 220.0f},
        {"octave index 5 is Lo", 44100.0, 5, 0.0f, 0.0f, 0.0f, 55.0f},
        {"unknown octave index", 44100.0, 9, 0.0f, 0.0f, 0.0f, 440.0f},
        {"tune +1200 cents", 44100.0, 1, 1200.0f, 0.0f, 0.0f, 880.0f},
        {"pitch -12 semitones", 44100.0, 1, 0.0f, -12.0f, 0.0f, 220.0f},
        {"linear FM +0.5", 44100.0, 1, 0.0f, 0.0f, 0.5f, 660.0f},
        {"negative frequency from FM", 44100.0, 1, 0.0f, 0.0f, -3.0f, 1.0f},
        {"above 0.49 x rate", 44100.0, 4, 0.0f, 48.0f, 0.0f, 0.49f * 44100.0f},
    };

    for (const auto& c : cases)
    {
        auto osc = makeOscillator (c.rate);
        osc.setOctaveIndex (c.octave);
        osc.setTuneCents (c.tune);
        osc.noteOn (440.0f, false);
        // A note without a random start begins at phase 0.
        EXPECT_EQ (osc.getPhase(), 0.0f) << c.what;

        osc.processRaw (0.0f, c.pitch, c.fm);
        // After one sample the phase equals one increment, frequency over rate: 440 / 44100 ≈
        // 0.009977.
        EXPECT_NEAR (osc.getPhase(), c.expectedHz / c.rate, 2.0e-6) << c.what;
    }
}

TEST (OrvaneOscillatorTest, SawPlaysItsPitch)
{
    auto osc = makeOscillator (48000.0, 0, 0.0f);
    osc.noteOn (261.63f, false);
    EXPECT_NEAR (measureFrequency (render (osc, 48000), 48000.0), 261.63, 0.05);
    // The second render continues the same oscillator 7 semitones up: 261.63 × 2^(7/12) ≈ 391.99
    // Hz.
    EXPECT_NEAR (measureFrequency (render (osc, 48000, 0.0f, 7.0f), 48000.0),
                 261.63 * std::pow (2.0, 7.0 / 12.0), 0.05);
}

TEST (OrvaneOscillatorTest, PulseWidthAndItsModulationAreHeldInRange)
{
    struct Case
    {
        float width, mod, equivalentWidth;
    };

    // Width plus modulation is held to [0.01, 0.99]: 0.5 + 0.9 = 1.4 reads as 0.99 and 0.5 - 0.8 =
    // -0.3 as 0.01. A set width of 1.5 or -1 is held the same way without modulation.
    for (const auto& c : {Case{0.5f, 0.9f, 0.99f}, Case{0.5f, -0.8f, 0.01f}, Case{1.5f, 0.0f, 0.99f},
                          Case{-1.0f, 0.0f, 0.01f}})
    {
        auto a = makeOscillator (44100.0, 2);
        auto b = makeOscillator (44100.0, 2);
        a.setPulseWidth (c.width);
        b.setPulseWidth (c.equivalentWidth);
        a.noteOn (330.0f, false);
        b.noteOn (330.0f, false);
        EXPECT_EQ (render (a, 500, c.mod), render (b, 500)) << c.width << " + " << c.mod;
    }
}

TEST (OrvaneOscillatorTest, WavesWithAPulseCarryNoDcOffset)
{
    for (const int wave : {2, 3})
        for (const float width : {0.1f, 0.5f, 0.8f})
        {
            auto osc = makeOscillator (44100.0, wave, 1.0f); // character 1: no warmth saturation
            osc.setPulseWidth (width);
            osc.noteOn (441.0f, false); // exactly 100 samples per cycle
            // The first 4410 samples, a tenth of a second, are left out of the average.
            EXPECT_NEAR (mean (render (osc, 44100), 4410), 0.0, 0.01)
                << "wave " << wave << " width " << width;
        }
}

TEST (OrvaneOscillatorTest, SwitchedOffGivesSilenceAndKeepsItsPhase)
{
    auto osc = makeOscillator (44100.0);
    osc.noteOn (440.0f, false);
    render (osc, 10);
    const float phase = osc.getPhase();

    osc.setOn (false);
    // While off, the output is exact zeros and the phase stands still; switched on again, one
    // sample advances it by 440 / 44100.
    EXPECT_EQ (render (osc, 100), std::vector<float> (100, 0.0f));
    EXPECT_EQ (osc.getPhase(), phase);

    osc.setOn (true);
    osc.processRaw (0.0f, 0.0f, 0.0f);
    EXPECT_NEAR (osc.getPhase(), phase + 440.0f / 44100.0f, 1.0e-6f);
}

TEST (OrvaneOscillatorTest, StageCoefficientsFollowCharacterAndRate)
{
    struct Case
    {
        double rate;
        float character, tone, warmth;
    };
    // Warmth is 0.44 at 44.1 kHz whatever the character, and tone runs from 1 at character 0 to
    // 0.55 at character 1. At 88.2 kHz each becomes 1 - √(1 - c), so two steps at the doubled rate
    // decay as much as one at 44.1 kHz: (1 - c')² = 1 - c.
    const Case cases[] = {
        {44100.0, 0.0f, 1.0f, 0.44f},
        {44100.0, 1.0f, 0.55f, 0.44f},
        {88200.0, 1.0f, 1.0f - std::sqrt (0.45f), 1.0f - std::sqrt (0.56f)},
    };

    for (const auto& c : cases)
    {
        auto osc = makeOscillator (c.rate, 0, c.character);
        EXPECT_NEAR (osc.getToneCoefficient(), c.tone, 1.0e-6f) << c.rate << " " << c.character;
        EXPECT_NEAR (osc.getWarmthCoefficient(), c.warmth, 1.0e-6f) << c.rate;
    }

    // A character change after prepare recomputes the tone coefficient at the prepared rate.
    auto osc = makeOscillator (88200.0, 0, 0.0f);
    osc.setCharacter (1.0f);
    // makeOscillator has already prepared at 88.2 kHz with character 0, so this later change must
    // use that rate.
    EXPECT_NEAR (osc.getToneCoefficient(), 1.0f - std::sqrt (0.45f), 1.0e-6f);
}

TEST (OrvaneOscillatorTest, RandomStartPhasesAreRepeatableWithASeed)
{
    auto a = makeOscillator (44100.0, 4);
    auto b = makeOscillator (44100.0, 4);
    a.noteOn (200.0f, true);
    b.noteOn (200.0f, true);

    // A random start gives a phase above 0, and the same seed gives both oscillators the same
    // phase and the same output.
    EXPECT_GT (a.getPhase(), 0.0f);
    EXPECT_EQ (a.getPhase(), b.getPhase());
    EXPECT_EQ (render (a, 256), render (b, 256));

    // The side phases are drawn even without a random main phase.
    a.noteOn (200.0f, false);
    EXPECT_EQ (a.getPhase(), 0.0f);
    // The second note's side phases come from a's generator, which has moved on, so they differ
    // from b's first draw.
    EXPECT_NE (a.getSidePhase (0), b.getSidePhase (0));
}

TEST (OrvaneOscillatorTest, SupersawSpreadFollowsPulseWidth)
{
    // The outer side saws run at (1 -+ d) times the centre with d = width^1.6 x 0.048.
    for (const float width : {0.01f, 0.5f, 0.99f})
    {
        auto osc = makeOscillator (44100.0, 4);
        osc.setPulseWidth (width);
        osc.noteOn (441.0f, false);
        const float before0 = osc.getSidePhase (0), before5 = osc.getSidePhase (5);
        osc.processRaw (0.0f, 0.0f, 0.0f);

        // Wraps the difference into [0, 1) so a crossing of 1 still reads as one step. At 441 Hz
        // the centre step is 0.01; width 0.5 gives d = 0.5^1.6 × 0.048 ≈ 0.0158, so side saw 0
        // steps about 0.009842.
        const auto step = [] (float after, float before) { return std::fmod (after - before + 1.0f, 1.0f); };
        const float d = std::pow (width, 1.6f) * 0.048f;
        EXPECT_NEAR (step (osc.getSidePhase (0), before0), (1.0f - d) * 0.01f, 1.0e-6f) << width;
        EXPECT_NEAR (step (osc.getSidePhase (5), before5), (1.0f + d) * 0.01f, 1.0e-6f) << width;
    }
}

TEST (OrvaneOscillatorTest, SupersawSidePhasesStayInRangeAndItsOutputIsCentred)
{
    for (const float width : {0.01f, 0.99f})
    {
        auto osc = makeOscillator (44100.0, 4, 1.0f);
        osc.setPulseWidth (width);
        // 3000 Hz raised 36 semitones in the second half is 24 kHz, past half the rate, so the
        // caps on the increments decide the output there.
        osc.noteOn (3000.0f, true);

        std::vector<float> out;
        for (int i = 0; i < 44100; ++i)
        {
            // Full upward pitch and pulse-width modulation push the side increments to their cap.
            out.push_back (osc.processRaw (0.5f, i < 22050 ? 0.0f : 36.0f, 0.0f));
            for (int k = 0; k < OrvaneOscillator::numSideSaws; ++k)
                ASSERT_TRUE (osc.getSidePhase (k) >= 0.0f && osc.getSidePhase (k) < 1.0f) << i;
            ASSERT_TRUE (std::isfinite (out.back()));
        }

        EXPECT_NEAR (mean (out, 2000), 0.0, 0.01) << width;
    }
}

// The block form against the one-sample form: every wave with pulse-width modulation, pitch and
// FM that rest at exactly 0 (and -0) for stretches and move elsewhere, out-of-range pitch and FM
// that drive the frequency below 1 Hz, restarts of the phase, three characters, a crooked
// triangle, the oscillator switched off, and pieces of every length from 1 to 37. Output bits,
// wrap flags and the phases left behind must all agree.
TEST (OrvaneOscillatorTest, BlockFormGivesTheOneSampleFormsBits)
{
    constexpr int length = 3000;
    std::vector<float> pwMod (length), pitch (length), fm (length);
    std::vector<std::uint8_t> resets (length);

    for (int i = 0; i < length; ++i)
    {
        const float t = (float)i;
        pwMod[(size_t)i] = i < 400 ? 0.0f : 0.7f * std::sin (t * 0.013f);
        // Every third 250-sample block rests at zero, alternating +0 and -0: samples 0–249 get +0,
        // 750–999 get -0, 1500–1749 get +0 again. The other blocks move smoothly within ±7
        // semitones.
        pitch[(size_t)i] =
            (i / 250) % 3 == 0 ? ((i / 250) % 2 == 0 ? 0.0f : -0.0f) : 7.0f * std::sin (t * 0.002f);
        fm[(size_t)i] = (i / 300) % 2 == 0 ? 0.0f : 0.8f * std::sin (t * 0.05f);
        // Restarts fall at sample 0 and wherever i % 97 == 5: 5, 102, 199 and so on.
        resets[(size_t)i] = i % 97 == 5 || i == 0 ? 1 : 0;
    }

    // A pitch off the note that stands still (its factor is computed once per piece).
    for (int i = 1800; i < 1900; ++i)
        pitch[(size_t)i] = 5.0f;

    // Beyond the usual ranges: a pitch far above the top, FM that stops or reverses the frequency.
    for (int i = 2500; i < 2520; ++i)
        pitch[(size_t)i] = 2000.0f;
    // With linear FM, -1 gives a frequency of zero and -3 gives minus twice the note.
    for (int i = 2600; i < 2620; ++i)
        fm[(size_t)i] = i < 2610 ? -1.0f : -3.0f;

    struct Case
    {
        int wave;
        float character, shape;
        bool on;
    };

    // Five waves times three characters make 15 cases, and three more add an uneven shape and a
    // switched-off oscillator: 18 in all, each run with three array choices.
    std::vector<Case> cases;
    for (int wave = 0; wave <= 4; ++wave)
        for (const float character : {0.0f, 0.5f, 1.0f})
            cases.push_back ({wave, character, 0.5f, true});
    cases.push_back ({1, 0.3f, 0.2f, true});
    cases.push_back ({3, 0.7f, 0.8f, true});
    cases.push_back ({2, 0.5f, 0.5f, false});

    const auto bitsOf = [] (float v)
    {
        std::uint32_t b;
        std::memcpy (&b, &v, sizeof b);
        return b;
    };

    // Restarts and wrap flags asked for together and each alone (the voice asks for one or the
    // other).
    struct Arrays
    {
        bool restarts, flags;
    };

    for (const auto& c : cases)
        for (const auto arrays : {Arrays{true, true}, Arrays{true, false}, Arrays{false, true}})
        {
            OrvaneOscillator one = makeOscillator (48000.0, c.wave, c.character);
            one.setShape (c.shape);
            one.setPulseWidth (0.3f);
            one.setTuneCents (-13.0f);
            one.setOn (c.on);
            one.noteOn (329.6f, true);
            // Copied after noteOn, so both start with the same random main and side phases.
            OrvaneOscillator block = one;

            std::vector<float> expected (length), actual (length);
            std::vector<std::uint8_t> expectedWraps (length), actualWraps (length);

            for (size_t i = 0; i < (size_t)length; ++i)
            {
                // The restart comes before the sample, matching a reset flag at the same index in
                // the block form.
                if (arrays.restarts && resets[i] != 0)
                    one.resetPhase();

                const float before = one.getPhase();
                expected[i] = one.processRaw (pwMod[i], pitch[i], fm[i]);
                // A wrap shows as the phase going down across a sample.
                expectedWraps[i] = one.getPhase() < before ? 1 : 0;
            }

            // Pieces grow 1, 2, …, 37 and start again at 1, and n trims the last one to what is
            // left, so pieces cross the restarts, wraps and zero stretches at many offsets.
            for (int done = 0, piece = 1; done < length; done += piece, piece = piece % 37 + 1)
            {
                const int n = std::min (piece, length - done);
                block.process (pwMod.data() + done, pitch.data() + done, fm.data() + done,
                               arrays.restarts ? resets.data() + done : nullptr, actual.data() + done,
                               arrays.flags ? actualWraps.data() + done : nullptr, n);
            }

            const auto what = ::testing::Message()
                              << "wave " << c.wave << " character " << c.character << " shape " << c.shape
                              << (c.on ? "" : " off") << (arrays.restarts ? " restarts" : "")
                              << (arrays.flags ? " flags" : "");

            for (size_t i = 0; i < (size_t)length; ++i)
            {
                ASSERT_EQ (bitsOf (actual[i]), bitsOf (expected[i])) << what << ", sample " << i;
                if (arrays.flags)
                {
                    // A switched-off oscillator must report no wraps.
                    ASSERT_EQ (actualWraps[i], c.on ? expectedWraps[i] : 0) << what << ", sample " << i;
                }
            }

            EXPECT_EQ (bitsOf (block.getPhase()), bitsOf (one.getPhase())) << what;
            for (int k = 0; k < OrvaneOscillator::numSideSaws; ++k)
                EXPECT_EQ (bitsOf (block.getSidePhase (k)), bitsOf (one.getSidePhase (k))) << what;

            // Without restarts or wrap flags, continuing from the same state.
            for (int i = 0; i < 45; ++i)
                expected[(size_t)i] =
                    one.processRaw (pwMod[(size_t)i + 1000], pitch[(size_t)i + 1000], fm[(size_t)i + 1000]);

            block.process (pwMod.data() + 1000, pitch.data() + 1000, fm.data() + 1000, nullptr, actual.data(),
                           nullptr, 45);

            for (size_t i = 0; i < 45; ++i)
                ASSERT_EQ (bitsOf (actual[i]), bitsOf (expected[i])) << what << ", continued sample " << i;
        }
}

TEST (OrvaneOscillatorTest, SettingsThatAreNotFiniteReadAsTheirDefaults)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();

    struct Case
    {
        const char* name;
        // A pointer to a setter taking a float, so every setting goes through the same loop.
        void (OrvaneOscillator::*set) (float) noexcept;
        float fallback;
    };

    for (const auto& c : {Case{"pulse width", &OrvaneOscillator::setPulseWidth, 0.5f},
                          Case{"tune", &OrvaneOscillator::setTuneCents, 0.0f},
                          Case{"shape", &OrvaneOscillator::setShape, 0.5f},
                          Case{"character", &OrvaneOscillator::setCharacter, 0.5f}})
        for (const float bad : {nan, inf, -inf})
        {
            auto a = makeOscillator (44100.0, 3, 0.3f);
            auto b = makeOscillator (44100.0, 3, 0.3f);
            (a.*c.set) (bad);
            (b.*c.set) (c.fallback);
            a.noteOn (330.0f, false);
            b.noteOn (330.0f, false);
            EXPECT_EQ (render (a, 300), render (b, 300)) << c.name << " " << bad;
        }
}

// The tone and warmth states run on from note to note; a non-finite modulation that reached them
// must not silence every later note.
TEST (OrvaneOscillatorTest, ANoteClearsAToneOrWarmthStateThatIsNotFinite)
{
    auto poisoned = makeOscillator (44100.0);
    poisoned.noteOn (220.0f, false);
    // A NaN pitch for 50 samples reaches the running states, and the next sample, at pitch 0, is
    // still NaN.
    render (poisoned, 50, 0.0f, std::numeric_limits<float>::quiet_NaN());
    ASSERT_TRUE (std::isnan (render (poisoned, 1)[0]));

    auto fresh = makeOscillator (44100.0);
    // Only the new note can make the poisoned oscillator match a fresh one.
    poisoned.noteOn (440.0f, false);
    fresh.noteOn (440.0f, false);
    EXPECT_EQ (render (poisoned, 300), render (fresh, 300));
}

// Oscillators run together (those of the first one's kind side by side, eight at a time, the rest
// alone) must each give the bits of their own one-sample form: sixteen oscillators of mixed waves,
// warmth on and off, one switched off, each with inputs of its own (restarts and wrap flags for
// some, a width that stands and moves, FM that reverses the frequency, a NaN), in pieces of 1 to
// 37 samples. Together go nine supersaws with warmth (eight, then one alone), three without, or
// nine of the other waves with warmth.
TEST (OrvaneOscillatorTest, OscillatorsRunTogetherGiveTheOneSampleFormsBits)
{
    struct Mix
    {
        int characterOffset;
        bool supersawsFirst;
    };

    for (const auto mix : {Mix{0, true}, Mix{2, true}, Mix{0, false}})
    {
        const int characterOffset = mix.characterOffset;
        SCOPED_TRACE (::testing::Message()
                      << "character offset " << characterOffset
                      << (mix.supersawsFirst ? ", supersaws first" : ", other waves first"));
        constexpr int numOscillators = 16, length = 1500;
        const float nan = std::numeric_limits<float>::quiet_NaN();

        struct Lane
        {
            OrvaneOscillator one, together;
            std::vector<float> pwMod, pitch, fm, expected, actual;
            std::vector<std::uint8_t> resets, expectedWraps, actualWraps;
            bool restarts = false, flags = false;
        };

        std::vector<Lane> lanes ((size_t)numOscillators);

        for (int j = 0; j < numOscillators; ++j)
        {
            auto& lane = lanes[(size_t)j];
            // With supersaws first, every j with j % 4 == 3 takes wave (j / 4) % 4 (0, 1, 2, 3 for
            // j = 3, 7, 11, 15) and the other twelve are supersaws. Otherwise those four are
            // supersaws and the rest take j % 4.
            const int wave = mix.supersawsFirst ? (j % 4 == 3 ? (j / 4) % 4 : 4) : (j % 4 == 3 ? 4 : j % 4);
            constexpr float characters[] = {0.5f, 0.0f, 1.0f, 0.3f, 0.5f};
            // The offset shifts which oscillator gets which of the five characters, changing which
            // ones run with warmth.
            lane.one = makeOscillator (48000.0, wave, characters[(j + characterOffset) % 5]);
            // Each oscillator gets its own seed before noteOn, whose random start (for j % 3 != 1)
            // draws on it.
            lane.one.setSeed (11 + j);
            lane.one.setPulseWidth (0.2f + 0.05f * (float)j);
            lane.one.setTuneCents (-30.0f + 9.0f * (float)j);
            lane.one.setOn (j != 6);
            lane.one.noteOn (110.0f * (1.0f + 0.37f * (float)j), j % 3 != 1);
            // The copy is taken after noteOn, so both forms start from the same phases.
            lane.together = lane.one;
            lane.restarts = j % 2 == 0;
            lane.flags = j % 3 == 0;

            for (auto* v : {&lane.pwMod, &lane.pitch, &lane.fm, &lane.expected, &lane.actual})
                v->resize ((size_t)length);
            for (auto* v : {&lane.resets, &lane.expectedWraps, &lane.actualWraps})
                v->resize ((size_t)length);

            for (int i = 0; i < length; ++i)
            {
                // The time offset of 17 samples per oscillator keeps the lanes' modulations apart.
                const float t = (float)i + 17.0f * (float)j;
                lane.pwMod[(size_t)i] = (i / 200) % 2 == 0 ? 0.1f : 0.6f * std::sin (t * 0.011f);
                lane.pitch[(size_t)i] = (i / 300) % 2 == 0 ? 0.0f : 5.0f * std::sin (t * 0.003f);
                lane.fm[(size_t)i] = (i / 150) % 3 == 0 ? 0.0f : 0.9f * std::sin (t * 0.07f);
                lane.resets[(size_t)i] = (i + j) % 89 == 3 ? 1 : 0;
            }

            for (int i = 900; i < 920; ++i)
                lane.fm[(size_t)i] = -2.5f; // the frequency reversed: held to 1 Hz
        }

        // NaNs go into single lanes only, and the bit comparison checks that every other lane is
        // left untouched.
        lanes[2].fm[1000] = nan;
        lanes[4].pwMod[1100] = nan;

        // The reference runs each oscillator alone through the one-sample form, restarting before
        // the sample and reading wraps from a falling phase.
        for (auto& lane : lanes)
            for (size_t i = 0; i < (size_t)length; ++i)
            {
                if (lane.restarts && lane.resets[i] != 0)
                    lane.one.resetPhase();

                const float before = lane.one.getPhase();
                lane.expected[i] = lane.one.processRaw (lane.pwMod[i], lane.pitch[i], lane.fm[i]);
                lane.expectedWraps[i] = lane.one.getPhase() < before ? 1 : 0;
            }

        for (int done = 0, piece = 1; done < length; done += piece, piece = piece % 37 + 1)
        {
            const int n = std::min (piece, length - done);
            // Jobs are rebuilt for every piece, each pointer advanced by done; a lane without
            // restarts or flags passes null for them.
            std::vector<OrvaneOscillator::Job> jobs;

            for (auto& lane : lanes)
                jobs.push_back ({&lane.together, lane.pwMod.data() + done, lane.pitch.data() + done,
                                 lane.fm.data() + done, lane.restarts ? lane.resets.data() + done : nullptr,
                                 lane.actual.data() + done,
                                 lane.flags ? lane.actualWraps.data() + done : nullptr});

            // All sixteen oscillators advance n samples in one call.
            OrvaneOscillator::processGroup (jobs.data(), (int)jobs.size(), n);
        }

        const auto bitsOf = [] (float v)
        {
            std::uint32_t b;
            std::memcpy (&b, &v, sizeof b);
            return b;
        };

        for (int j = 0; j < numOscillators; ++j)
        {
            const auto& lane = lanes[(size_t)j];

            for (size_t i = 0; i < (size_t)length; ++i)
            {
                ASSERT_EQ (bitsOf (lane.actual[i]), bitsOf (lane.expected[i]))
                    << "oscillator " << j << ", sample " << i;
                if (lane.flags)
                {
                    // A switched-off oscillator must leave its wrap flags at 0.
                    ASSERT_EQ (lane.actualWraps[i], lane.one.isOn() ? lane.expectedWraps[i] : 0)
                        << "oscillator " << j << ", sample " << i;
                }
            }

            EXPECT_EQ (bitsOf (lane.together.getPhase()), bitsOf (lane.one.getPhase())) << "oscillator " << j;
            for (int k = 0; k < OrvaneOscillator::numSideSaws; ++k)
                EXPECT_EQ (bitsOf (lane.together.getSidePhase (k)), bitsOf (lane.one.getSidePhase (k)))
                    << "oscillator " << j << ", side saw " << k;
        }

        // The output is not all NaN past the NaNs (the test would not show much otherwise).
        EXPECT_FALSE (std::isnan (lanes[0].actual[(size_t)length - 1]));
    }
}
