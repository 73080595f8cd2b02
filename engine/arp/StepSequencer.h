#pragma once

#include <array>
#include <atomic>
#include <cstdint>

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
    std::atomic<std::int32_t> cycleLength{defaultCycleLength}; // 1..32
    std::atomic<std::int32_t> playheadStep{-1};                // the step that began last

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
};
