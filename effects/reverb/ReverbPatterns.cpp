#include "effects/reverb/ReverbPatterns.h"

#include <cmath>

ReverbPatterns::TapDelays ReverbPatterns::tapDelays (int pattern, double sampleRate) noexcept
{
    const auto& taps = kTaps[(size_t)sanitise (pattern)];
    const float first = taps.timesL[0];

    // The offsets in milliseconds and the conversion to seconds stay in single precision; only
    // the product with the sample rate is taken in double.
    TapDelays result;
    for (size_t i = 0; i < numTaps; ++i)
    {
        const float secondsL = (taps.timesL[i] - first) * 0.001f;
        const float secondsR = (taps.timesR[i] - first) * 0.001f;
        result.left[i] = (int)((double)secondsL * sampleRate);
        result.right[i] = (int)((double)secondsR * sampleRate);
        result.gains[i] = taps.gains[i];
    }
    return result;
}

void ReverbPatterns::designSpringEq (SpringEq& eq, double sampleRate) noexcept
{
    ReverbFilters::designPeak (eq.peaks[0], sampleRate, 150.0, 1.2589254, 3.0);
    ReverbFilters::designPeak (eq.peaks[1], sampleRate, 2800.0, 1.3335215, 6.0);
    ReverbFilters::designPeak (eq.peaks[2], sampleRate, 5000.0, 1.2589254, 10.0);
    // +2 dB toward half the sample rate.
    ReverbFilters::designUpperShelf (eq.shelf, sampleRate, 8000.0, 20.0 * std::log10 (1.2589254));
}
