#pragma once

#include "effects/units/OversampledClipStage.h"

#include <array>

// Hard distortion: a large pre-gain, a level-dependent smoothing and an asymmetric knee clipper
// (anti-aliased by its antiderivative) at the raised rate, then a one-pole low-pass. The dry
// path and the switched-off path are delayed by the stage latency, so the timing never changes.
class OrvaneDistortion
{
public:
    // Plain parameter values: the filter held to 200..20000 Hz, the others to 0..1; a value that is
    // not finite reads as the default below.
    struct Settings
    {
        bool on = false;
        float drive = 0.35f;
        float filterHz = 6000.0f;
        float level = 0.15f;
        float mix = 1.0f;
    };

    OrvaneDistortion() = default;

    // Message thread: builds the oversampler and sizes every buffer; clears all state.
    void prepare (double sampleRate, int maximumBlockSize);
    void setSettings (const Settings& settings) noexcept;
    // Clears filter, follower and clipper state, the oversampler and the latency lines.
    void reset() noexcept;
    // In place. Switched off, the block only passes the latency line; unprepared, nothing runs.
    void process (float* left, float* right, int numSamples) noexcept;

    // Whole samples by which the unit delays its signal, on or off.
    int getLatency() const noexcept { return stage.getLatency(); }
    int getOversamplingFactor() const noexcept { return stage.getFactor(); }
    bool isPrepared() const noexcept { return stage.isPrepared(); }

    // The clipper's static curve and its antiderivative (positive knee 0.7, negative 0.6).
    static double shape (double u) noexcept;
    static double shapeIntegral (double u) noexcept;
    // shapeIntegral at n inputs, as the clipper takes them a run at a time.
    static void shapeIntegrals (const double* u, double* integral, int n) noexcept;

    // One channel's clipper memory at the raised rate.
    struct ClipMemory
    {
        float follower = 0.0f, smooth = 0.0f; // level follower and the smoothed input
        float previous = 0.0f;                // the previous clipper input
        double previousIntegral = 0.0;        // the antiderivative there
    };
    // n raised-rate samples of both channels in place through the smoothing and the anti-aliased
    // clipper, in runs (ClipRun.h): the smoothing first, the antiderivatives and difference
    // quotients then for whole runs at a time. Any split of a stream into calls gives the same bits.
    static void clipRun (std::array<ClipMemory, 2>& memory, float* left, float* right, int n, float slewScale,
                         float followerDecay) noexcept;

private:
    double sampleRate = 44100.0;
    float drive = 0.35f, filter = 6000.0f, level = 0.15f, mix = 1.0f;
    bool bypassed = true;
    std::array<float, 2> postState{};
    std::array<ClipMemory, 2> clipMemory{};
    float slewScale = 0.0f, followerDecay = 0.0f;
    OversampledClipStage stage;
};
