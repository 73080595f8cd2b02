#pragma once

#include <array>
#include <cmath>

// Where each copy of a unison note sits: its detune and pan, and the gain of every voice, derived
// once per block by the layer's voice-mode stage. Copy k of a note plays on MIDI channel k
// (1..16), which keeps the copies apart in the framework's voice handling; a channel the block's
// unison does not use, and every channel outside UNISON and P-UNI, sits in the centre with no
// detune.
class UnisonSpread
{
public:
    static constexpr int maxCopies = 16;

    struct Position
    {
        float detune = 0.0f; // semitones
        float pan = 0.5f;    // 0..1, 0.5 centre
    };

    // copies: voices per note; detuneAmount 0..100 (at most half a semitone each way at 100);
    // spread 0..1. Outside unison every copy is centred and the gain is 1.
    void set (bool unison, int copies, float detuneAmount, float spread) noexcept
    {
        for (int c = 1; c <= maxCopies; ++c)
        {
            const bool used = unison && c <= copies && copies >= 2;
            float t = 0.0f;

            if (used)
                t = 2.0f * ((float)(c - 1) / (float)(copies - 1) - 0.5f);

            positions[(size_t)c] =
                used ? Position{t * detuneAmount / 200.0f, t * spread * 0.5f + 0.5f} : Position{};
        }

        gain = unison ? 1.0f / std::pow ((float)copies, 0.25f) : 1.0f;
    }

    // The position of the copy on MIDI channel `channel`; centred for 0 (no note) or a channel
    // outside 1..16.
    Position positionOf (int channel) const noexcept
    {
        return channel >= 1 && channel <= maxCopies ? positions[(size_t)channel] : Position{};
    }

    float getGain() const noexcept { return gain; }

private:
    std::array<Position, maxCopies + 1> positions{};
    float gain = 1.0f;
};
