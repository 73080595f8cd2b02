/*
 * Builds the saved state from the parameter tree plus the step patterns and effect orders kept
 * outside it, and turns incoming chunk, XML or preset text into the live sound. Writing copies the
 * parameter tree, then swaps in fresh children for each layer and for the master order. Restoring
 * checks the root, migrates and repairs a ValueTree built from the XML, refuses one that is too
 * large, writes patterns and orders, replaces the parameter tree and then records or clears the
 * undo history. Chunks and preset files both restore through applyXml.
 */
#include "processor/state/StateStore.h"

#include "processor/state/FxOrderState.h"
#include "processor/state/LegacyStateMigration.h"
#include "processor/state/ParameterRepair.h"
#include "processor/state/RestoreRecord.h"
#include "processor/state/StateChunk.h"
#include "processor/state/StepSequenceState.h"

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
        // The layer's old step-pattern children are removed before its current one is appended, so
        // the saved tree holds one such child per layer.
        StepSequenceState::replaceChild (tree, *stepSequencers[(size_t)layer], layer);
        FxOrderState::replaceChild (tree, fxOrders[(size_t)layer]->load(), layer);
    }

    FxOrderState::replaceMasterChild (tree, masterOrder.load());
    return tree;
}

std::unique_ptr<juce::XmlElement> StateStore::createStateXml() const
{
    auto xml = createSavedTree().createXml();

    // When createXml returns null, no version is set and writeChunk leaves dest as it was.
    if (xml != nullptr)
        xml->setAttribute ("orvaneVersion", juce::String (LegacyState::currentVersion));

    return xml;
}

void StateStore::writeChunk (juce::MemoryBlock& dest) const
{
    if (const auto xml = createStateXml())
        StateChunk::write (*xml, dest);
}

bool StateStore::applyChunk (const void* data, int sizeInBytes, bool undoable, RestoreRecord& history)
{
    return applyXml (StateChunk::read (data, sizeInBytes), undoable, history);
}

bool StateStore::applyXml (std::unique_ptr<juce::XmlElement> xml, bool undoable, RestoreRecord& history)
{
    if (xml == nullptr || !StateChunk::hasStateRoot (*xml))
        return false;

    // Taken before anything changes, so pushSnapshotDiff can compare every parameter with its
    // value from before the restore.
    const auto before = history.snapshot();

    const auto version = LegacyState::readVersion (*xml);

    // Migration edits the XML in place, before it becomes a ValueTree.
    if (LegacyState::needsMigration (version))
        migrateLegacyState (*xml, version);

    // The tag may differ in letter case; the installed tree keeps the parameter tree's own type.
    xml->setTagName (apvts.state.getType().toString());
    auto tree = juce::ValueTree::fromXml (*xml);

    const auto& parameters = apvts.processor.getParameters();
    removeLaterParameterDuplicates (tree, parameters);
    addMissingParameterDefaults (tree, parameters);

    // This check comes before any live state is touched, so a refused state leaves patterns,
    // orders, parameters and history unchanged.
    if (carriedTextBytes (tree) + writerAllowance > (size_t)StateChunk::maxTextBytes)
        return false;

    for (int layer = 0; layer < numLayers; ++layer)
    {
        StepSequenceState::restore (tree, *stepSequencers[(size_t)layer], layer);
        FxOrderState::restore (tree, *fxOrders[(size_t)layer], layer);
    }

    FxOrderState::restoreMaster (tree, masterOrder);

    apvts.replaceState (tree);

    // Only parameter values that differ from the snapshot form the undo step; patterns and orders
    // are not recorded.
    if (undoable)
        history.pushSnapshotDiff (before);
    else
        history.clear();

    return true;
}

size_t StateStore::carriedTextBytes (const juce::ValueTree& repairedTree) const
{
    static const juce::Identifier idProperty{"id"}, valueProperty{"value"}, versionProperty{"orvaneVersion"};

    // Built child by child: removing children one by one from a long list costs quadratic time.
    juce::ValueTree carried (repairedTree.getType());
    // Root properties are copied so that their text counts; "orvaneVersion" is dropped because the
    // writer sets it, and writerAllowance covers it.
    carried.copyPropertiesFrom (repairedTree, nullptr);
    carried.removeProperty (versionProperty, nullptr);

    for (const auto& child : repairedTree)
    {
        // The master order child and each layer's pattern and order children are rewritten on
        // every save, so they add no carried bytes. The inner loop stops at the first match.
        bool replacedByWriter = FxOrderState::childIsMaster (child);

        for (int layer = 0; layer < numLayers && !replacedByWriter; ++layer)
            replacedByWriter = StepSequenceState::childMatchesLayer (child, layer) ||
                               FxOrderState::childMatchesLayer (child, layer);

        if (replacedByWriter)
            continue;

        auto copy = child.createCopy();

        // The writer rewrites a known parameter's value with the live one, so only that child's
        // other properties count; a child whose id names no parameter keeps its value in the
        // count.
        if (child.hasProperty (idProperty) && apvts.getParameter (child[idProperty].toString()) != nullptr)
            copy.removeProperty (valueProperty, nullptr);

        carried.appendChild (copy, nullptr);
    }

    juce::MemoryOutputStream text;

    // Measured as single-line text, the same form as the text the chunk carries.
    if (const auto xml = carried.createXml())
        xml->writeTo (text, juce::XmlElement::TextFormat().singleLine());

    return text.getDataSize();
}

bool StateStore::loadPresetFile (const juce::File& file, RestoreRecord& history)
{
    // A preset load is always undoable.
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
