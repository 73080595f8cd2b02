/*
 * Tests the arpeggiator on its own through ArpRig, from step timing, swing and note length through
 * ties, chord steps, pattern order, latch, velocity, cycle length, tempo and the pedal. Each case
 * builds a new rig, so seed 7, 48 kHz and 120 BPM make every timing and random draw repeat.
 * Settings are changed on rig.settings and pushed with apply, while step data is edited directly
 * on rig.steps. Expected events carry absolute sample times. Runs usually end one sample past a
 * step boundary to catch that boundary's note-on.
 */
#include "ArpRig.h"
#include "layer/LayerEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <tuple>

using namespace testing_support;

TEST (ArpeggiatorTest, StepLengthFollowsTheRateTableAndTheFirstNoteSoundsWithItsKey)
{
    // Samples per step at 120 BPM and 48 kHz for each arp_rate index.
    const int expected[] = {96000, 48000, 24000, 16000, 36000, 12000, 8000,
                            18000, 6000,  4000,  9000,  3000,  2000,  4500};

    for (int rate = 0; rate < 14; ++rate)
    {
        ArpRig rig;
        rig.settings.rateBeats = LayerSettings::arpNoteDivisions[(size_t)rate];
        rig.apply();

        // Three gaps need four note-ons, so the run goes one sample past three steps.
        const auto played = rig.run (3 * expected[rate] + 1, {keyDown (0, 60)});

        ASSERT_FALSE (played.empty());
        // Free-running notes carry velocity 102, which is 0.8 of 127 rounded.
        EXPECT_EQ (played.front(), (Event{0, 0x90, 60, 102})) << rate;
        EXPECT_EQ (gapsBetweenNoteOns (played), (std::vector<int> (3, expected[rate]))) << rate;
    }
}

TEST (ArpeggiatorTest, SwingLengthensTheFirstStepOfEachPairAndShortensTheSecond)
{
    // Each pair still spans two steps, 12000 samples. Swing 1 moves 1980 samples from the second
    // step to the first, and swing 0.5 moves half that, 990.
    for (const auto& [swing, longStep, shortStep] : {std::tuple{1.0f, 7980, 4020}, {0.5f, 6990, 5010}})
    {
        ArpRig rig;
        rig.settings.swing = swing;
        rig.apply();

        const auto played = rig.run (30000, {keyDown (0, 60)});
        EXPECT_EQ (gapsBetweenNoteOns (played), (std::vector<int>{longStep, shortStep, longStep, shortStep}))
            << swing;
    }
}

TEST (ArpeggiatorTest, NoteLengthFollowsGateOrStepLengthAndEndsBeforeTheStep)
{
    struct Case
    {
        const char* what;
        bool patternMode;
        float gate, noteLength;
        std::uint8_t len;
        int samples;
    };

    // In free mode the note lasts gate times the step, so 0.5 gives 3000 and 0 gives the 0.05
    // floor of 300. In pattern mode the length follows len: 0 gives 1500, 2 gives 4500, and 3
    // gives 6000 times noteLength. Every length is capped one sample short of the step, at 5999.
    const Case cases[] = {
        {"gate 0.5", false, 0.5f, 1.0f, 3, 3000},
        {"gate 1, length 1.5: one sample short of the step", false, 1.0f, 1.5f, 3, 5999},
        {"gate 0 plays 0.05 of the step", false, 0.0f, 1.0f, 3, 300},
        {"step length 0", true, 0.5f, 1.0f, 0, 1500},
        {"step length 2", true, 0.5f, 1.0f, 2, 4500},
        {"step length 3, note length 0.5", true, 0.5f, 0.5f, 3, 3000},
        {"step length above 3 counts as whole", true, 0.5f, 1.0f, 200, 5999},
    };

    for (const auto& c : cases)
    {
        ArpRig rig;
        rig.settings.patternMode = c.patternMode;
        rig.settings.gate = c.gate;
        rig.settings.noteLength = c.noteLength;
        rig.apply();
        // Every step gets the same len, so whichever step plays is covered.
        for (auto& step : rig.steps.steps)
            step.len = c.len;

        const auto played = rig.run (6000, {keyDown (0, 60)});
        EXPECT_EQ (played,
                   (std::vector<Event>{{0, 0x90, 60, c.patternMode ? 100 : 102}, {c.samples, 0x80, 60, 0}}))
            << c.what;
    }
}

TEST (ArpeggiatorTest, RandomLengthScalesEachLaterNoteWithinItsLimits)
{
    ArpRig rig;
    rig.settings.lengthRandom = 1.0f;
    rig.apply();

    // 40 steps give 40 note-on and note-off pairs. The events are checked to alternate before the
    // lengths are taken.
    const auto played = rig.run (40 * ArpRig::stepSamples, {keyDown (0, 60)});

    std::vector<int> lengths;
    for (size_t i = 0; i + 1 < played.size(); i += 2)
    {
        ASSERT_TRUE (isNoteOn (played[i]) && isNoteOff (played[i + 1]));
        lengths.push_back (played[i + 1].position - played[i].position);
    }

    ASSERT_EQ (lengths.size(), 40u);
    EXPECT_EQ (lengths.front(), 3000) << "the first step is not scaled";
    for (const auto length : lengths)
    {
        EXPECT_GE (length, 300) << "factor 0.1 of half a step";
        EXPECT_LE (length, 4500) << "factor 1.5 of half a step";
    }
    // More than ten distinct lengths shows that a new factor is drawn for each note.
    EXPECT_GT (std::set<int> (lengths.begin(), lengths.end()).size(), 10u);
}

TEST (ArpeggiatorTest, TiedStepHoldsItsNoteThroughTheNextOnStepOnly)
{
    {
        ArpRig rig;
        rig.settings.patternMode = true;
        rig.apply();
        rig.steps.cycleLength = 4;
        rig.steps.steps[1].on = 0;
        rig.steps.steps[2].tie = 1;

        // Four keys are held, but only three notes sound in 25000 samples. The silent step and the
        // step the tie runs through take no note from the sequence, so 64 is next, at 24000.
        const auto played =
            rig.run (25000, {keyDown (0, 60), keyDown (0, 62), keyDown (0, 64), keyDown (0, 65)});

        EXPECT_EQ (played, (std::vector<Event>{
                               {0, 0x90, 60, 100},
                               {5999, 0x80, 60, 0},    // step 0
                               {12000, 0x90, 62, 100}, // step 1 silent, step 2 tied
                               {23999, 0x80, 62, 0},   // released by step 3's own length
                               {24000, 0x90, 64, 100}, // step 0 again, the third note
                           }));
    }

    // Before an off step a tied step ends where it would untied: half a step for length 1, and the
    // off step stays silent.
    ArpRig rig;
    rig.settings.patternMode = true;
    rig.apply();
    rig.steps.cycleLength = 2;
    rig.steps.steps[0].tie = 1;
    rig.steps.steps[0].len = 1;
    rig.steps.steps[1].on = 0;

    // Step 0 ends at 3000, half of 6000 for len 1. Step 1 at 6000 adds nothing, and step 0 returns
    // at 12000.
    EXPECT_EQ (rig.run (12001, {keyDown (0, 60)}),
               (std::vector<Event>{{0, 0x90, 60, 100}, {3000, 0x80, 60, 0}, {12000, 0x90, 60, 100}}));
}

TEST (ArpeggiatorTest, ChordStepPlaysTheSequenceAtOnceWithoutDuplicatesAndAtMostSixteenNotes)
{
    struct Case
    {
        std::vector<int> keys;
        int pattern, octaves;
        std::vector<int> expected;
    };

    // Three keys over two octaves give six entries, and upDown's way back adds none because
    // duplicates are dropped. Nine keys over two octaves give 18 entries, cut to the first 16.
    const Case cases[] = {
        {{60, 64, 67}, Arpeggiator::upDown, 2, {60, 64, 67, 72, 76, 79}},
        {{36, 37, 38, 39, 40, 41, 42, 43, 44},
         Arpeggiator::up,
         2,
         {36, 37, 38, 39, 40, 41, 42, 43, 44, 48, 49, 50, 51, 52, 53, 54}},
    };

    for (const auto& c : cases)
    {
        ArpRig rig;
        rig.settings.patternMode = true;
        rig.settings.pattern = c.pattern;
        rig.settings.octaves = c.octaves;
        rig.apply();
        // With step 0 edited this way, every note sounds at sample 0 with velocity 90.
        rig.steps.steps[0].ch = 1;
        rig.steps.steps[0].vel = 90;

        std::vector<Event> keys;
        for (const auto note : c.keys)
            keys.push_back (keyDown (0, note));

        const auto played = rig.run (ArpRig::stepSamples, keys);
        const auto ons = noteOnsOf (played);

        EXPECT_EQ (notesPlayed (played), c.expected);
        for (const auto& on : ons)
            EXPECT_EQ (on.position, 0);
        for (const auto& on : ons)
            EXPECT_EQ (on.data2, 90);
        // Twice the note count means exactly one note-off per note within the step.
        EXPECT_EQ (played.size(), 2 * c.expected.size()) << "each note released once";
    }
}

TEST (ArpeggiatorTest, PatternsOrderAThreeNoteChordOverTwoOctaves)
{
    struct Case
    {
        int pattern;
        std::vector<int> keys;
        int octaves;
        std::vector<int> order;
    };

    const std::vector<int> chord{67, 60, 64}; // pressed G4, C4, E4

    // Orders go by pitch except for playedOrder, which keeps the press order 67 60 64 and repeats
    // it an octave up.
    const Case cases[] = {
        {Arpeggiator::up, chord, 2, {60, 64, 67, 72, 76, 79}},
        {Arpeggiator::down, chord, 2, {79, 76, 72, 67, 64, 60}},
        {Arpeggiator::upDown, chord, 2, {60, 64, 67, 72, 76, 79, 76, 72, 67, 64}},
        {Arpeggiator::downUp, chord, 2, {79, 76, 72, 67, 64, 60, 64, 67, 72, 76}},
        {Arpeggiator::playedOrder, chord, 2, {67, 60, 64, 79, 72, 76}},
        {Arpeggiator::outsideIn, chord, 2, {79, 60, 76, 64, 72, 67}},
        {Arpeggiator::up, {110}, 3, {110, 122}},
        {Arpeggiator::up, {76, 60}, 2, {60, 76, 72, 88}}, // wider than an octave: octave by octave
    };

    for (const auto& c : cases)
    {
        ArpRig rig;
        rig.settings.pattern = c.pattern;
        rig.settings.octaves = c.octaves;
        rig.apply();

        std::vector<Event> keys;
        for (const auto note : c.keys)
            keys.push_back (keyDown (0, note));

        // The run lasts exactly one step per expected note, so the last note-on still falls inside
        // it.
        const auto played = notesPlayed (rig.run ((int)c.order.size() * ArpRig::stepSamples, keys));
        EXPECT_EQ (played, c.order) << c.pattern;
    }

    // "Rand" plays every entry once per pass, in an order drawn anew at every rebuild.
    ArpRig rig;
    rig.settings.pattern = Arpeggiator::randomOrder;
    rig.settings.octaves = 2;
    rig.apply();
    // One sample is enough to press the keys and build the sequence.
    rig.run (1, {keyDown (0, 67), keyDown (0, 60), keyDown (0, 64)});
    const auto first = rig.arp.sequence;
    // Calling noteOn directly rebuilds the sequence without running a block.
    rig.arp.noteOn (64, 1); // a key already held: the chord stays, the order is drawn again
    const auto second = rig.arp.sequence;

    auto sorted = first;
    std::sort (sorted.begin(), sorted.end());
    EXPECT_EQ (sorted,
               (std::vector<Arpeggiator::Note>{{60, 1}, {64, 1}, {67, 1}, {72, 1}, {76, 1}, {79, 1}}));
    EXPECT_TRUE (std::is_permutation (first.begin(), first.end(), second.begin(), second.end()));
    // With seed 7, the second draw differs from the first.
    EXPECT_NE (first, second);
}

TEST (ArpeggiatorTest, PatternAndRateChangesWaitForAKeyAndForTheNextStep)
{
    ArpRig rig;
    // Sample 0 plays 60, and the change arrives midway through step 0.
    rig.run (3000, {keyDown (0, 60), keyDown (0, 64)});

    rig.settings.pattern = Arpeggiator::down;
    rig.settings.rateBeats = 0.5f; // "1/8" in the middle of a "1/16" step
    rig.apply();

    // Step 1 keeps the old order (up: 60 64) and the old length; from step 2 on a step lasts
    // 12000 samples, and the key pressed as the cycle wraps rebuilds the order downwards (67 64 60).
    const auto played = rig.run (30001 - 3000, {keyDown (18000, 67)});
    // The run starts at now = 3000 and ends one sample past 30000. Note-ons land at 6000, 18000
    // and 30000, 12000 apart, with 67 leading the down order.
    EXPECT_EQ (noteOnsOf (played),
               (std::vector<Event>{{6000, 0x90, 64, 102}, {18000, 0x90, 67, 102}, {30000, 0x90, 64, 102}}));
}

TEST (ArpeggiatorTest, LatchModesDecideWhatANewKeyDoesToTheLatchedChord)
{
    struct Case
    {
        const char* what;
        int mode;
        std::vector<int> chord;
        Event newKey;
        std::vector<Event> fromStepFour; // note-ons from sample 24000 on
    };

    // The chord is released at 1000 but keeps playing. The new key at 20000 falls inside step 3,
    // so its effect shows from step 4, at 24000.
    const Case cases[] = {
        {"Reset: the key alone, on the running step grid",
         Arpeggiator::latchReset,
         {48, 52, 55},
         keyDown (20000, 50),
         {{24000, 0x90, 50, 102}, {30000, 0x90, 50, 102}, {36000, 0x90, 50, 102}}},
        {"Transpose: the chord moved to the key and onto its channel",
         Arpeggiator::latchTranspose,
         {48, 52, 55},
         keyDown (20000, 50, 2),
         {{24000, 0x91, 54, 102}, {30000, 0x91, 57, 102}, {36000, 0x91, 50, 102}}},
        {"Add: the key joins the chord",
         Arpeggiator::latchAdd,
         {48, 52},
         keyDown (20000, 55),
         {{24000, 0x90, 55, 102}, {30000, 0x90, 48, 102}, {36000, 0x90, 52, 102}}},
    };

    for (const auto& c : cases)
    {
        ArpRig rig;
        rig.settings.latch = true;
        rig.settings.latchMode = c.mode;
        rig.apply();

        std::vector<Event> input;
        for (const auto note : c.chord)
        {
            input.push_back (keyDown (0, note));
            input.push_back (keyUp (1000, note));
        }
        input.push_back (c.newKey);

        // Transpose shifts by the key minus the lowest chord note, 50 - 48 = 2, so 48 52 55 become
        // 50 54 57, and channel 2 gives status 0x91. Add brings 55 in right after the 52 played at
        // 18000.
        const auto ons = noteOnsOf (rig.run (36001, input));
        ASSERT_EQ (ons.size(), 7u) << c.what;
        EXPECT_EQ (ons[3].position, 18000) << c.what << ": the chord played on after every key was up";
        EXPECT_EQ (std::vector<Event> (ons.begin() + 4, ons.end()), c.fromStepFour) << c.what;
    }
}

TEST (ArpeggiatorTest, VelocityModesOffsetTheStepVelocity)
{
    struct Case
    {
        const char* what;
        bool patternMode;
        float range, amount;
        int mode;
        std::vector<int> velocities; // of steps 0..15
    };

    // Step k's own velocity is 10 + 7k.
    const std::vector<int> own{10, 17, 24, 31, 38, 45, 52, 59, 66, 73, 80, 87, 94, 101, 108, 115};

    // With range 0 the base is 100. Amount 0.5 spreads it over the 16-step cycle in steps of 4.
    // Crescendo gives 68 + 4k, with step 15 clamped from 128 to 127. Decrescendo gives 132 - 4k,
    // with its first two values clamped.
    const Case cases[] = {
        {"pattern steps play their own velocity", true, 1.0f, 0.0f, Arpeggiator::crescendo, own},
        {"range 0 plays the base", true, 0.0f, 0.0f, Arpeggiator::crescendo, std::vector<int> (16, 100)},
        {"free steps play 0.8", false, 1.0f, 0.0f, Arpeggiator::crescendo, std::vector<int> (16, 102)},
        {"crescendo over the cycle",
         true,
         0.0f,
         0.5f,
         Arpeggiator::crescendo,
         {68, 72, 76, 80, 84, 88, 92, 96, 100, 104, 108, 112, 116, 120, 124, 127}},
        {"decrescendo over the cycle",
         true,
         0.0f,
         0.5f,
         Arpeggiator::decrescendo,
         {127, 127, 124, 120, 116, 112, 108, 104, 100, 96, 92, 88, 84, 80, 76, 72}},
    };

    for (const auto& c : cases)
    {
        ArpRig rig;
        rig.settings.patternMode = c.patternMode;
        rig.settings.velocityRange = c.range;
        rig.settings.velocityAmount = c.amount;
        rig.settings.velocityMode = c.mode;
        rig.apply();
        // Step velocities are set in free mode too, where the expected 102 shows they are not
        // used.
        for (size_t k = 0; k < 16; ++k)
            rig.steps.steps[k].vel = (std::uint8_t)own[k];

        std::vector<int> velocities;
        for (const auto& on : noteOnsOf (rig.run (16 * ArpRig::stepSamples, {keyDown (0, 60)})))
            velocities.push_back (on.data2);

        EXPECT_EQ (velocities, c.velocities) << c.what;
    }

    // Random: base 100 moved by up to 0.25 either way, a new draw on every step.
    ArpRig rig;
    rig.settings.velocityRange = 0.0f;
    rig.settings.velocityAmount = 0.5f;
    rig.settings.velocityMode = Arpeggiator::randomVelocity;
    rig.apply();

    std::set<int> seen;
    // 0.25 of 127 is about 32, so draws span 68 to 132 before the clamp to 127.
    for (const auto& on : noteOnsOf (rig.run (40 * ArpRig::stepSamples, {keyDown (0, 60)})))
    {
        EXPECT_GE (on.data2, 68);
        EXPECT_LE (on.data2, 127);
        seen.insert (on.data2);
    }
    EXPECT_GT (seen.size(), 10u);
}

TEST (ArpeggiatorTest, CycleLengthIsClampedWhenReadAndAShorterCycleWrapsAtTheEndOfTheStep)
{
    // Reads clamp to the range 1 to 32 whatever is stored.
    for (const auto& [stored, read] : {std::pair{16, 16}, {0, 1}, {-3, 1}, {33, 32}, {1000, 32}})
    {
        StepSequencer steps;
        steps.cycleLength = stored;
        EXPECT_EQ (steps.getCycleLength(), read) << stored;
    }

    // Cycle 8 shrunk to 4 during step 6: step 6 plays out, then the cycle starts over at step 0.
    ArpRig rig;
    rig.settings.patternMode = true;
    rig.apply();
    rig.steps.cycleLength = 8;
    for (size_t k = 0; k < StepSequencer::numSteps; ++k)
        rig.steps.steps[k].vel = (std::uint8_t) (10 + k);

    // Velocity 10 + k marks which step played. Steps start every 6000 samples, so 37000 samples
    // cover steps 0 to 6, velocities 10 to 16.
    auto played = noteOnsOf (rig.run (37000, {keyDown (0, 60)}));
    // The shrink lands during step 6, which runs to 42000. Step 0 then plays at 42000, and 66000
    // is step 0 again after steps 1, 2 and 3.
    rig.steps.cycleLength = 4;
    const auto later = noteOnsOf (rig.run (66001 - 37000));
    played.insert (played.end(), later.begin(), later.end());

    std::vector<int> velocities;
    for (const auto& on : played)
        velocities.push_back (on.data2);
    EXPECT_EQ (velocities, (std::vector<int>{10, 11, 12, 13, 14, 15, 16, 10, 11, 12, 13, 10}));
}

TEST (ArpeggiatorTest, PatternModeSwitchedOnPastTheLastCellWrapsItsIndexIntoTheCycle)
{
    ArpRig rig;
    rig.settings.rateBeats = 0.125f; // 3000 samples a step
    rig.settings.octaves = 4;
    rig.apply();
    for (size_t k = 0; k < StepSequencer::numSteps; ++k)
        rig.steps.steps[k].vel = (std::uint8_t) (10 + k);

    std::vector<Event> keys;
    // 12 keys over 4 octaves give 48 entries, so free mode runs past step 16 without wrapping.
    for (int note = 48; note < 60; ++note)
        keys.push_back (keyDown (0, note)); // 48 notes in the sequence
    // With a step every 3000 samples, the note at 120000 is step 40.
    rig.run (121000, keys);
    ASSERT_EQ (rig.arp.stepIndex, 40);

    rig.settings.patternMode = true;
    rig.apply();
    // The next step starts at 123000. 40 mod 16 is 8, so it plays step 9 with velocity 19.
    const auto ons = noteOnsOf (rig.run (3001));

    // Step 40 counts as step 8 of the 16-step cycle; the next note comes from step 9.
    ASSERT_EQ (ons.size(), 1u);
    EXPECT_EQ (ons[0].position, 123000);
    EXPECT_EQ (ons[0].data2, 19);
    EXPECT_EQ (rig.steps.playheadStep.load(), 9);
}

TEST (ArpeggiatorTest, TempoBelowOneBpmFreezesTheClockUntilAUsableTempoReturns)
{
    for (const double tempo : {0.99, 0.0, -120.0, std::numeric_limits<double>::quiet_NaN()})
    {
        ArpRig rig;
        // The note sounds at 0 and would end at 3000; the clock is frozen at 1000.
        rig.run (1000, {keyDown (0, 60)});

        rig.arp.setTempo (tempo);
        EXPECT_TRUE (rig.run (200000).empty()) << tempo << ": the note neither ends nor moves on";

        rig.arp.setTempo (120.0);
        // The clock resumes at 201000 with 2000 samples left to the note-off and 5000 to the next
        // step, which gives 203000 and 206000.
        EXPECT_EQ (rig.run (5001), (std::vector<Event>{{203000, 0x80, 60, 0}, {206000, 0x90, 60, 102}}))
            << tempo;
    }
}

TEST (ArpeggiatorTest, SustainPedalHoldsReleasedKeysUntilItIsLifted)
{
    ArpRig rig;
    // Channel 3 gives statuses 0x92 and 0x82. The pedal holds the key released at 1000 until
    // 20000.
    const auto played = rig.run (30000, {keyDown (0, 60, 3), controller (100, 64, 127), keyUp (1000, 60, 3),
                                         controller (20000, 64, 0)});

    // Notes keep the 3000-sample gate. Lifting the pedal at 20000 cuts short the note from 18000
    // and stops the arpeggiator.
    EXPECT_EQ (played, (std::vector<Event>{{0, 0x92, 60, 102},
                                           {3000, 0x82, 60, 0},
                                           {6000, 0x92, 60, 102},
                                           {9000, 0x82, 60, 0},
                                           {12000, 0x92, 60, 102},
                                           {15000, 0x82, 60, 0},
                                           {18000, 0x92, 60, 102},
                                           {20000, 0x82, 60, 0}}));
    EXPECT_FALSE (rig.sustainDown);
    EXPECT_FALSE (rig.arp.running);
}

TEST (ArpeggiatorTest, AllSoundOffAndAllNotesOffEndTheArpeggiatorsNotesOnEveryChannel)
{
    for (const int number : {120, 123})
    {
        ArpRig rig;
        rig.settings.patternMode = true;
        rig.apply();
        // With this edit, both keys sound on their own channels at sample 0 with pattern-mode
        // velocity 100.
        rig.steps.steps[0].ch = 1;

        const auto played =
            rig.run (20000, {keyDown (0, 60, 2), keyDown (0, 64, 3), controller (1000, number, 0)});

        // Controllers 120 and 123 both end each note on its own channel at 1000, and the
        // controller itself is passed on, on channel 1.
        EXPECT_EQ (played, (std::vector<Event>{{0, 0x91, 60, 100},
                                               {0, 0x92, 64, 100},
                                               {1000, 0x81, 60, 0},
                                               {1000, 0x82, 64, 0},
                                               {1000, 0xB0, number, 0}}))
            << number;
        EXPECT_FALSE (rig.arp.hasChord());
        // After the reset the playhead reads -1, as it does in the stage test after switch-off.
        EXPECT_EQ (rig.steps.playheadStep.load(), -1);
    }
}
