#pragma once

#include "voice/mod/ModRoute.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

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

        for (int r = 0; r < numActive; ++r)
            std::fill (out[active[(size_t)r].dest], out[active[(size_t)r].dest] + n, 0.0f);

        for (int r = 0; r < numActive; ++r)
        {
            const auto& route = active[(size_t)r];
            float* const d = out[route.dest];
            const float amount = route.amount;

            if (const float* const values = perSample[(size_t)route.source])
                for (int i = 0; i < n; ++i)
                    d[i] += values[i] * amount;
            else
            {
                const float value = sources[(size_t)route.source];

                for (int i = 0; i < n; ++i)
                    d[i] += value * amount;
            }
        }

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
    };

    void compile() noexcept;

    std::array<ModRoute, numRoutes> routes{};
    // Only destinations of enabled routes are ever written: every other slot stays 0, which is
    // what clearing all of them every sample would leave.
    std::array<float, ModDest::count> dests{};
    std::array<ActiveRoute, numRoutes> active{};
    int numActive = 0;
    bool dirty = false;
};
