/*
 * Stores each layer's step pattern in a "StepSequencer" ValueTree, reads it back, and finds the
 * child that belongs to a layer within the state tree. Saving writes the cycle length and one
 * indexed "Step" child per step. Loading reads each value with the total integer reader and clamps
 * it, so any text is accepted. Layer index 0's child carries no "layer" property, which
 * childMatchesLayer reads as layer 1; replaceChild and restore both use that match.
 */
#include "processor/state/StepSequenceState.h"

#include "processor/state/StateNumbers.h"

namespace
{
const juce::Identifier sequencerType{"StepSequencer"};
const juce::Identifier stepType{"Step"};
const juce::Identifier cycleLengthProperty{"cycleLength"};
const juce::Identifier layerProperty{"layer"};
const juce::Identifier indexProperty{"i"}, onProperty{"on"}, velProperty{"vel"}, lenProperty{"len"},
    tieProperty{"tie"}, chProperty{"ch"};

int readInt (const juce::ValueTree& tree, const juce::Identifier& name, int fallback)
{
    // A void property gives fallback; text that does not start with a number reads 0.
    return StateNumbers::leadingInt (tree.getProperty (name), fallback);
}

std::uint8_t flag (int value) noexcept
{
    // Any nonzero value counts as set, so "2" or "-1" stores 1.
    return value != 0 ? 1 : 0;
}
} // namespace

namespace StepSequenceState
{
juce::ValueTree save (const StepSequencer& sequencer)
{
    juce::ValueTree tree (sequencerType);
    tree.setProperty (cycleLengthProperty, (int)sequencer.cycleLength.load(), nullptr);

    for (int i = 0; i < StepSequencer::numSteps; ++i)
    {
        const auto& step = sequencer.steps[(size_t)i];
        juce::ValueTree child (stepType);
        child.setProperty (indexProperty, i, nullptr);
        // Masking keeps only the low bit, so the saved flags are always 0 or 1.
        child.setProperty (onProperty, step.on.load() & 1, nullptr);
        child.setProperty (velProperty, (int)step.vel.load(), nullptr);
        child.setProperty (lenProperty, (int)step.len.load(), nullptr);
        child.setProperty (tieProperty, step.tie.load() & 1, nullptr);
        child.setProperty (chProperty, step.ch.load() & 1, nullptr);
        tree.appendChild (child, nullptr);
    }

    return tree;
}

void load (StepSequencer& sequencer, const juce::ValueTree& tree)
{
    if (!tree.isValid() || !tree.hasType (sequencerType))
        return;

    // Example: "40" clamps to numSteps, "0" to 1, and a missing length reads 16.
    sequencer.cycleLength.store (
        juce::jlimit (1, StepSequencer::numSteps, readInt (tree, cycleLengthProperty, 16)));

    for (const auto& child : tree)
    {
        // A child without "i" reads -1 and is skipped like any other index outside 0..numSteps-1.
        const int i = readInt (child, indexProperty, -1);

        if (i < 0 || i >= StepSequencer::numSteps)
            continue;

        auto& step = sequencer.steps[(size_t)i];
        // Missing values take their defaults: on, velocity 100, length 3, no tie, ch 0. Velocity
        // is clamped to 1..127 and length to 0..3.
        step.on.store (flag (readInt (child, onProperty, 1)));
        step.vel.store ((std::uint8_t)juce::jlimit (1, 127, readInt (child, velProperty, 100)));
        step.len.store ((std::uint8_t)juce::jlimit (0, 3, readInt (child, lenProperty, 3)));
        step.tie.store (flag (readInt (child, tieProperty, 0)));
        step.ch.store (flag (readInt (child, chProperty, 0)));
    }
}

bool childMatchesLayer (const juce::ValueTree& child, int layerIndex)
{
    // Layer index 0 matches both an absent "layer" and "layer" 1.
    return child.hasType (sequencerType) && readInt (child, layerProperty, 1) == layerIndex + 1;
}

void replaceChild (juce::ValueTree& state, const StepSequencer& sequencer, int layerIndex)
{
    // Counting down means removing child i does not shift the children still to be checked.
    for (int i = state.getNumChildren(); --i >= 0;)
        if (childMatchesLayer (state.getChild (i), layerIndex))
            state.removeChild (i, nullptr);

    auto child = save (sequencer);

    // Index 0 gets no "layer" property and so matches as layer 1 through the absent default.
    if (layerIndex >= 1 && layerIndex <= 3)
        child.setProperty (layerProperty, layerIndex + 1, nullptr);

    state.appendChild (child, nullptr);
}

void restore (const juce::ValueTree& state, StepSequencer& sequencer, int layerIndex)
{
    // The reset comes first, so a state with no child for this layer ends with the default pattern
    // rather than the previous one.
    sequencer.resetToDefault();

    // Scanning from the end picks the last matching child, which is where replaceChild appends.
    for (int i = state.getNumChildren(); --i >= 0;)
    {
        const auto child = state.getChild (i);

        if (childMatchesLayer (child, layerIndex))
        {
            load (sequencer, child);
            return;
        }
    }
}
} // namespace StepSequenceState
