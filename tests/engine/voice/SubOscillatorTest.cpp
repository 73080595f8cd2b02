/*
 * Checks that the sub oscillator plays a square wave an octave below the note at its set level,
 * stays silent with its phase held while off, and restarts its phase on each note.
 */
#include "engine/voice/SubOscillator.h"

#include <gtest/gtest.h>

#include <cmath>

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

    for (int i = 1; i < 48000; ++i)
    {
        const float v = sub.process();
        // Rising zero crossings count cycles. One second at 240 Hz gives 240.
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

    // A new oscillator starts switched off.
    EXPECT_FALSE (sub.isOn());
    EXPECT_EQ (sub.process(), 0.0f);
    // While off, the phase does not advance.
    EXPECT_EQ (sub.getPhase(), 0.0f);

    sub.setOn (true);
    sub.process();
    // One sample at half of 440 Hz advances the phase by 220/44100.
    EXPECT_NEAR (sub.getPhase(), 220.0f / 44100.0f, 1.0e-7f);

    // A new note restarts the phase.
    sub.noteOn (300.0f);
    EXPECT_EQ (sub.getPhase(), 0.0f);
}
