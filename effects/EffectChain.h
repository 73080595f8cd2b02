#pragma once

#include "effects/PackedFxOrder.h"

#include <array>
#include <cstddef>
#include <cstdint>

// The seven effect units of a layer or of the master stage, run in a runtime order in place on a
// stereo pair. The owner pushes the order and the unit settings once per block; the chain binds no
// parameter itself.
//
// The units are not in place yet: the chain passes its signal through unchanged and adds no latency.
class EffectChain
{
public:
    // The 64 effect parameters, in the order in which the owners read them. Each owner reads
    // its own set: the "m_" IDs for the master chain, the layer's IDs for a layer chain.
    enum Param : int
    {
        chorusOn,
        chorusRate,
        chorusDepth,
        chorusMix,
        chorusMode,
        chorusWidth,
        delayOn,
        delayMode,
        delayTime,
        delayFb,
        delayMix,
        delayPingpong,
        delayMod,
        delayBpmsync,
        delayNote,
        delayHicut,
        delayLocut,
        delayWidth,
        delayLevel,
        delayDuck,
        reverbOn,
        reverbMode,
        reverbPredelay,
        reverbDecay,
        reverbDamping,
        reverbLocut,
        reverbSize,
        reverbMix,
        reverbDuck,
        reverbDiffusion,
        reverbCharacter,
        reverbSaturation,
        reverbModRate,
        reverbModDepth,
        reverbShimmer,
        reverbShimmerPitch,
        distOn,
        distDrive,
        distFilter,
        distLevel,
        distMix,
        odOn,
        odDrive,
        odTone,
        odLevel,
        odMix,
        odMode,
        vinylOn,
        vinylAge,
        vinylWarmth,
        vinylNoise,
        vinylWow,
        vinylWowRate,
        vinylFlutter,
        vinylMix,
        eqOn,
        eqLocut,
        eqHicut,
        eqLoGain,
        eqMidGain,
        eqHiGain,
        eqLoFreq,
        eqMidFreq,
        eqHiFreq,
        numParams
    };

    // The parameter IDs of Param without any prefix.
    static constexpr std::array<const char*, numParams> paramIds{
        "chorus_on",        "chorus_rate",
        "chorus_depth",     "chorus_mix",
        "chorus_mode",      "chorus_width",
        "delay_on",         "delay_mode",
        "delay_time",       "delay_fb",
        "delay_mix",        "delay_pingpong",
        "delay_mod",        "delay_bpmsync",
        "delay_note",       "delay_hicut",
        "delay_locut",      "delay_width",
        "delay_level",      "delay_duck",
        "reverb_on",        "reverb_mode",
        "reverb_predelay",  "reverb_decay",
        "reverb_damping",   "reverb_locut",
        "reverb_size",      "reverb_mix",
        "reverb_duck",      "reverb_diffusion",
        "reverb_character", "reverb_saturation",
        "reverb_mod_rate",  "reverb_mod_depth",
        "reverb_shimmer",   "reverb_shimmer_pitch",
        "dist_on",          "dist_drive",
        "dist_filter",      "dist_level",
        "dist_mix",         "od_on",
        "od_drive",         "od_tone",
        "od_level",         "od_mix",
        "od_mode",          "vinyl_on",
        "vinyl_age",        "vinyl_warmth",
        "vinyl_noise",      "vinyl_wow",
        "vinyl_wow_rate",   "vinyl_flutter",
        "vinyl_mix",        "eq_on",
        "eq_locut",         "eq_hicut",
        "eq_lo_gain",       "eq_mid_gain",
        "eq_hi_gain",       "eq_lo_freq",
        "eq_mid_freq",      "eq_hi_freq",
    };

    // Plain values indexed by Param.
    using Parameters = std::array<float, numParams>;
    // Reads every value once through valueOf (Param) -> float.
    template <typename ValueOf> static Parameters read (ValueOf&& valueOf) noexcept
    {
        Parameters values;
        for (int i = 0; i < numParams; ++i)
            values[static_cast<std::size_t> (i)] = valueOf (i);
        return values;
    }

    EffectChain() = default;

    // Message thread, while no block runs. Resets the order to the default.
    void prepare (double sampleRate, int maximumBlockSize);

    // Decodes an order word; an invalid word plays the default order.
    void setOrder (std::uint32_t packedOrder) noexcept;

    void applyParameters (const Parameters& values, double bpm) noexcept;

    // Runs the units in order, in place on the two arrays.
    void process (float* left, float* right, int numSamples) noexcept;

    // Clears the signal memory of every unit; settings, order and sizes stay.
    void reset() noexcept;

    // Samples by which the chain delays its signal, fixed from prepare on.
    int getLatencySamples() const noexcept { return 0; }

    const PackedFxOrder::Order& getOrder() const noexcept { return order; }
    const Parameters& getParameters() const noexcept { return parameters; }
    double getBpm() const noexcept { return bpm; }
    double getSampleRate() const noexcept { return sampleRate; }

private:
    PackedFxOrder::Order order = PackedFxOrder::identity();
    Parameters parameters{};
    double bpm = 120.0;
    double sampleRate = 44100.0;
};
