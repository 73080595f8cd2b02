#include "effects/units/OversampledClipStage.h"

#include "effects/units/UnitMath.h"

#include <algorithm>
#include <cmath>

void OversampledClipStage::prepare (double sampleRate, int maximumBlockSize)
{
    factor = sampleRate < 88200.0 ? 4 : 2;
    maxBlock = std::max (maximumBlockSize, 8192);

    using Filter = juce::dsp::Oversampling<float>;
    auto next = std::make_unique<Filter> (2);
    next->clearOversamplingStages();
    next->setUsingIntegerLatency (true);
    next->addOversamplingStage (Filter::filterHalfBandPolyphaseIIR, 0.05f, -90.0f, 0.06f, -75.0f);
    if (factor == 4)
        next->addOversamplingStage (Filter::filterHalfBandPolyphaseIIR, 0.10f, -80.0f, 0.12f, -65.0f);
    next->initProcessing ((size_t)maxBlock);
    next->reset();
    oversampler = std::move (next);

    latency = (int)std::lround (oversampler->getLatencyInSamples());
    delayLength = std::max (latency, 0);
    delayLeft.assign ((size_t)std::max (latency, 1), 0.0f);
    delayRight.assign ((size_t)std::max (latency, 1), 0.0f);
    delayPos = 0;
    dryLeft.assign ((size_t)maxBlock, 0.0f);
    dryRight.assign ((size_t)maxBlock, 0.0f);
}

void OversampledClipStage::reset() noexcept
{
    if (oversampler != nullptr)
        oversampler->reset();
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
