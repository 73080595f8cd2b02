#pragma once

#include "dsp/SafeSetting.h"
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
    friend class LadderGroup; // runs the ladders and post stages of several filters together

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

    // Per-block settings, each held to its parameter's range; a value that is not finite reads as
    // the parameter's default (character 0.5).
    void setCutoff (float hz) noexcept; // filter_cutoff
    void setResonance (float amount) noexcept { resonanceSetting = safesetting::held (amount, 0.0f, 1.0f, 0.0f); }
    void setDrive (float amount) noexcept;
    void setKeyTrack (float amount) noexcept;
    void setVelocityAmount (float amount) noexcept;
    void setRouting (int newRouting) noexcept { routing = newRouting; } // 1 serial, 0 and 2 parallel
    void setType (int newType) noexcept { type = newType; }
    void setCharacter (float newCharacter) noexcept;

    // Per render call: the note velocity and the envelope amount (filter_eg_amt x velocity).
    void setVelocity (float newVelocity) noexcept;
    void setEnvAmount (float amount) noexcept { envAmount = safesetting::finiteOr (amount, 0.0f); }

    // At note start: the note frequency for key tracking.
    void setNoteFrequency (float hz) noexcept;

    // One sample: x the input, cutoffMod in units of two octaves, resonanceMod (0.6 per unit),
    // env the filter envelope's value.
    float process (float x, float cutoffMod, float resonanceMod, float env) noexcept;

    // The same for numSamples samples at once, with the per-sample inputs in arrays; the output
    // is identical to calling the one-sample form in turn, only faster.
    void process (const float* x, const float* cutoffMod, const float* resonanceMod, const float* env,
                  float* out, int numSamples) noexcept;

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

    // Per-sample values that do not depend on the filter's states.
    struct Control
    {
        float frequency, resonance;
        float g1, g2, a2;         // coefficients of the chosen type
        float in1, in2;           // the driven input: of the clean and the character ladder, or of the others
        float kClean, kCharacter; // ladder feedback amounts
        float uClean;             // the clean ladder's saturated input when it has no feedback
    };

    // The block form's per-sample values for one chunk, one array per value, so that the passes
    // that fill them run over whole arrays.
    static constexpr int chunkSize = 32;
    struct Chunk
    {
        float cutoff[chunkSize], resonance[chunkSize], frequency[chunkSize];
        float g1[chunkSize], g2[chunkSize], a2[chunkSize]; // as in Control
        float in1[chunkSize], in2[chunkSize];
        float kClean[chunkSize], kCharacter[chunkSize], uClean[chunkSize];
        float characterGain[chunkSize], averageAmount[chunkSize]; // the character ladder's output
        float cleanOutput[chunkSize], serialInput[chunkSize];     // the serial routing's, split
        float k[chunkSize], a[chunkSize], aBand2[chunkSize];      // state-variable damping, 1 / denominator
        float gain[chunkSize];                                    // the vowel filter's output gain
        float core[chunkSize]; // the filter's output (or the warm stage's saturator input)
    };

    // Everything a sample changes, for the block form's retry of a chunk.
    struct States
    {
        Ladder clean, character;
        float lowAverage;
        SvfSection svf, vowelBand1, vowelBand2;
        PostFilterStages post;
    };

    Control control (float cutoffMod, float resonanceMod, float env) noexcept;
    void computeCoefficients (Control& c) noexcept;
    void driveInput (Control& c, float x) const noexcept;
    float runLadders (const Control& c) noexcept;
    float runStateVariable (const Control& c) noexcept;
    float runVowel (const Control& c) noexcept;
    float run (const Control& c) noexcept;
    States saveStates() const noexcept;
    void restoreStates (const States& states) noexcept;
    float finish (float y) noexcept; // post stages and the non-finite guard

    // The block form's passes over one chunk of n samples.
    void controlChunk (const float* cutoffMod, const float* resonanceMod, const float* env, Chunk& c,
                       int n) noexcept;
    void coefficientsChunk (Chunk& c, int n) noexcept;
    void driveChunk (const float* x, Chunk& c, int n) const noexcept;
    // The filter over samples begin..end of the chunk into c.core; with warm, each output goes on
    // through the warm post stage's states (see PostFilterStages::warmStates).
    template <bool warm> void runChunk (Chunk& c, int begin, int end) noexcept;
    template <bool warm> void runLaddersChunk (Chunk& c, int begin, int end) noexcept;
    template <int svfType, bool warm> void runStateVariableChunk (Chunk& c, int begin, int end) noexcept;
    template <bool warm> void runVowelChunk (Chunk& c, int begin, int end) noexcept;
    // The filter and the post stages over a chunk whose passes before the filter have run, from
    // the states saved before it, into y.
    void runPreparedChunk (Chunk& c, const States& saved, float* y, int n) noexcept;
    // The post stages over the filter's output in c.core into y, and the non-finite guard: a chunk
    // with a non-finite output runs again sample by sample from the states saved before it.
    void finishChunk (Chunk& c, const States& saved, float* y, int n) noexcept;
    void guardChunk (Chunk& c, const States& saved, float* y, int n) noexcept;

    // Bilinear prewarp of a frequency (below 20 Hz taken as 20, above 0.49 x rate as that):
    // sine and cosine of the angle, their ratio t, and t / (1 + t) for the one-pole stages.
    void prewarp (float hz, double& s, double& c) const noexcept;
    float prewarpTan (float hz) const noexcept;
    float prewarpOnePole (float hz) const noexcept;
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
    double piOverSampleRate = 3.14159265358979323846 / 44100.0;
    float maxFrequency = 0.49f * 44100.0f;
    float cleanFrequencyScale = 1.07f, cleanResonanceScale = 1.08f, characterResonanceScale = 1.06f;
    float cleanDrive = 0.0275f, characterDrive = 0.15f, cleanGain = 0.98f;
    float clampedCharacter = 0.5f;
    // Coefficients of the last filter frequency and type, reused while the frequency stands still.
    float cachedFrequency = -1.0f;
    std::int32_t cachedType = -1;
    float cachedG1 = 0.0f, cachedG2 = 0.0f, cachedA2 = 0.0f;
};
