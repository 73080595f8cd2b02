#pragma once

#include "layer/arp/StepSequencer.h"

#include <juce_data_structures/juce_data_structures.h>

// A layer's step pattern in the state tree: one "StepSequencer" child per layer with its
// "cycleLength" (and "layer" 2 to 4 for layers 2 to 4) and 32 "Step" children. Layer indices are
// 0 for layer 1 up to 3 for layer 4.
namespace StepSequenceState
{
// A new "StepSequencer" tree of the pattern's current cells and cycle length.
juce::ValueTree save (const StepSequencer& sequencer);

// Loads the cells named by the tree's children and its cycle length, clamped to their ranges;
// steps no child names keep their values, a later child for a step wins. Nothing changes for an
// invalid tree or one of another type. Every cell is one atomic store.
void load (StepSequencer& sequencer, const juce::ValueTree& tree);

// A "StepSequencer" child whose "layer" (1 when absent) is layerIndex + 1.
bool childMatchesLayer (const juce::ValueTree& child, int layerIndex);

// Removes every child of the layer and appends the pattern's current child last.
void replaceChild (juce::ValueTree& state, const StepSequencer& sequencer, int layerIndex);

// Resets the pattern to the default, then loads the last child of the layer, if any.
void restore (const juce::ValueTree& state, StepSequencer& sequencer, int layerIndex);
} // namespace StepSequenceState
