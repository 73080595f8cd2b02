#include "processor/state/StateStore.h"

#include "processor/state/FxOrderState.h"
#include "processor/state/LegacyStateMigration.h"
#include "processor/state/ParameterRepair.h"
#include "processor/state/StateChunk.h"
#include "processor/state/StepSequenceState.h"
#include "processor/undo/UndoHistory.h"

StateStore::StateStore (juce::AudioProcessorValueTreeState& parameterTree,
                        const std::array<StepSequencer*, numLayers>& layerStepSequencers,
                        const std::array<PackedFxOrder*, numLayers>& layerFxOrders,
                        PackedFxOrder& masterFxOrder)
    : apvts (parameterTree)
    , stepSequencers (layerStepSequencers)
    , fxOrders (layerFxOrders)
    , masterOrder (masterFxOrder)
{
}

juce::ValueTree StateStore::createSavedTree() const
{
    auto tree = apvts.copyState();

    for (int layer = 0; layer < numLayers; ++layer)
    {
        StepSequenceState::replaceChild (tree, *stepSequencers[(size_t)layer], layer);
        FxOrderState::replaceChild (tree, fxOrders[(size_t)layer]->load(), layer);
    }

    FxOrderState::replaceMasterChild (tree, masterOrder.load());
    return tree;
}

std::unique_ptr<juce::XmlElement> StateStore::createStateXml() const
{
    auto xml = createSavedTree().createXml();

    if (xml != nullptr)
        xml->setAttribute ("orvaneVersion", juce::String (LegacyState::currentVersion));

    return xml;
}

void StateStore::writeChunk (juce::MemoryBlock& dest) const
{
    if (const auto xml = createStateXml())
        StateChunk::write (*xml, dest);
}

bool StateStore::applyChunk (const void* data, int sizeInBytes, bool undoable, UndoHistory& history)
{
    return applyXml (StateChunk::read (data, sizeInBytes), undoable, history);
}

bool StateStore::applyXml (std::unique_ptr<juce::XmlElement> xml, bool undoable, UndoHistory& history)
{
    if (xml == nullptr || !StateChunk::hasStateRoot (*xml))
        return false;

    const auto before = history.snapshot();

    const auto version = LegacyState::readVersion (*xml);

    if (LegacyState::needsMigration (version))
        migrateLegacyState (*xml, version);

    // The tag may differ in letter case; the installed tree keeps the parameter tree's own type.
    xml->setTagName (apvts.state.getType().toString());
    auto tree = juce::ValueTree::fromXml (*xml);

    addMissingParameterDefaults (tree, apvts.processor.getParameters());

    for (int layer = 0; layer < numLayers; ++layer)
    {
        StepSequenceState::restore (tree, *stepSequencers[(size_t)layer], layer);
        FxOrderState::restore (tree, *fxOrders[(size_t)layer], layer);
    }

    FxOrderState::restoreMaster (tree, masterOrder);

    apvts.replaceState (tree);

    if (undoable)
        history.pushSnapshotDiff (before);
    else
        history.clear();

    return true;
}

bool StateStore::loadPresetFile (const juce::File& file, UndoHistory& history)
{
    return applyXml (StateChunk::readFile (file), true, history);
}

PackedFxOrder::Order StateStore::getLayerFxOrder (int layer) const
{
    return layerFxOrder (layer).loadOrder();
}

PackedFxOrder::Order StateStore::getMasterFxOrder() const
{
    return masterOrder.loadOrder();
}

bool StateStore::setLayerFxOrder (int layer, const PackedFxOrder::Order& order)
{
    return FxOrderState::storeOrder (layerFxOrder (layer), order);
}
