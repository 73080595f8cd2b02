#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <array>

// A wait-free ring of MIDI messages between exactly one writer thread and one reader thread.
// One slot always stays free, so at most Size - 1 messages wait. A message of up to 8 bytes (every
// channel message) lives inside its slot, so neither side allocates for it.
template <int Size> class MidiMessageRing
{
public:
    static constexpr int size = Size;

    // Writer side. Copies the message into the next slot and publishes it; returns false, writing
    // nothing, when the ring is full.
    bool push (const juce::MidiMessage& message) noexcept
    {
        int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
        fifo.prepareToWrite (1, start1, size1, start2, size2);

        if (size1 + size2 < 1)
            return false;

        slots[(size_t)(size1 > 0 ? start1 : start2)] = message;
        fifo.finishedWrite (1);
        return true;
    }

    int getNumReady() const noexcept { return fifo.getNumReady(); }

    // Reader side. Passes up to `count` waiting messages to `visit` in ring order, then frees them.
    template <typename Visitor> void read (int count, Visitor&& visit)
    {
        int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
        fifo.prepareToRead (count, start1, size1, start2, size2);

        for (int i = 0; i < size1; ++i)
            visit (static_cast<const juce::MidiMessage&> (slots[(size_t)(start1 + i)]));

        for (int i = 0; i < size2; ++i)
            visit (static_cast<const juce::MidiMessage&> (slots[(size_t)(start2 + i)]));

        fifo.finishedRead (size1 + size2);
    }

    // Reader side: drops everything waiting.
    void discardAll()
    {
        read (getNumReady(), [] (const juce::MidiMessage&) {});
    }

private:
    std::array<juce::MidiMessage, (std::size_t)Size> slots;
    juce::AbstractFifo fifo{Size};
};
