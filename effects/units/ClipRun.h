#pragma once

#include "effects/units/UnitMath.h"

#include <algorithm>
#include <array>
#include <cstring>

// The clip-run loop of the drive units' anti-aliased clippers, at the raised rate, for both
// channels in place: runs of up to 64 samples, in each run first the clipper inputs of both
// channels (followers and biases side by side, so their dependency chains overlap), then per
// channel the antiderivatives and their difference quotients for the whole run.
//
// A voicing supplies:
// - inputs (memory, left, right, k, uLeft, uRight): the clipper inputs of k samples of each
//   channel, in sample order, with the followers it keeps in `memory`;
// - integrals (u, integral, k): the antiderivative at each of k inputs;
// - shape (u): the curve itself, for inputs that moved by no more than `threshold`;
// - output (channel, i, quotient): the run's sample i from its quotient.
// The memory of each channel keeps `previous` (the last input) and `previousIntegral` (the
// antiderivative there) from one call to the next.
namespace cliprun
{
constexpr int runLength = 64;

// Four doubles side by side, for the voicings' antiderivatives over a run. Functions that take or
// return them by value are always inlined (see dsp/TargetClones.h: an AVX2 clone and baseline
// code would pass them differently).
typedef double Doubles __attribute__ ((vector_size (32)));
constexpr int doublesWidth = 4;

// Doubles or a plain double from p, and back.
template <typename V> [[gnu::always_inline]] inline void load (V& v, const double* p) noexcept
{
    std::memcpy (&v, p, sizeof v);
}

template <typename V> [[gnu::always_inline]] inline void store (double* p, const V& v) noexcept
{
    std::memcpy (p, &v, sizeof v);
}

// Always inlined: the drive units call it from their ORVANE_TARGET_CLONES functions, and only
// code inlined there is compiled for each clone's target (dsp/TargetClones.h).
template <typename Memory, typename Voicing>
[[gnu::always_inline]] inline void run (std::array<Memory, 2>& memory, float* left, float* right, int n,
                                        Voicing& voicing) noexcept
{
    // Per channel, element 0 holds the previous input and its antiderivative, 1..k the run's.
    double u[2][runLength + 1], integral[2][runLength + 1], out[runLength];
    float* channels[2] = {left, right};
    for (size_t ch = 0; ch < 2; ++ch)
    {
        u[ch][0] = memory[ch].previous;
        integral[ch][0] = memory[ch].previousIntegral;
    }

    for (int start = 0; start < n; start += runLength)
    {
        const int k = std::min (runLength, n - start);
        voicing.inputs (memory, left + start, right + start, k, u[0] + 1, u[1] + 1);

        for (size_t ch = 0; ch < 2; ++ch)
        {
            float* x = channels[ch] + start;
            double* uc = u[ch];
            double* ic = integral[ch];
            voicing.integrals (uc + 1, ic + 1, k);
            unitmath::antiderivativeQuotients (uc, ic, out, k, voicing.threshold, Voicing::shape);
            for (int i = 0; i < k; ++i)
                x[i] = voicing.output (ch, i, out[i]);

            uc[0] = uc[k];
            ic[0] = ic[k];
        }
    }
    for (size_t ch = 0; ch < 2; ++ch)
    {
        memory[ch].previous = (float)u[ch][0];
        memory[ch].previousIntegral = integral[ch][0];
    }
}
} // namespace cliprun
