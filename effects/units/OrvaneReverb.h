#pragma once

#include "effects/reverb/VeskReverb.h"
#include "effects/units/SwitchOffTail.h"

#include <array>
#include <cstdint>
#include <vector>

// The REVERB unit of an effect chain. It holds the user's reverb settings, turns them into the
// settings of its VeskReverb engine, picks the room pattern and the shimmer from the mode, runs the
// engine in place with optional ducking, and after a switch-off lets the engine's tail die away
// silently in the background before resetting it.
//
// How a chain drives it:
// - prepare (sampleRate, maximumBlockSize) on the message thread before the first block and on
//   every restart; it allocates, ends any tail and keeps the on/off state.
// - once per block, before process: applyParameters with the block's sixteen reverb values (or
//   the single setters in the same order). The on/off row switches with a tail: switched off,
//   the unit adds nothing from the next block on and drains; switched on again, it resumes.
// - process (left, right, numSamples) for any block length; it handles its own on/off and tail.
// - reset() on a panic. The unit adds no latency and needs no tail query of its own: the
//   draining engine never writes to the chain's signal.
class OrvaneReverb
{
public:
    enum Mode : int
    {
        modeHall,
        modeRoom,
        modePlate,
        modeChamber,
        modeSpring,
        modeShimmer
    };

    // Shimmer pitch "+2 Oct", "+1 Oct", "-1 Oct".
    static constexpr std::array<float, 3> kRates{4.0f, 2.0f, 0.5f};

    // The plain values of the reverb's effect parameters for one block (reverb_on to
    // reverb_shimmer_pitch). `width` is the parameter reverb_mod_rate, shown as "Reverb Width".
    struct Parameters
    {
        float on = 0.0f;
        float mode = 0.0f;
        float predelayMs = 50.0f;
        float decay = 2.0f;
        float dampingHz = 12000.0f;
        float lowCutHz = 80.0f;
        float size = 1.0f;
        float mix = 0.3f;
        float duck = 0.0f;
        float diffusion = 0.5f;
        float character = 0.5f;
        float saturation = 0.15f;
        float width = 1.0f;
        float modDepth = 1.0f;
        float shimmer = 0.5f;
        float shimmerPitch = 1.0f;
    };

    OrvaneReverb() = default;

    // Message thread, while no block runs: sizes the engine and the scratch for sampleRate and
    // blocks of up to blockSize samples, pushes the stored settings into the engine and resets it.
    // Ends any tail; the on/off state and the duck follower stay.
    void prepare (double sampleRate, int blockSize);

    // The per-block parameter rows, in this order: on/off, mode, then every setting.
    void applyParameters (const Parameters& values) noexcept;

    // Single rows of applyParameters (each clamps, stores and writes the engine). A value that is
    // not finite reads as the parameter's default; the mode and shimmer pitch as 0.
    void setOn (bool on) noexcept;
    void setMode (int m) noexcept; // any int: 1..4 pick their pattern, the rest the Hall
    void setPredelay (float ms) noexcept;
    void setDecay (float seconds) noexcept;
    void setDamping (float hz) noexcept;
    void setLowCut (float hz) noexcept;
    void setSize (float value) noexcept;
    void setMix (float value) noexcept;
    void setDuck (float value) noexcept;
    void setDiffusion (float value) noexcept;
    void setCharacter (float value) noexcept;
    void setSaturation (float value) noexcept;
    void setWidth (float value) noexcept;
    void setModDepth (float value) noexcept;
    void setShimmer (float value) noexcept;
    void setShimmerPitch (float value) noexcept;
    void applyShimmerSend() noexcept;

    // Audio thread: runs the unit in place on the block (any length; null channels, empty blocks
    // and an unprepared unit are left alone). Running: the reverb, ducked when `duck` > 0.
    // Draining: the signal passes untouched while the engine decays on silence; the tail ends
    // after at least 2 s once the engine has been silent for 0.25 s, and in any case after 10 s.
    void process (float* left, float* right, int numSamples) noexcept;

    // Panic: clears the engine's signal state, the duck follower and any tail.
    void reset() noexcept;

    bool isPrepared() const noexcept { return engine.isPrepared() && !scratchL.empty(); }
    bool isBypassed() const noexcept { return tail.isBypassed(); }
    bool isTailActive() const noexcept { return tail.isActive(); }
    int getMode() const noexcept { return mode; }
    float getDuckEnvelope() const noexcept { return duckEnv; }
    int getTailSamples() const noexcept { return tail.samplesRun(); }
    static constexpr int latencySamples = 0;

    // The engine; the unit writes its settings every block.
    VeskReverb engine;

private:
    void pushSettings() noexcept;
    void runDucked (float* left, float* right, int numSamples) noexcept;
    void runTail (int numSamples) noexcept;

    int mode = modeHall;
    int grainOption = 1;
    double sampleRate = 44100.0;
    int maxBlockSize = 512;

    float mix = 0.3f;
    float duck = 0.0f;
    float duckEnv = 0.0f;
    // The tail ends after at least 2 s once the engine has stayed below -140 dB for 0.25 s, and
    // always after 10 s.
    SwitchOffTail<SilentTail> tail{SilentTail{2.0, 0.25, 10.0, 0.0000001f}};
    float duckAttack = 0.01f;
    float duckRelease = 0.0001f;
    std::vector<float> scratchL, scratchR;

    float size = 1.0f;
    float decay = 2.0f;
    float predelayMs = 50.0f;
    float diffusion = 0.5f;
    float character = 0.5f;
    float saturation = 0.15f;
    float width = 1.0f;
    float modDepth = 1.0f;
    float shimmer = 0.5f;
    int shimmerPitch = 1;
    float dampingHz = 12000.0f;
    float lowCutHz = 80.0f;
};
