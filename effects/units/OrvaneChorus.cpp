/*
 * Runs a stereo pair in place through one of three effects and, once switched off, through a
 * silent flush. process picks the path: runLines for chorus and vibrato, runPhaser for the phaser,
 * or runTail when the effect is off but the tail is still active. All three paths advance the same
 * two LFO phases through advancePhases, and the lines and the phaser share the gliding depth.
 * prepare must run first; until it sizes the lines, process returns at once. setSettings clears
 * whichever state the new mode would otherwise inherit stale.
 */
#include "effects/units/OrvaneChorus.h"
#include "dsp/TargetClones.h"

#include "dsp/SafeSetting.h"
#include "effects/units/UnitMath.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr float twoPiF = (float)unitmath::twoPi;
}

OrvaneChorus::OrvaneChorus()
{
    random.setSeedRandomly();
}

void OrvaneChorus::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    tail.prepare (sampleRate);
    // The line holds 50 ms, for example 2400 samples at 48 kHz. The longest delay any mode asks
    // for is 13 ms (vibrato), which is 624 samples at that rate.
    lineLength = (int)(sampleRate * 0.05);
    lineLeft.assign ((size_t)lineLength, 0.0f);
    lineRight.assign ((size_t)lineLength, 0.0f);
    // Coefficient of the one-pole low-pass applied to the wet reads, with a 9500 Hz corner.
    wetCoeff = unitmath::onePole (9500.0, sampleRate);
    phase1 = phase2 = 0.0f;
    reset();
}

void OrvaneChorus::setSettings (const Settings& s) noexcept
{
    tail.setOn (s.on);

    rate = safesetting::held (s.rate, 0.1f, 10.0f, 1.05f);
    depth = safesetting::held (s.depth, 0.0f, 1.0f, 0.2f);
    mix = safesetting::held (s.mix, 0.0f, 1.0f, 0.5f);
    width = safesetting::held (s.width, 0.0f, 1.0f, 0.5f);

    const int next = unitmath::truncatedIndex (s.mode, 0, 2);
    if (next != mode)
    {
        // The phaser neither writes the lines nor updates the wet filters. Leaving it would
        // otherwise replay whatever audio they held from before the switch.
        if (mode == phaser)
        {
            clearLines();
            wetLeft = wetRight = 0.0f;
        }
        // Entering the phaser clears its all-pass and feedback memory, so nothing left from an
        // earlier phaser session sounds at the first sample.
        if (next == phaser)
            clearPhaser();
        mode = next;
    }
}

void OrvaneChorus::clearLines() noexcept
{
    std::fill (lineLeft.begin(), lineLeft.end(), 0.0f);
    std::fill (lineRight.begin(), lineRight.end(), 0.0f);
}

void OrvaneChorus::clearPhaser() noexcept
{
    phaserMemory = {};
    feedbackLeft = feedbackRight = 0.0f;
}

void OrvaneChorus::reset() noexcept
{
    clearLines();
    writePos = 0;
    wetLeft = wetRight = 0.0f;
    clearPhaser();
    // Depth restarts at its target instead of gliding in from an old value.
    smoothedDepth = depth;
    tail.end();
}

// The second phase runs at 0.127 times the first one's rate. The increment is at most 10 Hz
// divided by the sample rate, so each while loop subtracts at most once.
void OrvaneChorus::advancePhases (float increment) noexcept
{
    phase1 += increment;
    while (phase1 >= 1.0f)
        phase1 -= 1.0f;
    phase2 += 0.127f * increment;
    while (phase2 >= 1.0f)
        phase2 -= 1.0f;
}

void OrvaneChorus::process (float* left, float* right, int numSamples) noexcept
{
    if (lineLeft.empty() || numSamples < 1)
        return;
    // Denormal flushing stays on for the whole block, covering the long decays of the wet filters
    // and all-pass states.
    const juce::ScopedNoDenormals noDenormals;
    if (tail.isOn())
    {
        if (mode == phaser)
            runPhaser (left, right, numSamples);
        else
            runLines (left, right, numSamples);
    }
    else if (tail.isActive())
        runTail (numSamples);
}

// Chorus delays sweep from 3 to 7 ms and vibrato delays from 1 to 13 ms. For example, chorus at
// depth 1 with the LFO at its top gives 48 * (3 + 4) = 336 samples at 48 kHz.
ORVANE_TARGET_CLONES void OrvaneChorus::runLines (float* left, float* right, int numSamples) noexcept
{
    const bool isVibrato = mode == vibrato;
    const float baseMs = isVibrato ? 1.0f : 3.0f;
    const float sweepMs = isVibrato ? 12.0f : 4.0f;
    const float samplesPerMs = (float)(sampleRate / 1000.0);
    const float increment = (float)(rate / sampleRate);
    const float lengthF = (float)lineLength;

    // Runs of up to 32 samples in passes: the modulation (depth glide, LFO angles, noise draws)
    // in sample order, the sines, the lines and wet filter, then the saturation and the mix.
    constexpr int runLength = 32;
    float depths[runLength], draws[runLength];
    float sines[4][runLength];
    float wetL[runLength], wetR[runLength];

    for (int start = 0; start < numSamples; start += runLength)
    {
        const int k = std::min (runLength, numSamples - start);
        float* l = left + start;
        float* r = right + start;

        for (int i = 0; i < k; ++i)
        {
            // Depth glides toward its setting by 0.2 % per sample, a time constant of about 500
            // samples.
            smoothedDepth += 0.002f * (depth - smoothedDepth);
            depths[i] = smoothedDepth;
            sines[0][i] = twoPiF * phase1;
            sines[1][i] = twoPiF * phase2;
            // Width offsets the right channel's LFO angles by up to a quarter cycle on the first
            // phase and 0.17 cycle on the second. At width 0 both channels sweep together.
            sines[2][i] = twoPiF * (phase1 + 0.25f * width);
            sines[3][i] = twoPiF * (phase2 + 0.17f * width);
            draws[i] = random.nextFloat();
            advancePhases (increment);
        }
        // The sines are taken in their own pass over the stored angles rather than inside the
        // sample-ordered loop.
        for (auto& row : sines)
            for (int i = 0; i < k; ++i)
                row[i] = std::sin (row[i]);

        // The run's delays in samples, which depend on nothing the lines hold.
        float delays[2][runLength];
        float shortest = lengthF, longest = 0.0f;
        for (int i = 0; i < k; ++i)
        {
            const float d = depths[i];
            // The 0.85 and 0.15 weights keep the blended LFO within -1..1. u then maps it to 0..1,
            // so the delay never falls below the base time.
            const float mL = 0.85f * sines[0][i] + 0.15f * sines[1][i];
            const float mR = 0.85f * sines[2][i] + 0.15f * sines[3][i];
            const float uL = 0.5f * mL + 0.5f, uR = 0.5f * mR + 0.5f;
            delays[0][i] = samplesPerMs * (baseMs + sweepMs * d * uL);
            delays[1][i] = samplesPerMs * (baseMs + sweepMs * d * uR);
            shortest = std::min (shortest, std::min (delays[0][i], delays[1][i]));
            longest = std::max (longest, std::max (delays[0][i], delays[1][i]));
        }

        int position = writePos;
        float wl = wetLeft, wr = wetRight;
        float reads[2][runLength];
        // When every read of the run stays clear of the positions the run writes after it (each
        // reads at least three samples back, and not so far back that it meets them from the
        // other side), the run's writes go first, then its reads in three passes: the taps'
        // positions (a read position below zero needs one turn of the line) and the
        // interpolation lane by lane, the taps' values between them. Otherwise the run goes
        // sample by sample.
        if (shortest >= 3.0f && longest <= lengthF - (float)k - 4.0f)
        {
            for (int i = 0; i < k; ++i)
            {
                // position + i passes the end of the line at most once, so a single subtraction
                // wraps it.
                const int at = position + i < lineLength ? position + i : position + i - lineLength;
                lineLeft[(size_t)at] = unitmath::finiteOrZero (l[i]);
                lineRight[(size_t)at] = unitmath::finiteOrZero (r[i]);
            }
            unitmath::cubicReadRun<runLength> ({lineLeft.data()}, lineLength, position, delays[0], k, {reads[0]});
            unitmath::cubicReadRun<runLength> ({lineRight.data()}, lineLength, position, delays[1], k, {reads[1]});
            position = position + k < lineLength ? position + k : position + k - lineLength;
        }
        else
            for (int i = 0; i < k; ++i)
            {
                lineLeft[(size_t)position] = unitmath::finiteOrZero (l[i]);
                lineRight[(size_t)position] = unitmath::finiteOrZero (r[i]);

                // The sample is written before it is read, so each delay counts back from the
                // sample just written.
                float posL = (float)position - delays[0][i];
                while (posL < 0.0f)
                    posL += lengthF;
                float posR = (float)position - delays[1][i];
                while (posR < 0.0f)
                    posR += lengthF;
                reads[0][i] = unitmath::cubicRead (lineLeft.data(), lineLength, posL);
                reads[1][i] = unitmath::cubicRead (lineRight.data(), lineLength, posR);
                if (++position >= lineLength)
                    position = 0;
            }
        for (int i = 0; i < k; ++i)
        {
            // The one-pole state carries on from the previous run through wetLeft and wetRight.
            wl += wetCoeff * (reads[0][i] - wl);
            wr += wetCoeff * (reads[1][i] - wr);
            wetL[i] = wl;
            wetR[i] = wr;
        }
        writePos = position;
        wetLeft = wl;
        wetRight = wr;

        for (int i = 0; i < k; ++i)
        {
            // The wet signal is shaped as tanh(1.05 x) / 1.05, which is nearly unity for small
            // signals. For example, 0.5 becomes tanh(0.525) / 1.05 ≈ 0.459.
            wetL[i] = 1.05f * wetL[i];
            wetR[i] = 1.05f * wetR[i];
        }
        unitmath::tanhInPlace (wetL, k);
        unitmath::tanhInPlace (wetR, k);
        for (int i = 0; i < k; ++i)
        {
            const float aL = wetL[i] / 1.05f, aR = wetR[i] / 1.05f;
            // A small noise whose amplitude follows depth: at most ±0.0005 at depth 1, and none at
            // depth 0.
            const float n = depths[i] * (2.0f * draws[i] - 1.0f) * 0.0005f;
            if (isVibrato)
            {
                // Vibrato is fully wet and ignores mix.
                l[i] = aL + n;
                r[i] = aR + n;
            }
            else
            {
                const float inL = unitmath::finiteOrZero (l[i]), inR = unitmath::finiteOrZero (r[i]);
                l[i] = inL * (1.0f - mix) + (aL + n) * mix;
                r[i] = inR * (1.0f - mix) + (aR + n) * mix;
            }
        }
    }
}

void OrvaneChorus::runPhaser (float* left, float* right, int numSamples) noexcept
{
    const float increment = (float)(rate / sampleRate);
    const float maxCorner = (float)(0.45 * sampleRate);
    const float piOverRate = (float)(unitmath::pi / sampleRate);
    float* channels[2] = {left, right};
    float* feedback[2] = {&feedbackLeft, &feedbackRight};

    for (int i = 0; i < numSamples; ++i)
    {
        smoothedDepth += 0.002f * (depth - smoothedDepth);
        const float d = smoothedDepth;

        for (size_t ch = 0; ch < 2; ++ch)
        {
            float t = ch == 0 ? phase1 : phase1 + 0.5f * width;
            t -= std::floor (t);
            // A triangle from -1 to 1: 0 at t = 0.25, and its extremes at t = 0 and t = 0.5.
            const float tri = t < 0.5f ? 4.0f * t - 1.0f : 3.0f - 4.0f * t;
            // The corner swings exponentially around 569.21 Hz. At depth 1 it spans about 180 Hz
            // to 1800 Hz, a factor of √10 each way. The 0.45 × rate cap keeps the tan argument
            // below π/2.
            const float fc = std::min (maxCorner, 569.21f * std::pow (10.0f, 0.5f * d * tri));
            const float T = std::tan (piOverRate * fc);
            // The coefficient of a bilinear first-order all-pass whose phase passes -90° at fc.
            const float a = (T - 1.0f) / (T + 1.0f);

            const float in = unitmath::finiteOrZero (channels[ch][i]);
            float x = in + 0.35f * *feedback[ch];
            for (auto& m : phaserMemory[ch])
            {
                const float y = a * x + m.x1 - a * m.y1;
                m.x1 = x;
                m.y1 = y;
                x = y;
            }
            *feedback[ch] = x;
            // At mix 1 the output is half dry and half all-passed, and that sum is what cuts the
            // phaser's notches.
            channels[ch][i] = in * (1.0f - mix) + 0.5f * mix * (in + x);
        }

        advancePhases (increment);
    }
}

// The caller's buffers are never touched here. Each sample zeroes one line cell and decays the wet
// filters toward zero, so after a full turn of the line only silence remains.
void OrvaneChorus::runTail (int numSamples) noexcept
{
    const float increment = (float)(rate / sampleRate);
    for (int i = 0; i < numSamples; ++i)
    {
        lineLeft[(size_t)writePos] = 0.0f;
        lineRight[(size_t)writePos] = 0.0f;
        wetLeft -= wetCoeff * wetLeft;
        wetRight -= wetCoeff * wetRight;
        advancePhases (increment);
        if (++writePos >= lineLength)
            writePos = 0;
    }
    // Once tail.advance returns true, every state is cleared and the tail ends.
    if (tail.advance (numSamples))
        reset();
}
