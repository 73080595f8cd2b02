#pragma once

#include "dsp/SafeSetting.h"
#include "dsp/SampleRandom.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cmath>
#include <cstdint>

// A layer LFO: seven shapes, free-running across notes and blocks, with a fade-in after every
// note-on of the layer and an optional phase reset. One sample per process() call; the layer
// renders its two LFOs into block buffers that all its voices read.
class OrvaneLFO
{
public:
    enum Shape : std::int32_t
    {
        sine = 0,
        triangle = 1,
        sawUp = 2,
        sawDown = 3,
        square = 4,
        sampleAndHold = 5,
        smoothRandom = 6
    };

    // The LFO's parameters as plain values, pushed once per block.
    struct Settings
    {
        float rateHz = 1.0f;  // lfoN_rate
        float wave = 0.0f;    // lfoN_wave, truncated
        float delayMs = 0.0f; // lfoN_delay: fade-in length
        bool sync = true;     // lfoN_sync: reset the phase at note-on
        bool bpmSync = false; // lfoN_bpmsync
        float note = 3.0f;    // lfoN_note, truncated and held to 0..9
    };

    // Rate of one cycle per note value: bpm / (beats x 60).
    static float tempoSyncedRate (double bpm, float beats) noexcept { return (float)(bpm / (beats * 60.0)); }

    void prepare (double newSampleRate) noexcept;

    // Makes the random shapes repeatable.
    void setSeed (juce::int64 seed) noexcept { random.setSeed (seed); }

    // Applies a block's settings; a tempo-synced rate takes the note length in beats from
    // noteBeats (one entry per note value "1/1" .. "1/32").
    void applySettings (const Settings& settings, double bpm,
                        const std::array<float, 10>& noteBeats) noexcept;

    // Held to 0 .. half the sample rate; not finite, the rate reads as 1 Hz, the fade as 0 s (its
    // range is 0..5 s) and the shape and note of applySettings as their defaults.
    void setRateHz (float hz) noexcept;
    void setShape (int newShape) noexcept { shape = newShape; }
    void setFadeTime (float seconds) noexcept { fadeTime = safesetting::held (seconds, 0.0f, 5.0f, 0.0f); }
    void setRetrigger (bool shouldRetrigger) noexcept { retrigger = shouldRetrigger; }

    // A note-on of the layer: restarts the fade-in and, with retrigger, the phase.
    void noteOn() noexcept
    {
        fadeElapsed = 0.0f;

        if (retrigger)
            phase = 0.0f;
    }

    // Advances one sample; the value is -1..1 times the fade-in factor.
    float process() noexcept;

    // Renders both LFOs of a layer for one block: before sample t, every note-on of `midi` at a
    // position <= t (velocity above 0) retriggers both. Events at or after numSamples are ignored.
    static void renderBlock (OrvaneLFO& first, OrvaneLFO& second, const juce::MidiBuffer& midi,
                             int numSamples, float* out1, float* out2) noexcept;

    float getRateHz() const noexcept { return rateHz; }
    float getPhase() const noexcept { return phase; }
    int getShape() const noexcept { return shape; }

private:
    float drawBipolar() noexcept { return 2.0f * std::min (random.nextFloat(), 0.9999999f) - 1.0f; }

    double sampleRate = 44100.0;
    float rateHz = 1.0f;
    float phase = 0.0f;
    float fadeTime = 0.0f;    // seconds
    float fadeElapsed = 0.0f; // seconds
    bool retrigger = true;
    std::int32_t shape = sine;
    float heldValue = 0.0f;
    float randFrom = 0.0f, randTo = 0.0f;
    SampleRandom random;

    float increment = 1.0f / 44100.0f; // rateHz / sampleRate
    float dt = 1.0f / 44100.0f;
};

inline float OrvaneLFO::process() noexcept
{
    const float inc = increment;
    const float p = phase;
    const bool cycleEnds = p + inc >= 1.0f;
    float v;

    switch (shape)
    {
        case sine:
            v = std::sin (6.28318530717958647692f * p);
            break;
        case triangle:
            v = p < 0.5f ? 4.0f * p - 1.0f : 3.0f - 4.0f * p;
            break;
        case sawUp:
            v = 2.0f * p - 1.0f;
            break;
        case sawDown:
            v = 1.0f - 2.0f * p;
            break;
        case square:
            v = p < 0.5f ? 1.0f : -1.0f;
            break;
        case sampleAndHold:
            // A new value for the cycle about to begin.
            if (p == 0.0f || cycleEnds)
                heldValue = drawBipolar();
            v = heldValue;
            break;
        case smoothRandom:
            if (p == 0.0f)
            {
                randFrom = randTo;
                randTo = drawBipolar();
            }

            v = randFrom + (randTo - randFrom) * p;

            if (cycleEnds)
            {
                randFrom = randTo;
                randTo = drawBipolar();
            }
            break;
        default:
            v = 0.0f;
            break;
    }

    if (fadeTime > 0.0f && fadeElapsed < fadeTime)
    {
        v *= fadeElapsed / fadeTime;
        fadeElapsed += dt;
    }

    phase = p + inc;

    if (phase >= 1.0f)
        phase -= std::floor (phase);

    return v;
}
