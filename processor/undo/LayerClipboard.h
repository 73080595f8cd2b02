#pragma once

#include "effects/PackedFxOrder.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>
#include <utility>
#include <vector>

class StateStore;
class UndoHistory;

// A copied layer: the layer parameters as unprefixed IDs with normalised values, the step pattern
// as a "StepSequencer" tree and the effect order word. Never saved; overwritten by every copy.
struct LayerClipboard
{
    bool hasClip = false;
    std::int32_t sourceLayer = -1;
    std::vector<std::pair<juce::String, float>> values;
    juce::ValueTree stepSequence;
    std::uint32_t fxOrder = PackedFxOrder::defaultOrder;

    // Fills the clipboard from layer `layer` (clamped to 0..3): its 208 layer parameters in layer-1
    // order, its step pattern and its effect order.
    void copyFrom (const StateStore& state, int layer);

    // Applies every copied value but "layer_enable" that differs from the target's, each inside its
    // own change gesture while the history records no gesture, and pushes the whole paste as one
    // undo step; then, outside the history, loads the step pattern and exchanges the effect order
    // in. Does nothing without a clip. The clipboard keeps its content.
    void pasteTo (StateStore& state, int layer, UndoHistory& history) const;
};
