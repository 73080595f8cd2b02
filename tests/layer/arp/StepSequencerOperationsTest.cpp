/*
 * Checks StepSequencer's two pattern operations, clearAll and randomize. It copies every step's
 * five atomic fields into plain PatternCell values and compares those copies. fillUnusualPattern
 * first sets the fields, the cycle length and the playhead away from their fresh values. That way
 * a cleared or drawn field shows up as changed, and a kept cycleLength or playheadStep shows up as
 * kept. The seeded test replays the same juce::Random seed in the same draw order to predict each
 * cell exactly. The unseeded test checks ranges, the untouched fresh values and that results
 * differ across threads and across calls.
 */
#include "layer/arp/StepSequencer.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
// Plain copy of one step's fields, so that whole patterns compare with == in a single expectation.
struct PatternCell
{
    int on, vel, len, tie, ch;
    bool operator== (const PatternCell& o) const
    {
        return on == o.on && vel == o.vel && len == o.len && tie == o.tie && ch == o.ch;
    }
};

// Loads each atomic field of every step in index order, one cell per step, so two snapshots
// compare position by position.
std::vector<PatternCell> patternCells (const StepSequencer& steps)
{
    std::vector<PatternCell> cells;
    for (const auto& s : steps.steps)
        cells.push_back ({s.on.load(), s.vel.load(), s.len.load(), s.tie.load(), s.ch.load()});
    return cells;
}

// A pattern with something set in every field, a short cycle and a running playhead.
void fillUnusualPattern (StepSequencer& steps)
{
    for (size_t i = 0; i < StepSequencer::numSteps; ++i)
    {
        // Gates alternate 0, 1, 0, 1, velocities count up from 1 and lengths cycle 0 to 3, so most
        // cells differ from the cleared defaults checked below.
        steps.steps[i].on = (std::uint8_t) (i % 2);
        steps.steps[i].vel = (std::uint8_t) (1 + i);
        steps.steps[i].len = (std::uint8_t) (i % 4);
        steps.steps[i].tie = 1;
        steps.steps[i].ch = 1;
    }
    // 7 and 5 differ from the fresh values 16 and -1 that the unseeded test sees, so keeping them
    // is observable.
    steps.cycleLength = 7;
    steps.playheadStep = 5;
}
} // namespace

TEST (StepSequencerOperationsTest, ClearAllSwitchesEveryStepOffAtDefaultsAndKeepsCycleAndPlayhead)
{
    StepSequencer steps;
    fillUnusualPattern (steps);

    steps.clearAll();

    for (const auto& cell : patternCells (steps))
        EXPECT_EQ (cell, (PatternCell{0, 100, 3, 0, 0}));
    EXPECT_EQ (steps.cycleLength.load(), 7);
    EXPECT_EQ (steps.playheadStep.load(), 5);
}

TEST (StepSequencerOperationsTest, RandomizeDrawsGateVelocityLengthTieChordPerStepFromTheGivenSource)
{
    StepSequencer steps;
    fillUnusualPattern (steps);

    juce::Random source (2024);
    steps.randomize (source);

    // The same seed, drawn in the same order, step by step.
    juce::Random reference (2024);
    int ons = 0, ties = 0, chords = 0;
    for (const auto& cell : patternCells (steps))
    {
        PatternCell expected{};
        // Draws per step in the order gate, velocity, length, tie, chord. For example, nextInt
        // (68) yields 0 to 67, so velocity spans 60 to 127, and the gate is on when the float
        // exceeds 0.3.
        expected.on = reference.nextFloat() > 0.3f ? 1 : 0;
        expected.vel = 60 + reference.nextInt (68);
        expected.len = reference.nextInt (4);
        expected.tie = reference.nextFloat() < 0.1f ? 1 : 0;
        expected.ch = reference.nextFloat() < 0.1f ? 1 : 0;
        EXPECT_EQ (cell, expected);

        EXPECT_GE (cell.vel, 60);
        EXPECT_LE (cell.vel, 127);
        EXPECT_LE (cell.len, 3);
        ons += cell.on;
        ties += cell.tie;
        chords += cell.ch;
    }
    EXPECT_GT (ons, 0);
    // With the fixed seed this is deterministic: at least one step is on and not every one.
    EXPECT_LT (ons, 32);
    // If randomize drew any extra value, the two generators would be out of step here and their
    // next ints would differ.
    EXPECT_EQ (source.nextInt(), reference.nextInt()) << "five draws per step, no more";
    EXPECT_EQ (steps.cycleLength.load(), 7);
    EXPECT_EQ (steps.playheadStep.load(), 5);
}

TEST (StepSequencerOperationsTest, UnseededRandomizeStaysInRangeAndDiffersBetweenThreads)
{
    // Each thread seeds its own generator randomly: two threads' first patterns differ, and
    // repeated patterns on one thread differ.
    StepSequencer a, b, c;
    // Both threads randomize at once, each with its own unseeded generator; joining before reading
    // ensures both patterns are complete.
    std::thread first ([&] { a.randomize(); });
    std::thread second ([&] { b.randomize(); });
    first.join();
    second.join();
    c.randomize();
    const auto again = patternCells (c);
    c.randomize();

    EXPECT_FALSE (patternCells (a) == patternCells (b));
    EXPECT_FALSE (patternCells (c) == again);

    for (const auto* steps : {&a, &b, &c})
    {
        for (const auto& cell : patternCells (*steps))
        {
            EXPECT_LE (cell.on, 1);
            EXPECT_GE (cell.vel, 60);
            EXPECT_LE (cell.vel, 127);
            EXPECT_LE (cell.len, 3);
            EXPECT_LE (cell.tie, 1);
            EXPECT_LE (cell.ch, 1);
        }
        // Randomize leaves a fresh sequencer's cycle length at 16 and its playhead at -1.
        EXPECT_EQ (steps->cycleLength.load(), 16);
        EXPECT_EQ (steps->playheadStep.load(), -1);
    }
}
