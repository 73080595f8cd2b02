#include "effects/units/VinylLoFi.h"
#include "dsp/TargetClones.h"

#include "dsp/SafeSetting.h"
#include "effects/units/UnitMath.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

void VinylLoFi::BandPass::design (double frequency, double k, double gainValue, double sampleRate) noexcept
{
    const double g = std::tan (unitmath::pi * frequency / sampleRate);
    const double b1 = 1.0 / (1.0 + g * (g + k));
    a1 = (float)b1;
    a2 = (float)(g * b1);
    a3 = (float)(g * g * b1);
    gain = (float)gainValue;
    ic1 = ic2 = 0.0f;
}

float VinylLoFi::BandPass::run (float x) noexcept
{
    const float w = x - ic2;
    const float bp = a1 * ic1 + a2 * w;
    const float lp = ic2 + a2 * ic1 + a3 * w;
    ic1 = 2.0f * bp - ic1;
    ic2 = 2.0f * lp - ic2;
    return bp * gain;
}

int VinylLoFi::lineLengthFor (double sampleRate) noexcept
{
    const int minimum = (int)(0.035 * sampleRate);
    int length = 2048;
    while (length < minimum)
        length *= 2;
    return length;
}

VinylLoFi::VinylLoFi()
{
    random.setSeedRandomly();
}

void VinylLoFi::updateAge() noexcept
{
    bitDepth = 24.0f - 16.0f * age;
    targetRate = (float)(sampleRate + age * (8000.0 - sampleRate));
}

void VinylLoFi::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    tail.prepare (sampleRate);
    age = unitmath::clampFloat (age, 0.0f, 1.0f);
    updateAge();
    const auto length = (size_t)lineLengthFor (sampleRate);
    lineLeft.assign (length, 0.0f);
    lineRight.assign (length, 0.0f);
    smoothCoeff = (float)(1.0 - std::exp (-1.0 / (0.02 * sampleRate)));
    leakCoeff = (float)(1.0 - std::exp (-unitmath::pi / sampleRate));
    ampCoeff = unitmath::onePole (8.0, sampleRate);
    hissCoeff = unitmath::onePole (6000.0, sampleRate);
    warmthCoeff = unitmath::onePole (150.0, sampleRate);
    reset();
}

void VinylLoFi::setSettings (const Settings& s) noexcept
{
    tail.setOn (s.on);

    age = safesetting::held (s.age, 0.0f, 1.0f, 0.0f);
    updateAge();
    warmth = safesetting::held (s.warmth, 0.0f, 1.0f, 0.5f);
    noise = safesetting::held (s.noise, 0.0f, 1.0f, 0.04f);
    mix = safesetting::held (s.mix, 0.0f, 1.0f, 1.0f);
    wow = safesetting::held (s.wow, 0.0f, 1.0f, 0.0f);
    flutter = safesetting::held (s.flutter, 0.0f, 1.0f, 1.0f);
    wowRate = safesetting::held (s.wowRateHz, 0.2f, 4.0f, 0.555f);
}

void VinylLoFi::reset() noexcept
{
    smoothedWow = smoothedFlutter = 0.0f;
    drift = 0.0f;
    driftBandPass.design (14.0, 1.0, std::sqrt (3.0) * std::sqrt (sampleRate / (14.0 * unitmath::pi)),
                          sampleRate);
    ampBandPass.design (5.0, 1.0 / 0.7, std::sqrt (3.0) * std::sqrt (0.7 * sampleRate / (5.0 * unitmath::pi)),
                        sampleRate);
    ampLowPass = {};
    wowPhase = flutterPhase = 0.0f;
    warmthState = {};
    hissState = {};
    holdPhase = holdLeft = holdRight = 0.0f;
    std::fill (lineLeft.begin(), lineLeft.end(), 0.0f);
    std::fill (lineRight.begin(), lineRight.end(), 0.0f);
    writePos = 0;
    tail.end();
}

void VinylLoFi::process (float* left, float* right, int numSamples) noexcept
{
    if (lineLeft.empty() || numSamples < 1)
        return;
    const juce::ScopedNoDenormals noDenormals;
    if (tail.isOn())
        runEffect (left, right, numSamples);
    else if (tail.isActive())
        runTail (numSamples);
}

ORVANE_TARGET_CLONES void VinylLoFi::runEffect (float* left, float* right, int numSamples) noexcept
{
    const float sr = (float)sampleRate;
    const int L = (int)lineLeft.size();
    const float lengthF = (float)L;
    const float wowDepthScale = 0.010008f * std::min (1.0f, 0.555f / wowRate);
    const float wowIncrement = wowRate / sr, flutterIncrement = 10.0f / sr;
    const bool useWarmth = warmth > 0.0f;
    const float highCutCoeff = unitmath::onePole (20000.0 - 16000.0 * warmth, sampleRate);
    const float warmthDrive = 1.0f + 0.5f * warmth;
    const bool quantise = bitDepth < 24.0f;
    const float steps = std::exp2 (bitDepth);
    const bool reduceRate = 0.99f * sr > targetRate;
    const float holdIncrement = targetRate / sr;
    const bool addHiss = noise > 0.0f;
    const float hissLevel = 0.07f * noise * noise;
    constexpr float twoPiF = (float)unitmath::twoPi;

    // Runs of up to 32 samples in passes. The pitch and amplitude modulation depends on no input,
    // so it runs first for the whole run: the run's random draws at once, its recursions in sample
    // order, then its library calls (no state lives across those calls), each kind in a loop of
    // its own; the lines, the warmth filters and the hiss filters (which hang on the draws alone)
    // follow side by side, then the saturation's library calls, the bit-depth reduction, and the
    // rate reduction and mix.
    constexpr int runLength = 32;
    float readDelays[runLength], gains[runLength];
    bool modulated[runLength];
    float hissDraws[runLength][2];
    float smoothedWows[runLength], smoothedFlutters[runLength], draws[4 * runLength];
    float wowSines[runLength], flutterSines[runLength], gainExponents[runLength];
    bool anyModulated = false;
    float wet[2][runLength], hissTerms[2][runLength];
    // The modulation's values before its library calls: the wow and flutter depths, the phases
    // the sines take, the drift, the tanh's argument and the gain's exponent factor.
    float wowDepths[runLength], flutterDepths[runLength], wowPhases[runLength], flutterPhases[runLength],
        drifts[runLength], shapeInputs[runLength], flutterLevels[runLength];

    for (int start = 0; start < numSamples; start += runLength)
    {
        const int k = std::min (runLength, numSamples - start);

        {
            // The smoothed depths decide which samples draw; all the run's draws are then made at
            // once, in the order the samples take them.
            float sw = smoothedWow, sf = smoothedFlutter;
            int drawCount = 0;
            anyModulated = false;
            for (int i = 0; i < k; ++i)
            {
                sw += smoothCoeff * (wow - sw);
                sf += smoothCoeff * (flutter - sf);
                smoothedWows[i] = sw;
                smoothedFlutters[i] = sf;
                modulated[i] = sw > 0.00001f || sf > 0.00001f;
                drawCount += (modulated[i] ? 2 : 0) + (addHiss ? 2 : 0);
            }
            smoothedWow = sw;
            smoothedFlutter = sf;
            random.nextFloats (draws, drawCount);

            // Copies of the states, so that they stay in registers over the run.
            float wp = wowPhase, fp = flutterPhase, d = drift;
            const float* draw = draws;
            auto driftFilter = driftBandPass, ampFilter = ampBandPass;
            auto amp = ampLowPass;
            for (int i = 0; i < k; ++i)
            {
                sw = smoothedWows[i];
                sf = smoothedFlutters[i];
                if (modulated[i])
                {
                    const float W = sw * wowDepthScale;
                    const float F = sf * sf * 0.01157f;
                    wowDepths[i] = W;
                    flutterDepths[i] = F;
                    wowPhases[i] = wp;
                    flutterPhases[i] = fp;
                    wp += wowIncrement;
                    if (wp >= 1.0f)
                        wp -= 1.0f;
                    fp += flutterIncrement;
                    if (fp >= 1.0f)
                        fp -= 1.0f;

                    const float b = driftFilter.run (2.0f * *draw++ - 1.0f);
                    d = (d + 0.2f * F * b / sr) * (1.0f - leakCoeff);
                    drifts[i] = d;

                    float v = ampFilter.run (2.0f * *draw++ - 1.0f);
                    amp[0] += ampCoeff * (v - amp[0]);
                    amp[1] += ampCoeff * (amp[0] - amp[1]);
                    v = amp[1];
                    shapeInputs[i] = 1.875f * unitmath::clampFloat (1.35f * v, -1.5f, 1.5f);
                    flutterLevels[i] = 2.5f * sf * sf;
                }
                else
                {
                    // Values that cost the library calls below little; the results go unused.
                    wowDepths[i] = flutterDepths[i] = wowPhases[i] = flutterPhases[i] = 0.0f;
                    drifts[i] = shapeInputs[i] = flutterLevels[i] = 0.0f;
                }
                anyModulated |= modulated[i];
                if (addHiss)
                {
                    hissDraws[i][0] = *draw++;
                    hissDraws[i][1] = *draw++;
                }
            }
            wowPhase = wp;
            flutterPhase = fp;
            drift = d;
            driftBandPass = driftFilter;
            ampBandPass = ampFilter;
            ampLowPass = amp;
        }

        // The modulation's library calls, each kind in one loop, then the arithmetic around them
        // lane by lane.
        if (anyModulated)
        {
            // With no wow, W and wowTerm are zeros that leave the sum below unchanged (0.0009
            // comes first), so the sine is not needed.
            for (int i = 0; i < k; ++i)
                wowSines[i] = wowDepths[i] == 0.0f ? 0.0f : std::sin (twoPiF * wowPhases[i]);
            for (int i = 0; i < k; ++i)
                flutterSines[i] = std::sin (twoPiF * flutterPhases[i]);
            unitmath::tanhInPlace (shapeInputs, k);
            for (int i = 0; i < k; ++i)
            {
                const float W = wowDepths[i], F = flutterDepths[i];
                const float wowTerm = W == 0.0f ? 0.0f : W * wowSines[i];
                const float flutterTerm = 0.4f * F * flutterSines[i] / (twoPiF * 10.0f);
                readDelays[i] = unitmath::clampFloat ((0.0009f + W + wowTerm + flutterTerm + drifts[i]) * sr,
                                                      2.0f, lengthF - 3.0f);
                const float s = shapeInputs[i] * 1.0489f;
                gainExponents[i] = flutterLevels[i] * s / 20.0f;
            }
            for (int i = 0; i < k; ++i)
                gains[i] = std::pow (10.0f, gainExponents[i]);
        }

        // Copies of the states, so the line writes cannot force them back to memory.
        int position = writePos;
        auto warm = warmthState;
        auto hiss = hissState;
        const float boostGain = 0.33f * warmth;

        // Sample j of the run, read from the lines, through the warmth filters (their saturation
        // waits for a later pass) and, beside them, the hiss filters, which depend on the draws
        // alone; the hiss is added in the last pass.
        const auto filter = [&] (int j, const float (&x)[2]) __attribute__ ((always_inline))
        {
            for (size_t ch = 0; ch < 2; ++ch)
            {
                float v = x[ch];
                if (useWarmth)
                {
                    float& boost = warm[0][ch];
                    float& cut = warm[1][ch];
                    boost += warmthCoeff * (v - boost);
                    v = v + boostGain * boost;
                    cut += highCutCoeff * (v - cut);
                    v = warmthDrive * cut;
                }
                wet[ch][j] = v;
            }
            if (addHiss)
                for (size_t ch = 0; ch < 2; ++ch)
                {
                    hiss[ch] += hissCoeff * ((2.0f * hissDraws[j][ch] - 1.0f) - hiss[ch]);
                    hissTerms[ch][j] = hissLevel * hiss[ch];
                }
        };

        // The lines take every sample, so a pitch modulation that starts reads recent input. When
        // every read of the run stays clear of the positions the run writes after it, the run's
        // writes go first, then its reads side by side (a read position below zero needs one turn
        // of the line at most, the delays being below its length), then the filters. Otherwise
        // the run goes sample by sample.
        float longest = 0.0f;
        if (anyModulated)
            for (int j = 0; j < k; ++j)
                longest = std::max (longest, modulated[j] ? readDelays[j] : 0.0f);
        if (longest <= lengthF - (float)k - 4.0f)
        {
            for (int j = 0; j < k; ++j)
            {
                const int at = position + j < L ? position + j : position + j - L;
                lineLeft[(size_t)at] = unitmath::finiteOrZero (left[start + j]);
                lineRight[(size_t)at] = unitmath::finiteOrZero (right[start + j]);
            }
            // The reads in three loops: the taps' positions and fractions lane by lane, the
            // taps' values, and the interpolation lane by lane.
            float read[2][runLength];
            if (anyModulated)
            {
                unitmath::cubicReadRun<runLength> ({lineLeft.data(), lineRight.data()}, L, position, readDelays, k,
                                                   {read[0], read[1]});
                for (size_t ch = 0; ch < 2; ++ch)
                    for (int j = 0; j < k; ++j)
                        read[ch][j] *= gains[j];
            }
            for (int j = 0; j < k; ++j)
            {
                const float dryL = unitmath::finiteOrZero (left[start + j]),
                            dryR = unitmath::finiteOrZero (right[start + j]);
                const float x[2] = {modulated[j] ? read[0][j] : dryL, modulated[j] ? read[1][j] : dryR};
                filter (j, x);
            }
            position = position + k < L ? position + k : position + k - L;
        }
        else
            for (int j = 0; j < k; ++j)
            {
                const int i = start + j;
                const float dryL = unitmath::finiteOrZero (left[i]), dryR = unitmath::finiteOrZero (right[i]);
                float x[2] = {dryL, dryR};
                lineLeft[(size_t)position] = x[0];
                lineRight[(size_t)position] = x[1];

                if (modulated[j])
                {
                    float pos = (float)position - readDelays[j];
                    while (pos < 0.0f)
                        pos += lengthF;
                    x[0] = unitmath::cubicRead (lineLeft.data(), L, pos);
                    x[1] = unitmath::cubicRead (lineRight.data(), L, pos);
                    x[0] *= gains[j];
                    x[1] *= gains[j];
                }
                if (++position >= L)
                    position = 0;
                filter (j, x);
            }
        writePos = position;
        warmthState = warm;
        hissState = hiss;

        // The saturation and the bit-depth reduction act on each sample alone: lane by lane.
        if (useWarmth)
            for (size_t ch = 0; ch < 2; ++ch)
                unitmath::tanhInPlace (wet[ch], k);
        if (quantise)
            for (size_t ch = 0; ch < 2; ++ch)
                for (int j = 0; j < k; ++j)
                    wet[ch][j] = std::round (wet[ch][j] * steps) / steps;

        float hold[2] = {holdLeft, holdRight}, phase = holdPhase;
        for (int j = 0; j < k; ++j)
        {
            const int i = start + j;
            float x[2] = {wet[0][j], wet[1][j]};

            if (reduceRate)
            {
                phase += holdIncrement;
                if (phase >= 1.0f)
                {
                    phase -= 1.0f;
                    hold[0] = x[0];
                    hold[1] = x[1];
                }
                x[0] = hold[0];
                x[1] = hold[1];
            }

            if (addHiss)
                for (size_t ch = 0; ch < 2; ++ch)
                    x[ch] += hissTerms[ch][j];

            const float dryL = unitmath::finiteOrZero (left[i]), dryR = unitmath::finiteOrZero (right[i]);
            left[i] = dryL * (1.0f - mix) + mix * x[0];
            right[i] = dryR * (1.0f - mix) + mix * x[1];
        }
        holdLeft = hold[0];
        holdRight = hold[1];
        holdPhase = phase;
    }
}

void VinylLoFi::runTail (int numSamples) noexcept
{
    const float highCutCoeff = unitmath::onePole (20000.0 - 16000.0 * warmth, sampleRate);
    for (int i = 0; i < numSamples; ++i)
    {
        lineLeft[(size_t)writePos] = 0.0f;
        lineRight[(size_t)writePos] = 0.0f;
        if (++writePos >= (int)lineLeft.size())
            writePos = 0;
        for (size_t ch = 0; ch < 2; ++ch)
        {
            warmthState[0][ch] -= warmthCoeff * warmthState[0][ch];
            warmthState[1][ch] -= highCutCoeff * warmthState[1][ch];
            hissState[ch] -= hissCoeff * hissState[ch];
        }
    }
    if (tail.advance (numSamples))
        reset();
}
