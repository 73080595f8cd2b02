#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>

#include <juce_core/juce_core.h>

// One layer's step pattern: 32 cells of atomic bytes, the cycle length and the playhead. The step
// grid and state loading write the cells and the cycle length; the audio thread reads them and
// publishes the playhead.
class StepSequencer
{
public:
    static constexpr int numSteps = 32;
    static constexpr std::int32_t defaultCycleLength = 16;

    struct Step
    {
        std::atomic<std::uint8_t> on{1};    // 0/1, the step sounds
        std::atomic<std::uint8_t> vel{100}; // 1..127
        std::atomic<std::uint8_t> len{3};   // 0..3: a quarter to the whole step
        std::atomic<std::uint8_t> tie{0};   // 0/1, hold the note into the next step
        std::atomic<std::uint8_t> ch{0};    // 0/1, play the whole chord at once
    };

    std::array<Step, numSteps> steps;
    std::atomic<std::int32_t> cycleLength{defaultCycleLength}; // 1..32; read through getCycleLength
    std::atomic<std::int32_t> playheadStep{-1};                // the step that began last, -1 stopped

    // The steps played, whatever was stored: a length outside 1..32 is clamped when read.
    std::int32_t getCycleLength() const noexcept
    {
        return std::clamp<std::int32_t> (cycleLength.load(), 1, numSteps);
    }

    // The share of its step that a note of length `len` lasts: 0.25, 0.5, 0.75, and 1 from 3 up.
    static float lengthFraction (std::uint8_t len) noexcept
    {
        static constexpr float kFractions[] = {0.25f, 0.5f, 0.75f};
        return len < 3 ? kFractions[len] : 1.0f;
    }

    // Audio thread: the step that began last, or -1 after a reset.
    void publishPlayhead (std::int32_t step) noexcept { playheadStep.exchange (step); }

    // Every step on, velocity 100, length 3, no tie, no chord; cycle length 16. The playhead stays.
    void resetToDefault() noexcept
    {
        for (auto& step : steps)
        {
            step.on.exchange (1);
            step.vel.exchange (100);
            step.len.exchange (3);
            step.tie.exchange (0);
            step.ch.exchange (0);
        }

        cycleLength.store (defaultCycleLength);
    }

    // Every step off, velocity 100, length 3, no tie, no chord. Cycle length and playhead stay.
    void clearAll() noexcept
    {
        for (auto& step : steps)
        {
            step.on.store (0);
            step.vel.store (100);
            step.len.store (3);
            step.tie.store (0);
            step.ch.store (0);
        }
    }

    // A random pattern from the calling thread's own generator, seeded randomly on its first use.
    void randomize() { randomize (threadRandom()); }

    // A random pattern from `random`, five draws per step in this order: gate (on 70 % of the
    // time), velocity 60..127, length 0..3, tie (10 %), chord (10 %). Cycle length and playhead stay.
    void randomize (juce::Random& random) noexcept
    {
        for (auto& step : steps)
        {
            const bool on = random.nextFloat() > 0.3f;
            const int vel = 60 + random.nextInt (68);
            const int len = random.nextInt (4);
            const bool tie = random.nextFloat() < 0.1f;
            const bool ch = random.nextFloat() < 0.1f;

            step.on.store (on ? 1 : 0);
            step.vel.store ((std::uint8_t)vel);
            step.len.store ((std::uint8_t)len);
            step.tie.store (tie ? 1 : 0);
            step.ch.store (ch ? 1 : 0);
        }
    }

private:
    static juce::Random& threadRandom()
    {
        thread_local juce::Random random = []
        {
            juce::Random seeded;
            seeded.setSeedRandomly();
            return seeded;
        }();
        return random;
    }
};
