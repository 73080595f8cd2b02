#pragma once

#include "dsp/SafeSetting.h"

#include <algorithm>
#include <array>
#include <cstdint>

// Slots of a voice's modulation sources, refreshed by the voice every sample.
namespace ModSource
{
enum : std::int32_t
{
    none = 0,
    lfo1 = 1,
    lfo2 = 2,
    filterEnv = 3,
    modEnv = 4,
    vco2 = 5, // previous sample
    vco3 = 6, // previous sample
    velocity = 7,
    aftertouch = 8,
    modWheel = 9,
    expression = 10,
    keyPosition = 11,
    noteRandom = 12,
    character = 13,
    macro1 = 14,
    macro2 = 15,
    macro3 = 16,
    macro4 = 17,
    count = 18
};
} // namespace ModSource

// Slots of a voice's modulation destinations, cleared and summed every sample. The slots
// without a name are summed into but read by nothing.
namespace ModDest
{
enum : std::int32_t
{
    none = 0,
    vco1Pitch = 1, // 12 semitones per unit
    vco2Pitch = 2,
    vco3Pitch = 3,
    pitch = 4,          // all three oscillators
    vco1PulseWidth = 5, // 0.4 per unit
    vco2PulseWidth = 6,
    vco3PulseWidth = 7,
    cutoff = 14,    // two octaves per unit
    resonance = 15, // 0.6 per unit
    amp = 16,       // factor max (1 + value, 0)
    pan = 17,       // half the value added to the pan position
    fm2to1 = 26,    // 0.6 per unit added to the FM amount
    fm3to1 = 27,
    fm3to2 = 28,
    lfo1Depth = 30, // added, the sum held to 0..1
    lfo2Depth = 31,
    count = 32
};
} // namespace ModDest

// Matrix source choice (modN_src 0..15) to source slot.
inline constexpr std::array<std::int32_t, 16> kMatrixSrcMap{
    ModSource::none,        ModSource::lfo1,       ModSource::lfo2,       ModSource::filterEnv,
    ModSource::modEnv,      ModSource::velocity,   ModSource::aftertouch, ModSource::modWheel,
    ModSource::keyPosition, ModSource::noteRandom, ModSource::macro1,     ModSource::macro2,
    ModSource::macro3,      ModSource::macro4,     ModSource::expression, ModSource::character};

// Matrix destination choice (modN_dest 0..16) to destination slot.
inline constexpr std::array<std::int32_t, 17> kMatrixDestMap{ModDest::none,
                                                             ModDest::pitch,
                                                             ModDest::vco1Pitch,
                                                             ModDest::vco2Pitch,
                                                             ModDest::vco3Pitch,
                                                             ModDest::vco1PulseWidth,
                                                             ModDest::vco2PulseWidth,
                                                             ModDest::vco3PulseWidth,
                                                             ModDest::cutoff,
                                                             ModDest::resonance,
                                                             ModDest::amp,
                                                             ModDest::pan,
                                                             ModDest::fm2to1,
                                                             ModDest::fm3to1,
                                                             ModDest::fm3to2,
                                                             ModDest::lfo1Depth,
                                                             ModDest::lfo2Depth};

// One modulation route of a voice: adds source x amount into a destination every sample.
struct ModRoute
{
    std::int32_t sourceSlot = 0;
    std::int32_t destSlot = 0;
    float amount = 0.0f;
    bool enabled = false;

    // The route of one matrix row from its plain parameter values (source choice, destination
    // choice, amount -1..1). Choices are truncated and held to their tables, the amount to -1..1;
    // a value that is not finite reads as "---" or 0. A row whose source or destination is "---"
    // is disabled.
    static ModRoute fromMatrixRow (float source, float destination, float amount) noexcept
    {
        const auto s = safesetting::heldIndex (source, 0, (int)kMatrixSrcMap.size() - 1, 0);
        const auto d = safesetting::heldIndex (destination, 0, (int)kMatrixDestMap.size() - 1, 0);
        return {kMatrixSrcMap[(size_t)s], kMatrixDestMap[(size_t)d], safesetting::held (amount, -1.0f, 1.0f, 0.0f),
                s > 0 && d > 0};
    }

    bool operator== (const ModRoute& other) const noexcept
    {
        return sourceSlot == other.sourceSlot && destSlot == other.destSlot && amount == other.amount &&
               enabled == other.enabled;
    }
    bool operator!= (const ModRoute& other) const noexcept { return !(*this == other); }
};
