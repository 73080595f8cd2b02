#pragma once

#include "dsp/SafeSetting.h"

#include <array>
#include <cstddef>

// The layer's four smoothed macros: a one-pole smoother with a 10 ms time constant, advanced
// once per block, so the voices hold one value for the whole block.
class MacroSmoother
{
public:
    static constexpr int numMacros = 4;

    // Jumps every macro to its target (no ramp after a restart of the audio device); one that is
    // not finite reads as 0.
    void reset (const std::array<float, numMacros>& targets) noexcept
    {
        for (size_t j = 0; j < values.size(); ++j)
            values[j] = safesetting::finiteOr (targets[j], 0.0f);
    }

    // Moves every macro one block of numSamples samples toward its target; a target that is not
    // finite leaves its macro where it is.
    void advance (const std::array<float, numMacros>& targets, int numSamples, double sampleRate) noexcept;

    float operator[] (int index) const noexcept { return values[(std::size_t)index]; }
    const std::array<float, numMacros>& getValues() const noexcept { return values; }

    // Fraction of the remaining distance covered by one block: 1 - e^(-N / (0.01 sr)).
    static float blockCoefficient (int numSamples, double sampleRate) noexcept;

private:
    std::array<float, numMacros> values{};
    int lastNumSamples = -1;
    double lastSampleRate = 0.0;
    float coefficient = 0.0f;
};
