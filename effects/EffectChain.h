#pragma once

#include "effects/PackedFxOrder.h"
#include "params/ParameterLists.h"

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
