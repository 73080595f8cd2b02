#pragma once

#include "dsp/SampleRandom.h"
#include "effects/units/SwitchOffTail.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <vector>

// Two modulated delay lines (Chorus, Vibrato) or a four-stage all-pass phaser with feedback
// (Phaser), in place on a stereo pair. Switched off, it leaves the signal untouched at once and
// flushes its lines with silence for 0.3 s before clearing itself.
class OrvaneChorus
{
public:
    enum Mode : int
    {
        chorus = 0,
        vibrato = 1,
        phaser = 2
    };

    // Plain parameter values; mode is truncated and held to 0..2, rate to 0.1..10 Hz, the others
    // to 0..1. A value that is not finite reads as the default below.
    struct Settings
    {
        bool on = false;
        float rate = 1.05f; // Hz
        float depth = 0.2f;
        float mix = 0.5f;
        float width = 0.5f;
        float mode = 0.0f;
    };

    OrvaneChorus();

    // Message thread: sizes both lines to 50 ms at the rate and clears every state.
    void prepare (double sampleRate);
    // Leaving the phaser clears the lines and wet filters; entering it clears the all-pass memory.
    void setSettings (const Settings& settings) noexcept;
    // Clears lines, write position, wet filters and phaser memory; the depth stops gliding; the
    // tail ends.
    void reset() noexcept;
    // In place: the running effect, or while switched off with a tail the silent flush.
    void process (float* left, float* right, int numSamples) noexcept;

    void setRandomSeed (std::int64_t seed) noexcept { random.setSeed (seed); }
    bool isTailActive() const noexcept { return tail.isActive(); }
    int getLineLength() const noexcept { return (int)lineLeft.size(); }

private:
    void runLines (float* left, float* right, int numSamples) noexcept;
    void runPhaser (float* left, float* right, int numSamples) noexcept;
    void runTail (int numSamples) noexcept;
    void clearLines() noexcept;
    void clearPhaser() noexcept;
    void advancePhases (float increment) noexcept;

    double sampleRate = 44100.0;
    int lineLength = 2048;
    std::vector<float> lineLeft, lineRight;
    int writePos = 0;
    float phase1 = 0.0f, phase2 = 0.0f;
    float rate = 1.05f, depth = 0.2f, mix = 0.5f, width = 0.5f;
    float smoothedDepth = 0.2f;
    float wetCoeff = 0.0f;
    float wetLeft = 0.0f, wetRight = 0.0f;
    int mode = chorus;
    struct AllPassMemory
    {
        float x1 = 0.0f, y1 = 0.0f;
    };
    std::array<std::array<AllPassMemory, 4>, 2> phaserMemory{};
    float feedbackLeft = 0.0f, feedbackRight = 0.0f;
    SwitchOffTail<FixedTail> tail{FixedTail{0.3}};
    SampleRandom random;
};
