#pragma once

#include "dsp/SafeSetting.h"

#include <array>
#include <cstddef>

// Note values as lengths in beats, and the tempo-synced delay time built from them. The synced
// LFOs, the delay units and the tail lengths all read these, so one note value lasts the same
// everywhere.
namespace notelengths
{
// The note values "1/1" .. "1/32" in beats, indexed by the synced LFOs' and the delay's note choice.
inline constexpr std::array<float, 10> divisions{4.0f, 2.0f,        4.0f / 3.0f, 1.0f,        2.0f / 3.0f,
                                                 0.5f, 1.0f / 3.0f, 0.25f,       1.0f / 6.0f, 0.125f};

// The synced delay time in ms for a note choice at `bpm`: the choice truncated and held to the
// table (a value that is not finite reads as "1/8", index 5), times one beat's length. The delay
// unit holds the result to its own range.
inline double syncedDelayMs (float noteChoice, double bpm) noexcept
{
    const auto note = safesetting::heldIndex (noteChoice, 0, (int)divisions.size() - 1, 5);
    return (double)divisions[(std::size_t)note] * (60000.0 / bpm);
}
} // namespace notelengths
