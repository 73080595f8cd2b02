#pragma once

#include "engine/voice/VoiceMath.h"

// The two character-driven tone stages after the voice filter: a warm stage (low cut, shelf
// and soft saturation) that fades in as character falls, and a colour stage (low lift and a
// saturated presence band) that fades in as character rises.
class PostFilterStages
{
    friend class LadderGroup; // runs the stages of several filters together

public:
    PostFilterStages() { prepare (44100.0); }

    // Rate-dependent coefficients.
    void prepare (double sampleRate) noexcept;

    // Clears the five states (done at note start).
    void reset() noexcept { warmLow = warmShelf = colourLow = colourMid = colourHigh = 0.0f; }

    // The layer's effective character, per block.
    void setCharacter (float character) noexcept
    {
        colour = voicemath::clamp (character, 0.0f, 1.0f);
        warmth = 1.0f - colour;
        warmGain = 1.0f + 0.4f * warmth;
        invWarmGain = 1.0f / warmGain;
    }

    float process (float y) noexcept
    {
        if (warmth > 0.001f)
        {
            warmLow += warmLowCoefficient * (y - warmLow);
            const float y1 = y - warmth * warmLow;
            warmShelf += warmShelfCoefficient * (y1 - warmShelf);
            const float b = y1 + 0.48f * warmth * (y1 - warmShelf);
            const float y2 = b + warmth * (voicemath::tanh (warmGain * b) * invWarmGain - b);
            y = (1.0f + 0.78f * warmth) * y2;
        }

        if (colour > 0.001f)
        {
            colourLow += colourLowCoefficient * (y - colourLow);
            const float y1 = y + 0.14f * colour * colourLow;
            colourMid += colourMidCoefficient * (y1 - colourMid);
            colourHigh += colourHighCoefficient * (y1 - colourHigh);
            y = y1 + 0.4f * colour * voicemath::tanh (2.5f * (colourHigh - colourMid));
        }

        return y;
    }

    // The same for numSamples samples in place; identical to calling the one-sample form in turn.
    // Each stage's states need only its input, not its saturator, so a stage runs as a serial pass
    // over its states followed by one pass over its saturator.
    void process (float* y, int numSamples) noexcept;

    // The block form in two steps, for an owner that runs the warm stage's states inside a serial
    // loop of its own: with the warm stage on, warmStates() for each sample in turn gives the value
    // its saturator shapes; then finishChunk() makes the output of up to 32 such values in place
    // (of the plain input where the warm stage is off).
    bool hasWarmStage() const noexcept { return warmth > 0.001f; }

    float warmStates (float y) noexcept
    {
        warmLow += warmLowCoefficient * (y - warmLow);
        const float y1 = y - warmth * warmLow;
        warmShelf += warmShelfCoefficient * (y1 - warmShelf);
        return y1 + 0.48f * warmth * (y1 - warmShelf);
    }

    static constexpr int maxChunk = 32;
    void finishChunk (float* v, int n) noexcept;

private:
    float warmLow = 0.0f, warmShelf = 0.0f, colourLow = 0.0f, colourMid = 0.0f, colourHigh = 0.0f;
    float warmLowCoefficient = 0.0f, warmShelfCoefficient = 0.18f;
    float colourLowCoefficient = 0.0f, colourMidCoefficient = 0.0f, colourHighCoefficient = 0.0f;
    float colour = 0.5f, warmth = 0.5f, warmGain = 1.2f, invWarmGain = 1.0f / 1.2f;
};
