/*
 * Copies one layer's parameters, step pattern and effect order into a clipboard and pastes them
 * onto another layer. A parameter belongs to a layer when its id carries none of the prefixes
 * below and an "l2_" twin exists. Its value is kept under that bare id and looked up again with
 * the target layer's prefix on paste. The parameter edits of a paste become one undo step; the
 * pattern and order changes do not.
 */
#include "processor/undo/LayerClipboard.h"

#include "params/OrvaneParameters.h"
#include "processor/state/StateStore.h"
#include "processor/state/StepSequenceState.h"
#include "processor/undo/UndoHistory.h"

namespace
{
bool carriesPrefix (const juce::String& id)
{
    // Only the unprefixed spelling of each id serves as the key, so each layer parameter is listed
    // once.
    for (const auto* prefix : {"l2_", "l3_", "l4_", "m_"})
        if (id.startsWith (prefix))
            return true;

    return false;
}
} // namespace

void LayerClipboard::copyFrom (const StateStore& state, int layer)
{
    layer = StateStore::clampLayer (layer);
    auto& apvts = state.parameterTree();
    const auto prefix = layerPrefixFor (layer);

    values.clear();

    for (auto* parameter : apvts.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);

        if (ranged == nullptr)
            continue;

        const auto id = ranged->getParameterID();

        // The "l2_" lookup keeps only ids that exist per layer and leaves out parameters with no
        // layer copies.
        if (carriesPrefix (id) || apvts.getParameter ("l2_" + id) == nullptr)
            continue;

        // The value is read from the source layer's own parameter; if that parameter is missing,
        // the id is left out.
        if (auto* source = apvts.getParameter (prefix + id))
            values.emplace_back (id, source->getValue());
    }

    stepSequence = StepSequenceState::save (state.stepSequencer (layer));
    fxOrder = state.layerFxOrder (layer).load();
    sourceLayer = layer;
    hasClip = true;
}

void LayerClipboard::pasteTo (StateStore& state, int layer, UndoHistory& history) const
{
    if (!hasClip)
        return;

    layer = StateStore::clampLayer (layer);
    auto& apvts = state.parameterTree();
    const auto prefix = layerPrefixFor (layer);
    const auto before = history.snapshot();

    {
        // While this is set, UndoHistory's gesture callbacks record nothing for these edits, and
        // the snapshot diff below records the whole paste instead.
        const juce::ScopedValueSetter<bool> pasting (history.applyingUndoRedo, true);

        for (const auto& [id, value] : values)
        {
            // "layer_enable" is copied but never pasted.
            if (id == "layer_enable")
                continue;

            auto* target = apvts.getParameter (prefix + id);

            // Unchanged values are skipped, so the host sees no gesture for them.
            if (target == nullptr || target->getValue() == value)
                continue;

            target->beginChangeGesture();
            target->setValueNotifyingHost (value);
            target->endChangeGesture();
        }
    }

    // Pushed after the setter's scope ends; nothing is pushed when no value changed.
    history.pushSnapshotDiff (before);

    if (stepSequence.isValid())
        StepSequenceState::load (state.stepSequencer (layer), stepSequence);

    // The previous order word that exchange returns is discarded.
    state.layerFxOrder (layer).exchange (fxOrder);
}
