/*
 * Sets one LFO's rate from a free rate or a tempo-synced note length, and renders two LFOs side by
 * side over a block. At each MIDI note-on it calls noteOn on both at the event's sample. prepare
 * must come first, since setRateHz divides by the stored sample rate.
 */
#include "engine/mod/OrvaneLFO.h"

#include <algorithm>

void OrvaneLFO::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    dt = (float)(1.0 / newSampleRate);
    setRateHz (rateHz);
}

void OrvaneLFO::setRateHz (float hz) noexcept
{
    rateHz = hz;
    increment = (float)(hz / sampleRate);
}

void OrvaneLFO::applySettings (const Settings& settings, double bpm,
                               const std::array<float, 10>& noteBeats) noexcept
{
    if (settings.bpmSync)
    {
        // A note index outside the table is clamped to its first or last entry.
        const auto note = std::clamp ((int)settings.note, 0, (int)noteBeats.size() - 1);
        setRateHz (tempoSyncedRate (bpm, noteBeats[(size_t)note]));
    }
    else
    {
        setRateHz (settings.rateHz);
    }

    setShape ((int)settings.wave);
    setFadeTime (settings.delayMs / 1000.0f);
    setRetrigger (settings.sync);
}

void OrvaneLFO::renderBlock (OrvaneLFO& first, OrvaneLFO& second, const juce::MidiBuffer& midi,
                             int numSamples, float* out1, float* out2) noexcept
{
    int t = 0;

    const auto renderUpTo = [&] (int end)
    {
        for (; t < end; ++t)
        {
            out1[t] = first.process();
            out2[t] = second.process();
        }
    };

    for (const auto event : midi)
    {
        // Events at or past the block's end are ignored.
        if (event.samplePosition >= numSamples)
            break;

        renderUpTo (event.samplePosition);

        const auto* data = event.data;

        // A note-on with velocity 0 counts as a note-off in MIDI, so it does not call noteOn.
        if (event.numBytes >= 3 && (data[0] & 0xf0) == 0x90 && data[2] > 0)
        {
            first.noteOn();
            second.noteOn();
        }
    }

    renderUpTo (numSamples);
}
