#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Repairs the PARAM children of a state tree against the processor's parameters, in processor
// order: a parameter without a child gets a new "PARAM" child with its default; a value that is
// NaN or infinite becomes the default; a finite value outside the parameter's range is clamped
// (as a 32-bit float, stored as a double). Values inside the range keep their text. Only the
// first child with a parameter's id counts. Nothing is recorded for undo.
void addMissingParameterDefaults (juce::ValueTree& tree,
                                  const juce::Array<juce::AudioProcessorParameter*>& parameters);

// Keeps, for each parameter, only the first child of the tree that carries its id (the "id"
// property, compared exactly, on a child of any type) and removes the later ones, whatever their
// type. The framework binds every direct child that carries a parameter's id, the last one
// winning, so a later duplicate would set the parameter unrepaired. Children whose id names no
// parameter stay, duplicates included. Nothing is recorded for undo.
void removeLaterParameterDuplicates (juce::ValueTree& tree,
                                     const juce::Array<juce::AudioProcessorParameter*>& parameters);
