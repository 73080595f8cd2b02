/*
 * Prepares and clears the drive units' raised-rate stage and runs its switched-off path. prepare
 * chooses the factor, rounds the oversampler's latency to whole samples for the latency line and
 * sizes the per-chunk dry buffers. delayBlock pushes each sample through that line, so a
 * switched-off unit keeps the processed path's timing.
 */
#include "effects/units/OversampledClipStage.h"

#include "effects/units/UnitMath.h"

#include <algorithm>
#include <cmath>

void OversampledClipStage::prepare (double sampleRate, int maximumBlockSize)
{
    // 44.1 kHz runs at 176.4 kHz; 96 kHz runs at 192 kHz.
    factor = sampleRate < 88200.0 ? 4 : 2;
    maxBlock = std::max (maximumBlockSize, 8192);
    oversampler.prepare (factor, maxBlock);

    latency = (int)std::lround (oversampler.getLatencyInSamples());
    delayLength = std::max (latency, 0);
    // At least one slot, so the line is never empty; with zero latency delayLength stays 0 and
    // delayPair leaves samples unchanged.
    delayLeft.assign ((size_t)std::max (latency, 1), 0.0f);
    delayRight.assign ((size_t)std::max (latency, 1), 0.0f);
    delayPos = 0;
    dryLeft.assign ((size_t)maxBlock, 0.0f);
    dryRight.assign ((size_t)maxBlock, 0.0f);
}

void OversampledClipStage::reset() noexcept
{
    oversampler.reset();
    std::fill (delayLeft.begin(), delayLeft.end(), 0.0f);
    std::fill (delayRight.begin(), delayRight.end(), 0.0f);
    delayPos = 0;
}

void OversampledClipStage::delayBlock (float* left, float* right, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        float l = unitmath::finiteOrZero (left[i]), r = unitmath::finiteOrZero (right[i]);
        delayPair (l, r);
        left[i] = l;
        right[i] = r;
    }
}
