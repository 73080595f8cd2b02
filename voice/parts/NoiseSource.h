#pragma once

#include "dsp/SafeSetting.h"
#include "dsp/SampleRandom.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

// The voice's noise: white or pink, either drawn every sample or held by a sample-and-hold whose
// rate the pitch setting and the note's key tracking set. Values carry the level they were
// drawn at. The hold phase, held value and pink filter run on across notes.
class NoiseSource
{
public:
    NoiseSource() { updateRate(); }

    void prepare (double newSampleRate) noexcept
    {
        sampleRate = newSampleRate;
        updateRate();
    }

    // Makes the noise repeatable.
    void setSeed (juce::int64 seed) noexcept { random.setSeed (seed); }

    // Per-block settings, held to 0..1; a value that is not finite reads as the parameter's
    // default. The level also switches the noise: on above 0.001.
    void setLevel (float newLevel) noexcept
    {
        level = safesetting::held (newLevel, 0.0f, 1.0f, 0.0f);
        on = level > 0.001f;
    }

    void setType (int newType) noexcept { type = newType; } // 0 white, otherwise pink
    void setPitch (float newPitch) noexcept;                // held to 0..1
    void setTrack (float newTrack) noexcept;                // held to 0..1

    // The note's frequency, for key tracking of the hold rate.
    void setNoteFrequency (float frequency) noexcept;

    // One sample; 0 (with nothing advancing) while off.
    float process() noexcept
    {
        if (!on)
            return 0.0f;

        if (plain)
            return draw();

        holdPhase += holdIncrement;

        if (holdPhase >= 1.0f)
        {
            holdPhase -= std::floor (holdPhase);
            heldValue = draw();
        }

        return heldValue;
    }

    // n samples of process(), the hold's phase and value in locals meanwhile.
    void process (float* out, int n) noexcept
    {
        if (!on)
        {
            std::fill (out, out + n, 0.0f);
            return;
        }

        if (plain)
        {
            for (int i = 0; i < n; ++i)
                out[i] = draw();
            return;
        }

        float phase = holdPhase, held = heldValue;
        const float increment = holdIncrement;

        for (int i = 0; i < n; ++i)
        {
            phase += increment;

            if (phase >= 1.0f)
            {
                phase -= std::floor (phase);
                held = draw();
            }

            out[i] = held;
        }

        holdPhase = phase;
        heldValue = held;
    }

    bool isOn() const noexcept { return on; }
    bool isPlain() const noexcept { return plain; }
    // Sample-and-hold rate in Hz (120 to 24000 before key tracking).
    float getHoldRate() const noexcept { return holdRate; }

private:
    inline float draw() noexcept;
    void updateRate() noexcept;

    SampleRandom random;
    double sampleRate = 44100.0;
    float level = 0.5f;
    bool on = false;
    std::int32_t type = 0;
    float pitch = 1.0f, track = 0.0f;
    float noteFrequency = 0.0f;
    float holdPhase = 1.0f; // the first pitched sample draws a value
    float heldValue = 0.0f;
    std::array<float, 7> pinkState{};

    // Derived from the settings above.
    bool plain = true;
    float holdRate = 24000.0f;
    float holdIncrement = 0.0f;
};

// Inline: the voice draws one every sample.
inline float NoiseSource::draw() noexcept
{
    const float w = 2.0f * std::min (random.nextFloat(), 0.9999999f) - 1.0f;
    float value = w;

    if (type != 0)
    {
        auto& b = pinkState;
        b[0] = 0.99886f * b[0] + 0.0555179f * w;
        b[1] = 0.99332f * b[1] + 0.0750759f * w;
        b[2] = 0.969f * b[2] + 0.153852f * w;
        b[3] = 0.8665f * b[3] + 0.3104856f * w;
        b[4] = 0.55f * b[4] + 0.5329522f * w;
        b[5] = -0.7616f * b[5] - 0.016898f * w;
        value = (b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + 0.5362f * w) * 0.11f;
        b[6] = 0.115926f * w;
    }

    return value * level;
}
