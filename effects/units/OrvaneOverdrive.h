#pragma once

#include "effects/units/OversampledClipStage.h"

#include <array>

// Overdrive with two voicings: BLUE (band-limited pre-stage, asymmetric soft clip, tone shelf)
// and RED (asymmetric knee with a sagging bias, tone shelf with a moving corner). The clippers
// run at the raised rate, anti-aliased by their antiderivatives; dry and switched-off paths are
// delayed by the stage latency.
class OrvaneOverdrive
{
public:
    enum Mode : int
    {
        blue = 0,
        red = 1
    };

    // Plain parameter values; mode reads 1 (RED) when its truncated value is above 0, the others
    // are held to 0..1, and a value that is not finite reads as the default below.
    struct Settings
    {
        bool on = false;
        float drive = 0.14f;
        float tone = 0.9f;
        float level = 0.3f;
        float mix = 1.0f;
        float mode = 0.0f;
    };

    OrvaneOverdrive() = default;

    // Message thread: builds the oversampler and sizes every buffer; clears all state.
    void prepare (double sampleRate, int maximumBlockSize);
    // A change of voicing clears the clipper memory and the sag followers.
    void setSettings (const Settings& settings) noexcept;
    void reset() noexcept;
    // In place, in the current voicing. Switched off, the block only passes the latency line.
    void process (float* left, float* right, int numSamples) noexcept;

    int getLatency() const noexcept { return stage.getLatency(); }
    int getOversamplingFactor() const noexcept { return stage.getFactor(); }
    bool isPrepared() const noexcept { return stage.isPrepared(); }
    int getMode() const noexcept { return mode; }

    // A voicing's clipper curve and its antiderivative (BLUE before its input scaling, RED
    // before its bias).
    static double shape (int voicing, double u) noexcept;
    static double shapeIntegral (int voicing, double u) noexcept;

    // One channel's clipper memory at the raised rate.
    struct ClipMemory
    {
        float previous = 0.0f;         // the previous clipper input
        double previousIntegral = 0.0; // the antiderivative there
        float sag = 0.0f;              // RED's bias follower
    };
    // n raised-rate samples of both channels in place through a voicing's anti-aliased clipper, in
    // runs (ClipRun.h): the followers first, the antiderivatives and difference quotients then for
    // whole runs at a time; sagCoeff is RED's follower coefficient. Any split of a stream into
    // calls gives the same bits.
    static void clipRun (int voicing, std::array<ClipMemory, 2>& memory, float* left, float* right, int n,
                         float sagCoeff) noexcept;

private:
    void processBlue (float* left, float* right, int numSamples) noexcept;
    void processRed (float* left, float* right, int numSamples) noexcept;
    void clearClipperMemory() noexcept;

    double sampleRate = 44100.0;
    float drive = 0.14f, tone = 0.9f, level = 0.3f, mix = 1.0f;
    bool bypassed = true;
    // BLUE filter states s1..s5 per channel.
    std::array<std::array<float, 2>, 5> blueStates{};
    std::array<ClipMemory, 2> clipMemory{{{0.0f, 1.0, 0.0f}, {0.0f, 1.0, 0.0f}}};
    float c1900 = 0, c2000 = 0, c630 = 0, c900 = 0, c10 = 0;
    int mode = blue;
    // RED filter states sa..sd per channel.
    std::array<std::array<float, 2>, 4> redStates{};
    float c1210 = 0, c893 = 0, c12 = 0, cSag = 0;
    OversampledClipStage stage;
};
