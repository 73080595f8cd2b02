/*
 * Tests a sub-oscillator that plays a square one octave below the frequency given to noteOn: its
 * rate and peak level, its silence and frozen phase while switched off, and that addTo adds
 * exactly the bits that process gives one sample at a time. Each test prepares a sample rate, sets
 * the on state and level, and then calls noteOn before asking for samples.
 */
#include "voice/parts/SubOscillator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

TEST (SubOscillatorTest, SquareOneOctaveBelowTheNoteAtItsLevel)
{
    SubOscillator sub;
    sub.prepare (48000.0);
    sub.setOn (true);
    sub.setLevel (0.3f);
    sub.noteOn (480.0f); // 240 Hz: 200 samples per cycle

    int rising = 0;
    float previous = sub.process();
    float peak = std::fabs (previous);

    // 48000 samples at 48 kHz are one second, so a 240 Hz square crosses upwards about 240 times,
    // give or take the cycle cut off at either end.
    for (int i = 1; i < 48000; ++i)
    {
        const float v = sub.process();
        if (previous < 0.0f && v >= 0.0f)
            ++rising;
        previous = v;
        peak = std::max (peak, std::fabs (v));
    }

    EXPECT_NEAR (rising, 240, 1);
    EXPECT_NEAR (peak, 0.3f, 0.02f);
}

TEST (SubOscillatorTest, SwitchedOffGivesSilenceAndHoldsItsPhase)
{
    SubOscillator sub;
    sub.prepare (44100.0);
    sub.setLevel (1.0f);
    sub.noteOn (440.0f);

    EXPECT_FALSE (sub.isOn());
    EXPECT_EQ (sub.process(), 0.0f);
    EXPECT_EQ (sub.getPhase(), 0.0f);

    sub.setOn (true);
    sub.process();
    // One sample at 44100 Hz after noteOn (440) moves the phase by 220/44100, so the phase counts
    // cycles of the half frequency.
    EXPECT_NEAR (sub.getPhase(), 220.0f / 44100.0f, 1.0e-7f);

    // A new note restarts the phase.
    sub.noteOn (300.0f);
    EXPECT_EQ (sub.getPhase(), 0.0f);
}

TEST (SubOscillatorTest, RunFormAddsTheSameBitsAsOneSampleAtATime)
{
    // Frequencies whose band-limiting steps fall at every kind of phase, runs longer and shorter
    // than the form's internal pieces, and the off state.
    for (const float frequency : {55.0f, 1234.5f, 9000.0f, 21000.0f})
        for (const int length : {1, 7, 32, 33, 100})
        {
            SubOscillator single, run;

            for (auto* s : {&single, &run})
            {
                s->prepare (44100.0);
                s->setOn (true);
                s->setLevel (0.7f);
                s->noteOn (frequency);
            }

            // Both buffers start at 0.25, so the comparison proves that addTo adds to what is
            // there rather than overwriting it.
            std::vector<float> expected (300, 0.25f), added (300, 0.25f);

            for (int done = 0; done < 300; done += length)
            {
                const int n = std::min (length, 300 - done);

                for (int i = 0; i < n; ++i)
                    expected[(size_t)(done + i)] += single.process();

                run.addTo (added.data() + done, n);
            }

            EXPECT_EQ (expected, added) << frequency << " Hz in runs of " << length;
            EXPECT_EQ (single.getPhase(), run.getPhase());
        }

    SubOscillator off;
    off.noteOn (440.0f);
    // Only silent[0] is 1; while off, addTo must leave it unchanged and must not move the phase.
    float silent[8] = {1.0f};
    off.addTo (silent, 8);
    EXPECT_EQ (silent[0], 1.0f);
    EXPECT_EQ (off.getPhase(), 0.0f);
}
