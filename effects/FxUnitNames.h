#pragma once

#include "effects/PackedFxOrder.h"

#include <array>

// The display name of every effect unit, indexed by FxUnitId: the one table the effect tabs and
// effect lists take their captions from.
inline constexpr std::array<const char*, PackedFxOrder::numUnits> kFxUnitNames{
    "EQ", "OD", "DIST", "CHORUS", "VINYL", "DELAY", "REVERB"};

constexpr const char* fxUnitName (FxUnitId unit) noexcept
{
    return kFxUnitNames[static_cast<std::size_t> (unit)];
}
