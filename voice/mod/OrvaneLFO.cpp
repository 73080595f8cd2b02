/*
 * Sets the LFO's rate, shape, fade and retrigger from plain settings, and renders a layer's two
 * LFOs over a block, split at note-ons so both restart on the event's own sample.
 */
#include "voice/mod/OrvaneLFO.h"

#include "dsp/SafeSetting.h"

#include <algorithm>

void OrvaneLFO::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    dt = (float)(1.0 / newSampleRate);
    // Holds the stored rate again against the new half sample rate and refreshes the increment.
    setRateHz (rateHz);
}

void OrvaneLFO::setRateHz (float hz) noexcept
{
    rateHz = safesetting::held (hz, 0.0f, (float)(0.5 * sampleRate), 1.0f);
    increment = (float)(rateHz / sampleRate);
}

void OrvaneLFO::applySettings (const Settings& settings, double bpm,
                               const std::array<float, 10>& noteBeats) noexcept
{
    if (settings.bpmSync)
    {
        const auto note = safesetting::heldIndex (settings.note, 0, (int)noteBeats.size() - 1, 3);
        // At 120 bpm a one-beat note gives 120 / 60 = 2 Hz.
        setRateHz (tempoSyncedRate (bpm, noteBeats[(size_t)note]));
    }
    else
    {
        setRateHz (settings.rateHz);
    }

    setShape (safesetting::heldIndex (settings.wave, 0, smoothRandom, sine));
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
        // Events come in position order, so the first one past the block ends the loop.
        if (event.samplePosition >= numSamples)
            break;

        renderUpTo (event.samplePosition);

        const auto* data = event.data;

        // A note-on with velocity 0 is not counted, since MIDI treats it as a note-off.
        if (event.numBytes >= 3 && (data[0] & 0xf0) == 0x90 && data[2] > 0)
        {
            first.noteOn();
            second.noteOn();
        }
    }

    renderUpTo (numSamples);
}
