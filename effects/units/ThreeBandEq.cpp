/*
 * Runs a stereo equaliser in place: a low shelf, a peak and a high shelf, optionally preceded by a
 * second-order high-pass (low cut) and low-pass (high cut). setSettings only stores targets.
 * process redesigns a cut filter when its corner changes, and every 64 samples refreshBands moves
 * each band's gain one step toward its target, redesigning only when the design inputs changed bit
 * for bit. Between refreshes runSegment runs the active sections as a cascade, with both channels
 * packed into one vector. A segment of +0.0 input through all-zero states is skipped, and the
 * states are shifted as if it had run. prepare must come before process, and it discards every
 * cached design.
 */
#include "effects/units/ThreeBandEq.h"
#include "dsp/TargetClones.h"

#include "dsp/SafeSetting.h"
#include "effects/units/UnitMath.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
// 2π to six figures.
constexpr float angular = 6.28318f;

// Comparing bit patterns makes a cached design match only identical inputs; -0.0 and +0.0 count as
// different.
std::uint32_t bitsOf (float value) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &value, sizeof bits);
    return bits;
}
} // namespace

void ThreeBandEq::prepare (double newSampleRate) noexcept
{
    // Rates below 1000 Hz are raised to 1000 Hz, and a non-finite rate reads as 44100 Hz.
    sampleRate = std::isfinite (newSampleRate) ? std::max (newSampleRate, 1000.0) : 44100.0;
    // Cuts are clamped to at least 1 Hz, so -1 never matches, and the all-ones key is a NaN
    // pattern, which the key never holds for finite inputs; the next process therefore redesigns
    // everything.
    lastLowCut = lastHighCut = -1.0f;
    for (auto& band : bands)
        band.designedFor = {~0u, ~0u, ~0u};
    // The reset also sets refreshCounter to 0, so the first process refreshes the bands before any
    // sample.
    reset();
}

void ThreeBandEq::setSettings (const Settings& s) noexcept
{
    bypassed = !s.on;
    // A non-finite corner keeps the previous one.
    if (std::isfinite (s.lowCutHz))
        lowCut = unitmath::clampFloat (s.lowCutHz, 1.0f, 40000.0f);
    if (std::isfinite (s.highCutHz))
        highCut = unitmath::clampFloat (s.highCutHz, 1.0f, 40000.0f);

    const float gains[] = {s.lowGainDb, s.midGainDb, s.highGainDb};
    for (size_t b = 0; b < 3; ++b)
        bands[b].targetGain = safesetting::held (gains[b], -15.0f, 15.0f, bands[b].targetGain);

    // Choices are truncated and clamped to their tables: five low, six mid and five high
    // frequencies.
    bands[0].frequency = lowBandFrequencies[(size_t)unitmath::truncatedIndex (s.lowFreqChoice, 0, 4)];
    bands[1].frequency = midBandFrequencies[(size_t)unitmath::truncatedIndex (s.midFreqChoice, 0, 5)];
    bands[2].frequency = highBandFrequencies[(size_t)unitmath::truncatedIndex (s.highFreqChoice, 0, 4)];
}

void ThreeBandEq::reset() noexcept
{
    lowCutStates = {};
    highCutStates = {};
    for (auto& band : bands)
    {
        band.states = {};
        // Snapping to the target means a reset band does not glide.
        band.smoothedGain = band.targetGain;
    }
    refreshCounter = 0;
}

namespace
{
// Both channels' samples side by side in lanes 0 and 1 (2 and 3 run zeros alongside).
typedef float Pair __attribute__ ((vector_size (16)));
typedef std::int32_t PairMask __attribute__ ((vector_size (16)));

// One biquad section on both channels at once, in direct form: a non-finite input counts as 0,
// and a lane whose output is not finite clears its state and gives 0.
struct PairSection
{
    Pair b0, b1, b2, a1, a2;
    Pair x1, x2, y1, y2;
};

[[gnu::always_inline]] inline Pair finiteOrZero (Pair x) noexcept
{
    // x - x is 0 for a finite lane and NaN for an infinite or NaN one, so the comparison yields an
    // all-ones mask only for finite lanes, and the vector select keeps those.
    const PairMask finite = x - x == Pair{};
    return finite ? x : Pair{};
}

[[gnu::always_inline]] inline Pair runPairSection (PairSection& s, Pair x) noexcept
{
    x = finiteOrZero (x);
    const Pair y = s.b0 * x + s.b1 * s.x1 + s.b2 * s.x2 - s.a1 * s.y1 - s.a2 * s.y2;
    const PairMask finite = y - y == Pair{};
    // A lane whose output is not finite zeros its whole history, so one bad sample does not stay
    // in the filter.
    s.x2 = finite ? s.x1 : Pair{};
    s.x1 = finite ? x : Pair{};
    s.y2 = finite ? s.y1 : Pair{};
    s.y1 = finite ? y : Pair{};
    return finite ? y : Pair{};
}
} // namespace

template <std::size_t Sections>
void ThreeBandEq::runSegment (const std::array<const Coeffs*, Sections>& coeffs,
                              const std::array<std::array<State, 2>*, Sections>& states, float* left,
                              float* right, int count) noexcept
{
    // The coefficients are broadcast to every lane and the states are loaded into lanes 0 and 1;
    // the state stays in these locals for the whole segment and is written back once at the end.
    PairSection sections[Sections];
    for (size_t n = 0; n < Sections; ++n)
    {
        const Coeffs& c = *coeffs[n];
        const auto& st = *states[n];
        auto& p = sections[n];
        p.b0 = Pair{c.b0, c.b0, c.b0, c.b0};
        p.b1 = Pair{c.b1, c.b1, c.b1, c.b1};
        p.b2 = Pair{c.b2, c.b2, c.b2, c.b2};
        p.a1 = Pair{c.a1, c.a1, c.a1, c.a1};
        p.a2 = Pair{c.a2, c.a2, c.a2, c.a2};
        p.x1 = Pair{st[0].x1, st[1].x1, 0.0f, 0.0f};
        p.x2 = Pair{st[0].x2, st[1].x2, 0.0f, 0.0f};
        p.y1 = Pair{st[0].y1, st[1].y1, 0.0f, 0.0f};
        p.y2 = Pair{st[0].y2, st[1].y2, 0.0f, 0.0f};
    }
    for (int i = 0; i < count; ++i)
    {
        Pair x{left[i], right[i], 0.0f, 0.0f};
#pragma GCC unroll 5
        // Sections run in the order given, so the cuts come before the three bands.
        for (size_t n = 0; n < Sections; ++n)
            x = runPairSection (sections[n], x);
        left[i] = x[0];
        right[i] = x[1];
    }
    for (size_t n = 0; n < Sections; ++n)
    {
        auto& st = *states[n];
        const auto& p = sections[n];
        for (size_t ch = 0; ch < 2; ++ch)
            st[ch] = State{p.x1[ch], p.x2[ch], p.y1[ch], p.y2[ch]};
    }
}

void ThreeBandEq::designCuts() noexcept
{
    const float fs = (float)sampleRate;
    auto design = [fs] (float cutoff, bool highPass)
    {
        // The corner is capped at 0.45 of the rate; at 44.1 kHz a 30 kHz high cut is designed at
        // 19845 Hz.
        const float f = std::min (cutoff, 0.45f * fs);
        const float w = angular * f / fs;
        const float cosw = std::cos (w);
        // Dividing by √2 sets Q to 1/√2, a Butterworth response.
        const float alpha = std::sin (w) / 1.4142135f;
        const float a0 = 1.0f + alpha;
        Coeffs c;
        if (highPass)
        {
            c.b0 = c.b2 = (1.0f + cosw) / 2.0f / a0;
            c.b1 = -(1.0f + cosw) / a0;
        }
        else
        {
            c.b0 = c.b2 = (1.0f - cosw) / 2.0f / a0;
            c.b1 = (1.0f - cosw) / a0;
        }
        c.a1 = -2.0f * cosw / a0;
        c.a2 = (1.0f - alpha) / a0;
        return c;
    };

    // Each cut is redesigned only when its stored corner differs from the last one designed.
    if (lowCut != lastLowCut)
    {
        lastLowCut = lowCut;
        lowCutCoeffs = design (lowCut, true);
    }
    if (highCut != lastHighCut)
    {
        lastHighCut = highCut;
        highCutCoeffs = design (highCut, false);
    }
}

void ThreeBandEq::refreshBands() noexcept
{
    const float fs = (float)sampleRate;
    // Each 64-sample refresh closes a fixed share of the gap to the target, set by a 37 ms time
    // constant; at 48 kHz that is about 3.5 %.
    const float c = 1.0f - std::exp (-64.0f / (fs * 0.037f));

    for (size_t b = 0; b < 3; ++b)
    {
        auto& band = bands[b];
        float g = band.smoothedGain + c * (band.targetGain - band.smoothedGain);
        // Within 0.01 dB the gain snaps to the target, so it settles exactly and the key stops
        // changing.
        if (std::abs (g - band.targetGain) < 0.01f)
            g = band.targetGain;
        band.smoothedGain = g;

        g = unitmath::clampFloat (g, -48.0f, 48.0f);
        // The design is a function of these three and the rate alone: once the gain has settled,
        // the same inputs give the same coefficients.
        const std::array<std::uint32_t, 3> key{bitsOf (g), bitsOf (band.frequency), bitsOf (band.q)};
        if (key == band.designedFor)
            continue;
        band.designedFor = key;
        // A is the square root of the linear gain; +6 dB gives about 1.41.
        const float A = std::pow (10.0f, g / 40.0f);
        // Frequencies below 10 Hz are designed at 10 Hz (62.8318 / fs).
        const float w =
            band.frequency < 10.0f ? 62.8318f / fs : angular * std::min (band.frequency, 0.45f * fs) / fs;
        // q2 is 2q, the denominator of alpha, held between 0.1 and 100; q 0.7 gives 1.4.
        const float q2 = band.q < 0.05f ? 0.1f : (band.q > 50.0f ? 100.0f : 2.0f * band.q);
        const float alpha = std::sin (w) / q2;
        const float cosw = std::cos (w);
        const float sq = 2.0f * std::sqrt (A) * alpha;

        float b0, b1, b2, a0, a1, a2;
        // Band 0 is a low shelf, band 1 a peak and band 2 a high shelf, in the well-known cookbook
        // forms.
        if (b == 0)
        {
            b0 = A * ((A + 1) - (A - 1) * cosw + sq);
            b1 = 2 * A * ((A - 1) - (A + 1) * cosw);
            b2 = A * ((A + 1) - (A - 1) * cosw - sq);
            a0 = (A + 1) + (A - 1) * cosw + sq;
            a1 = -2 * ((A - 1) + (A + 1) * cosw);
            a2 = (A + 1) + (A - 1) * cosw - sq;
        }
        else if (b == 1)
        {
            b0 = 1 + alpha * A;
            b1 = -2 * cosw;
            b2 = 1 - alpha * A;
            a0 = 1 + alpha / A;
            a1 = -2 * cosw;
            a2 = 1 - alpha / A;
        }
        else
        {
            b0 = A * ((A + 1) + (A - 1) * cosw + sq);
            b1 = -2 * A * ((A - 1) + (A + 1) * cosw);
            b2 = A * ((A + 1) + (A - 1) * cosw - sq);
            a0 = (A + 1) - (A - 1) * cosw + sq;
            a1 = 2 * ((A - 1) - (A + 1) * cosw);
            a2 = (A + 1) - (A - 1) * cosw - sq;
        }

        // Normalising by a0 leaves the a0 = 1 form that runPairSection assumes.
        Coeffs next{b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
        const bool valid = std::isfinite (a0) && std::abs (a0) > 1e-12f && std::isfinite (next.b0) &&
                           std::isfinite (next.b1) && std::isfinite (next.b2) && std::isfinite (next.a1) &&
                           std::isfinite (next.a2);
        // A design that is not finite or has a near-zero a0 falls back to a default-constructed
        // Coeffs.
        band.coeffs = valid ? next : Coeffs{};
    }
}

// A section whose input is +0.0, whose state holds only zeros (of either sign) and whose b0 is
// finite and not negative gives +0.0: the sum starts at b0 * +0.0 = +0.0, and adding or
// subtracting zeros keeps +0.0. Its state then shifts in those zeros.
bool ThreeBandEq::sectionStaysSilent (const Coeffs& c, const std::array<State, 2>& states) noexcept
{
    const bool finite = std::isfinite (c.b0) && std::isfinite (c.b1) && std::isfinite (c.b2) &&
                        std::isfinite (c.a1) && std::isfinite (c.a2);
    // A negative b0 times +0.0 gives -0.0, which would break the +0.0 argument.
    if (!finite || std::signbit (c.b0))
        return false;
    for (const auto& s : states)
        if (s.x1 != 0.0f || s.x2 != 0.0f || s.y1 != 0.0f || s.y2 != 0.0f)
            return false;
    return true;
}

// Every running section silent and the input all +0.0 (bit for bit): running the samples would
// leave the signal as it is.
bool ThreeBandEq::segmentIsSilent (const float* left, const float* right, int count, bool runLowCut,
                                   bool runHighCut) const noexcept
{
    if (!skipSilence)
        return false;
    if (runLowCut && !sectionStaysSilent (lowCutCoeffs, lowCutStates))
        return false;
    if (runHighCut && !sectionStaysSilent (highCutCoeffs, highCutStates))
        return false;
    for (const auto& band : bands)
        if (!sectionStaysSilent (band.coeffs, band.states))
            return false;

    std::uint32_t bits = 0;
    for (int i = 0; i < count; ++i)
    {
        std::uint32_t l, r;
        std::memcpy (&l, left + i, sizeof (l));
        std::memcpy (&r, right + i, sizeof (r));
        // -0.0 sets the sign bit, so only blocks that are all +0.0 count as silent.
        bits |= l | r;
    }
    return bits == 0;
}

// The state each section has after `count` samples of +0.0 in and out.
void ThreeBandEq::shiftInSilence (int count, bool runLowCut, bool runHighCut) noexcept
{
    const auto shift = [count] (std::array<State, 2>& states)
    {
        for (auto& s : states)
            s = count >= 2 ? State{} : State{0.0f, s.x1, 0.0f, s.y1};
    };
    if (runLowCut)
        shift (lowCutStates);
    if (runHighCut)
        shift (highCutStates);
    for (auto& band : bands)
        shift (band.states);
}

ORVANE_TARGET_CLONES void ThreeBandEq::process (float* left, float* right, int numSamples) noexcept
{
    if (bypassed)
        return;

    // Runs before the empty-block check, so a changed cut is designed even for a zero-length
    // block.
    designCuts();
    if (numSamples < 1)
        return;

    const juce::ScopedNoDenormals noDenormals;
    // A cut at 20 Hz or below, or at 20 kHz or above, is left out of the cascade entirely.
    const bool runLowCut = lowCut > 20.0f;
    const bool runHighCut = highCut < 20000.0f;
    // Segments between the band refreshes (every 64 samples); a silent segment is left as it is.
    for (int start = 0; start < numSamples;)
    {
        if (refreshCounter < 1)
        {
            refreshBands();
            refreshCounter = 64;
        }
        // A segment ends at the next refresh: with the counter at 30, a 100-sample block runs
        // segments of 30, 64 and 6 and leaves 58 for the next block.
        const int count = std::min (refreshCounter, numSamples - start);
        refreshCounter -= count;

        if (segmentIsSilent (left + start, right + start, count, runLowCut, runHighCut))
        {
            shiftInSilence (count, runLowCut, runHighCut);
            start += count;
            continue;
        }

        // The section count is a template argument, so the cascade loop has a fixed length.
        if (runLowCut && runHighCut)
            runSegment<5> (
                {&lowCutCoeffs, &highCutCoeffs, &bands[0].coeffs, &bands[1].coeffs, &bands[2].coeffs},
                {&lowCutStates, &highCutStates, &bands[0].states, &bands[1].states, &bands[2].states},
                left + start, right + start, count);
        else if (runLowCut || runHighCut)
            runSegment<4> ({runLowCut ? &lowCutCoeffs : &highCutCoeffs, &bands[0].coeffs, &bands[1].coeffs,
                            &bands[2].coeffs},
                           {runLowCut ? &lowCutStates : &highCutStates, &bands[0].states, &bands[1].states,
                            &bands[2].states},
                           left + start, right + start, count);
        else
            runSegment<3> ({&bands[0].coeffs, &bands[1].coeffs, &bands[2].coeffs},
                           {&bands[0].states, &bands[1].states, &bands[2].states}, left + start,
                           right + start, count);
        start += count;
    }
}
