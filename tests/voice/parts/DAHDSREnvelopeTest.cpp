/*
 * Tests DAHDSREnvelope by driving it through trigger(), process(), release() and setParameters(),
 * and reading getStage(), getLevel() and getStageTime() after each sample. The tests cover the
 * shapes of attack, decay and release, the declick wait on retrigger, zero-length stages, the loop
 * modes and live sustain changes. The last test runs three envelopes side by side in every
 * scenario: one per sample, one through the array process() in chunks, and one through skip(). It
 * requires bit-identical output and state from all three. The small helpers build an envelope at
 * 48 kHz and run it while it stays in a stage.
 */
#include "voice/parts/DAHDSREnvelope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
// Default rate for makeEnvelope and for SideBySideCase; the sample counts in the tests assume it,
// so 1 ms is 48 samples.
constexpr double rate = 48000.0;

// Times are in milliseconds and sustain is a level. Loop picks one of the modes 0 to 3 tested
// below, and curve sets the decay's character amount.
DAHDSREnvelope makeEnvelope (float delayMs, float attackMs, float holdMs, float decayMs, float sustain,
                             float releaseMs, int loop = 0, float curve = 0.0f)
{
    DAHDSREnvelope env;
    env.prepare (rate);
    env.setParameters (delayMs, attackMs, holdMs, decayMs, sustain, releaseMs, loop);
    env.setCurveAmount (curve);
    return env;
}

// Runs until the envelope leaves `stage`; returns how many samples that took (capped).
int runWhile (DAHDSREnvelope& env, EnvStage stage, int cap = 10000000)
{
    int n = 0;
    // The cap keeps a stage that never ends from hanging the test; in that case the returned count
    // equals the cap.
    while (env.getStage() == stage && n < cap)
    {
        env.process();
        ++n;
    }
    return n;
}

// Advances the envelope by n samples and returns each process() output.
std::vector<float> render (DAHDSREnvelope& env, int n)
{
    std::vector<float> out ((size_t)n);
    for (auto& v : out)
        v = env.process();
    return out;
}
} // namespace

TEST (DAHDSREnvelopeTest, FreshTriggerEntersAttackOnFirstSampleAndRisesFromTheSecond)
{
    // A 10 ms attack at 48 kHz is 480 samples; the delay is 0.
    auto env = makeEnvelope (0.0f, 10.0f, 0.0f, 100.0f, 0.5f, 100.0f);
    env.trigger();

    // The first process() after trigger() returns 0 and only moves the envelope into Attack; the
    // level starts rising on the next sample.
    EXPECT_EQ (env.process(), 0.0f);
    EXPECT_EQ (env.getStage(), EnvStage::Attack);
    EXPECT_GT (env.process(), 0.0f);
}

TEST (DAHDSREnvelopeTest, AttackFollowsNormalisedExponentialAndHoldsOneSampleAtFullLevel)
{
    // 10 ms at 48 kHz: 480 attack samples; half-way the level is (1 - e^-0.5) / (1 - e^-1).
    auto env = makeEnvelope (0.0f, 10.0f, 0.0f, 100.0f, 0.5f, 100.0f);
    env.trigger();
    env.process(); // enters Attack

    const auto attack = render (env, 240);
    // With x = t / attack the expected level is (1 − e^(−x)) / (1 − e^(−1)). At x = 0.5 that is
    // 0.3935 / 0.6321 ≈ 0.6225.
    EXPECT_NEAR (attack.back(), (1.0f - std::exp (-0.5f)) / (1.0f - std::exp (-1.0f)), 2.0e-4f);

    // The rest of the attack plus the 240 samples already played must make 480 ± 1.
    const int remaining = runWhile (env, EnvStage::Attack);
    EXPECT_NEAR (240 + remaining, 480, 1);

    // Hold time 0 still plays one sample at 1 before the decay.
    EXPECT_EQ (env.getStage(), EnvStage::Hold);
    // The hold plays exactly 1.0, not a value near it.
    EXPECT_EQ (env.process(), 1.0f);
    EXPECT_EQ (env.getStage(), EnvStage::Decay);
}

TEST (DAHDSREnvelopeTest, DecayCurveFollowsCharacter)
{
    struct Case
    {
        float curve, exponentMix; // expected y at x = 0.5
    };
    // The expected decay shape is y = x^0.42 at curve 0 and x^0.3 at curve 1. At curve 0.5 it is
    // the mean of those two outputs, not a blended exponent. The level is 1 − (1 − sustain)·y, so
    // with sustain 0.2 and x = 0.5 it is 1 − 0.8·0.747 ≈ 0.402 at curve 0.
    const Case cases[] = {{0.0f, std::pow (0.5f, 0.42f)},
                          {1.0f, std::pow (0.5f, 0.3f)},
                          {0.5f, 0.5f * std::pow (0.5f, 0.42f) + 0.5f * std::pow (0.5f, 0.3f)}};

    for (const auto& c : cases)
    {
        auto env = makeEnvelope (0.0f, 0.5f, 0.0f, 100.0f, 0.2f, 100.0f, 0, c.curve);
        env.trigger();
        // Running out Delay, Attack and Hold in turn puts the render exactly at the first decay
        // sample, whatever each stage's length.
        runWhile (env, EnvStage::Delay);
        runWhile (env, EnvStage::Attack);
        runWhile (env, EnvStage::Hold);

        // 100 ms decay at 48 kHz: 4800 samples, half-way after 2400.
        const auto decay = render (env, 2400);
        EXPECT_NEAR (decay.back(), 1.0f - 0.8f * c.exponentMix, 2.0e-4f) << "curve " << c.curve;

        runWhile (env, EnvStage::Decay);
        EXPECT_EQ (env.getStage(), EnvStage::Sustain);
        EXPECT_FLOAT_EQ (env.process(), 0.2f);
    }
}

TEST (DAHDSREnvelopeTest, ReleaseFallsFromTheReachedLevelToExactlyZero)
{
    // Release during the attack starts from the level reached there, not from 1.
    auto env = makeEnvelope (0.0f, 100.0f, 0.0f, 100.0f, 0.5f, 20.0f);
    env.trigger();
    // 1000 samples of a 4800-sample (100 ms) attack, so the envelope is still rising and below 1.
    render (env, 1000);
    const float start = env.getLevel();
    ASSERT_EQ (env.getStage(), EnvStage::Attack);

    env.release();
    const auto release = render (env, 480); // 20 ms at 48 kHz, half-way
    // From a level L the expected curve is L·(e^(−5x) − e^(−5)) / (1 − e^(−5)), which reaches 0 at
    // x = 1. At x = 0.5 it gives about 0.0759·L.
    const float expected = (std::exp (-2.5f) - std::exp (-5.0f)) * start / (1.0f - std::exp (-5.0f));
    EXPECT_NEAR (release.back(), expected, 2.0e-4f);

    const int remaining = runWhile (env, EnvStage::Release);
    // 20 ms is 960 samples in all.
    EXPECT_NEAR (480 + remaining, 960, 1);
    EXPECT_EQ (env.getStage(), EnvStage::Idle);
    // The level must end at exactly 0, with no small residue left over.
    EXPECT_EQ (env.getLevel(), 0.0f);
    EXPECT_EQ (env.process(), 0.0f);
}

TEST (DAHDSREnvelopeTest, ReleaseWhileIdleOrReleasingChangesNothing)
{
    // With sustain 1 and 1 ms stages, the level settles and holds at 1.
    auto env = makeEnvelope (0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 50.0f);
    env.release();
    EXPECT_EQ (env.getStage(), EnvStage::Idle);

    env.trigger();
    render (env, 1000); // sustaining at 1
    env.release();
    render (env, 100);
    const float level = env.getLevel();
    // The stage time is in seconds in the current stage and grows by 1/48000 each sample, as
    // checked below.
    const float time = env.getStageTime();

    env.release(); // must not restart the release from the current level
    EXPECT_EQ (env.getStageTime(), time);
    env.process();
    EXPECT_LT (env.getLevel(), level);
    EXPECT_NEAR (env.getStageTime(), time + 1.0f / 48000.0f, 1.0e-6f);
}

TEST (DAHDSREnvelopeTest, RetriggerFromFullLevelWaitsForTheDeclickBeforeAttacking)
{
    // A delay time that has long passed does not matter: the 1.5 ms pull must first bring the
    // level under 0.001, (1 - dt / 1.5 ms)^n < 0.001.
    auto env = makeEnvelope (1.0f, 5.0f, 0.0f, 10.0f, 1.0f, 100.0f);
    // Delay 1 ms, attack 5 ms and decay 10 ms with sustain 1: 2000 samples reach Sustain at level
    // 1.
    env.trigger();
    render (env, 2000);
    ASSERT_EQ (env.getStage(), EnvStage::Sustain);
    ASSERT_EQ (env.getLevel(), 1.0f);

    env.trigger();
    // The pull removes dt / 1.5 ms = 1/72 of the level each sample. The wait is ceil(ln 0.001 /
    // ln(1 − 1/72)) ≈ 494 samples, far longer than the 1 ms delay.
    const float pull = (1.0f / 48000.0f) / 0.0015f;
    const int expected = (int)std::ceil (std::log (0.001) / std::log (1.0 - pull));
    const int waited = runWhile (env, EnvStage::Delay);
    EXPECT_NEAR (waited, expected, 1);
    EXPECT_LT (env.getLevel(), 0.001f);
    EXPECT_GT (env.getLevel(), 0.0f); // the attack starts from the residual level

    // A fresh envelope only waits out its delay time: 5 ms = 240 samples.
    auto fresh = makeEnvelope (5.0f, 5.0f, 0.0f, 100.0f, 1.0f, 100.0f);
    fresh.trigger();
    // 5 ms is 240 samples at 48 kHz.
    EXPECT_NEAR (runWhile (fresh, EnvStage::Delay), 240, 1);
}

TEST (DAHDSREnvelopeTest, ZeroLengthStagesActAsHalfAMillisecond)
{
    // Zero-length attack, decay and release must give exactly the same samples as 0.5 ms ones;
    // delay and hold are 0 in both.
    auto zero = makeEnvelope (0.0f, 0.0f, 0.0f, 0.0f, 0.3f, 0.0f);
    auto half = makeEnvelope (0.0f, 0.5f, 0.0f, 0.5f, 0.3f, 0.5f);

    for (auto* env : {&zero, &half})
        env->trigger();

    EXPECT_EQ (render (zero, 200), render (half, 200));

    zero.release();
    half.release();
    // A 0.5 ms release is 24 samples, so both envelopes are Idle well within the 40 rendered.
    EXPECT_EQ (render (zero, 40), render (half, 40));
    EXPECT_EQ (zero.getStage(), EnvStage::Idle);
}

TEST (DAHDSREnvelopeTest, LoopModesRepeatAttackAndDecayWithoutReachingSustain)
{
    // Loop 1 goes from Decay back to Attack, and loops 2 and 3 go back to Delay. No loop may reach
    // Sustain while the note is held.
    struct Case
    {
        int loop;
        EnvStage afterDecay;
    };

    for (const auto& c : {Case{1, EnvStage::Attack}, Case{2, EnvStage::Delay}, Case{3, EnvStage::Delay}})
    {
        // Attack and decay are 96 samples each, so a cycle is about 200 samples and 48000 samples
        // give far more than 10 decays.
        auto env = makeEnvelope (0.0f, 2.0f, 0.0f, 2.0f, 0.5f, 10.0f, c.loop);
        env.trigger();

        int decays = 0;
        EnvStage previous = env.getStage();

        for (int i = 0; i < 48000; ++i)
        {
            env.process();
            ASSERT_NE (env.getStage(), EnvStage::Sustain) << "loop " << c.loop;

            // Counts each exit from Decay and checks which stage it leads to.
            if (previous == EnvStage::Decay && env.getStage() != EnvStage::Decay)
            {
                EXPECT_EQ (env.getStage(), c.afterDecay) << "loop " << c.loop;
                ++decays;
            }
            previous = env.getStage();
        }

        EXPECT_GT (decays, 10) << "loop " << c.loop;

        // Release still breaks out of the loop and ends in Idle.
        env.release();
        runWhile (env, EnvStage::Release);
        EXPECT_EQ (env.getStage(), EnvStage::Idle);
    }
}

TEST (DAHDSREnvelopeTest, SustainFollowsAChangedSettingAtOnce)
{
    // With 1 ms stages, 500 samples are enough to reach Sustain.
    auto env = makeEnvelope (0.0f, 1.0f, 0.0f, 1.0f, 0.6f, 10.0f);
    env.trigger();
    render (env, 500);
    ASSERT_EQ (env.getStage(), EnvStage::Sustain);

    // Only the sustain changes; the very next sample must be the new level, with no glide.
    env.setParameters (0.0f, 1.0f, 0.0f, 1.0f, 0.25f, 10.0f, 0);
    EXPECT_EQ (env.process(), 0.25f);
}

namespace
{
// Compares the raw bits of floats, so −0 and +0 differ and no tolerance hides a rounding
// difference.
std::uint32_t bitsOf (float v)
{
    std::uint32_t b;
    std::memcpy (&b, &v, sizeof b);
    return b;
}

// One full parameter set, fed to setParameters and setCurveAmount.
struct Settings
{
    float delayMs, attackMs, holdMs, decayMs, sustain, releaseMs;
    int loop = 0;
    float curve = 0.0f;
};

enum class Act
{
    none,
    trigger,
    release,
    change // switch to the case's second settings
};

struct Step
{
    Act act;
    int samples; // run this many after the act
};

// A named scenario: the starting settings, the settings that Act::change switches to, a run of
// acts each followed by a sample count, and the sample rate.
struct SideBySideCase
{
    const char* name;
    Settings settings, changed;
    std::vector<Step> steps;
    double sampleRate = rate;
};

// Sets parameters as makeEnvelope does, but leaves prepare() to the caller.
void apply (DAHDSREnvelope& env, const Settings& s)
{
    env.setParameters (s.delayMs, s.attackMs, s.holdMs, s.decayMs, s.sustain, s.releaseMs, s.loop);
    env.setCurveAmount (s.curve);
}

// Act::none does nothing, so a step can just run samples, for example before any trigger.
void act (DAHDSREnvelope& env, Act a, const SideBySideCase& c)
{
    if (a == Act::trigger)
        env.trigger();
    else if (a == Act::release)
        env.release();
    else if (a == Act::change)
        apply (env, c.changed);
}
} // namespace

// The array form against the one-sample form: the same output bits and the same state after every
// step, whatever the chunk sizes (chunks above 32 samples are split inside); and skip() in the
// same chunks, the same state.
TEST (DAHDSREnvelopeTest, ArrayFormMatchesOneSampleFormBitForBit)
{
    // Delay 2, attack 5, hold 3 and decay 20 ms, sustain 0.4, release 10 ms, curve 0.5.
    const Settings plain{2.0f, 5.0f, 3.0f, 20.0f, 0.4f, 10.0f, 0, 0.5f};
    // The 50 ms hold lets a release land first in Attack and later in Hold.
    const Settings longHold{0.0f, 4.0f, 50.0f, 20.0f, 0.4f, 10.0f, 0, 0.3f};

    // Only Act::change reads the second settings, so in the other cases they are never applied.
    const std::vector<SideBySideCase> cases{
        {"all stages", plain, plain, {{Act::none, 50}, {Act::trigger, 2500}, {Act::release, 700}}},
        {"sustain 0, curve 0",
         {0.0f, 3.0f, 0.0f, 15.0f, 0.0f, 5.0f, 0, 0.0f},
         plain,
         {{Act::trigger, 1500}, {Act::release, 400}}},
        {"sustain 1, curve 1, 44.1 kHz",
         {1.0f, 3.0f, 1.0f, 15.0f, 1.0f, 5.0f, 0, 1.0f},
         plain,
         {{Act::trigger, 1500}, {Act::release, 400}},
         44100.0},
        {"shortest stages",
         {0.0f, 0.0f, 0.0f, 0.0f, 0.3f, 0.0f, 0, 0.7f},
         plain,
         {{Act::trigger, 150}, {Act::release, 60}, {Act::trigger, 3}, {Act::release, 100}}},
        {"loop 1",
         {0.0f, 2.0f, 0.0f, 3.0f, 0.5f, 10.0f, 1, 0.5f},
         plain,
         {{Act::trigger, 3000}, {Act::release, 600}}},
        {"loop 2",
         {0.5f, 2.0f, 1.0f, 3.0f, 0.2f, 10.0f, 2, 0.0f},
         plain,
         {{Act::trigger, 3000}, {Act::release, 600}}},
        {"loop 3",
         {0.0f, 1.0f, 0.0f, 2.0f, 0.8f, 10.0f, 3, 1.0f},
         plain,
         {{Act::trigger, 3000}, {Act::release, 600}}},
        {"retrigger in decay and in release",
         plain,
         plain,
         {{Act::trigger, 700}, {Act::trigger, 1000}, {Act::release, 200}, {Act::trigger, 1500}}},
        {"release in attack, then in hold",
         longHold,
         plain,
         {{Act::trigger, 100}, {Act::release, 300}, {Act::trigger, 600}, {Act::release, 700}}},
        {"settings change mid-decay",
         {0.0f, 2.0f, 0.0f, 200.0f, 0.5f, 10.0f, 0, 0.5f},
         {0.0f, 2.0f, 0.0f, 10.0f, 0.25f, 10.0f, 0, 0.9f},
         {{Act::trigger, 2000}, {Act::change, 1000}, {Act::release, 600}}},
        {"endless decay", {0.0f, 1.0f, 0.0f, INFINITY, 0.5f, 10.0f, 0, 0.5f}, plain, {{Act::trigger, 500}}},
        // Long stages: the stage time crosses several powers of two inside chunks.
        {"long decay, long sustain, long release",
         {0.0f, 300.0f, 0.0f, 2500.0f, 0.3f, 1700.0f, 0, 0.5f},
         plain,
         {{Act::trigger, 150000}, {Act::release, 90000}}},
        {"long decay at 48 kHz",
         {40.0f, 2.0f, 70.0f, 4000.0f, 0.0f, 3000.0f, 0, 0.2f},
         plain,
         {{Act::trigger, 100000}, {Act::release, 50000}},
         48000.0},
        {"long loop at 96 kHz",
         {0.0f, 900.0f, 0.0f, 1100.0f, 0.6f, 10.0f, 1, 1.0f},
         plain,
         {{Act::trigger, 250000}, {Act::release, 2000}},
         96000.0},
        {"long decay at an odd rate",
         {0.0f, 5.0f, 0.0f, 3000.0f, 0.5f, 10.0f, 0, 0.0f},
         plain,
         {{Act::trigger, 40000}, {Act::trigger, 50000}},
         12345.0},
    };
    // Each pattern is cycled across all steps of a case without restarting per step, so chunk
    // edges fall at varied points in each stage.
    const std::vector<std::vector<int>> chunkings{{1}, {7}, {32}, {5, 32, 1, 13, 64, 3, 31}, {100}};
    // Indexed by a stage's integer value, so every stage value has to lie in 0 to 6.
    bool stagesSeen[7] = {};

    for (const auto& c : cases)
    {
        for (const auto& chunks : chunkings)
        {
            SCOPED_TRACE (::testing::Message() << c.name << ", first chunk " << chunks.front());

            // "one" is the per-sample reference, "array" uses process(buffer, n), and "skipped"
            // uses skip(n), which writes no output.
            DAHDSREnvelope one, array, skipped;
            for (auto* env : {&one, &array, &skipped})
            {
                env->prepare (c.sampleRate);
                apply (*env, c.settings);
            }

            size_t nextChunk = 0;
            int at = 0;

            for (const auto& step : c.steps)
            {
                // All three envelopes get the same act before any samples of the step run.
                act (one, step.act, c);
                act (array, step.act, c);
                act (skipped, step.act, c);

                std::vector<float> expected ((size_t)step.samples);
                for (auto& v : expected)
                {
                    v = one.process();
                    // Stage coverage is recorded from the reference envelope only.
                    stagesSeen[(int)one.getStage()] = true;
                }

                // The −1 prefill makes any sample the array form fails to write show up as a
                // mismatch.
                std::vector<float> got ((size_t)step.samples, -1.0f);

                for (int done = 0; done < step.samples;)
                {
                    // The last chunk of a step is cut at the step's end, and the leftover is
                    // dropped; the next step takes the next size in the pattern.
                    const int n = std::min (chunks[nextChunk++ % chunks.size()], step.samples - done);
                    array.process (got.data() + done, n);
                    skipped.skip (n);
                    done += n;
                }

                for (int i = 0; i < step.samples; ++i)
                    ASSERT_EQ (bitsOf (got[(size_t)i]), bitsOf (expected[(size_t)i]))
                        << "sample " << at + i << ": " << got[(size_t)i] << " vs " << expected[(size_t)i];

                ASSERT_EQ (array.getStage(), one.getStage()) << "after sample " << at + step.samples;
                ASSERT_EQ (bitsOf (array.getLevel()), bitsOf (one.getLevel()));
                ASSERT_EQ (bitsOf (array.getStageTime()), bitsOf (one.getStageTime()));
                // Skipping must reach the same stage, level bits and stage-time bits as
                // processing, even though it produces no samples.
                ASSERT_EQ (skipped.getStage(), one.getStage())
                    << "skipped, after sample " << at + step.samples;
                ASSERT_EQ (bitsOf (skipped.getLevel()), bitsOf (one.getLevel()));
                ASSERT_EQ (bitsOf (skipped.getStageTime()), bitsOf (one.getStageTime()));
                at += step.samples;
            }
        }
    }

    for (bool seen : stagesSeen)
        EXPECT_TRUE (seen); // the cases reach every stage
}
