#include "voice/parts/DAHDSREnvelope.h"
#include "dsp/TargetClones.h"

#include <cstring>

void DAHDSREnvelope::prepare (double newSampleRate) noexcept
{
    dt = (float)(1.0 / newSampleRate);
    delayPull = std::min (dt / 0.0015f, 1.0f);
}

void DAHDSREnvelope::setParameters (float delayMs, float attackMs, float holdMs, float decayMs, float sustain,
                                    float releaseMs, int loop) noexcept
{
    constexpr float shortest = 0.0005f;

    delayMs = safesetting::held (delayMs, 0.0f, 5000.0f, 0.0f);
    attackMs = safesetting::held (attackMs, 0.0f, 10000.0f, 0.5f);
    holdMs = safesetting::held (holdMs, 0.0f, 5000.0f, 0.0f);
    decayMs = safesetting::held (decayMs, 0.0f, 10000.0f, 0.5f);
    sustain = safesetting::held (sustain, 0.0f, 1.0f, 1.0f);
    releaseMs = safesetting::held (releaseMs, 0.0f, 10000.0f, 0.5f);

    delayTime = delayMs / 1000.0f;
    attackTime = std::max (attackMs / 1000.0f, shortest);
    holdTime = holdMs / 1000.0f;
    decayTime = std::max (decayMs / 1000.0f, shortest);
    sustainLevel = sustain;
    releaseTime = std::max (releaseMs / 1000.0f, shortest);
    loopMode = std::clamp (loop, 0, 3);
}

void DAHDSREnvelope::release() noexcept
{
    if (stage == EnvStage::Idle || stage == EnvStage::Release)
        return;

    releaseStartLevel = level;
    enterStage (EnvStage::Release);
}

ORVANE_TARGET_CLONES void DAHDSREnvelope::process (float* out, int numSamples) noexcept
{
    int done = 0;

    while (done < numSamples)
    {
        const int n = std::min (numSamples - done, maxRun);
        float* const o = out + done;

        switch (stage)
        {
            case EnvStage::Idle:
                std::fill (o, o + n, 0.0f);
                done += n;
                break;
            case EnvStage::Delay:
                done += runDelay (o, n);
                break;
            case EnvStage::Attack:
                done += runAttack (o, n);
                break;
            case EnvStage::Hold:
                done += runHold (o, n);
                break;
            case EnvStage::Decay:
                done += runDecay (o, n);
                break;
            case EnvStage::Sustain:
                done += runSustain (o, n);
                break;
            case EnvStage::Release:
                done += runRelease (o, n);
                break;
        }
    }
}

ORVANE_TARGET_CLONES void DAHDSREnvelope::skip (int numSamples) noexcept
{
    float levels[maxRun];
    int done = 0;

    while (done < numSamples && stage != EnvStage::Idle)
    {
        const int n = std::min (numSamples - done, maxRun);

        switch (stage)
        {
            case EnvStage::Delay:
                done += runDelay (levels, n);
                break;
            case EnvStage::Hold:
                done += runHold (levels, n);
                break;
            case EnvStage::Sustain:
                done += runSustain (levels, n);
                break;
            case EnvStage::Attack:
            case EnvStage::Decay:
            case EnvStage::Release:
                done += skipTimed (n);
                break;
            case EnvStage::Idle:
                break;
        }
    }
}

// The timed stages' levels are functions of the position alone: the last sample's is the one
// that stays.
inline int DAHDSREnvelope::skipTimed (int n) noexcept
{
    float x[maxRun];

    if (stage == EnvStage::Attack)
    {
        const int count = advanceStage (attackTime, x, n);
        level = attackLevel (attackStartLevel, voicemath::exp2 (attackExponent (x[count - 1])));

        if (x[count - 1] >= 1.0f)
            enterStage (EnvStage::Hold);
        return count;
    }

    if (stage == EnvStage::Decay)
    {
        const int count = advanceStage (decayTime, x, n);
        level = decayLevelAt (sustainLevel, curveAmount, x[count - 1]);

        if (x[count - 1] >= 1.0f)
            endDecay();
        return count;
    }

    const int count = advanceStage (releaseTime, x, n); // Release
    level = releaseLevel (releaseStartLevel, voicemath::exp2 (releaseExponent (x[count - 1])));

    if (x[count - 1] >= 1.0f)
    {
        enterStage (EnvStage::Idle);
        level = 0.0f;
    }
    return count;
}

inline bool DAHDSREnvelope::evenSteps (float time, int n, float& step) const noexcept
{
    return voicemath::evenSteps (time, dt, n, step);
}

inline float DAHDSREnvelope::stageTimes (float* times, int n) const noexcept
{
    float time = stageTime, step = 0.0f;

    if (evenSteps (time, n, step))
    {
        for (int i = 0; i < n; ++i)
            times[i] = time + (float)(i + 1) * step;
    }
    else
    {
        for (int i = 0; i < n; ++i)
        {
            time += dt;
            times[i] = time;
        }
    }

    return times[n - 1];
}

// Advances the stage time (the same sums as process()) and writes each sample's position in the
// stage to x. Returns the number of samples up to and including the first whose position reaches
// the end (x >= 1), or n when the stage goes on; the caller changes the stage in the first case.
inline int DAHDSREnvelope::advanceStage (float length, float* x, int n) noexcept
{
    stageTime = stageTimes (x, n);

    int ended = 0;

    for (int i = 0; i < n; ++i)
    {
        x[i] = stagePosition (x[i], length);
        ended += x[i] >= 1.0f ? 1 : 0;
    }

    if (ended == 0)
        return n;

    int count = 1;
    while (!(x[count - 1] >= 1.0f))
        ++count;
    return count;
}

int DAHDSREnvelope::runDelay (float* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        stageTime += dt;
        level += delayPull * (0.0f - level);
        out[i] = level;

        if (stageTime >= delayTime && level < 0.001f)
        {
            enterStage (EnvStage::Attack);
            attackStartLevel = level;
            return i + 1;
        }
    }
    return n;
}

ORVANE_TARGET_CLONES int DAHDSREnvelope::runAttack (float* out, int n) noexcept
{
    float x[maxRun];
    const int count = advanceStage (attackTime, x, n);

    for (int i = 0; i < count; ++i)
        out[i] = attackExponent (x[i]);

    voicemath::exp2 (out, out, count);

    const float start = attackStartLevel;
    for (int i = 0; i < count; ++i)
        out[i] = attackLevel (start, out[i]);

    level = out[count - 1];

    if (x[count - 1] >= 1.0f)
        enterStage (EnvStage::Hold);
    return count;
}

int DAHDSREnvelope::runHold (float* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        stageTime += dt;
        level = 1.0f;
        out[i] = level;

        if (stageTime >= holdTime)
        {
            enterStage (EnvStage::Decay);
            return i + 1;
        }
    }
    return n;
}

// The positions, the checks and the curve in one pass over fixed-length arrays, the values kept
// in registers between the steps; each value takes the same operations as in runDecay() below.
__attribute__ ((always_inline)) inline bool DAHDSREnvelope::runWholeDecay (float* out) noexcept
{
    const float time = stageTime;
    float step = 0.0f;

    if (!evenSteps (time, maxRun, step))
        return false;

    using voicemath::detail::exp2Core, voicemath::detail::inLog2Range, voicemath::detail::log2Core;
    const float length = decayTime;
    float x[maxRun];
    std::int32_t rejected = 0;

    for (int i = 0; i < maxRun; ++i)
    {
        x[i] = stagePosition (time + (float)(i + 1) * step, length);
        rejected |= (x[i] >= 1.0f) | !inLog2Range (x[i]) ? 1 : 0;
    }

    if (rejected != 0)
        return false;

    const float c = curveAmount, sustain = sustainLevel;

    if (c == 0.0f || c == 1.0f)
    {
        const float power = c == 0.0f ? decayPowerAtCurve0 : decayPowerAtCurve1;

        for (int i = 0; i < maxRun; ++i)
            out[i] = decayLevel (sustain, exp2Core (power * log2Core (x[i])));
    }
    else
    {
        for (int i = 0; i < maxRun; ++i)
        {
            const float lx = log2Core (x[i]);
            out[i] = decayLevel (sustain, decayMix (c, exp2Core (decayPowerAtCurve0 * lx),
                                                    exp2Core (decayPowerAtCurve1 * lx)));
        }
    }

    stageTime = time + (float)maxRun * step;
    level = out[maxRun - 1];
    return true;
}

ORVANE_TARGET_CLONES int DAHDSREnvelope::runDecay (float* out, int n) noexcept
{
    if (n == maxRun && runWholeDecay (out))
        return maxRun;

    float x[maxRun], y[maxRun];
    const int count = advanceStage (decayTime, x, n);
    const float c = curveAmount;
    const float sustain = sustainLevel;

    // Where every position is in log2's fast range, the whole stretch's values are made with the
    // fast cores (the exponentials' arguments, at most 0.42 x 128 in size, are then in theirs),
    // over all maxRun lanes: those past count hold the end, x = 1.
    std::fill (x + count, x + maxRun, 1.0f);
    int outOfRange = 0;

    for (int i = 0; i < maxRun; ++i)
        outOfRange += voicemath::detail::inLog2Range (x[i]) ? 0 : 1;

    if (outOfRange == 0)
    {
        using voicemath::detail::exp2Core, voicemath::detail::log2Core;

        // Straight into out where it has room for every lane (the lanes past count are written
        // over by the stretches that follow).
        float* const target = n == maxRun ? out : y;

        // In short passes, one function over every lane at a time: each pass's vector iterations
        // are independent chains short enough for the processor to run all of them side by side
        // (one long pass per lane keeps it waiting on one chain at a time).
        float lx[maxRun];

        for (int i = 0; i < maxRun; ++i)
            lx[i] = log2Core (x[i]);

        if (c == 0.0f || c == 1.0f)
        {
            const float power = c == 0.0f ? decayPowerAtCurve0 : decayPowerAtCurve1;

            for (int i = 0; i < maxRun; ++i)
                target[i] = decayLevel (sustain, exp2Core (power * lx[i]));
        }
        else
        {
            float shape042[maxRun];

            for (int i = 0; i < maxRun; ++i)
                shape042[i] = exp2Core (decayPowerAtCurve0 * lx[i]);

            for (int i = 0; i < maxRun; ++i)
                lx[i] = exp2Core (decayPowerAtCurve1 * lx[i]);

            for (int i = 0; i < maxRun; ++i)
                target[i] = decayLevel (sustain, decayMix (c, shape042[i], lx[i]));
        }

        if (target == y)
            std::copy (y, y + count, out);
    }
    else
    {
        float shape030[maxRun];

        // out holds log2 x, then the curve's value y.
        voicemath::log2 (x, out, count);

        if (c == 0.0f || c == 1.0f)
        {
            const float power = c == 0.0f ? decayPowerAtCurve0 : decayPowerAtCurve1;
            for (int i = 0; i < count; ++i)
                out[i] = power * out[i];

            voicemath::exp2 (out, out, count);
        }
        else
        {
            for (int i = 0; i < count; ++i)
            {
                shape030[i] = decayPowerAtCurve1 * out[i];
                out[i] = decayPowerAtCurve0 * out[i];
            }

            voicemath::exp2 (out, out, count);
            voicemath::exp2 (shape030, shape030, count);

            for (int i = 0; i < count; ++i)
                out[i] = decayMix (c, out[i], shape030[i]);
        }

        for (int i = 0; i < count; ++i)
            out[i] = decayLevel (sustain, out[i]);
    }

    level = out[count - 1];

    if (x[count - 1] >= 1.0f)
        endDecay();
    return count;
}

int DAHDSREnvelope::runSustain (float* out, int n) noexcept
{
    float time = stageTime, step = 0.0f;

    if (evenSteps (time, n, step))
        time += (float)n * step;
    else
        for (int i = 0; i < n; ++i)
            time += dt;

    stageTime = time;

    level = sustainLevel;
    std::fill (out, out + n, level);
    return n;
}

ORVANE_TARGET_CLONES int DAHDSREnvelope::runRelease (float* out, int n) noexcept
{
    float x[maxRun];
    const int count = advanceStage (releaseTime, x, n);

    for (int i = 0; i < count; ++i)
        out[i] = releaseExponent (x[i]);

    voicemath::exp2 (out, out, count);

    const float start = releaseStartLevel;
    for (int i = 0; i < count; ++i)
        out[i] = releaseLevel (start, out[i]);

    level = out[count - 1];

    if (x[count - 1] >= 1.0f)
    {
        enterStage (EnvStage::Idle);
        level = 0.0f;
        out[count - 1] = 0.0f;
    }
    return count;
}
