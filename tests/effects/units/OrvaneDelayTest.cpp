#include "effects/units/OrvaneDelay.h"
#include "UnitSignals.h"

#include <gtest/gtest.h>

using namespace unit_signals;

namespace
{
constexpr double delayRate = 48000.0;
constexpr int echo = 12000; // 250 ms at 48 kHz

OrvaneDelay::Settings plainEcho (float mode)
{
    OrvaneDelay::Settings s;
    s.on = true;
    s.mode = mode;
    s.timeMs = 250.0f;
    s.feedback = 0.0f;
    s.mix = 1.0f;
    s.mod = 0.0f;
    s.width = 0.0f;
    s.hiCutHz = 20000.0f;
    s.loCutHz = 20.0f;
    s.level = 1.0f;
    return s;
}

struct Stereo
{
    Buffer left, right;
};

Stereo render (OrvaneDelay& delay, Buffer left, Buffer right, int blockSize = 480)
{
    renderInBlocks (left, right, blockSize, [&] (float* l, float* r, int n) { delay.process (l, r, n); });
    return {std::move (left), std::move (right)};
}
} // namespace

// Each mode places its first echo exactly one delay time after the input, with nothing before it,
// and at a level that shows its filter and colour. Analog and Tape always filter their echoes:
// a high cut whose state never follows the signal would leave them silent.
TEST (OrvaneDelayTest, EchoPositionAndLevelPerMode)
{
    struct Case
    {
        const char* name;
        float mode;
        float minPeak, maxPeak;
    };
    const Case cases[] = {
        {"Analog", 0.0f, 0.15f, 0.30f},
        {"Digital", 1.0f, 0.499f, 0.501f},
        {"Tape", 2.0f, 0.12f, 0.30f},
        {"Diffuse", 3.0f, 0.05f, 0.2f}, // four all-passes smear the echo
        {"unknown mode plays Digital", 7.0f, 0.499f, 0.501f},
    };

    for (const auto& c : cases)
    {
        OrvaneDelay delay;
        delay.setRandomSeed (1);
        delay.setSettings (plainEcho (c.mode));
        delay.prepare (delayRate);
        const int n = echo + 4800;
        const auto out = render (delay, impulse (n, 0.5f), impulse (n, 0.5f));

        for (const auto* channel : {&out.left, &out.right})
        {
            EXPECT_LT (peakAbs (*channel, 1, echo), 1e-6f) << c.name;
            EXPECT_EQ (firstAbove (*channel, 1e-3f, 1), echo) << c.name;
            const float peak = peakAbs (*channel, echo, n);
            EXPECT_GE (peak, c.minPeak) << c.name;
            EXPECT_LE (peak, c.maxPeak) << c.name;
        }
    }
}

TEST (OrvaneDelayTest, FeedbackRepeatsAtTheDelayTime)
{
    OrvaneDelay delay;
    auto s = plainEcho (1.0f);
    s.feedback = 0.5f;
    delay.setSettings (s);
    delay.prepare (delayRate);
    const int n = 3 * echo + 100;
    const auto out = render (delay, impulse (n, 0.5f), impulse (n, 0.5f));
    EXPECT_NEAR (out.left[echo], 0.5f, 1e-3f);
    EXPECT_NEAR (out.left[2 * echo], 0.25f, 2e-3f);
    EXPECT_NEAR (out.left[3 * echo], 0.125f, 2e-3f);
    EXPECT_EQ (indexOfPeak (out.left, echo + 10, n), 2 * echo);
}

// Ping-pong crosses the feedback: a left-only input echoes left after D, right after D + 0.75 D,
// left again after 2.75 D. Without it the right side stays silent.
TEST (OrvaneDelayTest, PingPongAlternatesSides)
{
    for (const bool pingPong : {true, false})
    {
        OrvaneDelay delay;
        auto s = plainEcho (1.0f);
        s.feedback = 0.5f;
        s.pingPong = pingPong;
        delay.setSettings (s);
        delay.prepare (delayRate);
        const int n = 35000;
        const auto out = render (delay, impulse (n, 0.5f), Buffer ((size_t)n, 0.0f));

        EXPECT_NEAR (out.left[echo], 0.5f, 1e-3f);
        if (pingPong)
        {
            EXPECT_EQ (firstAbove (out.right, 1e-3f), 21000);
            EXPECT_NEAR (out.right[21000], 0.25f, 2e-3f);
            EXPECT_EQ (firstAbove (out.left, 1e-3f, echo + 10), 33000);
            EXPECT_NEAR (out.left[33000], 0.125f, 2e-3f);
        }
        else
        {
            EXPECT_LT (peakAbs (out.right, 0, n), 1e-6f);
            EXPECT_EQ (firstAbove (out.left, 1e-3f, echo + 10), 2 * echo);
        }
    }
}

TEST (OrvaneDelayTest, WidthOffsetsTheRightEcho)
{
    OrvaneDelay delay;
    auto s = plainEcho (1.0f);
    s.width = 1.0f;
    delay.setSettings (s);
    delay.prepare (delayRate);
    const int n = 14000;
    const auto out = render (delay, impulse (n, 0.5f), impulse (n, 0.5f));
    EXPECT_EQ (indexOfPeak (out.left, 0, n), echo);
    EXPECT_EQ (indexOfPeak (out.right, 0, n), echo + 720); // 0.06 x 12000
}

// Loud input ducks the echoes; they come back after the input stops.
TEST (OrvaneDelayTest, DuckingLowersEchoesWhileTheInputPlays)
{
    auto echoLevel = [] (float duck)
    {
        OrvaneDelay delay;
        auto s = plainEcho (1.0f);
        s.timeMs = 50.0f;
        s.mix = 0.5f;
        s.duck = duck;
        delay.setSettings (s);
        delay.prepare (delayRate);
        const int n = 24000;
        const auto in = sine (220.0, delayRate, n, 0.5f);
        const auto out = render (delay, in, in);
        // The wet share is the output minus the dry half.
        Buffer wet ((size_t)n);
        for (int i = 0; i < n; ++i)
            wet[(size_t)i] = out.left[(size_t)i] - 0.5f * in[(size_t)i];
        return rms (wet, n / 2, n);
    };
    EXPECT_LT (echoLevel (1.0f), 0.01 * echoLevel (0.0f));
    EXPECT_LT (echoLevel (0.5f), 0.6 * echoLevel (0.0f));
}

// Switched off, the delay leaves the next block untouched; switched on again within its tail,
// the pending echo still arrives; after the tail has ended it starts from silence.
TEST (OrvaneDelayTest, SwitchOffTailKeepsPendingEchoes)
{
    OrvaneDelay delay;
    auto on = plainEcho (1.0f);
    auto off = on;
    off.on = false;
    delay.setSettings (on);
    delay.prepare (delayRate);

    Buffer left = impulse (4800, 0.5f), right = left;
    delay.process (left.data(), right.data(), 4800); // 100 ms
    delay.setSettings (off);
    const auto in = noise (480, 2);
    auto l = in, r = in;
    delay.process (l.data(), r.data(), 480);
    EXPECT_EQ (l, in);
    EXPECT_EQ (r, in);
    EXPECT_TRUE (delay.isTailActive());

    Buffer silence (4800, 0.0f);
    l = silence;
    r = silence;
    delay.process (l.data(), r.data(), 4800); // up to 210 ms, still off
    EXPECT_EQ (l, silence);

    delay.setSettings (on);
    const auto back = render (delay, Buffer (4800, 0.0f), Buffer (4800, 0.0f));
    EXPECT_NEAR (back.left[12000 - 10080], 0.5f, 1e-3f); // the echo of the impulse at 250 ms

    delay.setSettings (off);
    const auto tail = render (delay, Buffer ((size_t)(3 * delayRate), 0.0f), Buffer ((size_t)(3 * delayRate), 0.0f));
    EXPECT_FALSE (delay.isTailActive());
    delay.setSettings (on);
    const auto after = render (delay, Buffer (24000, 0.0f), Buffer (24000, 0.0f));
    EXPECT_LT (peakAbs (after.left, 0, 24000), 1e-6f);
}

// Feedback above 1 is held by the saturating write; in the tail the feedback drops to 0.9 and a
// loop that never falls quiet is still ended after 10 s.
TEST (OrvaneDelayTest, RunawayFeedbackIsHeldAndItsTailEndsAtTenSeconds)
{
    OrvaneDelay delay;
    delay.setRandomSeed (4);
    auto s = plainEcho (1.0f);
    s.feedback = 1.1f;
    s.timeMs = 2000.0f;
    delay.setSettings (s);
    delay.prepare (delayRate);
    const int n = 5 * (int)delayRate;
    const auto out = render (delay, noise (n, 8, 0.5f), noise (n, 9, 0.5f));
    // The lines stay below 1; the DC blocker on the way out may add a few percent.
    EXPECT_LE (peakAbs (out.left, 0, n), 1.1f);
    EXPECT_GT (peakAbs (out.left, 4 * (int)delayRate, n), 0.85f);

    s.on = false;
    delay.setSettings (s);
    const int almostTen = (int)(9.9 * delayRate);
    render (delay, Buffer ((size_t)almostTen, 0.0f), Buffer ((size_t)almostTen, 0.0f));
    EXPECT_TRUE (delay.isTailActive());
    render (delay, Buffer (9600, 0.0f), Buffer (9600, 0.0f));
    EXPECT_FALSE (delay.isTailActive());
}

TEST (OrvaneDelayTest, TimeIsHeldToItsRangeAndLinesCoverIt)
{
    for (const double sampleRate : {44100.0, 192000.0})
    {
        OrvaneDelay delay;
        auto s = plainEcho (1.0f);
        s.timeMs = 6000.0f; // a synced whole note at 40 BPM
        delay.setSettings (s);
        delay.prepare (sampleRate);
        EXPECT_EQ (delay.getLineLength(), (int)std::ceil (2.13 * sampleRate) + 64);
        const int d = (int)(2.0 * sampleRate);
        const int n = d + 100;
        const auto out = render (delay, impulse (n, 0.5f), impulse (n, 0.5f), 4096);
        EXPECT_EQ (indexOfPeak (out.left, 1, n), d) << sampleRate;
    }

    OrvaneDelay shortest;
    auto s = plainEcho (1.0f);
    s.timeMs = 0.5f; // held to 1 ms, then to the 4-sample read minimum
    shortest.setSettings (s);
    shortest.prepare (delayRate);
    const auto out = render (shortest, impulse (200, 0.5f), impulse (200, 0.5f));
    EXPECT_EQ (indexOfPeak (out.left, 1, 200), 48);
}
