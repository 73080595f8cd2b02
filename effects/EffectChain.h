#pragma once

#include "effects/PackedFxOrder.h"
#include "effects/units/OrvaneChorus.h"
#include "effects/units/OrvaneDelay.h"
#include "effects/units/OrvaneDistortion.h"
#include "effects/units/OrvaneOverdrive.h"
#include "effects/units/OrvaneReverb.h"
#include "effects/units/ThreeBandEq.h"
#include "effects/units/VinylLoFi.h"
#include "params/ParameterLists.h"

#include <array>
#include <cstddef>
#include <cstdint>

// The seven effect units of a layer or of the master stage, run in a runtime order in place on a
// stereo pair. The owner pushes the order and the unit settings once per block (setOrder, then
// applyParameters, then process); the chain binds no parameter itself.
//
// Every unit is held by value and handles its own on/off state: the EQ passes the signal while
// off, the distortion and the overdrive pass it through their latency line, and the chorus, vinyl,
// delay and reverb stop contributing at the next block and drain their lines in the background.
// The chain therefore always delays by the two drive stages' latency, whichever units are on.
class EffectChain
{
public:
    // The 64 effect parameters, generated from the effect list in params/ParameterLists.h. Each
    // owner reads its own set in this order: the "m_" IDs for the master chain, the layer's IDs
    // for a layer chain.
    enum Param : int
    {
        ORVANE_EFFECT_PARAMETERS (ORVANE_LIST_ENUMERATOR) numParams
    };

    // The parameter IDs of Param without any prefix.
    static constexpr std::array<const char*, numParams> paramIds{ORVANE_EFFECT_PARAMETERS (ORVANE_LIST_ID)};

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

    // Message thread, while no block runs: prepares every unit for the rate and the largest
    // block, fixes the latency and resets the order to the default. Allocates; ends every tail.
    void prepare (double sampleRate, int maximumBlockSize);

    // Decodes an order word; an invalid word plays the default order.
    void setOrder (std::uint32_t packedOrder) noexcept;

    // Writes one block's parameter values into every unit, switched off or not. `bpm` is the
    // tempo the owner uses for the block.
    void applyParameters (const Parameters& values, double bpm) noexcept;

    // Runs the units in order, in place on the two arrays (each of at least numSamples samples).
    void process (float* left, float* right, int numSamples) noexcept;

    // Clears the signal memory of every unit and ends their tails; settings, on/off states,
    // order and sizes stay.
    void reset() noexcept;

    // Samples by which the chain delays its signal: the distortion's and the overdrive's stage
    // latency, fixed from prepare on.
    int getLatencySamples() const noexcept { return latency; }

    // Seeds the random generators of the chorus, delay and vinyl units, for exact renders.
    void setRandomSeed (std::int64_t seed) noexcept;

    const PackedFxOrder::Order& getOrder() const noexcept { return order; }
    const Parameters& getParameters() const noexcept { return parameters; }
    double getBpm() const noexcept { return bpm; }
    double getSampleRate() const noexcept { return sampleRate; }

    // For tests: the units whose settings can be read back.
    const OrvaneReverb& getReverb() const noexcept { return reverb; }
    const OrvaneOverdrive& getOverdrive() const noexcept { return overdrive; }
    const OrvaneDistortion& getDistortion() const noexcept { return distortion; }
    const VinylLoFi& getVinyl() const noexcept { return vinyl; }

private:
    void processUnit (int unit, float* left, float* right, int numSamples) noexcept;

    OrvaneChorus chorus;
    OrvaneDelay delay;
    OrvaneReverb reverb;
    OrvaneDistortion distortion;
    OrvaneOverdrive overdrive;
    VinylLoFi vinyl;
    ThreeBandEq eq;
    PackedFxOrder::Order order = PackedFxOrder::identity();

    Parameters parameters{};
    double bpm = 120.0;
    double sampleRate = 44100.0;
    int latency = 0;
};
