#pragma once

#include "effects/PackedFxOrder.h"

#include <array>

// The display name of every effect unit, indexed by FxUnitId: the captions of the effect tabs.
// The mixer's effect lists show shorter captions of their own (LayerMixerPanel::FxList::names).
inline constexpr std::array<const char*, PackedFxOrder::numUnits> kFxUnitNames{
    "EQ", "OD", "DIST", "CHORUS", "VINYL", "DELAY", "REVERB"};

constexpr const char* fxUnitName (FxUnitId unit) noexcept
{
    return kFxUnitNames[static_cast<std::size_t> (unit)];
}
