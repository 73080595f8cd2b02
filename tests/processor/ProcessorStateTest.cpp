/*
 * Checks what the processor's saved state carries and how it is restored. A chunk from
 * getStateInformation is restored into a fresh processor, and the tests check parameters,
 * per-layer step patterns, layer and master effect orders, and the undo history. setLayerFxOrder
 * stores only permutations and tells host listeners through a non-parameter change. A layer paste
 * is one undo step covering parameters only. When a chunk or preset repeats a parameter id, only
 * the first child reaches the parameters or a later save.
 */
#include "processor/presets/PresetTestFolder.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
// Counts the host notifications of a non-parameter state change.
struct ChangeCounter : public juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        // Only changes flagged as non-parameter state are counted, so a test can tell an
        // effect-order change from ordinary knob movement.
        if (details.nonParameterStateChanged)
            ++nonParameterChanges;
    }

    int nonParameterChanges = 0;
};

// A valid permutation of slots 0 to 6 that differs from the identity, so a stored order is told
// apart from the default.
const PackedFxOrder::Order reversed{6, 5, 4, 3, 2, 1, 0};
} // namespace

// The processor saves and restores everything a sound is made of: parameters, the four step
// patterns, the four layer orders and the master order; the restore empties the undo history.
TEST (ProcessorStateTest, ASavedStateRestoresTheSameSoundInAnotherProcessor)
{
    juce::MemoryBlock saved;
    {
        OrvaneProcessor source;
        setParam (source, "l3_filter_cutoff", 812.0f);
        setParam (source, "transpose", -5.0f);
        setParam (source, "m_reverb_mix", 0.33f);
        // Each layer gets its own values: cycle lengths 3, 4, 5 and 6, and velocity 20+layer at
        // steps 0, 7, 14 and 21. A restore that swapped layers would then fail.
        for (int layer = 0; layer < 4; ++layer)
        {
            source.layers[(size_t)layer]->getStepSequencer().cycleLength.store (3 + layer);
            source.layers[(size_t)layer]->getStepSequencer().steps[(size_t)(7 * layer)].vel.store (
                (std::uint8_t) (20 + layer));
        }
        source.setLayerFxOrder (2, reversed);
        source.masterFxOrder.store (PackedFxOrder::encode ({1, 0, 2, 3, 4, 5, 6}));
        source.getStateInformation (saved);
    }

    ASSERT_GT (saved.getSize(), 9u);
    EXPECT_EQ (std::memcmp (saved.getData(), "VC2!", 4), 0);

    // The target is given one undo step on "character" through a complete gesture, so the restore
    // can be seen to empty the history.
    OrvaneProcessor target;
    auto* p = target.apvts.getParameter ("character");
    p->beginChangeGesture();
    p->setValueNotifyingHost (0.9f);
    p->endChangeGesture();
    ASSERT_EQ (target.undoHistory.undoStack.size(), 1u);

    target.setStateInformation (saved.getData(), (int)saved.getSize());

    EXPECT_NEAR (plainValue (target, "l3_filter_cutoff"), 812.0f, 0.01f);
    EXPECT_EQ (plainValue (target, "transpose"), -5.0f);
    EXPECT_FLOAT_EQ (plainValue (target, "m_reverb_mix"), 0.33f);
    // "character" goes back to the source's untouched 0.5, not the target's 0.9, so every saved
    // parameter is overwritten on restore.
    EXPECT_FLOAT_EQ (plainValue (target, "character"), 0.5f);
    for (int layer = 0; layer < 4; ++layer)
    {
        const auto& seq = target.layers[(size_t)layer]->getStepSequencer();
        EXPECT_EQ (seq.cycleLength.load(), 3 + layer);
        EXPECT_EQ (seq.steps[(size_t)(7 * layer)].vel.load(), 20 + layer);
        // Only layer 2 was reordered in the source, so the other three must restore to the
        // identity order.
        EXPECT_EQ (target.getLayerFxOrder (layer), layer == 2 ? reversed : PackedFxOrder::identity());
    }
    EXPECT_EQ (target.getMasterFxOrder(), (PackedFxOrder::Order{1, 0, 2, 3, 4, 5, 6}));
    EXPECT_TRUE (target.undoHistory.undoStack.empty());
    EXPECT_TRUE (target.undoHistory.redoStack.empty());

    // Not a chunk of this system: nothing changes, the history included.
    target.pushSnapshotDiff (std::vector<float> (911, 0.0f));
    const auto steps = target.undoHistory.undoStack.size();
    // Begins with the chunk's tag but does not hold this system's state, so the restore must leave
    // everything as it was.
    const char junk[] = "VC2!\x05\x00\x00\x00<a/>";
    target.setStateInformation (junk, (int)sizeof (junk));
    // Only the first 8 bytes of a real chunk: too short to apply, so layer 2 keeps its reversed
    // order and no undo step is added.
    target.applyStateBlob (saved.getData(), 8, true);
    EXPECT_EQ (target.undoHistory.undoStack.size(), steps);
    EXPECT_EQ (target.getLayerFxOrder (2), reversed);

    // The same state applied as an undoable change adds no step when nothing differs.
    target.applyStateBlob (saved.getData(), (int)saved.getSize(), true);
    EXPECT_EQ (target.undoHistory.undoStack.size(), steps);
}

TEST (ProcessorStateTest, LayerOrdersAreStoredOnlyAsPermutationsAndTellTheHost)
{
    OrvaneProcessor processor;
    ChangeCounter counter;
    processor.addListener (&counter);

    processor.setLayerFxOrder (2, reversed);
    EXPECT_EQ (processor.getLayerFxOrder (2), reversed);
    EXPECT_EQ (counter.nonParameterChanges, 1);

    // Three orders that are not permutations: a repeated slot, slot 7 out of range, and a negative
    // slot. Each is dropped without storing or notifying.
    for (const PackedFxOrder::Order bad :
         {PackedFxOrder::Order{0, 0, 1, 2, 3, 4, 5}, PackedFxOrder::Order{0, 1, 2, 3, 4, 5, 7},
          PackedFxOrder::Order{-1, 1, 2, 3, 4, 5, 6}})
        processor.setLayerFxOrder (2, bad);

    EXPECT_EQ (processor.getLayerFxOrder (2), reversed);
    EXPECT_EQ (counter.nonParameterChanges, 1);
    EXPECT_TRUE (processor.undoHistory.undoStack.empty());

    // Out-of-range layer indices are clamped. Setting layer 9 lands on layer 3, and reading layer
    // -5 reads layer 0, which still has the identity order.
    processor.setLayerFxOrder (9, reversed);
    EXPECT_EQ (processor.getLayerFxOrder (-5), PackedFxOrder::identity());
    EXPECT_EQ (processor.getLayerFxOrder (3), reversed);

    processor.removeListener (&counter);
}

TEST (ProcessorStateTest, LayerPasteIsOneUndoStepOfParametersOnly)
{
    OrvaneProcessor processor;
    setParam (processor, "l3_filter_cutoff", 300.0f);
    setParam (processor, "l3_character", 0.9f);
    setParam (processor, "l3_layer_enable", 1.0f);
    processor.layers[2]->getStepSequencer().cycleLength.store (11);
    processor.setLayerFxOrder (2, reversed);

    // Copying records the source layer; pasting writes its parameters, step cycle length and
    // effect order onto layer 0.
    processor.copyLayer (2);
    EXPECT_EQ (processor.layerClipboard.sourceLayer, 2);
    processor.pasteLayer (0);

    EXPECT_NEAR (plainValue (processor, "filter_cutoff"), 300.0f, 0.01f);
    EXPECT_FLOAT_EQ (plainValue (processor, "character"), 0.9f);
    EXPECT_EQ (processor.layers[0]->getStepSequencer().cycleLength.load(), 11);
    EXPECT_EQ (processor.getLayerFxOrder (0), reversed);
    ASSERT_EQ (processor.undoHistory.undoStack.size(), 1u);

    // Undo restores the parameters, with cutoff back to its default and character to 0.5. The
    // cycle length and effect order stay pasted, because the undo step holds only parameter
    // changes.
    processor.undo();
    EXPECT_NEAR (plainValue (processor, "filter_cutoff"), 9456.3f, 0.05f);
    EXPECT_FLOAT_EQ (plainValue (processor, "character"), 0.5f);
    EXPECT_EQ (processor.layers[0]->getStepSequencer().cycleLength.load(), 11);
    EXPECT_EQ (processor.getLayerFxOrder (0), reversed);
}

// The framework binds every child that carries a parameter's id, the last one winning; only the
// first child per parameter may reach the parameters, by either road (a restored chunk, a loaded
// preset), and the duplicates must not travel on in the next saved state.
TEST (ProcessorStateTest, OnlyTheFirstChildWithAParameterIdReachesTheParameters)
{
    // Several cases in one document. Filter_cutoff, chorus_rate and m_delay_mod put the good value
    // first and a non-finite one second. Transpose puts NaN first. "Other" reuses the id character
    // under another tag. old_knob repeats an id that no parameter has.
    const juce::String document = R"(<?xml version="1.0" encoding="UTF-8"?>
<ORVANE_PARAMS orvaneVersion="7">
  <PARAM id="filter_cutoff" value="1000"/><PARAM id="filter_cutoff" value="nan"/>
  <PARAM id="character" value="0.7"/><Other id="character" value="1e30"/>
  <PARAM id="transpose" value="nan"/><PARAM id="transpose" value="5"/>
  <PARAM id="chorus_on" value="1"/><PARAM id="chorus_rate" value="2"/><PARAM id="chorus_rate" value="nan"/>
  <PARAM id="m_delay_on" value="1"/><PARAM id="m_delay_mod" value="0.5"/><PARAM id="m_delay_mod" value="inf"/>
  <Legacy id="old_knob" value="1"/><Legacy id="old_knob" value="2"/>
</ORVANE_PARAMS>)";

    // Saves the processor again and counts the children whose id matches, showing whether
    // duplicates would travel into the next saved state.
    const auto childrenWithId = [] (OrvaneProcessor& processor, const char* id)
    {
        juce::MemoryBlock chunk;
        processor.getStateInformation (chunk);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int)chunk.getSize());
        int count = 0;

        for (auto* child : xml->getChildIterator())
            count += child->getStringAttribute ("id") == id;

        return count;
    };

    const auto expectFirstValuesAndNoDuplicates = [&] (OrvaneProcessor& processor)
    {
        EXPECT_NEAR (plainValue (processor, "filter_cutoff"), 1000.0f, 0.01f);
        EXPECT_FLOAT_EQ (plainValue (processor, "character"), 0.7f);
        // The first transpose child wins even though its value is NaN; the test expects it
        // repaired to 0 rather than replaced by the later 5.
        EXPECT_EQ (plainValue (processor, "transpose"), 0.0f); // the first one, repaired
        EXPECT_FLOAT_EQ (plainValue (processor, "chorus_rate"), 2.0f);
        EXPECT_FLOAT_EQ (plainValue (processor, "m_delay_mod"), 0.5f);

        for (const auto* id : {"filter_cutoff", "character", "transpose", "chorus_rate", "m_delay_mod"})
            EXPECT_EQ (childrenWithId (processor, id), 1) << id;

        // old_knob names no parameter, so both of its children are kept as they were.
        EXPECT_EQ (childrenWithId (processor, "old_knob"), 2); // names no parameter: kept

        // A held note through both effects that the duplicates would have broken.
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
        float peak = 0.0f;

        // Eight blocks of a held note through the chorus and master delay: every sample must be
        // finite and the peak above 0.01.
        for (int block = 0; block < 8; ++block)
        {
            const auto audio = render (processor, midi);
            midi.clear();

            for (int channel = 0; channel < audio.getNumChannels(); ++channel)
                for (int i = 0; i < audio.getNumSamples(); ++i)
                {
                    ASSERT_TRUE (std::isfinite (audio.getSample (channel, i)));
                    peak = std::max (peak, std::abs (audio.getSample (channel, i)));
                }
        }

        EXPECT_GT (peak, 0.01f);
    };

    {
        SCOPED_TRACE ("restored chunk");
        auto processor = makePreparedProcessor();
        juce::MemoryBlock chunk;
        juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (document), chunk);
        // Passing false applies the chunk as a restore rather than as an undoable change.
        processor->applyStateBlob (chunk.getData(), (int)chunk.getSize(), false);
        expectFirstValuesAndNoDuplicates (*processor);
    }

    {
        SCOPED_TRACE ("loaded preset");
        preset_testing::TempFolder folder;
        auto processor = makePreparedProcessor();
        ASSERT_TRUE (processor->loadPreset (folder.write ("Doubles.orvane", document)));
        // Loading a preset adds exactly one undo step. Every value it records must be finite, so
        // no discarded NaN or infinity reaches the history.
        ASSERT_EQ (processor->undoHistory.undoStack.size(), 1u);

        for (const auto& change : processor->undoHistory.undoStack[0].changes)
            EXPECT_TRUE (std::isfinite (change.valueAfter)) << change.parameterIndex;

        expectFirstValuesAndNoDuplicates (*processor);
    }
}
