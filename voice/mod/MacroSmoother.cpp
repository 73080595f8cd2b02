/*
 * Steps the macros toward their targets once per block, recomputing the coefficient only when the
 * block length or sample rate changes.
 */
#include "voice/mod/MacroSmoother.h"

#include "dsp/SafeSetting.h"

#include <cmath>

float MacroSmoother::blockCoefficient (int numSamples, double sampleRate) noexcept
{
    // At 44100 Hz a 441-sample block is one time constant, so the coefficient is 1 - e^-1, about
    // 0.63.
    return (float)(1.0 - std::exp (-(double)numSamples / (0.01 * sampleRate)));
}

void MacroSmoother::advance (const std::array<float, numMacros>& targets, int numSamples,
                             double sampleRate) noexcept
{
    if (numSamples != lastNumSamples || sampleRate != lastSampleRate)
    {
        lastNumSamples = numSamples;
        lastSampleRate = sampleRate;
        coefficient = blockCoefficient (numSamples, sampleRate);
    }

    for (size_t j = 0; j < values.size(); ++j)
        values[j] += coefficient * (safesetting::finiteOr (targets[j], values[j]) - values[j]);
}
