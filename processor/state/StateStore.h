#pragma once

#include "effects/PackedFxOrder.h"
#include "layer/arp/StepSequencer.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

class RestoreRecord;

// The live sound as the saved state sees it: the parameter tree plus, outside it, each layer's
// step pattern and effect order word and the master order word. Writes the state tree and chunk,
// and runs the one restore sequence by which a chunk or a preset file becomes the live sound.
// Message thread only; the step cells and order words it writes are atomics the audio thread
// reads, each cell and word written whole.
class StateStore
{
public:
    static constexpr int numLayers = 4;

    StateStore (juce::AudioProcessorValueTreeState& parameterTree,
                const std::array<StepSequencer*, numLayers>& layerStepSequencers,
                const std::array<PackedFxOrder*, numLayers>& layerFxOrders, PackedFxOrder& masterFxOrder);

    // A copy of the parameter tree with the current parameter values, every layer's "StepSequencer"
    // child and the "FxOrder" children of the orders that are not the default.
    juce::ValueTree createSavedTree() const;

    // The saved tree as XML with "orvaneVersion" "7", as the chunk and preset files carry it.
    std::unique_ptr<juce::XmlElement> createStateXml() const;

    // Replaces dest's content with the state chunk of the current state.
    void writeChunk (juce::MemoryBlock& dest) const;

    // Decodes a chunk and restores it. False, with nothing changed (undo history included), when it
    // is not a valid chunk of this system. Undoable: one undo step with every changed parameter;
    // otherwise both undo stacks are emptied.
    bool applyChunk (const void* data, int sizeInBytes, bool undoable, RestoreRecord& history);

    // The restore sequence from the root-tag check on: migration of older versions, repair of the
    // parameter values (later children with a parameter's id removed, then missing and bad values
    // repaired), step patterns and effect orders, installation of the tree, undo. False, with
    // nothing changed, for another root and for a state whose chunk could pass the reader's cap.
    bool applyXml (std::unique_ptr<juce::XmlElement> xml, bool undoable, RestoreRecord& history);

    // What the chunk writer may add to an installed tree, however the sound is edited afterwards:
    // each parameter's "value" in the framework's longest double form (at most 34 bytes with its
    // name and quotes, about 31 KiB for 911 parameters), the four step patterns and five effect
    // orders at their longest (under 7 KiB), "orvaneVersion" and "uiActiveLayer". The rest is
    // room for the names a save sets.
    static constexpr size_t writerAllowance = 64 * 1024;

    // The bytes of chunk text that the writer carries over unchanged from a repaired tree: its
    // single-line text with the XML declaration, leaving out the parameters' "value" properties,
    // the step-pattern and effect-order children that the writer replaces, and "orvaneVersion". A
    // restore is refused when these and writerAllowance would pass StateChunk::maxTextBytes, so
    // every chunk the processor writes afterwards reads back.
    size_t carriedTextBytes (const juce::ValueTree& repairedTree) const;

    // Parses a preset file and restores it as one undoable change. False, with nothing changed,
    // for a file that is missing, unreadable, refused or of another root.
    bool loadPresetFile (const juce::File& file, RestoreRecord& history);

    // Effect orders: the getters decode the word (the default order for a word that is not a
    // permutation); the layer index is clamped to 0..3. setLayerFxOrder returns false, storing
    // nothing, unless the order is a permutation of the seven units; the caller then tells the
    // host that non-parameter state changed.
    PackedFxOrder::Order getLayerFxOrder (int layer) const;
    PackedFxOrder::Order getMasterFxOrder() const;
    bool setLayerFxOrder (int layer, const PackedFxOrder::Order& order);

    static int clampLayer (int layer) noexcept { return juce::jlimit (0, numLayers - 1, layer); }

    juce::AudioProcessorValueTreeState& parameterTree() const noexcept { return apvts; }
    StepSequencer& stepSequencer (int layer) const noexcept
    {
        return *stepSequencers[(size_t)clampLayer (layer)];
    }
    PackedFxOrder& layerFxOrder (int layer) const noexcept { return *fxOrders[(size_t)clampLayer (layer)]; }
    PackedFxOrder& masterFxOrder() const noexcept { return masterOrder; }

private:
    juce::AudioProcessorValueTreeState& apvts;
    std::array<StepSequencer*, numLayers> stepSequencers;
    std::array<PackedFxOrder*, numLayers> fxOrders;
    PackedFxOrder& masterOrder;
};
