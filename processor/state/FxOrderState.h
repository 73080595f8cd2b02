#pragma once

#include "effects/PackedFxOrder.h"

#include <juce_data_structures/juce_data_structures.h>

// Effect orders in the state tree: an "FxOrder" child per layer whose order is not the default
// ("layer" 2 to 4 for layers 2 to 4, absent for layer 1; "m" for the master chain) with the
// "order" text, the seven unit digits in play order joined by ",". The default order is stored by
// leaving the child out. Layer indices are 0 for layer 1 up to 3 for layer 4.
namespace FxOrderState
{
// The seven fields of the word in slot order, joined by ",".
juce::String toText (std::uint32_t word);

// Stores a valid order text (seven pieces, each a leading integer in 0..6, no repeats) into the
// word with one atomic exchange and returns true; leaves the word unchanged otherwise.
bool storeParsed (const juce::String& text, PackedFxOrder& order);

bool childMatchesLayer (const juce::ValueTree& child, int layerIndex);
bool childIsMaster (const juce::ValueTree& child);

// Remove every matching child, then append one for a non-default order.
void replaceChild (juce::ValueTree& state, std::uint32_t word, int layerIndex);
void replaceMasterChild (juce::ValueTree& state, std::uint32_t word);

// Store the default order, then parse the last matching child, if any.
void restore (const juce::ValueTree& state, PackedFxOrder& order, int layerIndex);
void restoreMaster (const juce::ValueTree& state, PackedFxOrder& order);

// Stores a permutation of the seven units with one atomic exchange and returns true; any other
// order changes nothing and returns false.
bool storeOrder (PackedFxOrder& order, const PackedFxOrder::Order& units);
} // namespace FxOrderState
