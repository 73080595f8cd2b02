#pragma once

#include "voice/parts/VoiceMath.h"

// The two character-driven tone stages after the voice filter: a warm stage (low cut, shelf
// and soft saturation) that fades in as character falls, and a colour stage (low lift and a
// saturated presence band) that fades in as character rises.
//
// The stages' maths is written once, in the static steps below over the plain State and Values
// structs: the one-sample form, the block form and the filter's lane group (LadderGroup) all call
// them. Each stage's states need only its input, not its saturator, so a form may run the states
// as a serial pass and the saturators as a pass over many values.
class PostFilterStages
{
public:
    // The five states (cleared at note start).
    struct State
    {
        float warmLow = 0.0f, warmShelf = 0.0f, colourLow = 0.0f, colourMid = 0.0f, colourHigh = 0.0f;
    };

    // The rate's coefficients and the character's amounts.
    struct Values
    {
        float warmLowCoefficient = 0.0f, warmShelfCoefficient = 0.18f;
        float colourLowCoefficient = 0.0f, colourMidCoefficient = 0.0f, colourHighCoefficient = 0.0f;
        float colour = 0.5f, warmth = 0.5f, warmGain = 1.2f, invWarmGain = 1.0f / 1.2f;
    };

    // A stage runs where its amount is above this.
    static constexpr float stageThreshold = 0.001f;
    static constexpr float warmShelfLift = 0.48f; // the shelf's boost of what lies above it
    static constexpr float warmMakeUp = 0.78f;    // the level restored after the low cut
    static constexpr float warmDriveRange = 0.4f; // the saturator's drive at full warmth, less 1
    static constexpr float colourLowLift = 0.14f; // the colour stage's low boost
    static constexpr float presenceDrive = 2.5f;  // into the presence band's saturator
    static constexpr float presenceLevel = 0.4f;  // of the saturated presence band

    // The warm stage's states for input y; returns the value its saturator shapes.
    template <typename V>
    static V warmStep (V& low, V& shelf, V lowCoefficient, V shelfCoefficient, V warmth, V y) noexcept
    {
        low += lowCoefficient * (y - low);
        const V y1 = y - warmth * low;
        shelf += shelfCoefficient * (y1 - shelf);
        return y1 + warmShelfLift * warmth * (y1 - shelf);
    }

    // The warm stage's output from warmStep()'s value b and tanh (warmGain b).
    template <typename V> static V warmOutput (V b, V saturated, V warmth, V invWarmGain) noexcept
    {
        const V y2 = b + warmth * (saturated * invWarmGain - b);
        return (1.0f + warmMakeUp * warmth) * y2;
    }

    // The colour stage's states for input y; returns the lifted signal and writes the argument
    // of the presence band's saturator.
    template <typename V>
    static V colourStep (V& low, V& mid, V& high, V lowCoefficient, V midCoefficient, V highCoefficient,
                         V colour, V y, V& presence) noexcept
    {
        low += lowCoefficient * (y - low);
        const V y1 = y + colourLowLift * colour * low;
        mid += midCoefficient * (y1 - mid);
        high += highCoefficient * (y1 - high);
        presence = presenceDrive * (high - mid);
        return y1;
    }

    // The colour stage's output from colourStep()'s value and tanh of its presence argument.
    template <typename V> static V colourOutput (V y1, V saturated, V colour) noexcept
    {
        return y1 + presenceLevel * colour * saturated;
    }

    PostFilterStages() { prepare (44100.0); }

    // Rate-dependent coefficients.
    void prepare (double sampleRate) noexcept;

    // Clears the five states (done at note start).
    void reset() noexcept { state = {}; }

    // The layer's effective character, per block.
    void setCharacter (float character) noexcept
    {
        values.colour = voicemath::clamp (character, 0.0f, 1.0f);
        values.warmth = 1.0f - values.colour;
        values.warmGain = 1.0f + warmDriveRange * values.warmth;
        values.invWarmGain = 1.0f / values.warmGain;
    }

    float process (float y) noexcept
    {
        const auto& v = values;
        auto& s = state;

        if (hasWarmStage())
        {
            const float b =
                warmStep (s.warmLow, s.warmShelf, v.warmLowCoefficient, v.warmShelfCoefficient, v.warmth, y);
            y = warmOutput (b, voicemath::tanh (v.warmGain * b), v.warmth, v.invWarmGain);
        }

        if (hasColourStage())
        {
            float presence;
            const float y1 =
                colourStep (s.colourLow, s.colourMid, s.colourHigh, v.colourLowCoefficient,
                            v.colourMidCoefficient, v.colourHighCoefficient, v.colour, y, presence);
            y = colourOutput (y1, voicemath::tanh (presence), v.colour);
        }

        return y;
    }

    // The same for numSamples samples in place; identical to calling the one-sample form in turn.
    void process (float* y, int numSamples) noexcept;

    // The block form in two steps, for an owner that runs the warm stage's states inside a serial
    // loop of its own: with the warm stage on, warmStates() for each sample in turn gives the value
    // its saturator shapes; then finishChunk() makes the output of up to 32 such values in place
    // (of the plain input where the warm stage is off).
    bool hasWarmStage() const noexcept { return values.warmth > stageThreshold; }
    bool hasColourStage() const noexcept { return values.colour > stageThreshold; }

    float warmStates (float y) noexcept
    {
        return warmStep (state.warmLow, state.warmShelf, values.warmLowCoefficient,
                         values.warmShelfCoefficient, values.warmth, y);
    }

    static constexpr int maxChunk = 32;
    void finishChunk (float* v, int n) noexcept;

    // The states and amounts, for an owner that runs the stages of several filters together.
    const State& getState() const noexcept { return state; }
    void setState (const State& newState) noexcept { state = newState; }
    const Values& getValues() const noexcept { return values; }

private:
    State state;
    Values values;
};
