#pragma once

#include "dsp/SampleRandom.h"
#include "effects/units/SwitchOffTail.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <vector>

// Stereo echo with four modes (Analog, Digital, Tape, Diffuse), feedback up to 1.1 held by a
// saturating write, ping-pong, a stereo width offset, low and high cut, ducking by the input and
// an output level. Switched off, it stops contributing at once and lets its lines circulate
// silently (feedback at most 0.9) until they fall quiet, so that switching it on again soon
// brings back the pending echoes.
class OrvaneDelay
{
public:
    enum Mode : int
    {
        analog = 0,
        digital = 1,
        tape = 2,
        diffuse = 3
    };

    // Longest delay time the unit accepts, and the line length that covers it with the
    // modulation's headroom.
    static constexpr float maxTimeMs = 2000.0f;
    static int lineLengthFor (double sampleRate) noexcept;

    // Plain parameter values. timeMs is the free time or, with tempo sync, the note length in ms
    // (computed by the owner); setSettings holds it to 1..2000. Every other value is held to its
    // range below as well; one that is not finite reads as the default (the time as 1 ms).
    struct Settings
    {
        bool on = false;
        float mode = 2.0f; // truncated, not held: anything but 0, 2 and 3 runs as Digital
        float timeMs = 300.0f;
        float feedback = 0.4f; // held to 0..1.1
        float mix = 0.2f;      // mix, mod, width and duck held to 0..1
        bool pingPong = false;
        float mod = 0.15f;
        float hiCutHz = 20000.0f; // held to 1000..20000
        float loCutHz = 20.0f;    // held to 20..1000
        float width = 0.5f;
        float level = 1.0f; // held to 0..1.5
        float duck = 0.0f;
    };

    OrvaneDelay();

    // Message thread: sizes the echo and diffusion lines for the rate, then reset().
    void prepare (double sampleRate);
    // Switching on during the tail ends it (lines kept); switching off starts the tail.
    void setSettings (const Settings& settings) noexcept;
    // Clears lines and filter states and ends the tail; the next block starts at its target time.
    void reset() noexcept;
    // In place: the running echo, or while switched off with a tail the silent circulation
    // (the signal is left untouched). Nothing runs before prepare or for fewer than 1 sample.
    void process (float* left, float* right, int numSamples) noexcept;

    void setRandomSeed (std::int64_t seed) noexcept { random.setSeed (seed); }
    bool isBypassed() const noexcept { return tail.isBypassed(); }
    bool isTailActive() const noexcept { return tail.isActive(); }
    int getLineLength() const noexcept { return (int)lineLeft.size(); }

private:
    struct AllPass
    {
        std::vector<float> line;
        int position = 0;
    };
    struct OnePoleHighPass
    {
        float x1 = 0.0f, y1 = 0.0f;
    };

    void run (float* left, float* right, int numSamples, bool draining) noexcept;
    float runDiffusion (int channel, float y) noexcept;

    double sampleRate = 44100.0;
    std::vector<float> lineLeft, lineRight;
    int writePos = 0;
    int mode = tape;
    float timeMs = 300.0f;
    float duck = 0.0f, duckEnv = 0.0f, duckAttack = 0.0f, duckRelease = 0.0f;
    float feedback = 0.4f, mix = 0.2f;
    bool pingPong = false;
    float mod = 0.15f;
    float hiCut = 20000.0f, loCut = 20.0f;
    // The tail ends after at least 2 s once the echoes have stayed below -100 dB for 0.25 s, and
    // always after 10 s.
    SwitchOffTail<SilentTail> tail{SilentTail{2.0, 0.25, 10.0, 0.00001f}};
    float width = 0.5f, level = 1.0f;
    float lfoPhase1 = 0.0f, lfoPhase2 = 0.0f, randomWalk = 0.0f;
    std::array<float, 2> hiCutState{};
    std::array<OnePoleHighPass, 2> loCutState{};
    std::array<std::array<float, 2>, 2> tapeState{}; // per channel {lp1, lp2}
    float smoothedDelay = -1.0f;
    float timeCoeff = 0.0f, modScale = 1.0f, dcCoeff = 0.0f;
    std::array<OnePoleHighPass, 2> dcState{};
    std::array<std::array<AllPass, 4>, 2> allPasses;
    float tapeLowCoeff = 0.0f, tapeBoostCoeff = 0.0f;
    float lastHiCutFrequency = -1.0f, hiCutCoeff = 0.0f;
    SampleRandom random;
};
