// The reverb's output stage: the colouring sections, echo, mix and limiter, both sides side by
// side.

#include "effects/reverb/ReverbChunkChecks.h"
#include "effects/reverb/ReverbMath.h"
#include "effects/reverb/ReverbMatrix.h"
#include "effects/reverb/VeskReverb.h"
#include "dsp/TargetClones.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using reverbchecks::allWithin;
using reverbchecks::sanitise;

namespace
{
// A value of the left and the right side in the first two lanes of a vector (the other two
// stay zero), for the output stage, which runs both sides side by side.
typedef float Pair __attribute__ ((vector_size (16)));

REVERB_LANES_INLINE Pair pairOf (float left, float right) noexcept
{
    return Pair{left, right, 0.0f, 0.0f};
}

// A first-order section or a biquad of both sides, coefficients and states.
struct SectionPair
{
    Pair b0, b1, a1, x1, y1;
};
struct BiquadPair
{
    Pair b0, b1, b2, a1, a2, x1, x2, y1, y2;
};

REVERB_LANES_INLINE SectionPair sectionPair (const ReverbFilters::FirstOrder& l,
                                             const ReverbFilters::FirstOrder& r) noexcept
{
    return {pairOf (l.b0, r.b0), pairOf (l.b1, r.b1), pairOf (l.a1, r.a1), pairOf (l.x1, r.x1),
            pairOf (l.y1, r.y1)};
}

inline void storeSectionPair (const SectionPair& pair, ReverbFilters::FirstOrder& l,
                              ReverbFilters::FirstOrder& r) noexcept
{
    l.x1 = pair.x1[0];
    r.x1 = pair.x1[1];
    l.y1 = pair.y1[0];
    r.y1 = pair.y1[1];
}

REVERB_LANES_INLINE Pair step (SectionPair& s, Pair x) noexcept
{
    return ReverbFilters::firstOrderStep (s.b0, s.b1, s.a1, s.x1, s.y1, x);
}

template <size_t n>
inline std::array<BiquadPair, n> biquadPairs (const std::array<ReverbFilters::Biquad, n>& l,
                                              const std::array<ReverbFilters::Biquad, n>& r) noexcept
{
    std::array<BiquadPair, n> pairs;
    for (size_t k = 0; k < n; ++k)
        pairs[k] = {pairOf (l[k].b0, r[k].b0), pairOf (l[k].b1, r[k].b1), pairOf (l[k].b2, r[k].b2),
                    pairOf (l[k].a1, r[k].a1), pairOf (l[k].a2, r[k].a2), pairOf (l[k].x1, r[k].x1),
                    pairOf (l[k].x2, r[k].x2), pairOf (l[k].y1, r[k].y1), pairOf (l[k].y2, r[k].y2)};
    return pairs;
}

template <size_t n>
inline void storeBiquadPairs (const std::array<BiquadPair, n>& pairs, std::array<ReverbFilters::Biquad, n>& l,
                              std::array<ReverbFilters::Biquad, n>& r) noexcept
{
    for (size_t k = 0; k < n; ++k)
    {
        l[k].x1 = pairs[k].x1[0];
        r[k].x1 = pairs[k].x1[1];
        l[k].x2 = pairs[k].x2[0];
        r[k].x2 = pairs[k].x2[1];
        l[k].y1 = pairs[k].y1[0];
        r[k].y1 = pairs[k].y1[1];
        l[k].y2 = pairs[k].y2[0];
        r[k].y2 = pairs[k].y2[1];
    }
}

inline float softLimit (float out) noexcept
{
    const float magnitude = std::abs (out);
    if (magnitude > 1.0f)
        out = std::copysign (1.0f + std::tanh (magnitude - 1.0f), out);
    return sanitise (out);
}

} // namespace

ORVANE_TARGET_CLONES void VeskReverb::runOutput (float* left, float* right, int count,
                                                 const ChunkValues& values,
                                                 const ChunkSignals& signals) noexcept
{
    const bool quantise = bitDepth < 23.9f;
    auto& chL = channels[0];
    auto& chR = channels[1];

    // Output diffusion over the chunk, each side on its own.
    std::array<float, chunkSize> pL, pR, diffusedL, diffusedR;
    for (size_t i = 0; i < (size_t)count; ++i)
    {
        pL[i] = signals.erL[i] + signals.lateL[i] * lateLevel;
        pR[i] = signals.erR[i] + signals.lateR[i] * lateLevel;
    }
    diffusedL = pL;
    diffusedR = pR;
    for (size_t d = 0; d < chL.outputDiffuser.size(); ++d)
    {
        chL.outputDiffuser[d].processBlock (diffusedL.data(), count);
        chR.outputDiffuser[d].processBlock (diffusedR.data(), count);
    }

    // Then both sides side by side, left and right in the first two lanes of one vector, each
    // section over the whole chunk before the next: each section's samples wait only for its own
    // previous output, and a section's run overlaps the next one's. The sections' states and
    // coefficients are in local vectors, so that the stores cannot force them back to memory
    // between samples.
    auto springPeaks = biquadPairs (chL.springEq.peaks, chR.springEq.peaks);
    auto springShelf = sectionPair (chL.springEq.shelf, chR.springEq.shelf);
    auto airShelf = sectionPair (chL.airShelf, chR.airShelf);
    auto colourShelf = sectionPair (chL.colourShelf, chR.colourShelf);
    auto toneLow = sectionPair (chL.toneLow, chR.toneLow);
    auto toneHigh = sectionPair (chL.toneHigh, chR.toneHigh);
    Pair dcX1 = pairOf (chL.dcX1, chR.dcX1), dcY1 = pairOf (chL.dcY1, chR.dcY1);
    const Pair dc = pairOf (dcCoef, dcCoef), toneGains = pairOf (toneGain, toneGain);
    const Pair one = pairOf (1.0f, 1.0f);
    const auto samples = (size_t)count;

    std::array<Pair, chunkSize> y;
    for (size_t i = 0; i < samples; ++i)
    {
        const Pair extra = pairOf (values.extra[i], values.extra[i]);
        y[i] = (one - extra) * pairOf (pL[i], pR[i]) + extra * pairOf (diffusedL[i], diffusedR[i]);
    }

    // Colouring: every section on each sample in turn. Each section's recurrence waits only for
    // its own previous output, so the sections of neighbouring samples overlap in the core.
    for (size_t i = 0; i < samples; ++i)
    {
        Pair x = y[i];
        for (auto& peak : springPeaks)
            x = ReverbFilters::biquadStep (peak.b0, peak.b1, peak.b2, peak.a1, peak.a2, peak.x1, peak.x2, peak.y1,
                                           peak.y2, x);
        const Pair spring = pairOf (values.spring[i], values.spring[i]);
        Pair v = (one - spring) * y[i] + spring * step (springShelf, x);
        if (quantise)
            v = pairOf (std::round (v[0] * quantiseSteps) / quantiseSteps,
                        std::round (v[1] * quantiseSteps) / quantiseSteps);
        v = step (airShelf, v);
        v = step (colourShelf, v);
        v = step (toneLow, v);
        v = step (toneHigh, v);
        const Pair toned = v * toneGains;
        const Pair blocked = toned - dcX1 + dc * dcY1;
        dcX1 = toned;
        dcY1 = blocked;
        y[i] = blocked;
    }

    // Echo and mix, each side on its own, over runs of the echo line up to its end: each sample
    // reads its slot of the line, then writes it. The soft limiter leaves a value within 1 as it
    // is, so it only runs when some value of the chunk is not.
    const float* dry[2] = {signals.dryL.data(), signals.dryR.data()};
    float* echo[2] = {chL.echo.data(), chR.echo.data()};
    float* outputs[2] = {left, right};
    const int firstIndex = chL.echoIndex;
    int echoIndex = firstIndex;
    const auto checked = (samples + 3) / 4 * 4;
    for (size_t c = 0; c < 2; ++c)
    {
        alignas (64) float side[chunkSize], out[chunkSize];
        for (size_t i = 0; i < samples; ++i)
            side[i] = y[i][c];
        for (size_t i = samples; i < checked; ++i)
            out[i] = 0.0f;

        echoIndex = firstIndex;
        for (size_t first = 0; first < samples;)
        {
            const size_t run =
                echoIndex < echoLength ? std::min (samples - first, (size_t)(echoLength - echoIndex)) : 1;
            float* line = echo[c] + echoIndex;
            for (size_t r = 0; r < run; ++r)
            {
                const size_t i = first + r;
                const float wetMix = values.mix[i];
                const float e = line[r];
                line[r] = std::clamp (side[i] + 0.62f * e, -1.5f, 1.5f);
                out[i] = dry[c][i] * (1.0f - wetMix) + (side[i] + 0.075f * e) * (wetMix * wetGain);
            }
            first += run;
            echoIndex += (int)run;
            if (echoIndex >= echoLength)
                echoIndex = 0;
        }

        if (allWithin (out, (int)checked, 1.0f))
            std::copy (out, out + samples, outputs[c]);
        else
            for (size_t i = 0; i < samples; ++i)
                outputs[c][i] = softLimit (out[i]);
    }

    storeBiquadPairs (springPeaks, chL.springEq.peaks, chR.springEq.peaks);
    storeSectionPair (springShelf, chL.springEq.shelf, chR.springEq.shelf);
    storeSectionPair (airShelf, chL.airShelf, chR.airShelf);
    storeSectionPair (colourShelf, chL.colourShelf, chR.colourShelf);
    storeSectionPair (toneLow, chL.toneLow, chR.toneLow);
    storeSectionPair (toneHigh, chL.toneHigh, chR.toneHigh);
    chL.dcX1 = dcX1[0];
    chR.dcX1 = dcX1[1];
    chL.dcY1 = dcY1[0];
    chR.dcY1 = dcY1[1];
    chL.echoIndex = chR.echoIndex = echoIndex;
}
