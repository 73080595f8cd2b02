#pragma once

#include "dsp/SafeSetting.h"
#include "voice/parts/PostFilterStages.h"

#include <array>
#include <cstdint>

// The voice filter: a four-pole low-pass made of a clean and a character ladder that the
// layer's character crossfades ("LP24"), a state-variable low-pass, high-pass and band-pass
// ("LP12", "HP", "BP") and a two-formant vowel filter, followed by the post-filter tone stages.
// It runs a block at a time, in chunks of separate passes (see process). Settings arrive once per
// block, the note's velocity and envelope amount once per render call, the note frequency at note
// start; what depends only on them is derived then. A sample whose output is not finite clears
// every state and gives 0, so one bad value cannot silence the voice. The maths of each step is
// written once, in FilterSteps.h and PostFilterStages.h.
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

    // How the 24 dB low-pass's two ladders meet: side by side, or the clean ladder's driven output
    // into the character ladder.
    enum Routing : std::int32_t
    {
        parallel = 0,
        serial = 1,
        parallelToo = 2 // the parameter's third choice, parallel as well
    };

    // A parameter's choice index as a type or a routing. A type index out of range runs as the
    // state-variable low-pass, a routing other than serial as parallel, as the indices always did.
    static Type typeOf (int index) noexcept { return index >= lp24 && index <= vowel ? (Type)index : lp12; }
    static Routing routingOf (int index) noexcept
    {
        return index == serial ? serial : (index == parallelToo ? parallelToo : parallel);
    }

    DualFilter() { prepare (44100.0); }

    // Sets the sample rate and the post-stage coefficients; clears every state.
    void prepare (double newSampleRate) noexcept;

    // Clears the ladders, the state-variable sections, the low average and the post stages.
    void reset() noexcept;

    // Per-block settings, each held to its parameter's range; a value that is not finite reads as
    // the parameter's default (character 0.5).
    void setCutoff (float hz) noexcept; // filter_cutoff
    void setResonance (float amount) noexcept
    {
        settings.resonance = safesetting::held (amount, 0.0f, 1.0f, 0.0f);
    }
    void setDrive (float amount) noexcept;
    void setKeyTrack (float amount) noexcept;
    void setVelocityAmount (float amount) noexcept;
    void setRouting (Routing newRouting) noexcept { settings.routing = newRouting; }
    void setType (Type newType) noexcept { settings.type = newType; }
    void setCharacter (float newCharacter) noexcept;

    // Per render call: the note velocity and the envelope amount (filter_eg_amt x velocity).
    void setVelocity (float newVelocity) noexcept;
    void setEnvAmount (float amount) noexcept { settings.envAmount = safesetting::finiteOr (amount, 0.0f); }

    // At note start: the note frequency for key tracking.
    void setNoteFrequency (float hz) noexcept;

    // numSamples samples, with the per-sample inputs in arrays: x the input, cutoffMod in units of
    // two octaves, resonanceMod (0.6 per unit), env the filter envelope's value. The output does
    // not depend on how a run of samples is split into calls.
    void process (const float* x, const float* cutoffMod, const float* resonanceMod, const float* env,
                  float* out, int numSamples) noexcept;

    // The cutoff and resonance of the last sample, after modulation (before envelope and tracking).
    float getCutoff() const noexcept { return cutoff; }
    float getResonance() const noexcept { return resonance; }
    // The filter frequency of the last sample, after envelope, key tracking and velocity.
    float getFrequency() const noexcept { return frequency; }

    // The settings and what is derived from them, as the chunk passes read them.
    struct Settings
    {
        double sampleRate = 44100.0;
        double piOverSampleRate = 3.14159265358979323846 / 44100.0;
        float maxFrequency = 0.49f * 44100.0f;
        Type type = lp24;
        Routing routing = parallel;
        float character = 0.5f;
        float cutoff = 20000.0f, resonance = 0.0f; // cutoff and resonance settings
        float heldCutoff = 20000.0f;               // the cutoff setting held to 20..20000
        float drive = 0.0f;
        float envAmount = 0.0f;
        float keyTrack = 0.5f;
        float velocity = 1.0f;
        float velocityAmount = 0.0f;
        float noteFrequency = 0.0f;
        float noteFactor = 1.0f; // key tracking x velocity factor
        float cleanFrequencyScale = 1.07f, cleanResonanceScale = 1.08f, characterResonanceScale = 1.06f;
        float cleanDrive = 0.0275f, characterDrive = 0.15f, cleanGain = 0.98f;
        float clampedCharacter = 0.5f;
    };

    const Settings& getSettings() const noexcept { return settings; }

    // A ladder's four poles and its last output (the character ladder's feedback source).
    struct Ladder
    {
        float s[4]{};
        float lastOutput = 0.0f;
    };

    struct SvfSection
    {
        float ic1 = 0.0f, ic2 = 0.0f;
    };

    // Everything a sample changes.
    struct States
    {
        Ladder clean, character;
        float lowAverage = 0.0f;
        SvfSection svf, vowelBand1, vowelBand2;
        PostFilterStages post;
    };

    // The block form's per-sample values for one chunk, one array per value, so that the passes
    // that fill them run over whole arrays.
    static constexpr int chunkSize = 32;
    struct Chunk
    {
        float cutoff[chunkSize], resonance[chunkSize], frequency[chunkSize];
        float g1[chunkSize], g2[chunkSize], a2[chunkSize]; // coefficients of the chosen type
        // The driven input: of the clean and the character ladder, or of the other types (in1).
        float in1[chunkSize], in2[chunkSize];
        float kClean[chunkSize], kCharacter[chunkSize]; // ladder feedback amounts
        float uClean[chunkSize]; // the clean ladder's saturated input when it has no feedback
        float characterGain[chunkSize], averageAmount[chunkSize]; // the character ladder's output
        float cleanOutput[chunkSize], serialInput[chunkSize];     // the serial routing's, split
        float k[chunkSize], a[chunkSize], aBand2[chunkSize];      // state-variable damping, 1 / denominator
        float gain[chunkSize];                                    // the vowel filter's output gain
        float core[chunkSize]; // the filter's output (or the warm stage's saturator input)
    };

    // For a group that runs several filters together (LadderGroup): the passes before the filter
    // over a chunk of n samples (1..32) into chunk (returns false for another n, doing nothing);
    // the states, which the group then advances over the chunk; and the guard over the chunk's
    // output, with the states saved before it. runPreparedChunk() runs the filter's own loops
    // instead.
    bool prepareChunk (const float* x, const float* cutoffMod, const float* resonanceMod, const float* env,
                       Chunk& chunk, int n) noexcept;
    const States& getStates() const noexcept { return states; }
    void setStates (const States& newStates) noexcept { states = newStates; }
    void runPreparedChunk (Chunk& c, const States& saved, float* y, int n) noexcept;
    void guardChunk (Chunk& c, const States& saved, float* y, int n) noexcept;

private:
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
    // The post stages over the filter's output in c.core into y, and the non-finite guard: a chunk
    // with a non-finite output runs again sample by sample from the states saved before it.
    void finishChunk (Chunk& c, const States& saved, float* y, int n) noexcept;
    float finish (float y) noexcept; // post stages and the non-finite guard, one sample

    void updateNoteFactor() noexcept;

    Settings settings;
    States states;
    float cutoff = 20000.0f, resonance = 0.0f; // modulated base values of the current sample
    float frequency = 20000.0f;                // the filter frequency of the current sample

    // Coefficients of the last filter frequency and type, reused while the frequency stands still.
    float cachedFrequency = -1.0f;
    std::int32_t cachedType = -1;
    float cachedG1 = 0.0f, cachedG2 = 0.0f, cachedA2 = 0.0f;
};
