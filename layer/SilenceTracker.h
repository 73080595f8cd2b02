#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

// Whether a layer has gone quiet long enough to be skipped, and the drain of a layer switched off
// while sounding. A block is quiet when its output stays below 1e-7, no voice sounds and a
// switched-on arpeggiator holds no chord; a quarter of a second of quiet blocks makes the layer
// idle. A drain ends when the layer turns idle, or is cut off after ten seconds. Audio thread,
// apart from prepare.
class SilenceTracker
{
public:
    // Message thread, no block running: no quiet run, no drain, not idle.
    void prepare (double newSampleRate) noexcept;

    // Block step, first of all: the layer sounds until this block shows otherwise.
    void beginBlock() noexcept { idle = false; }

    // Block step: counts the block into the quiet run, or ends the run; sets idle once the run
    // reaches a quarter of a second. stillPlaying() -> bool: a voice sounds or the arpeggiator
    // holds a chord; asked only when the output is quiet.
    template <typename StillPlaying>
    void track (const juce::AudioBuffer<float>& buffer, int numSamples, StillPlaying&& stillPlaying)
    {
        countBlock (isQuiet (buffer, numSamples) && !stillPlaying(), numSamples);
    }

    // Block step, last: while draining, counts the block; returns true when the drain is cut off
    // in this block (ten seconds without turning idle), which leaves the layer idle. The caller
    // then silences the block and resets its effects.
    bool continueDrain (int numSamples) noexcept;

    // The layer was switched off, or back on.
    void beginDrain() noexcept
    {
        draining = true;
        drainSamples = 0;
    }
    void cancelDrain() noexcept { draining = false; }

    bool isIdle() const noexcept { return idle; }
    bool isDraining() const noexcept { return draining; }

private:
    friend struct LayerTestAccess;

    static bool isQuiet (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
    void countBlock (bool quiet, int numSamples) noexcept;

    double sampleRate = 44100.0;
    bool idle = false;             // quiet long enough to be skipped
    std::int32_t quietSamples = 0; // length of the current quiet run, saturating
    bool draining = false;         // switched off, rendering out its tail
    std::int32_t drainSamples = 0; // samples rendered since the switch-off, saturating
};
