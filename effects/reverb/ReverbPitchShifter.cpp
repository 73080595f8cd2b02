#include "effects/reverb/ReverbPitchShifter.h"

#include <algorithm>

void ReverbPitchShifter::prepare (double sampleRate)
{
    size = std::max ((int)(0.11 * sampleRate), 56) + 8;
    buffer.assign ((size_t)size, 0.0f);
    writeIndex = 0;
    phase = 0.0f;
}

void ReverbPitchShifter::reset() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    phase = 0.0f;
}
