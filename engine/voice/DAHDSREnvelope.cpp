/*
 * Converts the envelope's millisecond settings to seconds when they are set, and starts the
 * release from whatever level the envelope has reached.
 */
#include "engine/voice/DAHDSREnvelope.h"

void DAHDSREnvelope::prepare (double newSampleRate) noexcept
{
    dt = (float)(1.0 / newSampleRate);
    // The pull per sample is one sample period over 1.5 ms, capped at 1: at 48 kHz that is about
    // 0.0139.
    delayPull = std::min (dt / 0.0015f, 1.0f);
}

void DAHDSREnvelope::setParameters (float delayMs, float attackMs, float holdMs, float decayMs, float sustain,
                                    float releaseMs, int loop) noexcept
{
    // Attack, decay and release are held to at least 0.5 ms so none of them is zero; delay and
    // hold may be zero.
    constexpr float shortest = 0.0005f;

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
    // Releasing an idle or already releasing envelope does nothing, so a repeated release never
    // restarts from a lower level.
    if (stage == EnvStage::Idle || stage == EnvStage::Release)
        return;

    releaseStartLevel = level;
    enterStage (EnvStage::Release);
}
