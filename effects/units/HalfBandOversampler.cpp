#include "effects/units/HalfBandOversampler.h"
#include "dsp/TargetClones.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

namespace
{
using Lanes = HalfBandOversampler::Lanes;
typedef int LaneMask __attribute__ ((vector_size (16)));

// The all-pass coefficients of one direction of a 2x stage, direct path first, then the
// delayed path without its leading pure delay; the first half (rounded up) is the direct path.
void design (HalfBandOversampler::Stage::Cascade& cascade, float transitionWidth, float stopbandDb)
{
    auto structure = juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod (
        transitionWidth, stopbandDb);
    std::vector<float> coefficients;
    for (int i = 0; i < structure.directPath.size(); ++i)
        coefficients.push_back (structure.directPath.getObjectPointer (i)->coefficients[0]);
    for (int i = 1; i < structure.delayedPath.size(); ++i)
        coefficients.push_back (structure.delayedPath.getObjectPointer (i)->coefficients[0]);

    const int total = (int)coefficients.size();
    const int delayed = total / 2, direct = total - delayed;
    jassert (direct <= HalfBandOversampler::Stage::maxSections);
    cascade.sections = std::min (direct, HalfBandOversampler::Stage::maxSections);
    cascade.lastIsDirectOnly = direct > delayed;
    for (int n = 0; n < cascade.sections; ++n)
    {
        const float a = coefficients[(size_t)n];
        const float b = n < delayed ? coefficients[(size_t)(direct + n)] : 0.0f;
        cascade.coefficients[(size_t)n] = Lanes{a, b, a, b};
    }
    cascade.states = {};
}

// One sample of every lane through a cascade of first-order all-pass sections:
// y = a x + s, s = x - a y.
inline Lanes runCascade (HalfBandOversampler::Stage::Cascade& c, Lanes x) noexcept
{
    const int full = c.lastIsDirectOnly ? c.sections - 1 : c.sections;
    for (int n = 0; n < full; ++n)
    {
        const Lanes a = c.coefficients[(size_t)n];
        const Lanes y = a * x + c.states[(size_t)n];
        c.states[(size_t)n] = x - a * y;
        x = y;
    }
    if (c.lastIsDirectOnly)
    {
        const auto n = (size_t)full;
        const Lanes a = c.coefficients[n];
        const Lanes y = a * x + c.states[n];
        c.states[n] = x - a * y;
        const LaneMask direct{-1, 0, -1, 0};
        x = direct ? y : x;
    }
    return x;
}

// A cascade whose section count is known at compile time, its coefficients and states in locals
// so that they stay in registers: one sample of every lane at a time, as runCascade.
template <int Sections, bool LastDirectOnly> struct FixedCascade
{
    Lanes a[(size_t)Sections], s[(size_t)Sections];

    explicit FixedCascade (const HalfBandOversampler::Stage::Cascade& c) noexcept
    {
        for (int k = 0; k < Sections; ++k)
        {
            a[k] = c.coefficients[(size_t)k];
            s[k] = c.states[(size_t)k];
        }
    }

    [[gnu::always_inline]] Lanes step (Lanes x) noexcept
    {
        const LaneMask direct{-1, 0, -1, 0};
#pragma GCC unroll 8
        for (int k = 0; k < Sections; ++k)
        {
            const Lanes y = a[k] * x + s[k];
            s[k] = x - a[k] * y;
            if (LastDirectOnly && k == Sections - 1)
                x = direct ? y : x;
            else
                x = y;
        }
        return x;
    }

    void keep (HalfBandOversampler::Stage::Cascade& c) const noexcept
    {
        for (int k = 0; k < Sections; ++k)
            c.states[(size_t)k] = s[k];
    }
};

// A whole block through a cascade whose section count is known at compile time. load (i) gives
// sample i's lanes, store (i, y) takes the cascade's output.
template <int Sections, bool LastDirectOnly, typename Load, typename Store>
inline void runFixedCascade (HalfBandOversampler::Stage::Cascade& c, int n, Load&& load,
                             Store&& store) noexcept
{
    FixedCascade<Sections, LastDirectOnly> fixed (c);
    for (int i = 0; i < n; ++i)
        store (i, fixed.step (load (i)));
    fixed.keep (c);
}

// The block through the cascade: the lengths the stages are designed with take the fixed form.
template <typename Load, typename Store>
ORVANE_TARGET_CLONES void runBlock (HalfBandOversampler::Stage::Cascade& c, int n, Load&& load,
                                    Store&& store) noexcept
{
    if (c.sections == 4 && c.lastIsDirectOnly)
        runFixedCascade<4, true> (c, n, load, store);
    else if (c.sections == 3 && !c.lastIsDirectOnly)
        runFixedCascade<3, false> (c, n, load, store);
    else if (c.sections == 3 && c.lastIsDirectOnly)
        runFixedCascade<3, true> (c, n, load, store);
    else if (c.sections == 2 && !c.lastIsDirectOnly)
        runFixedCascade<2, false> (c, n, load, store);
    else
        for (int i = 0; i < n; ++i)
            store (i, runCascade (c, load (i)));
}

// Values within 1e-8 of zero (and NaN) become zero, as the stages leave their states after
// every block.
inline void flushStates (HalfBandOversampler::Stage::Cascade& c) noexcept
{
    for (int n = 0; n < c.sections; ++n)
    {
        Lanes& s = c.states[(size_t)n];
        for (int lane = 0; lane < 4; ++lane)
            if (!(s[lane] < -1.0e-8f || s[lane] > 1.0e-8f))
                s[lane] = 0.0f;
    }
    if (c.lastIsDirectOnly)
    {
        // The delayed lanes of the last section hold no state of the filter.
        Lanes& s = c.states[(size_t)(c.sections - 1)];
        s[1] = s[3] = 0.0f;
    }
}

ORVANE_TARGET_CLONES void stageUp (HalfBandOversampler::Stage& stage, const float* left, const float* right,
                                   int n) noexcept
{
    auto& c = stage.up;
    float* outL = stage.left.data();
    float* outR = stage.right.data();
    runBlock (
        c, n,
        [&] (int i) {
            return Lanes{left[i], left[i], right[i], right[i]};
        },
        [&] (int i, Lanes y)
        {
            outL[2 * i] = y[0];
            outL[2 * i + 1] = y[1];
            outR[2 * i] = y[2];
            outR[2 * i + 1] = y[3];
        });
    flushStates (c);
}

ORVANE_TARGET_CLONES void stageDown (HalfBandOversampler::Stage& stage, float* left, float* right,
                                     int n) noexcept
{
    auto& c = stage.down;
    const float* inL = stage.left.data();
    const float* inR = stage.right.data();
    float delayL = stage.downDelay[0], delayR = stage.downDelay[2];
    runBlock (
        c, n,
        [&] (int i) {
            return Lanes{inL[2 * i], inL[2 * i + 1], inR[2 * i], inR[2 * i + 1]};
        },
        [&] (int i, Lanes y)
        {
            left[i] = (delayL + y[0]) * 0.5f;
            right[i] = (delayR + y[2]) * 0.5f;
            delayL = y[1];
            delayR = y[3];
        });
    stage.downDelay = Lanes{delayL, 0.0f, delayR, 0.0f};
    flushStates (c);
}
// Both 2x stages of the way up in one pass: each sample through the first stage, its two raised
// samples at once through the second, so that the two stages' recursions overlap. The first
// stage's raised-rate buffers are not written (the way down fills them before it reads them).
template <int FirstSections, bool FirstLast, int SecondSections, bool SecondLast>
ORVANE_TARGET_CLONES void stagesUp (HalfBandOversampler::Stage& first, HalfBandOversampler::Stage& second,
                                    const float* left, const float* right, int n) noexcept
{
    FixedCascade<FirstSections, FirstLast> c0 (first.up);
    FixedCascade<SecondSections, SecondLast> c1 (second.up);
    float* outL = second.left.data();
    float* outR = second.right.data();
    for (int i = 0; i < n; ++i)
    {
        const Lanes y = c0.step (Lanes{left[i], left[i], right[i], right[i]});
        const Lanes z0 = c1.step (Lanes{y[0], y[0], y[2], y[2]});
        const Lanes z1 = c1.step (Lanes{y[1], y[1], y[3], y[3]});
        outL[4 * i] = z0[0];
        outL[4 * i + 1] = z0[1];
        outR[4 * i] = z0[2];
        outR[4 * i + 1] = z0[3];
        outL[4 * i + 2] = z1[0];
        outL[4 * i + 3] = z1[1];
        outR[4 * i + 2] = z1[2];
        outR[4 * i + 3] = z1[3];
    }
    c0.keep (first.up);
    c1.keep (second.up);
    flushStates (first.up);
    flushStates (second.up);
}

// Both 2x stages of the way down in one pass: two samples of the first stage's rate from the
// second stage, then the output sample from the first, without the buffer between them.
template <int FirstSections, bool FirstLast, int SecondSections, bool SecondLast>
ORVANE_TARGET_CLONES void stagesDown (HalfBandOversampler::Stage& first, HalfBandOversampler::Stage& second,
                                      float* left, float* right, int n) noexcept
{
    FixedCascade<SecondSections, SecondLast> c1 (second.down);
    FixedCascade<FirstSections, FirstLast> c0 (first.down);
    const float* inL = second.left.data();
    const float* inR = second.right.data();
    float delay1L = second.downDelay[0], delay1R = second.downDelay[2];
    float delay0L = first.downDelay[0], delay0R = first.downDelay[2];
    for (int i = 0; i < n; ++i)
    {
        const Lanes za = c1.step (Lanes{inL[4 * i], inL[4 * i + 1], inR[4 * i], inR[4 * i + 1]});
        const float aL = (delay1L + za[0]) * 0.5f, aR = (delay1R + za[2]) * 0.5f;
        const Lanes zb = c1.step (Lanes{inL[4 * i + 2], inL[4 * i + 3], inR[4 * i + 2], inR[4 * i + 3]});
        const float bL = (za[1] + zb[0]) * 0.5f, bR = (za[3] + zb[2]) * 0.5f;
        delay1L = zb[1];
        delay1R = zb[3];

        const Lanes y = c0.step (Lanes{aL, bL, aR, bR});
        left[i] = (delay0L + y[0]) * 0.5f;
        right[i] = (delay0R + y[2]) * 0.5f;
        delay0L = y[1];
        delay0R = y[3];
    }
    c1.keep (second.down);
    c0.keep (first.down);
    second.downDelay = Lanes{delay1L, 0.0f, delay1R, 0.0f};
    first.downDelay = Lanes{delay0L, 0.0f, delay0R, 0.0f};
    flushStates (second.down);
    flushStates (first.down);
}

template <int Sections, bool LastDirectOnly>
bool isShaped (const HalfBandOversampler::Stage::Cascade& c) noexcept
{
    return c.sections == Sections && c.lastIsDirectOnly == LastDirectOnly;
}
} // namespace

void HalfBandOversampler::prepare (int newFactor, int maximumBlockSize)
{
    factor = newFactor == 4 ? 4 : 2;
    maxBlock = std::max (maximumBlockSize, 1);

    design (stages[0].up, 0.05f, -90.0f);
    design (stages[0].down, 0.06f, -75.0f);
    design (stages[1].up, 0.10f, -80.0f);
    design (stages[1].down, 0.12f, -65.0f);
    stages[0].left.assign ((size_t)(2 * maxBlock), 0.0f);
    stages[0].right.assign ((size_t)(2 * maxBlock), 0.0f);
    const size_t raised = factor == 4 ? (size_t)(4 * maxBlock) : 0;
    stages[1].left.assign (raised, 0.0f);
    stages[1].right.assign (raised, 0.0f);

    // The stages' own latency, as the framework's oversampler states it without compensation;
    // the fraction delay then tops it up to the next whole sample (at least 0.618 of one).
    juce::dsp::Oversampling<float> reference (2);
    reference.clearOversamplingStages();
    reference.setUsingIntegerLatency (false);
    using Filter = juce::dsp::Oversampling<float>;
    reference.addOversamplingStage (Filter::filterHalfBandPolyphaseIIR, 0.05f, -90.0f, 0.06f, -75.0f);
    if (factor == 4)
        reference.addOversamplingStage (Filter::filterHalfBandPolyphaseIIR, 0.10f, -80.0f, 0.12f, -65.0f);
    const float stageLatency = reference.getLatencyInSamples();

    float fraction = 1.0f - (stageLatency - std::floor (stageLatency));
    if (fraction == 1.0f)
        fraction = 0.0f;
    else if (fraction < 0.618f)
        fraction += 1.0f;
    latency = stageLatency + fraction;

    // The all-pass fraction delay: a whole part of 0 or 1 and a fraction of at least 0.618.
    runFraction = fraction > 0.0f;
    const float limited = juce::jlimit (0.0f, 8.0f, fraction);
    int whole = (int)std::floor (limited);
    float part = limited - (float)whole;
    if (part < 0.618f && whole >= 1)
    {
        part++;
        whole--;
    }
    jassert (whole <= 1);
    fractionDelayInt = std::min (whole, 1);
    fractionIsWhole = part == 0.0f;
    fractionAlpha = (1 - part) / (1 + part);

    reset();
}

void HalfBandOversampler::reset() noexcept
{
    for (auto& stage : stages)
    {
        stage.up.states = {};
        stage.down.states = {};
        stage.downDelay = Lanes{};
        std::fill (stage.left.begin(), stage.left.end(), 0.0f);
        std::fill (stage.right.begin(), stage.right.end(), 0.0f);
    }
    fractionHistory = {};
    fractionState = {};
}

float* HalfBandOversampler::getRaised (int channel) noexcept
{
    auto& stage = stages[factor == 4 ? 1 : 0];
    return channel == 0 ? stage.left.data() : stage.right.data();
}

ORVANE_TARGET_CLONES void HalfBandOversampler::processUp (const float* left, const float* right,
                                                          int numSamples) noexcept
{
    // The 4x stages as they are designed take the one-pass form.
    if (factor == 4 && isShaped<4, true> (stages[0].up) && isShaped<3, true> (stages[1].up))
    {
        stagesUp<4, true, 3, true> (stages[0], stages[1], left, right, numSamples);
        return;
    }
    stageUp (stages[0], left, right, numSamples);
    if (factor == 4)
        stageUp (stages[1], stages[0].left.data(), stages[0].right.data(), 2 * numSamples);
}

ORVANE_TARGET_CLONES void HalfBandOversampler::processDown (float* left, float* right,
                                                            int numSamples) noexcept
{
    if (factor == 4 && isShaped<3, false> (stages[0].down) && isShaped<2, false> (stages[1].down))
        stagesDown<3, false, 2, false> (stages[0], stages[1], left, right, numSamples);
    else
    {
        if (factor == 4)
            stageDown (stages[1], stages[0].left.data(), stages[0].right.data(), 2 * numSamples);
        stageDown (stages[0], left, right, numSamples);
    }

    if (!runFraction)
        return;
    // Both channels side by side, so that their recursions overlap.
    float x1[2] = {fractionHistory[0][0], fractionHistory[1][0]};
    float x2[2] = {fractionHistory[0][1], fractionHistory[1][1]};
    float v[2] = {fractionState[0], fractionState[1]};
    float* channels[2] = {left, right};
    for (int i = 0; i < numSamples; ++i)
        for (size_t ch = 0; ch < 2; ++ch)
        {
            const float x0 = channels[ch][i];
            const float value1 = fractionDelayInt == 0 ? x0 : x1[ch];
            const float value2 = fractionDelayInt == 0 ? x1[ch] : x2[ch];
            v[ch] = fractionIsWhole ? value1 : value2 + fractionAlpha * (value1 - v[ch]);
            x2[ch] = x1[ch];
            x1[ch] = x0;
            channels[ch][i] = v[ch];
        }
    for (size_t ch = 0; ch < 2; ++ch)
    {
        fractionHistory[ch] = {x1[ch], x2[ch]};
        fractionState[ch] = v[ch];
    }
}
