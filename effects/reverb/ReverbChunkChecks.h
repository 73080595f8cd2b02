#pragma once

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The checks that the reverb's input, network and output stages share.
namespace reverbchecks
{
// A value that is not finite becomes 0.
inline float sanitise (float x) noexcept
{
    return std::isfinite (x) ? x : 0.0f;
}

// True when every value is finite and no larger than `limit` in magnitude (count a multiple of 4).
inline bool allWithin (const float* values, int count, float limit) noexcept
{
#if defined(__SSE2__)
    const __m128 magnitudeMask = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    const __m128 bound = _mm_set1_ps (limit);
    __m128 outside = _mm_setzero_ps();
    for (int k = 0; k < count; k += 4)
        outside =
            _mm_or_ps (outside, _mm_cmpnle_ps (_mm_and_ps (_mm_loadu_ps (values + k), magnitudeMask), bound));
    return _mm_movemask_ps (outside) == 0;
#else
    for (int k = 0; k < count; ++k)
        if (!(std::abs (values[k]) <= limit))
            return false;
    return true;
#endif
}
} // namespace reverbchecks
