#pragma once

#include "engine/voice/PostFilterStages.h"

#include <array>
#include <cstdint>

// The voice filter: a four-pole low-pass made of a clean and a character ladder that the
// layer's character crossfades ("LP24"), a state-variable low-pass, high-pass and band-pass
// ("LP12", "HP", "BP") and a two-formant vowel filter, followed by the post-filter tone stages.
// One sample per process() call. Settings arrive once per block, the note's velocity and
// envelope amount once per render call, the note frequency at note start; what depends only on
// them is derived then. A sample whose output is not finite clears every state and gives 0, so
// one bad value cannot silence the voice.
class DualFilter
{
public:
    enum Type : std::int32_t
    {
        lp24 = 0,
        lp12 = 1,
        highPass = 2,
        bandPass = 3,
        vowel = 4
    };

    // Formant table of the vowel filter, by vowel position 0..4.
    struct Formant
    {
        float f1, f2, a2;
    };
    static constexpr std::array<Formant, 5> vowelFormants{{{730.0f, 1090.0f, 0.6f},
                                                           {530.0f, 1840.0f, 0.6f},
                                                           {300.0f, 2240.0f, 0.5f},
                                                           {570.0f, 840.0f, 0.55f},
                                                           {330.0f, 800.0f, 0.45f}}};

    DualFilter() { prepare (44100.0); }

    // Sets the sample rate and the post-stage coefficients; clears every state.
    void prepare (double newSampleRate) noexcept;

    // Clears the ladders, the state-variable sections, the low average and the post stages.
    void reset() noexcept;

    // Per-block settings.
    void setCutoff (float hz) noexcept; // filter_cutoff
    void setResonance (float amount) noexcept { resonanceSetting = amount; }
    void setDrive (float amount) noexcept;
    void setKeyTrack (float amount) noexcept;
    void setVelocityAmount (float amount) noexcept;
    void setRouting (int newRouting) noexcept { routing = newRouting; } // 1 serial, 0 and 2 parallel
    void setType (int newType) noexcept { type = newType; }
    void setCharacter (float newCharacter) noexcept;

    // Per render call: the note velocity and the envelope amount (filter_eg_amt x velocity).
    void setVelocity (float newVelocity) noexcept;
    void setEnvAmount (float amount) noexcept { envAmount = amount; }

    // At note start: the note frequency for key tracking.
    void setNoteFrequency (float hz) noexcept;

    // One sample: x the input, cutoffMod in units of two octaves, resonanceMod (0.6 per unit),
    // env the filter envelope's value.
    float process (float x, float cutoffMod, float resonanceMod, float env) noexcept;

    // The cutoff and resonance of the last sample, after modulation (before envelope and tracking).
    float getCutoff() const noexcept { return cutoff; }
    float getResonance() const noexcept { return resonance; }
    // The filter frequency of the last sample, after envelope, key tracking and velocity.
    float getFrequency() const noexcept { return frequency; }

private:
    struct Ladder
    {
        float s[4]{};
        float lastOutput = 0.0f;

        // Four one-pole stages from input u with coefficient g; returns the fourth output.
        float run (float u, float g) noexcept
        {
            for (auto& state : s)
            {
                const float v = g * (u - state);
                const float out = state + v;
                state = out + v;
                u = out;
            }
            return u;
        }
    };

    struct SvfSection
    {
        float ic1 = 0.0f, ic2 = 0.0f;

        // One trapezoidal step; returns the band output, writes the low output.
        float run (float x, float g, float k, float& low) noexcept
        {
            const float a = 1.0f / (1.0f + g * (g + k));
            const float band = (ic1 + g * (x - ic2)) * a;
            low = ic2 + g * band;
            ic1 = 2.0f * band - ic1;
            ic2 = 2.0f * low - ic2;
            return band;
        }
    };

    float warp (float hz) const noexcept; // tan of the bilinear prewarp
    float processLadders (float x, float fc) noexcept;
    float processStateVariable (float x, float fc) noexcept;
    float processVowel (float x, float fc) noexcept;
    void updateNoteFactor() noexcept;

    double sampleRate = 44100.0;
    Ladder ladderClean, ladderCharacter;
    float character = 0.5f;
    float cutoff = 20000.0f, resonance = 0.0f; // modulated base values of the current sample
    float frequency = 20000.0f;                // the filter frequency of the current sample
    float cutoffSetting = 20000.0f, resonanceSetting = 0.0f;
    float drive = 0.0f;
    float envAmount = 0.0f;
    float keyTrack = 0.5f;
    float velocity = 1.0f;
    float velocityAmount = 0.0f;
    std::int32_t routing = 0;
    float lowAverage = 0.0f;
    SvfSection svf, vowelBand1, vowelBand2;
    std::int32_t type = lp24;
    PostFilterStages post;

    // Derived values.
    float heldCutoffSetting = 20000.0f; // the setting held to 20..20000
    float noteFrequency = 0.0f;
    float noteFactor = 1.0f; // key tracking x velocity factor
    float piOverSampleRate = 3.14159265f / 44100.0f;
    float maxFrequency = 0.49f * 44100.0f;
    float cleanFrequencyScale = 1.07f, cleanResonanceScale = 1.08f, characterResonanceScale = 1.06f;
    float cleanDrive = 0.0275f, characterDrive = 0.15f, cleanGain = 0.98f;
    float clampedCharacter = 0.5f;
    // Coefficients of the last cutoff each path saw, reused while the cutoff stands still.
    float lastLadderFc = -1.0f, gClean = 0.0f, gCharacter = 0.0f;
    float lastSvfFc = -1.0f, gSvf = 0.0f;
};
