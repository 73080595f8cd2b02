/*
 * Drives DAHDSREnvelope one sample at a time at 48 kHz to check its stage changes, curve shapes,
 * release, retrigger declick, loop modes and live sustain changes. makeEnvelope prepares an
 * envelope and sets its times, loop mode and curve amount. runWhile counts the samples until the
 * envelope leaves a given stage, and render collects process() outputs so their values can be
 * compared.
 */
#include "engine/voice/DAHDSREnvelope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double rate = 48000.0;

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
    // The cap ends the loop when the stage never changes, for example in Sustain, which otherwise
    // would run forever.
    while (env.getStage() == stage && n < cap)
    {
        env.process();
        ++n;
    }
    return n;
}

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
    auto env = makeEnvelope (0.0f, 10.0f, 0.0f, 100.0f, 0.5f, 100.0f);
    env.trigger();

    // With zero delay, the first sample still outputs 0 and only switches the stage to Attack.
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
    // At half-way the expected level is (1 - e^-0.5)/(1 - e^-1), about 0.6225.
    EXPECT_NEAR (attack.back(), (1.0f - std::exp (-0.5f)) / (1.0f - std::exp (-1.0f)), 2.0e-4f);

    const int remaining = runWhile (env, EnvStage::Attack);
    // The 240 samples already rendered plus the rest of the attack should total 480, within one
    // sample.
    EXPECT_NEAR (240 + remaining, 480, 1);

    // Hold time 0 still plays one sample at 1 before the decay.
    EXPECT_EQ (env.getStage(), EnvStage::Hold);
    EXPECT_EQ (env.process(), 1.0f);
    EXPECT_EQ (env.getStage(), EnvStage::Decay);
}

TEST (DAHDSREnvelopeTest, DecayCurveFollowsCharacter)
{
    struct Case
    {
        float curve, exponentMix; // expected y at x = 0.5
    };
    // The decay shape is x^0.42 at curve 0 and x^0.3 at curve 1, with a linear blend in between.
    // For curve 0, 0.5^0.42 is about 0.747, so the level is 1 - 0.8 × 0.747 ≈ 0.402.
    const Case cases[] = {{0.0f, std::pow (0.5f, 0.42f)},
                          {1.0f, std::pow (0.5f, 0.3f)},
                          {0.5f, 0.5f * std::pow (0.5f, 0.42f) + 0.5f * std::pow (0.5f, 0.3f)}};

    for (const auto& c : cases)
    {
        // A 0.5 ms attack gets through to the decay quickly.
        auto env = makeEnvelope (0.0f, 0.5f, 0.0f, 100.0f, 0.2f, 100.0f, 0, c.curve);
        env.trigger();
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
    // 1000 samples is about 21 ms, still inside the 100 ms attack.
    render (env, 1000);
    const float start = env.getLevel();
    ASSERT_EQ (env.getStage(), EnvStage::Attack);

    env.release();
    const auto release = render (env, 480); // 20 ms at 48 kHz, half-way
    // Release follows (e^(-5x) - e^-5)/(1 - e^-5) scaled by the start level, evaluated here at x =
    // 0.5.
    const float expected = (std::exp (-2.5f) - std::exp (-5.0f)) * start / (1.0f - std::exp (-5.0f));
    EXPECT_NEAR (release.back(), expected, 2.0e-4f);

    const int remaining = runWhile (env, EnvStage::Release);
    // 20 ms at 48 kHz is 960 samples in all.
    EXPECT_NEAR (480 + remaining, 960, 1);
    EXPECT_EQ (env.getStage(), EnvStage::Idle);
    EXPECT_EQ (env.getLevel(), 0.0f);
    // Once Idle, the envelope keeps outputting 0.
    EXPECT_EQ (env.process(), 0.0f);
}

TEST (DAHDSREnvelopeTest, ReleaseWhileIdleOrReleasingChangesNothing)
{
    auto env = makeEnvelope (0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 50.0f);
    env.release();
    EXPECT_EQ (env.getStage(), EnvStage::Idle);

    env.trigger();
    // Each stage is 1 ms, so 1000 samples reach sustain at 1.
    render (env, 1000); // sustaining at 1
    env.release();
    render (env, 100);
    const float level = env.getLevel();
    const float time = env.getStageTime();

    env.release(); // must not restart the release from the current level
    EXPECT_EQ (env.getStageTime(), time);
    env.process();
    EXPECT_LT (env.getLevel(), level);
    // The stage time keeps advancing by one sample period, 1/48000 s.
    EXPECT_NEAR (env.getStageTime(), time + 1.0f / 48000.0f, 1.0e-6f);
}

TEST (DAHDSREnvelopeTest, RetriggerFromFullLevelWaitsForTheDeclickBeforeAttacking)
{
    // A delay time that has long passed does not matter: the 1.5 ms pull must first bring the
    // level under 0.001, (1 - dt / 1.5 ms)^n < 0.001.
    auto env = makeEnvelope (1.0f, 5.0f, 0.0f, 10.0f, 1.0f, 100.0f);
    env.trigger();
    render (env, 2000);
    ASSERT_EQ (env.getStage(), EnvStage::Sustain);
    ASSERT_EQ (env.getLevel(), 1.0f);

    env.trigger();
    // The pull per sample is (1/48000)/0.0015 = 1/72. So the wait is ceil(ln 0.001 / ln(1 - 1/72))
    // ≈ 494 samples, about 10.3 ms.
    const float pull = (1.0f / 48000.0f) / 0.0015f;
    const int expected = (int)std::ceil (std::log (0.001) / std::log (1.0 - pull));
    const int waited = runWhile (env, EnvStage::Delay);
    EXPECT_NEAR (waited, expected, 1);
    EXPECT_LT (env.getLevel(), 0.001f);
    // The level is not snapped to 0. The attack starts from whatever is left.
    EXPECT_GT (env.getLevel(), 0.0f); // the attack starts from the residual level

    // A fresh envelope only waits out its delay time: 5 ms = 240 samples.
    auto fresh = makeEnvelope (5.0f, 5.0f, 0.0f, 100.0f, 1.0f, 100.0f);
    fresh.trigger();
    EXPECT_NEAR (runWhile (fresh, EnvStage::Delay), 240, 1);
}

TEST (DAHDSREnvelopeTest, ZeroLengthStagesActAsHalfAMillisecond)
{
    auto zero = makeEnvelope (0.0f, 0.0f, 0.0f, 0.0f, 0.3f, 0.0f);
    auto half = makeEnvelope (0.0f, 0.5f, 0.0f, 0.5f, 0.3f, 0.5f);

    for (auto* env : {&zero, &half})
        env->trigger();

    // Zero-length stages must match 0.5 ms stages exactly, sample for sample.
    EXPECT_EQ (render (zero, 200), render (half, 200));

    zero.release();
    half.release();
    // 40 samples is longer than the 24 samples of a 0.5 ms release, so both envelopes end Idle.
    EXPECT_EQ (render (zero, 40), render (half, 40));
    EXPECT_EQ (zero.getStage(), EnvStage::Idle);
}

TEST (DAHDSREnvelopeTest, LoopModesRepeatAttackAndDecayWithoutReachingSustain)
{
    struct Case
    {
        int loop;
        EnvStage afterDecay;
    };

    // Loop 1 goes back to Attack after each decay, and loops 2 and 3 go back to Delay.
    for (const auto& c : {Case{1, EnvStage::Attack}, Case{2, EnvStage::Delay}, Case{3, EnvStage::Delay}})
    {
        auto env = makeEnvelope (0.0f, 2.0f, 0.0f, 2.0f, 0.5f, 10.0f, c.loop);
        env.trigger();

        int decays = 0;
        EnvStage previous = env.getStage();

        // Over one second of 2 ms attacks and decays, the loop should repeat well over 10 times
        // and never reach Sustain.
        for (int i = 0; i < 48000; ++i)
        {
            env.process();
            ASSERT_NE (env.getStage(), EnvStage::Sustain) << "loop " << c.loop;

            if (previous == EnvStage::Decay && env.getStage() != EnvStage::Decay)
            {
                EXPECT_EQ (env.getStage(), c.afterDecay) << "loop " << c.loop;
                ++decays;
            }
            previous = env.getStage();
        }

        EXPECT_GT (decays, 10) << "loop " << c.loop;

        // Release still ends a looping envelope and brings it to Idle.
        env.release();
        runWhile (env, EnvStage::Release);
        EXPECT_EQ (env.getStage(), EnvStage::Idle);
    }
}

TEST (DAHDSREnvelopeTest, SustainFollowsAChangedSettingAtOnce)
{
    auto env = makeEnvelope (0.0f, 1.0f, 0.0f, 1.0f, 0.6f, 10.0f);
    env.trigger();
    render (env, 500);
    ASSERT_EQ (env.getStage(), EnvStage::Sustain);

    env.setParameters (0.0f, 1.0f, 0.0f, 1.0f, 0.25f, 10.0f, 0);
    // In Sustain a new level applies on the very next sample, with no glide.
    EXPECT_EQ (env.process(), 0.25f);
}
