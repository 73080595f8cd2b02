#include "effects/units/OrvaneChorus.h"
#include "UnitSignals.h"

#include <gtest/gtest.h>

using namespace unit_signals;

namespace
{
constexpr double rate = 48000.0;

OrvaneChorus::Settings settingsFor (float mode, float depth, float mix)
{
    OrvaneChorus::Settings s;
    s.on = true;
    s.mode = mode;
    s.depth = depth;
    s.mix = mix;
    return s;
}
} // namespace

// At depth 0 the wet path is a fixed delay (3 ms chorus, 1 ms vibrato) behind a 9.5 kHz
// low-pass, whose impulse response peaks on the delay itself. Vibrato is fully wet whatever mix.
TEST (OrvaneChorusTest, WetPathDelayAtZeroDepth)
{
    struct Case
    {
        const char* name;
        float mode, mix;
        int delaySamples;
        float dryShare;
    };
    const Case cases[] = {
        {"chorus", 0.0f, 1.0f, 144, 0.0f},
        {"chorus half mix", 0.0f, 0.5f, 144, 0.5f},
        {"vibrato ignores mix", 1.0f, 0.0f, 48, 0.0f},
    };
    for (const auto& c : cases)
    {
        OrvaneChorus chorus;
        chorus.setRandomSeed (1);
        chorus.setSettings (settingsFor (c.mode, 0.0f, c.mix));
        chorus.prepare (rate);
        Buffer left = impulse (1000, 0.5f), right = left;
        chorus.process (left.data(), right.data(), 1000);

        EXPECT_NEAR (left[0], c.dryShare * 0.5f, 1e-6f) << c.name;
        EXPECT_EQ (indexOfPeak (left, 1, 1000), c.delaySamples) << c.name;
        EXPECT_EQ (indexOfPeak (right, 1, 1000), c.delaySamples) << c.name;
        EXPECT_LT (peakAbs (left, 1, c.delaySamples), 1e-6f) << c.name;
    }
}

// Depth sweeps the chorus delay between 3 and 7 ms: a held sine comes out with a moving phase,
// so the output differs from the static 3 ms version.
TEST (OrvaneChorusTest, DepthModulatesTheDelay)
{
    auto render = [] (float depth)
    {
        OrvaneChorus chorus;
        chorus.setRandomSeed (1);
        auto s = settingsFor (0.0f, depth, 1.0f);
        s.rate = 2.0f;
        chorus.setSettings (s);
        chorus.prepare (rate);
        auto left = sine (300.0, rate, 48000, 0.5f), right = left;
        chorus.process (left.data(), right.data(), 48000);
        return left;
    };
    const auto still = render (0.0f), swept = render (1.0f);
    Buffer difference (still.size());
    for (size_t i = 0; i < still.size(); ++i)
        difference[i] = swept[i] - still[i];
    EXPECT_GT (rms (difference, 1000, 48000), 0.05);
}

// At depth 0 the phaser is four fixed all-passes at 569.21 Hz with feedback, mixed half-and-half
// with the input: it cancels a notch near there and passes far frequencies at full level.
TEST (OrvaneChorusTest, PhaserAtZeroDepthIsAFixedNotchFilter)
{
    auto level = [] (double frequency)
    {
        OrvaneChorus phaser;
        phaser.setSettings (settingsFor (2.0f, 0.0f, 1.0f));
        phaser.prepare (rate);
        const auto in = sine (frequency, rate, 24000, 0.5f);
        auto left = in, right = in;
        phaser.process (left.data(), right.data(), 24000);
        return gainDb (in, left, 12000, 24000);
    };
    EXPECT_GT (level (30.0), -1.0);
    EXPECT_LT (std::min ({level (200.0), level (236.0), level (280.0)}), -15.0);
}

TEST (OrvaneChorusTest, ModeIsHeldToItsRange)
{
    OrvaneChorus chorus;
    chorus.setSettings (settingsFor (5.0f, 0.0f, 1.0f)); // reads as the phaser: no line delay
    chorus.prepare (rate);
    Buffer left = impulse (400, 0.5f), right = left;
    chorus.process (left.data(), right.data(), 400);
    EXPECT_NE (left[0], 0.0f);
    EXPECT_LT (std::abs (left[144]), 0.1f);
}
