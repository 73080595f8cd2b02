// The reverb's signal path: per chunk of up to 32 samples the settings' smoothers, the input
// stage, the feedback delay network sample by sample (VeskReverbNetwork.cpp), then the output stage
// (VeskReverbOutput.cpp).

#include "effects/reverb/ReverbChunkChecks.h"
#include "effects/reverb/VeskReverb.h"
#include "dsp/TargetClones.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using reverbchecks::sanitise;

//==============================================================================
void VeskReverb::process (juce::AudioBuffer<float>& buffer) noexcept
{
    if (buffer.getNumChannels() < 2 || buffer.getNumSamples() < 1)
        return;
    process (buffer.getWritePointer (0), buffer.getWritePointer (1), buffer.getNumSamples());
}

void VeskReverb::process (float* left, float* right, int numSamples) noexcept
{
    if (left == nullptr || right == nullptr || numSamples < 1 || !isPrepared())
        return;

    const juce::ScopedNoDenormals noDenormals;

    setSmootherTargets();
    if (fadeState == 0 && pattern != currentPattern)
        fadeState = -1;

    // The coefficients are recomputed every 32 samples from the start of the call.
    for (int start = 0; start < numSamples; start += chunkSize)
        processChunk (left + start, right + start, std::min (chunkSize, numSamples - start));
}

void VeskReverb::processChunk (float* left, float* right, int count) noexcept
{
    ChunkValues values;
    stepControls (count, values);

    ChunkSignals signals;
    runInput (left, right, count, values, signals);

    // Without the shimmer in this chunk the tank input needs nothing from the network, and its
    // diffusers run over the whole chunk first.
    bool shimmerInChunk = false;
    for (int n = 0; n < count; ++n)
        shimmerInChunk = shimmerInChunk || values.shimmer[(size_t)n] > 0.0005f;
    if (!shimmerInChunk)
        diffuseTankInput (signals, count);

    runNetwork (count, values, signals, shimmerInChunk);
    runOutput (left, right, count, values, signals);
}

void VeskReverb::diffuseTankInput (ChunkSignals& signals, int count) noexcept
{
    for (size_t i = 0; i < channels[0].inputDiffuser.size(); ++i)
    {
        channels[0].inputDiffuser[i].processBlock (signals.tankL.data(), count);
        channels[1].inputDiffuser[i].processBlock (signals.tankR.data(), count);
    }
}

void VeskReverb::stepControls (int count, ChunkValues& values) noexcept
{
    for (int n = 0; n < count; ++n)
    {
        for (size_t i = 0; i < numSmoothed; ++i)
            smoothed.current[i] += (smoothed.target[i] - smoothed.current[i]) * smoothed.coef[i];

        if (fadeState != 0)
        {
            const int before = fadeState;
            stepFade();
            if (n > 0 && before < 0 && fadeState > 0)
                values.tapSwitch = n;
        }

        if (n == 0)
        {
            recomputeGrid();
            values.tapReadL = tapReadL;
            values.tapReadR = tapReadR;
            values.tapGains = taps.gains;
        }

        const auto i = (size_t)n;
        values.fade[i] = fadeGain;
        values.shimmer[i] = smoothed.current[sShimmer];
        values.width[i] = std::clamp (smoothed.current[sWidth], 0.0f, 2.0f);
        values.extra[i] = std::clamp (smoothed.current[sExtraBlend], 0.0f, 1.0f);
        values.spring[i] = std::clamp (smoothed.current[sSpringBlend], 0.0f, 1.0f);
        values.mix[i] = std::clamp (smoothed.current[sMix], 0.0f, 1.0f);

        // With no fade running and every smoother where its next step leaves it, each later step
        // of the chunk gives the same values again.
        if (n == 0 && fadeState == 0 && smoothersSettled())
        {
            for (auto* row : {&values.fade, &values.shimmer, &values.width, &values.extra, &values.spring, &values.mix})
                std::fill (row->begin() + 1, row->begin() + count, (*row)[0]);

            return;
        }
    }
}

bool VeskReverb::smoothersSettled() const noexcept
{
    for (size_t i = 0; i < numSmoothed; ++i)
    {
        const float current = smoothed.current[i];
        const float next = current + (smoothed.target[i] - current) * smoothed.coef[i];

        if (std::memcmp (&next, &current, sizeof (float)) != 0)
            return false;
    }

    return true;
}

ORVANE_TARGET_CLONES void VeskReverb::runInput (const float* left, const float* right, int count,
                                                const ChunkValues& values, ChunkSignals& signals) noexcept
{
    auto& chL = channels[0];
    auto& chR = channels[1];
    const std::uint32_t predelayMask = predelayL.mask;
    float* preL = predelayL.start;
    float* preR = predelayR.start;
    const int readDelay = std::max (predelaySamples, 1);
    // The low-passes' states in locals: the stores into the lines and signals could otherwise
    // overwrite them, as far as the compiler knows, and each sample would wait for them in memory.
    float lowpassL = chL.inputLowpass, lowpassR = chR.inputLowpass;

    for (int n = 0; n < count; ++n)
    {
        const auto i = (size_t)n;

        // Input: a sample that is not finite counts as silence, for the reverb and the dry path.
        const float dryL = sanitise (left[n]);
        const float dryR = sanitise (right[n]);
        signals.dryL[i] = dryL;
        signals.dryR[i] = dryR;

        // Predelay: the lines hold the input without its content below 25 Hz.
        lowpassL += (dryL - lowpassL) * inputLowpassCoef;
        lowpassR += (dryR - lowpassR) * inputLowpassCoef;
        preL[predelayWrite & predelayMask] = dryL - lowpassL;
        preR[predelayWrite & predelayMask] = dryR - lowpassR;
        ++predelayWrite;
        // Whole-sample reads of the predelay lines, `delay` samples behind the newest one.
        const std::uint32_t newest = predelayWrite - 1;
        const auto delayed = [newest, predelayMask] (const float* line, int delay) noexcept
        { return line[(newest - (std::uint32_t)delay) & predelayMask]; };

        signals.tankL[i] = delayed (preL, readDelay);
        signals.tankR[i] = delayed (preR, readDelay);

        // Early reflections, from the taps loaded at this sample.
        const bool switched = n >= values.tapSwitch;
        const int* readL = switched ? tapReadL.data() : values.tapReadL.data();
        const int* readR = switched ? tapReadR.data() : values.tapReadR.data();
        const float* gains = switched ? taps.gains.data() : values.tapGains.data();
        float erL = 0.0f, erR = 0.0f;
        for (size_t t = 0; t < ReverbPatterns::numTaps; ++t)
        {
            erL += gains[t] * delayed (preL, readL[t]);
            erR += gains[t] * delayed (preR, readR[t]);
        }
        const float erScale = erLevel * 0.22f * erTrim * values.fade[i];
        signals.erL[i] = erL * erScale;
        signals.erR[i] = erR * erScale;
    }
    chL.inputLowpass = lowpassL;
    chR.inputLowpass = lowpassR;

    for (auto* ch : {&chL, &chR})
    {
        float* er = ch == &chL ? signals.erL.data() : signals.erR.data();
        ch->erDiffuser[0].processBlock (er, count);
        ch->erDiffuser[1].processBlock (er, count);
    }
    // Both shelves side by side, from local copies.
    auto shelfL = chL.erShelf, shelfR = chR.erShelf;
    for (size_t i = 0; i < (size_t)count; ++i)
    {
        signals.erL[i] = shelfL.process (signals.erL[i]);
        signals.erR[i] = shelfR.process (signals.erR[i]);
    }
    chL.erShelf = shelfL;
    chR.erShelf = shelfR;
}
