#pragma once

#include "dsp/SafeSetting.h"
#include "voice/parts/VoiceMath.h"

#include <cstdint>

// The voice's sub oscillator: a band-limited square one octave below the note frequency. Pitch
// wheel, glide, modulation and drift do not reach it.
class SubOscillator
{
public:
    void prepare (double newSampleRate) noexcept
    {
        sampleRate = newSampleRate;
        updateIncrement();
    }

    void setOn (bool shouldBeOn) noexcept { on = shouldBeOn; }
    // Held to 0..1; a level that is not finite reads as the parameter's default, 0.3.
    void setLevel (float newLevel) noexcept { level = safesetting::held (newLevel, 0.0f, 1.0f, 0.3f); }

    // Starts a note at its frequency, from phase 0.
    void noteOn (float noteFrequency) noexcept
    {
        frequency = noteFrequency;
        phase = 0.0f;
        updateIncrement();
    }

    // One sample already scaled by the level; 0 (the phase standing still) while off.
    float process() noexcept
    {
        if (!on)
            return 0.0f;

        const float p = phase;
        float shifted = p + 0.5f;

        if (shifted >= 1.0f)
            shifted -= 1.0f;

        const float out = (p < 0.5f ? 1.0f : -1.0f) + voicemath::polyBlep (p, increment) -
                          voicemath::polyBlep (shifted, increment);
        phase = p + increment;

        if (phase >= 1.0f)
            phase -= 1.0f;

        return out * level;
    }

    // n samples of process() added to out: the phase sample by sample, then the values over the
    // whole run.
    void addTo (float* out, int n) noexcept
    {
        if (!on)
            return;

        float phases[maxRun];
        const float inc = increment;

        for (int done = 0; done < n; done += maxRun)
        {
            const int count = n - done < maxRun ? n - done : maxRun;
            float p = phase, step = 0.0f;

            // While the sums stay on the grid of the phase's power of two they are the phase
            // plus multiples of one step (voicemath::evenSteps), all below 1, so none wraps.
            // Otherwise the sums alone first, a chain of additions only (a wrap comes once in
            // hundreds of samples); where one of them reaches 1 the run is made again with its
            // wraps.
            std::int32_t wraps = 0;

            if (voicemath::evenSteps (p, inc, count, step) && p + (float)count * step < 1.0f)
            {
                for (int i = 0; i < count; ++i)
                    phases[i] = p + (float)i * step;

                p += (float)count * step;
            }
            else
                for (int i = 0; i < count; ++i)
                {
                    phases[i] = p;
                    p += inc;
                    wraps |= p >= 1.0f ? 1 : 0;
                }

            if (wraps != 0)
            {
                p = phase;

                for (int i = 0; i < count; ++i)
                {
                    phases[i] = p;
                    p += inc;

                    if (p >= 1.0f)
                        p -= 1.0f;
                }
            }

            phase = p;
            float* const o = out + done;

            for (int i = 0; i < count; ++i)
            {
                const float q = phases[i];
                const float shifted = q + 0.5f >= 1.0f ? q + 0.5f - 1.0f : q + 0.5f;
                const float value = (q < 0.5f ? 1.0f : -1.0f) + voicemath::polyBlepSelect (q, inc) -
                                    voicemath::polyBlepSelect (shifted, inc);
                o[i] += value * level;
            }
        }
    }

    bool isOn() const noexcept { return on; }
    float getPhase() const noexcept { return phase; }

private:
    void updateIncrement() noexcept { increment = (float)((0.5 * frequency) / sampleRate); }

    static constexpr int maxRun = 32;

    double sampleRate = 44100.0;
    float phase = 0.0f;
    float frequency = 440.0f; // Hz, the note's own frequency
    float level = 0.5f;
    bool on = false;
    float increment = (float)(220.0 / 44100.0);
};
