/*
 * Rebuilds the active list, in route order, from enabled routes whose slots are in range; apply()
 * and applyChunk() loop over this list alone.
 */
#include "voice/mod/ModMatrix.h"

void ModMatrix::compile() noexcept
{
    dests.fill (0.0f);
    numActive = 0;
    writtenDests = 0;

    static_assert (ModDest::count <= 32, "one bit per destination");

    for (const auto& route : routes)
    {
        const bool inRange = route.sourceSlot >= 0 && route.sourceSlot < ModSource::count &&
                             route.destSlot >= 0 && route.destSlot < ModDest::count;

        if (route.enabled && inRange)
        {
            const std::uint32_t bit = 1u << route.destSlot;
            // The flag is true only for the first route into its destination, so applyChunk()
            // writes that row instead of adding to it.
            active[(size_t)numActive++] = {route.sourceSlot, route.destSlot, route.amount,
                                           (writtenDests & bit) == 0};
            writtenDests |= bit;
        }
    }

    dirty = false;
}
