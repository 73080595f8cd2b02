#pragma once

#include <cmath>

// How a sound unit reads a setting that its owner pushes in once per block. A restored state, a
// preset, an undo step or the parameter API can hand over a value that is not a number, or one far
// outside the parameter's range; such a value must never reach an index, a line read, a filter
// coefficient or a loop count. A unit therefore reads every setting through one of these: a value
// that is not finite reads as the unit's own fallback (its default), a finite one is held to the
// unit's range. A value inside the range passes unchanged, bit for bit.
namespace safesetting
{
// `value`, or `fallback` when value is not finite.
inline float finiteOr (float value, float fallback) noexcept
{
    return std::isfinite (value) ? value : fallback;
}

// `value` held to lo..hi, or `fallback` when value is not finite.
inline float held (float value, float lo, float hi, float fallback) noexcept
{
    if (!std::isfinite (value))
        return fallback;
    return value < lo ? lo : (value > hi ? hi : value);
}

// `value` truncated toward zero and held to lo..hi, or `fallback` when value is not finite.
inline int heldIndex (float value, int lo, int hi, int fallback) noexcept
{
    if (!std::isfinite (value))
        return fallback;
    if (value <= (float)lo)
        return lo;
    if (value >= (float)hi)
        return hi;
    return (int)value;
}
} // namespace safesetting
