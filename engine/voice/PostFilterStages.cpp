/*
 * Runs the block form of the two tone stages. process() splits a block into chunks of at most
 * maxChunk samples and runs the warm stage's serial states on a local copy. finishChunk() then
 * applies the saturators in batches through the array form of voicemath::tanh, followed by the
 * colour stage.
 */
#include "engine/voice/PostFilterStages.h"
#include "dsp/TargetClones.h"

#include <algorithm>
#include <cmath>

void PostFilterStages::prepare (double sampleRate) noexcept
{
    constexpr double twoPi = 6.283185307179586476925;
    const auto onePole = [sampleRate] (double hz)
    { return (float)(1.0 - std::exp (-twoPi * hz / sampleRate)); };

    warmLowCoefficient = onePole (45.0);
    // This is 0.18 at 44100 Hz, scaled so its decay per second holds at other rates.
    warmShelfCoefficient = (float)(1.0 - std::pow (0.82, 44100.0 / sampleRate));
    colourLowCoefficient = onePole (180.0);
    colourMidCoefficient = onePole (4800.0);
    colourHighCoefficient = onePole (7200.0);
}

ORVANE_TARGET_CLONES void PostFilterStages::process (float* y, int numSamples) noexcept
{
    for (int start = 0; start < numSamples; start += maxChunk)
    {
        float* const v = y + start;
        // Chunks bound n by maxChunk, the size of finishChunk's stack array: 70 samples run as 32,
        // 32 and 6.
        const int n = std::min (maxChunk, numSamples - start);

        if (hasWarmStage())
        {
            auto stages = *this; // a local copy, whose states stay in registers through the loop

            for (int i = 0; i < n; ++i)
                v[i] = stages.warmStates (v[i]);

            // warmStates() changes only these two states, so only they are copied back.
            warmLow = stages.warmLow;
            warmShelf = stages.warmShelf;
        }

        finishChunk (v, n);
    }
}

ORVANE_TARGET_CLONES void PostFilterStages::finishChunk (float* v, int n) noexcept
{
    float saturated[maxChunk];

    if (hasWarmStage())
    {
        for (int i = 0; i < n; ++i)
            saturated[i] = warmGain * v[i];

        voicemath::tanh (saturated, saturated, n);

        for (int i = 0; i < n; ++i)
        {
            const float b = v[i];
            // b is the output of warmStates(), the same value the one-sample form saturates.
            const float y2 = b + warmth * (saturated[i] * invWarmGain - b);
            v[i] = (1.0f + 0.78f * warmth) * y2;
        }
    }

    if (colour > 0.001f)
    {
        float low = colourLow, mid = colourMid, high = colourHigh;

        for (int i = 0; i < n; ++i)
        {
            low += colourLowCoefficient * (v[i] - low);
            const float y1 = v[i] + 0.14f * colour * low;
            mid += colourMidCoefficient * (y1 - mid);
            high += colourHighCoefficient * (y1 - high);
            v[i] = y1;
            saturated[i] = 2.5f * (high - mid);
        }

        // The filter states are stored before the batch tanh, which reads only saturated[].
        colourLow = low;
        colourMid = mid;
        colourHigh = high;
        voicemath::tanh (saturated, saturated, n);

        for (int i = 0; i < n; ++i)
            v[i] += 0.4f * colour * saturated[i];
    }
}
