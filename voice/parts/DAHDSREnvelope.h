#pragma once

#include "dsp/SafeSetting.h"
#include "voice/parts/VoiceMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// Stages of a DAHDSREnvelope.
enum class EnvStage : std::int32_t
{
    Idle = 0,
    Delay = 1,
    Attack = 2,
    Hold = 3,
    Decay = 4,
    Sustain = 5,
    Release = 6
};

// The voice's delay-attack-hold-decay-sustain-release envelope, one sample per process() call.
// A trigger keeps the current level: a retriggered envelope is first pulled toward 0 in its Delay
// stage (1.5 ms time constant) and attacks once it is below 0.001. Loop modes 1 to 3 repeat the
// attack-decay part for as long as the note is held.
class DAHDSREnvelope
{
public:
    // Sets the sample rate; the level and stage are kept.
    void prepare (double newSampleRate) noexcept;

    // Settings as the parameters hold them: times in milliseconds, loop mode truncated to 0..3.
    // Delay and hold are held to 0..5000 ms, the other times to 0..10000 ms and used as at least
    // 0.5 ms, the sustain to 0..1; a value that is not finite reads as 0 ms, 0.5 ms or sustain 1.
    void setParameters (float delayMs, float attackMs, float holdMs, float decayMs, float sustain,
                        float releaseMs, int loop) noexcept;

    // Shape of the decay: 0 follows x^0.42, 1 follows x^0.3 (the layer's effective character).
    // Held to 0..1; not finite, it reads as 0.5.
    void setCurveAmount (float amount) noexcept
    {
        curveAmount = safesetting::held (amount, 0.0f, 1.0f, 0.5f);
    }

    // Starts the envelope at its Delay stage from the current level.
    void trigger() noexcept { enterStage (EnvStage::Delay); }

    // Enters Release from the current level; nothing happens while Idle or already releasing.
    void release() noexcept;

    // Idle at level 0.
    void reset() noexcept
    {
        enterStage (EnvStage::Idle);
        level = 0.0f;
    }

    // Advances one sample and returns the level (0 while Idle, without advancing time).
    float process() noexcept;

    // Advances numSamples samples and writes their levels: the same values, and the same state
    // afterwards, as numSamples calls of process(). The costly curve maths runs over whole stretches
    // of a stage at once.
    void process (float* out, int numSamples) noexcept;

    // Advances numSamples samples without their levels: the same state afterwards as
    // process (out, numSamples), for a caller that does not read the levels.
    void skip (int numSamples) noexcept;

    EnvStage getStage() const noexcept { return stage; }
    bool isIdle() const noexcept { return stage == EnvStage::Idle; }
    float getLevel() const noexcept { return level; }
    float getStageTime() const noexcept { return stageTime; }

private:
    void enterStage (EnvStage s) noexcept
    {
        stage = s;
        stageTime = 0.0f;
    }

    // The per-sample arithmetic around the exponentials, shared by both process forms so that they
    // give the same bits. x is the position in a timed stage, 0..1.
    static float stagePosition (float time, float length) noexcept { return std::min (time / length, 1.0f); }
    static float attackExponent (float x) noexcept { return -x * voicemath::log2e; } // e^-x = 2^this
    static float attackLevel (float startLevel, float expMinusX) noexcept
    {
        return startLevel + (1.0f - startLevel) * ((1.0f - expMinusX) / 0.63212055f); // 1 - e^-1: 0..1
    }
    // The decay's shapes x^0.42 (curve 0) and x^0.3 (curve 1), mixed by the curve amount.
    static constexpr float decayPowerAtCurve0 = 0.42f, decayPowerAtCurve1 = 0.3f;
    static float decayMix (float c, float shape042, float shape030) noexcept
    {
        return (1.0f - c) * shape042 + c * shape030;
    }
    static float decayLevel (float sustain, float y) noexcept { return 1.0f - (1.0f - sustain) * y; }
    // The decay's level at position x, one value at a time.
    static float decayLevelAt (float sustain, float c, float x) noexcept
    {
        const float lx = voicemath::log2 (x);
        float y;

        if (c == 0.0f)
            y = voicemath::exp2 (decayPowerAtCurve0 * lx);
        else if (c == 1.0f)
            y = voicemath::exp2 (decayPowerAtCurve1 * lx);
        else
            y = decayMix (c, voicemath::exp2 (decayPowerAtCurve0 * lx),
                          voicemath::exp2 (decayPowerAtCurve1 * lx));

        return decayLevel (sustain, y);
    }
    static float releaseExponent (float x) noexcept { return -5.0f * x * voicemath::log2e; } // e^-5x = 2^this
    static float releaseLevel (float startLevel, float expMinus5X) noexcept
    {
        // e^-5x less e^-5, scaled so that the curve runs from the start level to exactly 0.
        return (expMinus5X - 0.006737947f) * startLevel / 0.99326205f;
    }

    void endDecay() noexcept;

    // The array form works in stretches of at most this many samples; each run*() below handles
    // up to n samples of its stage and returns how many it took (it stops after a stage change).
    static constexpr int maxRun = 32;
    // The stage times of the next n samples: times[i] is stageTime with dt added i + 1 times.
    // Returns the last of them.
    float stageTimes (float* times, int n) const noexcept;
    // The rounded step of `time += dt` while every sum of the next n stays on one power of two's
    // grid (see voicemath::evenSteps); false where it does not, or where a sum rounds a tie.
    bool evenSteps (float time, int n, float& step) const noexcept;
    int advanceStage (float length, float* x, int n) noexcept;
    int runDelay (float* out, int n) noexcept;
    int runAttack (float* out, int n) noexcept;
    int runHold (float* out, int n) noexcept;
    int runDecay (float* out, int n) noexcept;
    // runDecay() for a whole stretch of maxRun samples in one pass, where the stage times step
    // evenly, every position lies in log2's fast range and none reaches the end: false, with
    // nothing changed, where one of these fails.
    bool runWholeDecay (float* out) noexcept;
    int runSustain (float* out, int n) noexcept;
    int runRelease (float* out, int n) noexcept;
    // skip() in a timed stage: the positions, and the level of the last sample only.
    int skipTimed (int n) noexcept;

    float dt = 1.0f / 44100.0f;
    float delayPull = std::min (dt / 0.0015f, 1.0f);

    EnvStage stage = EnvStage::Idle;
    float stageTime = 0.0f; // seconds since the stage began
    float level = 0.0f;
    float releaseStartLevel = 0.0f;

    float delayTime = 0.0f, attackTime = 0.01f, holdTime = 0.0f, decayTime = 0.3f; // seconds
    float sustainLevel = 0.7f;
    float releaseTime = 0.3f; // seconds
    std::int32_t loopMode = 0;
    float curveAmount = 0.0f;
    float attackStartLevel = 0.0f;
};

inline float DAHDSREnvelope::process() noexcept
{
    if (stage == EnvStage::Idle)
        return 0.0f;

    stageTime += dt;

    switch (stage)
    {
        case EnvStage::Delay:
            level += delayPull * (0.0f - level);

            if (stageTime >= delayTime && level < 0.001f)
            {
                enterStage (EnvStage::Attack);
                attackStartLevel = level;
            }
            break;

        case EnvStage::Attack:
        {
            const float x = stagePosition (stageTime, attackTime);
            level = attackLevel (attackStartLevel, voicemath::exp2 (attackExponent (x)));

            if (x >= 1.0f)
                enterStage (EnvStage::Hold);
            break;
        }

        case EnvStage::Hold:
            level = 1.0f;

            if (stageTime >= holdTime)
                enterStage (EnvStage::Decay);
            break;

        case EnvStage::Decay:
        {
            const float x = stagePosition (stageTime, decayTime);
            level = decayLevelAt (sustainLevel, curveAmount, x);

            if (x >= 1.0f)
                endDecay();
            break;
        }

        case EnvStage::Sustain:
            level = sustainLevel;
            break;

        case EnvStage::Release:
        {
            const float x = stagePosition (stageTime, releaseTime);
            level = releaseLevel (releaseStartLevel, voicemath::exp2 (releaseExponent (x)));

            if (x >= 1.0f)
            {
                enterStage (EnvStage::Idle);
                level = 0.0f;
            }
            break;
        }

        case EnvStage::Idle:
            break;
    }

    return level;
}

// Sustain, or another round of the loop from the level the decay reached.
inline void DAHDSREnvelope::endDecay() noexcept
{
    if (loopMode == 0)
    {
        enterStage (EnvStage::Sustain);
    }
    else
    {
        enterStage (loopMode == 1 ? EnvStage::Attack : EnvStage::Delay);
        attackStartLevel = level;
    }
}
