#pragma once

#include "voice/mod/ModRoute.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

// A voice's modulation routes with their source slots and destination accumulators. The voice
// writes `sources` every sample and calls apply(), which clears the destinations and adds
// source x amount of every enabled route in route order; the layer writes the routes once per
// block (the six matrix rows into routes 0 to 5).
class ModMatrix
{
public:
    static constexpr int numRoutes = 16;
    static constexpr int numMatrixRows = 6;

    // Replaces one route; takes effect at the next apply().
    void setRoute (int index, const ModRoute& route) noexcept
    {
        auto& slot = routes[(size_t)index];

        if (slot != route)
        {
            slot = route;
            dirty = true;
        }
    }

    const ModRoute& getRoute (int index) const noexcept { return routes[(size_t)index]; }

    // Runs the routes for this sample.
    void apply() noexcept
    {
        if (dirty)
            compile();

        for (int i = 0; i < numActive; ++i)
            dests[(size_t)active[(size_t)i].dest] = 0.0f;

        for (int i = 0; i < numActive; ++i)
        {
            const auto& r = active[(size_t)i];
            dests[(size_t)r.dest] += sources[(size_t)r.source] * r.amount;
        }
    }

    float dest (int slot) const noexcept { return dests[(size_t)slot]; }

    // Whether an enabled route writes destination slot d (as of the last apply() or applyChunk()).
    bool writes (int d) const noexcept
    {
        return d >= 0 && d < ModDest::count && ((writtenDests >> d) & 1u) != 0;
    }

    // apply() over n samples at once, with the same arithmetic for every sample. perSample[s]
    // holds source s's n values where that source changes within the stretch, or is null where
    // `sources` holds its value throughout. Every destination an enabled route writes gets its
    // n values in out[d]; other rows of `out` are left as they are. Afterwards the destinations
    // (and dest()) hold the last sample's values, as after apply() on that sample.
    template <size_t rowLength>
    void applyChunk (const std::array<const float*, ModSource::count>& perSample,
                     float (&out)[ModDest::count][rowLength], int n) noexcept
    {
        if (dirty)
            compile();

        if (n < 1)
            return;

        // The first route into a destination adds its term to 0 as it is written, not to a
        // cleared row read back: the same sums (0 + -0 is +0 either way). A whole row (the usual
        // length) runs loops of a fixed count; a source's values are never a row of out.
        const auto runRoutes = [&] (auto length)
        {
            for (int r = 0; r < numActive; ++r)
            {
                const auto& route = active[(size_t)r];
                float* __restrict const d = out[route.dest];
                const float amount = route.amount;
                const float* __restrict const values = perSample[(size_t)route.source];
                const float value = sources[(size_t)route.source];

                if (route.first)
                {
                    if (values != nullptr)
                        for (int i = 0; i < length; ++i)
                            d[i] = 0.0f + values[i] * amount;
                    else
                        for (int i = 0; i < length; ++i)
                            d[i] = 0.0f + value * amount;
                }
                else if (values != nullptr)
                    for (int i = 0; i < length; ++i)
                        d[i] += values[i] * amount;
                else
                    for (int i = 0; i < length; ++i)
                        d[i] += value * amount;
            }
        };

        if (n == (int)rowLength)
            runRoutes (std::integral_constant<int, (int)rowLength>{});
        else
            runRoutes (n);

        for (int r = 0; r < numActive; ++r)
            dests[(size_t)active[(size_t)r].dest] = out[active[(size_t)r].dest][n - 1];
    }

    // Written by the voice before apply(); slot 0 stays 0.
    std::array<float, ModSource::count> sources{};

private:
    struct ActiveRoute
    {
        std::int32_t source, dest;
        float amount;
        bool first; // the first enabled route into its destination
    };

    void compile() noexcept;

    std::array<ModRoute, numRoutes> routes{};
    // Only destinations of enabled routes are ever written: every other slot stays 0, which is
    // what clearing all of them every sample would leave.
    std::array<float, ModDest::count> dests{};
    std::array<ActiveRoute, numRoutes> active{};
    int numActive = 0;
    std::uint32_t writtenDests = 0; // bit d: an enabled route writes destination d
    bool dirty = false;
};
