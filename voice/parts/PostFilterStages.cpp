/*
 * Runs the post-filter tone stages over a buffer in chunks of at most maxChunk samples. Within
 * each chunk, the warm stage's filter states advance sample by sample, and then finishChunk
 * applies the saturators to the whole chunk with the array tanh and runs the colour stage. prepare
 * sets the rate-dependent one-pole coefficients.
 */
#include "voice/parts/PostFilterStages.h"
#include "dsp/TargetClones.h"

#include <algorithm>
#include <cmath>

void PostFilterStages::prepare (double sampleRate) noexcept
{
    constexpr double twoPi = 6.283185307179586476925;
    // The coefficient is 1 - e^(-2π hz / rate); for example, 45 Hz at 44100 Hz gives about 0.0064.
    const auto onePole = [sampleRate] (double hz)
    { return (float)(1.0 - std::exp (-twoPi * hz / sampleRate)); };

    values.warmLowCoefficient = onePole (45.0);
    // At 44100 Hz this gives 1 - 0.82 = 0.18, the struct's default; at 88200 Hz it gives 1 -
    // 0.82^0.5 ≈ 0.094.
    values.warmShelfCoefficient = (float)(1.0 - std::pow (0.82, 44100.0 / sampleRate));
    values.colourLowCoefficient = onePole (180.0);
    values.colourMidCoefficient = onePole (4800.0);
    values.colourHighCoefficient = onePole (7200.0);
}

ORVANE_TARGET_CLONES void PostFilterStages::process (float* y, int numSamples) noexcept
{
    for (int start = 0; start < numSamples; start += maxChunk)
    {
        float* const v = y + start;
        const int n = std::min (maxChunk, numSamples - start);

        if (hasWarmStage())
        {
            auto stages = *this; // a local copy, whose states stay in registers through the loop

            for (int i = 0; i < n; ++i)
                v[i] = stages.warmStates (v[i]);

            // Only the two warm states change in the copy, so only they are written back.
            state.warmLow = stages.state.warmLow;
            state.warmShelf = stages.state.warmShelf;
        }

        finishChunk (v, n);
    }
}

ORVANE_TARGET_CLONES void PostFilterStages::finishChunk (float* v, int n) noexcept
{
    float saturated[maxChunk];
    const auto& k = values;

    if (hasWarmStage())
    {
        for (int i = 0; i < n; ++i)
            saturated[i] = k.warmGain * v[i];

        voicemath::tanh (saturated, saturated, n);

        for (int i = 0; i < n; ++i)
            v[i] = warmOutput (v[i], saturated[i], k.warmth, k.invWarmGain);
    }

    if (hasColourStage())
    {
        // colourStep writes each sample's presence argument into saturated, replacing the warm
        // stage's values before the second tanh.
        float low = state.colourLow, mid = state.colourMid, high = state.colourHigh;

        for (int i = 0; i < n; ++i)
            v[i] = colourStep (low, mid, high, k.colourLowCoefficient, k.colourMidCoefficient,
                               k.colourHighCoefficient, k.colour, v[i], saturated[i]);

        state.colourLow = low;
        state.colourMid = mid;
        state.colourHigh = high;
        voicemath::tanh (saturated, saturated, n);

        for (int i = 0; i < n; ++i)
            v[i] = colourOutput (v[i], saturated[i], k.colour);
    }
}
