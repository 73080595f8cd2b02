/*
 * A stereo feedback delay whose mode decides how its echoes are modulated and coloured: analog,
 * tape, diffuse, or plain for any other value. process calls run normally while the effect is on.
 * When it is off but the tail is active, process calls run in draining mode, which feeds silence,
 * caps feedback at 0.9, leaves the output untouched and reports the wet peak to the tail. Each run
 * works in runs of 32 samples. It first computes the modulation and the smoothed delay times, then
 * the reads and filters, the saturation and the line writes. It works on local copies of the
 * filter states and stores them back at the end of each run.
 */
#include "effects/units/OrvaneDelay.h"
#include "dsp/TargetClones.h"

#include "dsp/SafeSetting.h"
#include "effects/units/UnitMath.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace
{
// The right channel's all-pass times are each 1.07 times the left's, so the two channels diffuse
// differently.
constexpr std::array<std::array<double, 4>, 2> allPassTimesMs{
    {{4.7, 8.3, 13.1, 21.7}, {5.029, 8.881, 14.017, 23.219}}};

// Holds what is written to the lines below 1.0 in magnitude.
[[gnu::always_inline]] inline float saturate (float v) noexcept
{
    // Values up to 0.9 pass unchanged. Above that, the excess bends toward 1.0: an input of 1.0
    // gives 0.9 + 0.1 × tanh(1) ≈ 0.976.
    const float a = std::abs (v);
    if (a <= 0.9f)
        return v;
    const float held = 0.9f + 0.1f * unitmath::tanh ((a - 0.9f) / 0.1f);
    return v < 0.0f ? -held : held;
}

// The saturations of the tape colour, level * tanh (drive * y), and of the analog one,
// tanh (drive * y), before their filters.
constexpr float tapeDrive = 1.5f, tapeLevel = 0.88f, analogDrive = 1.1f;

// The tape colour's filters on one channel's saturated sample s: a low-pass blend and a low boost,
// with the channel's two states.
[[gnu::always_inline]] inline float tapeFilters (std::array<float, 2>& st, float lowCoeff, float boostCoeff,
                                                 float s) noexcept
{
    // st[0] is a low-pass. Blending 70 % of it with 30 % of the input, and then adding 0.22 of a
    // slower low-pass of that blend, raises the lows. A constant input settles at a gain of 1.22.
    st[0] += lowCoeff * (s - st[0]);
    const float v = 0.7f * st[0] + 0.3f * s;
    st[1] += boostCoeff * (v - st[1]);
    return v + 0.22f * st[1];
}
} // namespace

int OrvaneDelay::lineLengthFor (double sampleRate) noexcept
{
    // 2.13 s covers the 2 s delay clamp plus the right channel's spread of up to 6 %, with 64
    // samples to spare. At 48 kHz that is 102304 samples.
    return (int)std::ceil (2.13 * sampleRate) + 64;
}

OrvaneDelay::OrvaneDelay()
{
    random.setSeedRandomly();
}

void OrvaneDelay::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    tail.prepare (sampleRate);
    const auto length = (size_t)lineLengthFor (sampleRate);
    lineLeft.assign (length, 0.0f);
    lineRight.assign (length, 0.0f);
    // Modulation amounts are in samples at 48 kHz and are scaled to the actual rate.
    modScale = (float)(sampleRate / 48000.0);
    // The pole of the DC blocker, with a corner near 5 Hz; about 0.99935 at 48 kHz.
    dcCoeff = (float)(1.0 - unitmath::twoPi * 5.0 / sampleRate);
    // Delay time glides with an 80 ms time constant. The ducking envelope uses a 4 ms attack and a
    // 200 ms release.
    timeCoeff = (float)(1.0 - std::exp (-1.0 / (0.08 * sampleRate)));
    duckAttack = (float)(1.0 - std::exp (-1.0 / (0.004 * sampleRate)));
    duckRelease = (float)(1.0 - std::exp (-1.0 / (0.2 * sampleRate)));
    tapeLowCoeff = unitmath::onePole (3500.0, sampleRate);
    tapeBoostCoeff = unitmath::onePole (90.0, sampleRate);
    // A negative value matches no cutoff, so the first filtered sample computes the coefficient.
    lastHiCutFrequency = -1.0f;
    for (size_t ch = 0; ch < 2; ++ch)
        for (size_t k = 0; k < 4; ++k)
        {
            int n = (int)(allPassTimesMs[ch][k] * sampleRate / 1000.0);
            // Each diffusion line gets at least 4 samples, even at very low rates.
            if (n < 5)
                n = 4;
            allPasses[ch][k].line.assign ((size_t)n, 0.0f);
            allPasses[ch][k].position = 0;
        }
    reset();
}

void OrvaneDelay::setSettings (const Settings& s) noexcept
{
    // Switching on restarts the ducking envelope from zero.
    if (tail.setOn (s.on) == OnOffChange::switchedOn)
        duckEnv = 0.0f;

    mode = unitmath::truncatedIndex (s.mode, -1, 4);
    timeMs = std::isfinite (s.timeMs) ? unitmath::clampFloat (s.timeMs, 1.0f, maxTimeMs) : 1.0f;
    // Feedback may exceed 1. saturate keeps the lines bounded even then.
    feedback = safesetting::held (s.feedback, 0.0f, 1.1f, 0.4f);
    mix = safesetting::held (s.mix, 0.0f, 1.0f, 0.2f);
    mod = safesetting::held (s.mod, 0.0f, 1.0f, 0.15f);
    width = safesetting::held (s.width, 0.0f, 1.0f, 0.5f);
    duck = safesetting::held (s.duck, 0.0f, 1.0f, 0.0f);
    pingPong = s.pingPong;
    hiCut = safesetting::held (s.hiCutHz, 1000.0f, 20000.0f, 20000.0f);
    loCut = safesetting::held (s.loCutHz, 20.0f, 1000.0f, 20.0f);
    level = safesetting::held (s.level, 0.0f, 1.5f, 1.0f);
}

void OrvaneDelay::reset() noexcept
{
    std::fill (lineLeft.begin(), lineLeft.end(), 0.0f);
    std::fill (lineRight.begin(), lineRight.end(), 0.0f);
    writePos = 0;
    lfoPhase1 = lfoPhase2 = randomWalk = 0.0f;
    hiCutState = {};
    loCutState = {};
    tapeState = {};
    dcState = {};
    for (auto& channel : allPasses)
        for (auto& allPass : channel)
            std::fill (allPass.line.begin(), allPass.line.end(), 0.0f);
    // A negative value makes the next run jump straight to the target instead of gliding from an
    // old time.
    smoothedDelay = -1.0f;
    duckEnv = 0.0f;
    tail.end();
}

void OrvaneDelay::process (float* left, float* right, int numSamples) noexcept
{
    if (lineLeft.empty() || numSamples < 1)
        return;
    if (tail.isOn())
        run (left, right, numSamples, false);
    else if (tail.isActive())
        run (left, right, numSamples, true);
}

// Four all-passes in series, each with gain 0.6. Each one stores the input plus 0.6 times its
// output, and outputs the stored value minus 0.6 times the input.
[[gnu::always_inline]] inline float OrvaneDelay::runDiffusion (int channel, float y) noexcept
{
    for (auto& ap : allPasses[(size_t)channel])
    {
        float& cell = ap.line[(size_t)ap.position];
        const float z = cell;
        const float out = z - 0.6f * y;
        cell = y + 0.6f * out;
        if (++ap.position >= (int)ap.line.size())
            ap.position = 0;
        y = out;
    }
    return y;
}

ORVANE_TARGET_CLONES void OrvaneDelay::run (float* left, float* right, int numSamples, bool draining) noexcept
{
    const juce::ScopedNoDenormals noDenormals;
    const float sr = (float)sampleRate;
    // When draining, feedback is capped at 0.9 and the input is silent, so the echoes decay even
    // if feedback is set to 1.1.
    const float fb = draining ? std::min (feedback, 0.9f) : feedback;
    // Delay time in samples, for example 500 ms → 24000 at 48 kHz, clamped to between 1 sample and
    // 2 seconds.
    const float target = unitmath::clampFloat (sr * timeMs / 1000.0f, 1.0f, 2.0f * sr);
    if (smoothedDelay < 0.0f)
        smoothedDelay = target;

    const int L = (int)lineLeft.size();
    const float lineLengthF = (float)L;
    const float minDelay = 4.0f, maxDelay = lineLengthF - 4.0f;
    // Coefficient of the one-pole high-pass. At its lowest setting of 20 Hz the filter is skipped.
    const float loCutA = (float)std::exp (-unitmath::twoPi * loCut / sampleRate);
    const bool runLoCut = loCut > 20.0f;
    const float inverseRate = 1.0f / sr;
    float wetPeak = 0.0f;

    // Runs of up to 32 samples: the modulation (LFO sines and random draws) for the whole run
    // first, in sample order, then the lines.
    constexpr int runLength = 32;
    float modulation[runLength], draws[runLength];

    for (int start = 0; start < numSamples; start += runLength)
    {
        const int k = std::min (runLength, numSamples - start);
        for (int j = 0; j < k; ++j)
        {
            float m = 0.0f, r = 0.0f;
            // Analog mode mixes a 0.15 Hz sine with a leaky random walk. Tape mode mixes 0.35 Hz
            // and 4.8 Hz sines with uniform noise. Diffuse mode uses a 0.2 Hz sine. Only analog
            // and tape draw from the random generator.
            switch (mode)
            {
                case analog:
                    r = random.nextFloat();
                    lfoPhase1 += 0.15f * inverseRate;
                    if (lfoPhase1 >= 1.0f)
                        lfoPhase1 -= 1.0f;
                    // A leaky average of uniform noise in -1..1. It moves 1 % of the way toward
                    // each new draw.
                    randomWalk = 0.99f * randomWalk + 0.01f * (2.0f * r - 1.0f);
                    m = 12.0f * mod * std::sin ((float)unitmath::twoPi * lfoPhase1) + 8.0f * mod * randomWalk;
                    break;
                case tape:
                    r = random.nextFloat();
                    lfoPhase1 += 0.35f * inverseRate;
                    if (lfoPhase1 >= 1.0f)
                        lfoPhase1 -= 1.0f;
                    lfoPhase2 += 4.8f * inverseRate;
                    if (lfoPhase2 >= 1.0f)
                        lfoPhase2 -= 1.0f;
                    m = 30.0f * mod * std::sin ((float)unitmath::twoPi * lfoPhase1) +
                        10.0f * mod * std::sin ((float)unitmath::twoPi * lfoPhase2) + 3.0f * mod * (r - 0.5f);
                    break;
                case diffuse:
                    lfoPhase1 += 0.2f * inverseRate;
                    if (lfoPhase1 >= 1.0f)
                        lfoPhase1 -= 1.0f;
                    m = 4.0f * mod * std::sin ((float)unitmath::twoPi * lfoPhase1);
                    break;
                default:
                    break;
            }
            modulation[j] = m;
            draws[j] = r;
        }

        // The smoothed delay times of the run, which depend on nothing the lines hold.
        float delays[runLength], delaysLeft[runLength], delaysRight[runLength];
        float shortest = lineLengthF, longest = 0.0f;
        {
            float delaySmooth = smoothedDelay;
            for (int j = 0; j < k; ++j)
            {
                // The glide runs per sample on a local copy and is stored back once the run is
                // done.
                delaySmooth += timeCoeff * (target - delaySmooth);
                const float d = delaySmooth;
                const float D = unitmath::clampFloat (d + modScale * modulation[j], minDelay, maxDelay);
                // For example, with d = 24000, width 0.5 and ping-pong on, DR = 0.75 D + 720. Both
                // taps are clamped four samples clear of the line's ends.
                const float spread = 0.06f * width * d;
                const float DR =
                    unitmath::clampFloat ((pingPong ? 0.75f * D : D) + spread, minDelay, maxDelay);
                delays[j] = d;
                delaysLeft[j] = D;
                delaysRight[j] = DR;
                shortest = std::min (shortest, std::min (D, DR));
                longest = std::max (longest, std::max (D, DR));
            }
            smoothedDelay = delaySmooth;
        }

        // The run's reads touch none of the positions it writes while every delay keeps a few
        // samples more than the run from both ends of the line: then all its reads and filters go
        // first, the saturations' library calls next, and the writes last. Otherwise the run goes
        // sample by sample.
        const float margin = (float)k + 4.0f;
        // step is either the whole run or a single sample. It decides whether the reads below may
        // precede every write of the run.
        const int step = shortest >= margin && longest <= lineLengthF - margin ? k : 1;

        // Copies of the states, so that the line and output stores cannot force them back to
        // memory between samples.
        int position = writePos;
        float duckLevel = duckEnv;
        float lastFc = lastHiCutFrequency, fcCoeff = hiCutCoeff;
        auto dcs = dcState;
        auto hiCuts = hiCutState;
        auto loCuts = loCutState;
        auto tapes = tapeState;
        float wet[2][runLength], saturated[2][runLength], reads[2][runLength];

        for (int first = 0; first < k; first += step)
        {
            const int last = first + step;

            // The reads in passes, lane by lane where the arithmetic allows.
            unitmath::cubicReadRun<runLength> ({lineLeft.data()}, L, position, delaysLeft + first, step,
                                               {reads[0] + first});
            unitmath::cubicReadRun<runLength> ({lineRight.data()}, L, position, delaysRight + first, step,
                                               {reads[1] + first});

            for (int j = first; j < last; ++j)
            {
                float y[2] = {reads[0][j], reads[1][j]};

                float fc = hiCut;
                if (mode == analog)
                    fc = std::min (
                        hiCut, unitmath::clampFloat (900000.0f / std::max (1000.0f * delays[j] / sr, 20.0f),
                                                     2200.0f, 9000.0f));
                else if (mode == tape)
                    fc = std::min (hiCut, 6000.0f);
                // Cutoffs of 20 kHz and above skip the filter. The coefficient is recomputed only
                // when the cutoff changes.
                const bool runHiCut = fc < 20000.0f;
                if (runHiCut && fc != lastFc)
                {
                    lastFc = fc;
                    fcCoeff = unitmath::onePole (fc, sampleRate);
                }

                for (size_t ch = 0; ch < 2; ++ch)
                {
                    float v = y[ch];
                    auto& dc = dcs[ch];
                    // DC blocker: y = x − x(t−1) + dcCoeff × y(t−1).
                    const float blocked = v - dc.x1 + dcCoeff * dc.y1;
                    dc.x1 = v;
                    dc.y1 = blocked;
                    v = blocked;

                    if (runHiCut)
                    {
                        // The state follows the signal first, then the echo takes the state.
                        hiCuts[ch] += fcCoeff * (v - hiCuts[ch]);
                        v = hiCuts[ch];
                    }
                    if (runLoCut)
                    {
                        auto& lc = loCuts[ch];
                        // One-pole high-pass: y = a × (y(t−1) + x − x(t−1)).
                        const float out = loCutA * (lc.y1 + v - lc.x1);
                        lc.x1 = v;
                        lc.y1 = out;
                        v = out;
                    }
                    wet[ch][j] = v;
                }
            }

            if (mode == tape || mode == analog)
            {
                // The tanh calls run over the whole step in one pass. Tape then scales the result
                // by 0.88, and its colour filters run later in sample order.
                const float scale = mode == tape ? tapeDrive : analogDrive;
                for (size_t ch = 0; ch < 2; ++ch)
                {
                    for (int j = first; j < last; ++j)
                        saturated[ch][j] = scale * wet[ch][j];
                    unitmath::tanhInPlace (saturated[ch] + first, last - first);
                    if (mode == tape)
                        for (int j = first; j < last; ++j)
                            saturated[ch][j] = tapeLevel * saturated[ch][j];
                }
            }

            for (int j = first; j < last; ++j)
            {
                const int i = start + j;
                // When draining, the input is silent and the caller's buffers are left as they
                // are.
                const float xL = draining ? 0.0f : unitmath::finiteOrZero (left[i]);
                const float xR = draining ? 0.0f : unitmath::finiteOrZero (right[i]);

                float y[2];
                for (size_t ch = 0; ch < 2; ++ch)
                {
                    float v = wet[ch][j];
                    switch (mode)
                    {
                        case analog:
                            v = saturated[ch][j] + 0.003f * mod * draws[j];
                            break;
                        case tape:
                            v = tapeFilters (tapes[ch], tapeLowCoeff, tapeBoostCoeff, saturated[ch][j]);
                            break;
                        case diffuse:
                            v = runDiffusion ((int)ch, v);
                            break;
                        default:
                            break;
                    }
                    y[ch] = v;
                }

                // Ping-pong feeds each channel's echo into the opposite line, so the repeats
                // alternate sides.
                if (pingPong)
                {
                    lineLeft[(size_t)position] = saturate (xL + fb * y[1]);
                    lineRight[(size_t)position] = saturate (xR + fb * y[0]);
                }
                else
                {
                    lineLeft[(size_t)position] = saturate (xL + fb * y[0]);
                    lineRight[(size_t)position] = saturate (xR + fb * y[1]);
                }

                float gain = 1.0f;
                if (duck > 0.0f)
                {
                    const float p = std::max (std::abs (xL), std::abs (xR));
                    duckLevel += (p > duckLevel ? duckAttack : duckRelease) * (p - duckLevel);
                    // The dry peak envelope ducks the wet signal. With duck at 1, an envelope of
                    // 1/6 (about -15.6 dB) or more mutes the echoes entirely.
                    gain = 1.0f - duck * std::min (6.0f * duckLevel, 1.0f);
                }

                if (draining)
                    wetPeak = std::max (wetPeak, std::max (std::abs (y[0]), std::abs (y[1])));
                else
                {
                    left[i] = level * (xL * (1.0f - mix) + gain * mix * y[0]);
                    right[i] = level * (xR * (1.0f - mix) + gain * mix * y[1]);
                }

                if (++position >= L)
                    position = 0;
            }
        }
        writePos = position;
        duckEnv = duckLevel;
        lastHiCutFrequency = lastFc;
        hiCutCoeff = fcCoeff;
        dcState = dcs;
        hiCutState = hiCuts;
        loCutState = loCuts;
        tapeState = tapes;
    }

    // When tail.advance returns true after the drained block, every state is cleared.
    if (draining && tail.advance (numSamples, wetPeak))
        reset();
}
