#include "effects/EffectChain.h"

void EffectChain::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    order = PackedFxOrder::identity();
}

void EffectChain::setOrder (std::uint32_t packedOrder) noexcept
{
    order = PackedFxOrder::decode (packedOrder);
}

void EffectChain::applyParameters (const Parameters& values, double newBpm) noexcept
{
    parameters = values;
    bpm = newBpm;
}

void EffectChain::process (float*, float*, int) noexcept
{
    // Every unit passes the signal through unchanged.
}

void EffectChain::reset() noexcept {}
