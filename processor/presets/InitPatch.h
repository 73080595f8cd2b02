#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The parts of the Init patch that depend only on the parameter set and the state tree.
namespace InitPatch
{
// The file that holds the Init patch: "def.orvane" directly in the presets folder.
juce::File fileIn (const juce::File& presetsFolder);

// The built Init state without its step patterns: a tree of type "ORVANE_PARAMS" with one PARAM
// child per parameter in index order ("id", and "value" = the default as a plain value stored as a
// double), then "presetName", "presetBank" and "presetCategory" = "Init". No version attribute,
// no other metadata, no FxOrder child. The processor appends the four reset step patterns.
juce::ValueTree buildStateTree (const juce::Array<juce::AudioProcessorParameter*>& parameters);

// The "presetName" property of a state tree as text; "Init" when the tree has none (an empty
// property stays empty).
juce::String presetNameOf (const juce::ValueTree& state);
} // namespace InitPatch
