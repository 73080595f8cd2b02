#pragma once

#include "effects/reverb/ReverbFilters.h"

#include <array>

// The room types of the reverb: seven early-reflection taps per side with their gains, the
// multipliers that bend the late reverb, and the spring pattern's EQ.
struct ReverbPatterns
{
    enum Pattern : int
    {
        hall,
        room,
        plate,
        chamber,
        spring,
        numPatterns
    };

    static constexpr int numTaps = 7;
    using Times = std::array<float, numTaps>; // milliseconds

    struct Taps
    {
        Times timesL, timesR, gains;
    };

    static constexpr std::array<Taps, numPatterns> kTaps{{
        {{6.0f, 14.4f, 24.6f, 33.8f, 44.4f, 55.0f, 65.8f},
         {8.4f, 18.0f, 28.6f, 38.0f, 47.8f, 58.4f, 70.0f},
         {0.66f, 0.56f, 0.47f, 0.40f, 0.33f, 0.28f, 0.24f}},
        {{3.0f, 7.4f, 11.6f, 15.0f, 18.4f, 20.8f, 23.6f},
         {3.8f, 8.6f, 12.4f, 15.8f, 19.2f, 22.0f, 25.0f},
         {0.82f, 0.74f, 0.65f, 0.58f, 0.50f, 0.44f, 0.38f}},
        {{1.3f, 2.7f, 3.9f, 5.1f, 6.3f, 7.1f, 7.9f},
         {1.5f, 2.9f, 4.1f, 5.3f, 6.5f, 7.3f, 8.1f},
         {0.75f, 0.72f, 0.68f, 0.65f, 0.62f, 0.58f, 0.55f}},
        {{4.0f, 14.4f, 30.6f, 47.0f, 53.4f, 60.2f, 70.6f},
         {6.6f, 20.0f, 26.2f, 40.4f, 49.6f, 65.0f, 75.4f},
         {0.60f, 0.52f, 0.48f, 0.44f, 0.41f, 0.37f, 0.33f}},
        {{1.5f, 6.9f, 11.1f, 14.3f, 19.9f, 25.5f, 30.3f},
         {2.9f, 7.5f, 11.9f, 16.1f, 21.3f, 26.9f, 31.7f},
         {0.72f, 0.68f, 0.64f, 0.60f, 0.56f, 0.50f, 0.44f}},
    }};

    static constexpr std::array<float, numPatterns> kPatternDecayMult{1.2f, 0.6f, 1.0f, 1.4f, 0.6f};
    static constexpr std::array<float, numPatterns> kPatternDampMult{1.0f, 0.6f, 1.5f, 0.8f, 0.75f};
    static constexpr std::array<float, numPatterns> kPatternExtraBlend{0.0f, 0.0f, 0.5f, 0.2f, 0.85f};
    static constexpr std::array<float, numPatterns> kPatternSpringBlend{0.0f, 0.0f, 0.0f, 0.0f, 1.0f};

    // A pattern outside 1..4 plays the Hall.
    static int sanitise (int pattern) noexcept { return pattern >= 1 && pattern <= 4 ? pattern : hall; }
    // The pattern tables are indexed by the pattern limited to 0..4.
    static int clampIndex (int pattern) noexcept
    {
        return pattern < 0 ? 0 : (pattern >= numPatterns ? numPatterns - 1 : pattern);
    }

    // Tap delays in samples relative to the first left tap of the pattern (whose delay is 0).
    struct TapDelays
    {
        std::array<int, numTaps> left{}, right{};
        std::array<float, numTaps> gains{};
    };
    static TapDelays tapDelays (int pattern, double sampleRate) noexcept;

    // The spring EQ of one channel: three peaking sections and a first-order upper shelf in series.
    struct SpringEq
    {
        std::array<ReverbFilters::Biquad, 3> peaks;
        ReverbFilters::FirstOrder shelf;

        float process (float x) noexcept
        {
            for (auto& peak : peaks)
                x = peak.process (x);
            return shelf.process (x);
        }
        void clear() noexcept
        {
            for (auto& peak : peaks)
                peak.clear();
            shelf.clear();
        }
    };
    static void designSpringEq (SpringEq& eq, double sampleRate) noexcept;
};
