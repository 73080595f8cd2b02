#pragma once

#include "voice/parts/VoiceMath.h"

#include <algorithm>

// The voice's per-sample formulas, each written once: both chunk renderers of OrvaneVoice (one
// sample at a time, and in passes over the chunk) call these, so they give the same bits.
namespace voicesteps
{
constexpr float routeSemitones = 12.0f;   // pitch routes, per unit
constexpr float lfoPitchSemitones = 2.0f; // LFO 1 on the pitch, per unit of depth
constexpr float lfoCutoffAmount = 2.0f;   // LFO 2 on the cutoff, per unit of depth
constexpr float routePulseWidth = 0.4f;   // pulse-width routes, per unit
constexpr float routeFm = 0.6f;           // FM-amount routes, per unit
constexpr float ringGain = 3.0f;          // of the ring modulator at full level
constexpr float routePan = 0.5f;          // the pan route, per unit

// An LFO's depth with its route.
inline float lfoDepth (float depth, float route) noexcept
{
    return voicemath::clamp (depth + route, 0.0f, 1.0f);
}

// The pitch every oscillator shares, in semitones: glide, the pitch route, bend, unison and the
// voice's offset, LFO 1, the drift walk, the wheel's vibrato and pitch.
inline float sharedPitch (float glide, float pitchRoute, float staticPitch, float depth1, float lfo1,
                          float driftScale, float walk, float vibrato, float wheelSine,
                          float wheelPitch) noexcept
{
    const float pitch = glide + routeSemitones * pitchRoute + staticPitch +
                        lfoPitchSemitones * depth1 * lfo1 + driftScale * walk;
    return pitch + (vibrato * wheelSine + wheelPitch * lfo1);
}

// One step of the drift walk from the generator's draw u (held below 1).
inline float driftWalk (float walk, float decay, float step, float u) noexcept
{
    return voicemath::clampOrdered (walk * decay + step * (2.0f * u - 1.0f), -3.0f, 3.0f);
}

// One step of the wheel's sine phase, in radians.
inline float wheelPhase (float phase, float increment) noexcept
{
    phase += increment;

    if (phase > voicemath::twoPi)
        phase -= voicemath::twoPi;

    return phase;
}

// The slow drift of an oscillator at sample i of the chunk (its line from the chunk's start).
inline float slowDrift (bool on, float from, float step, int i) noexcept
{
    return on ? from + step * (float)(i + 1) : 0.0f;
}

// An oscillator's own pitch: the shared pitch, its drift and its pitch route.
inline float oscillatorPitch (float pitch, float drift, float route) noexcept
{
    return pitch + drift + routeSemitones * route;
}

// VCO2's and VCO3's pulse-width modulation: the PWM LFO's and the route's.
inline float pulseWidth (float pwmFromLfo, float route) noexcept
{
    return pwmFromLfo + routePulseWidth * route;
}

// VCO1's: the PWM LFO's, the filter envelope's, the previous VCO2 sample's and the route's.
inline float vco1PulseWidth (float pwmFromLfo, float filterEnv, float fromEnv, float previous2, float from2,
                             float route) noexcept
{
    return pwmFromLfo + filterEnv * fromEnv + previous2 * from2 + routePulseWidth * route;
}

// An FM amount with its route.
inline float fmAmount (float amount, float route) noexcept
{
    return amount + routeFm * route;
}

// VCO2's FM input: VCO3's sample and, through the poly-mod, its previous one.
inline float vco2Fm (float o3, float amount32, float previous3, float fromPrevious3) noexcept
{
    return o3 * amount32 + previous3 * fromPrevious3;
}

// VCO1's FM input: VCO2's and VCO3's samples, the filter envelope, and the previous samples of
// VCO2 and VCO3 through the poly-mod.
inline float vco1Fm (float o2, float amount21, float o3, float amount31, float filterEnv, float fromEnv,
                     float previous2, float from2, float previous3, float from3) noexcept
{
    return o2 * amount21 + o3 * amount31 + filterEnv * fromEnv + previous2 * from2 + previous3 * from3;
}

// The oscillators' mix into the filter.
inline float oscillatorMix (float level1, float o1, float level2, float o2, float level3, float o3) noexcept
{
    return level1 * o1 + level2 * o2 + level3 * o3;
}

// The ring modulator: VCO1 times VCO2 and times VCO3, gain the ring level times ringGain.
inline float ringModulation (float gain, float amount12, float amount13, float o1, float o2,
                             float o3) noexcept
{
    return gain * (amount12 * o1 * o2 + amount13 * o1 * o3);
}

// The cutoff modulation: its route and the filter envelope's poly-mod first, then the
// oscillators' poly-mod, LFO 2 and the wheel.
inline float cutoffBase (float cutoffRoute, float filterEnv, float fromEnv) noexcept
{
    return cutoffRoute + filterEnv * fromEnv;
}

inline float cutoffLfo (float depth2, float lfo2) noexcept
{
    return lfoCutoffAmount * depth2 * lfo2;
}

inline float cutoffModulation (float base, float o2, float from2, float o3, float from3, float lfo,
                               float wheel) noexcept
{
    return base + o2 * from2 + o3 * from3 + lfo + wheel;
}

// The gain before the wobble and the fade: the amplitude envelope, the wheel's tremolo, the
// velocity and the amplitude route.
inline float gain (float ampEnv, float tremolo, float wheelSine, float gainBase, float ampRoute) noexcept
{
    const float trem = 1.0f - tremolo * (0.5f + 0.5f * wheelSine);
    const float amp = std::max (1.0f + ampRoute, 0.0f);
    return ampEnv * trem * gainBase * amp;
}

// The amplitude wobble at sample i of the chunk.
inline float wobble (float from, float step, int i) noexcept
{
    return from + step * (float)(i + 1);
}

// The pan: the unison position and the route.
inline float pan (float unisonPan, float route) noexcept
{
    return voicemath::clamp (unisonPan + routePan * route, 0.0f, 1.0f);
}
} // namespace voicesteps
