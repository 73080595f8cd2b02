#include "voice/mod/ModMatrix.h"

void ModMatrix::compile() noexcept
{
    dests.fill (0.0f);
    numActive = 0;

    for (const auto& route : routes)
    {
        const bool inRange = route.sourceSlot >= 0 && route.sourceSlot < ModSource::count &&
                             route.destSlot >= 0 && route.destSlot < ModDest::count;

        if (route.enabled && inRange)
            active[(size_t)numActive++] = {route.sourceSlot, route.destSlot, route.amount};
    }

    dirty = false;
}
