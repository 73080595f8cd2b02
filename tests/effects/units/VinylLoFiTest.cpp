#include "effects/units/VinylLoFi.h"
#include "UnitSignals.h"

#include <gtest/gtest.h>

using namespace unit_signals;

namespace
{
constexpr double vinylRate = 48000.0;

// Everything at rest: no wow, flutter, warmth, age or hiss.
VinylLoFi::Settings clean()
{
    VinylLoFi::Settings s;
    s.on = true;
    s.age = 0.0f;
    s.warmth = 0.0f;
    s.noise = 0.0f;
    s.wow = 0.0f;
    s.flutter = 0.0f;
    s.mix = 1.0f;
    return s;
}
} // namespace

TEST (VinylLoFiTest, AtRestItPassesTheInputExactly)
{
    VinylLoFi vinyl;
    vinyl.setSettings (clean());
    vinyl.prepare (vinylRate);
    const auto in = noise (4800, 3);
    auto left = in, right = in;
    vinyl.process (left.data(), right.data(), 4800);
    EXPECT_EQ (left, in);
    EXPECT_EQ (right, in);
}

// Age quantises to 24 - 16 age bits and holds samples at sr + age (8000 - sr).
TEST (VinylLoFiTest, AgeSetsBitDepthAndSampleHold)
{
    for (const float age : {0.5f, 1.0f})
    {
        VinylLoFi vinyl;
        auto s = clean();
        s.age = age;
        vinyl.setSettings (s);
        vinyl.prepare (vinylRate);
        const float bits = 24.0f - 16.0f * age;
        const double heldRate = vinylRate + age * (8000.0 - vinylRate);
        EXPECT_EQ (vinyl.getBitDepth(), bits);
        EXPECT_FLOAT_EQ (vinyl.getTargetRate(), (float)heldRate);

        const int n = 48000;
        const auto in = noise (n, 5, 0.9f);
        auto left = in, right = in;
        vinyl.process (left.data(), right.data(), n);

        const float steps = std::exp2 (bits);
        int changes = 0;
        for (int i = 0; i < n; ++i)
        {
            const float scaled = left[(size_t)i] * steps;
            ASSERT_EQ (scaled, std::round (scaled)) << age << " at " << i;
            if (i > 0 && left[(size_t)i] != left[(size_t)i - 1])
                ++changes;
        }
        EXPECT_NEAR (changes, heldRate * n / vinylRate, 0.01 * heldRate) << age;
    }
}

TEST (VinylLoFiTest, LineLengthCoversThirtyFiveMilliseconds)
{
    for (const auto& [sampleRate, length] : {std::pair{44100.0, 2048}, std::pair{48000.0, 2048},
                                             std::pair{96000.0, 4096}, std::pair{192000.0, 8192}})
    {
        VinylLoFi vinyl;
        vinyl.prepare (sampleRate);
        EXPECT_EQ (vinyl.getLineLength(), length) << sampleRate;
    }
}

// With wow or flutter above zero the signal runs through the line, at least 0.9 ms late.
TEST (VinylLoFiTest, PitchModulationDelaysTheSignal)
{
    VinylLoFi vinyl;
    vinyl.setRandomSeed (2);
    auto s = clean();
    s.flutter = 0.3f;
    vinyl.setSettings (s);
    vinyl.prepare (vinylRate);
    Buffer left (24000, 0.0f), right (24000, 0.0f);
    vinyl.process (left.data(), right.data(), 24000); // let the smoothing settle

    left = impulse (400, 0.5f);
    right = left;
    vinyl.process (left.data(), right.data(), 400);
    EXPECT_LT (peakAbs (left, 0, 42), 1e-4f); // the cubic read reaches two samples ahead
    const int peak = indexOfPeak (left, 0, 400);
    EXPECT_GE (peak, 43); // 0.9 ms at 48 kHz
    EXPECT_LE (peak, 46);
}

// The lines take the input on every sample, also while wow and flutter rest: raising them reads
// the recent input, never what the line held from an earlier modulated passage.
TEST (VinylLoFiTest, RaisingWowPlaysNoStaleAudio)
{
    VinylLoFi vinyl;
    vinyl.setRandomSeed (6);
    auto s = clean();
    s.wow = 1.0f;
    vinyl.setSettings (s);
    vinyl.prepare (vinylRate);
    auto run = [&] (Buffer in)
    {
        Buffer right = in;
        vinyl.process (in.data(), right.data(), (int)in.size());
        return in;
    };

    run (noise (24000, 1)); // loud, modulated
    s.wow = 0.0f;
    vinyl.setSettings (s);
    run (noise (24000, 2));    // modulation fades out while noise still plays
    run (Buffer (9600, 0.0f)); // silence at rest, longer than the line
    s.wow = 1.0f;
    vinyl.setSettings (s);
    const auto out = run (Buffer (4800, 0.0f));
    EXPECT_LT (peakAbs (out, 0, 4800), 1e-6f);
}

// Hiss is there only with noise above 0 and stays quiet.
TEST (VinylLoFiTest, HissFollowsTheNoiseSetting)
{
    for (const float amount : {0.0f, 1.0f})
    {
        VinylLoFi vinyl;
        vinyl.setRandomSeed (8);
        auto s = clean();
        s.noise = amount;
        vinyl.setSettings (s);
        vinyl.prepare (vinylRate);
        Buffer left (4800, 0.0f), right (4800, 0.0f);
        vinyl.process (left.data(), right.data(), 4800);
        if (amount == 0.0f)
            EXPECT_EQ (peakAbs (left, 0, 4800), 0.0f);
        else
        {
            EXPECT_GT (rms (left, 0, 4800), 0.005);
            EXPECT_LT (peakAbs (left, 0, 4800), 0.07f);
            EXPECT_NE (left, right);
        }
    }
}
