/*
 * Keeps two saturating sample counters per layer: quiet samples, which reset on any sounding block
 * and turn the layer idle after a quarter of a second, and drain samples, counted from a
 * switch-off until idle ends the drain or ten seconds cut it off.
 */
#include "layer/SilenceTracker.h"

#include <algorithm>
#include <limits>

namespace
{
std::int32_t saturatingAdd (std::int32_t count, int increment) noexcept
{
    // Negative increments count as zero, and the 64-bit sum is clamped, so a long run sticks at
    // the 32-bit maximum instead of wrapping.
    const auto sum = (std::int64_t)count + (std::int64_t)std::max (0, increment);
    return (std::int32_t)std::min<std::int64_t> (sum, std::numeric_limits<std::int32_t>::max());
}
} // namespace

void SilenceTracker::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    idle = false;
    quietSamples = 0;
    draining = false;
    drainSamples = 0;
}

bool SilenceTracker::isQuiet (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    const auto magnitude = buffer.getNumChannels() > 0 ? buffer.getMagnitude (0, numSamples) : 0.0f;
    return magnitude < 1.0e-7f; // false for a magnitude that is not a number
}

void SilenceTracker::countBlock (bool quiet, int numSamples) noexcept
{
    if (!quiet)
    {
        quietSamples = 0;
        return;
    }

    quietSamples = saturatingAdd (quietSamples, numSamples);

    if (quietSamples >= (std::int32_t) (sampleRate * 0.25))
        idle = true;
}

bool SilenceTracker::continueDrain (int numSamples) noexcept
{
    if (!draining)
        return false;

    drainSamples = saturatingAdd (drainSamples, numSamples);

    if (idle)
    {
        draining = false;
        return false;
    }

    if (drainSamples >= (std::int32_t) (sampleRate * 10.0))
    {
        draining = false;
        idle = true;
        return true;
    }

    return false;
}
