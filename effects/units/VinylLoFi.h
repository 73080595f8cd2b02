#pragma once

#include "dsp/SampleRandom.h"
#include "effects/units/SwitchOffTail.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <vector>

// Record-and-tape character: pitch wow, flutter and drift through a short modulated line,
// amplitude flutter, warmth (low boost, high cut, soft saturation), bit-depth and sample-rate
// reduction that grow with age, and hiss. Switched off, it leaves the signal untouched at once
// and flushes its lines with silence for 0.3 s before clearing itself.
class VinylLoFi
{
public:
    // Plain parameter values; setSettings holds the wow rate to 0.2..4 Hz and every other value
    // to 0..1; a value that is not finite reads as the default below.
    struct Settings
    {
        bool on = false;
        float age = 0.0f;
        float warmth = 0.5f;
        float noise = 0.04f;
        float wow = 0.0f;
        float wowRateHz = 0.555f;
        float flutter = 1.0f;
        float mix = 1.0f;
    };

    // Line length for a rate: the smallest power of two not below 35 ms, at least 2048.
    static int lineLengthFor (double sampleRate) noexcept;

    VinylLoFi();

    // Message thread: sizes both lines for the rate, recomputes the age targets and coefficients
    // and clears every state.
    void prepare (double sampleRate);
    void setSettings (const Settings& settings) noexcept;
    // Clears the modulation, filters, rate reducer and lines; the tail ends.
    void reset() noexcept;
    // In place: the running effect, or while switched off with a tail the silent flush.
    void process (float* left, float* right, int numSamples) noexcept;

    void setRandomSeed (std::int64_t seed) noexcept { random.setSeed (seed); }
    bool isTailActive() const noexcept { return tail.isActive(); }
    int getLineLength() const noexcept { return (int)lineLeft.size(); }
    float getBitDepth() const noexcept { return bitDepth; }
    float getTargetRate() const noexcept { return targetRate; }

private:
    struct BandPass
    {
        float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f, gain = 0.0f, ic1 = 0.0f, ic2 = 0.0f;
        void design (double frequency, double k, double gainValue, double sampleRate) noexcept;
        float run (float x) noexcept;
    };

    void updateAge() noexcept;
    void runEffect (float* left, float* right, int numSamples) noexcept;
    void runTail (int numSamples) noexcept;

    double sampleRate = 44100.0;
    float wow = 0.0f, flutter = 1.0f, wowRate = 0.555f;
    float smoothedWow = 0.0f, smoothedFlutter = 0.0f;
    float smoothCoeff = 0.0f, leakCoeff = 0.0f, ampCoeff = 0.0f;
    std::array<float, 2> ampLowPass{};
    float drift = 0.0f;
    BandPass driftBandPass, ampBandPass;
    float noise = 0.04f, warmth = 0.5f, mix = 1.0f;
    float age = 0.0f, bitDepth = 24.0f, targetRate = 44100.0f;
    SwitchOffTail<FixedTail> tail{FixedTail{0.3}};
    float wowPhase = 0.0f, flutterPhase = 0.0f;
    std::array<std::array<float, 2>, 2> warmthState{}; // [filter][channel]: low boost, high cut
    std::array<float, 2> hissState{};
    float hissCoeff = 0.0f, warmthCoeff = 0.0f;
    float holdPhase = 0.0f, holdLeft = 0.0f, holdRight = 0.0f;
    SampleRandom random;
    std::vector<float> lineLeft, lineRight;
    int writePos = 0;
};
