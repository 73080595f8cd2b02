#include "dsp/NoteLengths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// The synced delay time: the note choice truncated and held to the table, a value that is not
// finite read as "1/8", times the beat's length; the delay unit and the tail lengths both use it.
TEST (NoteLengthsTest, SyncedDelayTimeHoldsTheNoteChoice)
{
    struct Case
    {
        float choice;
        double bpm, expectedMs;
    };
    const Case cases[] = {
        {0.0f, 120.0, 2000.0},                                   // "1/1", four beats
        {2.9f, 120.0, 4.0 / 3.0 * 500.0},                        // truncated to "1/2T"
        {5.0f, 120.0, 250.0},                                    // "1/8"
        {9.0f, 60.0, 125.0},                                     // "1/32"
        {-3.0f, 120.0, 2000.0},                                  // held to the first
        {42.0f, 120.0, 62.5},                                    // held to the last
        {std::numeric_limits<float>::quiet_NaN(), 120.0, 250.0}, // "1/8"
        {std::numeric_limits<float>::infinity(), 100.0, 300.0},  // "1/8"
    };

    for (const auto& c : cases)
        EXPECT_NEAR (c.expectedMs, notelengths::syncedDelayMs (c.choice, c.bpm), 1.0e-4)
            << c.choice << " at " << c.bpm;

    EXPECT_NEAR (notelengths::divisions[2], 1.3333334f, 1.0e-7f);
    EXPECT_EQ (notelengths::divisions[9], 0.125f);
}
