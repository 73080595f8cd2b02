/*
 * Checks that LayerClipboard copies one layer's parameter values, step pattern and effect order
 * out of the StateStore, and that a paste writes them onto another layer. Each test builds a fresh
 * StateTestHost. A paste goes through the host's UndoHistory, and the tests count its undo stack
 * to see that the values land as one step while the pattern and order stay outside it.
 */
#include "processor/state/StateTestHost.h"

#include "params/OrvaneParameters.h"
#include "processor/undo/LayerClipboard.h"

#include <gtest/gtest.h>

using namespace state_testing;

namespace
{
// Every layer parameter of layer 3 moved away from its default (an end of its range), its pattern
// and its order changed.
void makeLayer3Distinct (StateTestHost& host)
{
    // Layer index 2 is layer 3. Each parameter goes to the end of its normalised range farther
    // from its default: a default of 0.3 becomes 1.0 and one of 0.5 becomes 0.0, so no value is
    // left at its default.
    for (int offset = 0; offset < OrvaneParamLayout::layerParamCount; ++offset)
    {
        auto* p = host.getParameters()[OrvaneParamLayout::layerParamIndex (2, offset)];
        p->setValueNotifyingHost (p->getDefaultValue() < 0.5f ? 1.0f : 0.0f);
    }

    host.steps[2].cycleLength.store (9);
    host.steps[2].steps[4].vel.store (33);
    host.orders[2].store (PackedFxOrder::encode ({6, 5, 4, 3, 2, 1, 0}));
}
} // namespace

TEST (LayerClipboardTest, CopyTakesTheLayerParametersInLayer1OrderWithPatternAndOrder)
{
    StateTestHost host;
    makeLayer3Distinct (host);

    LayerClipboard clip;
    clip.copyFrom (host.store, 2);

    EXPECT_TRUE (clip.hasClip);
    EXPECT_EQ (clip.sourceLayer, 2);
    ASSERT_EQ (clip.values.size(), (size_t)OrvaneParamLayout::layerParamCount);

    for (int offset = 0; offset < OrvaneParamLayout::layerParamCount; ++offset)
    {
        auto* source = dynamic_cast<juce::RangedAudioParameter*> (
            host.getParameters()[OrvaneParamLayout::layerParamIndex (2, offset)]);
        // The clip keeps each id without its layer prefix, as layer 1 names it, so adding l3_ must
        // give back the source's id; the stored value is the normalised one.
        EXPECT_EQ ("l3_" + clip.values[(size_t)offset].first, source->getParameterID());
        EXPECT_EQ (clip.values[(size_t)offset].second, source->getValue());
    }

    EXPECT_TRUE (clip.stepSequence.hasType ("StepSequencer"));
    EXPECT_EQ ((int)clip.stepSequence.getProperty ("cycleLength"), 9);
    EXPECT_EQ (clip.fxOrder, host.orders[2].load());

    // The layer index is clamped.
    LayerClipboard high;
    high.copyFrom (host.store, 7);
    EXPECT_EQ (high.sourceLayer, 3);
}

TEST (LayerClipboardTest, PasteIsOneUndoStepThatLeavesPatternAndOrderAlone)
{
    StateTestHost host;
    makeLayer3Distinct (host);
    const auto layer1Before = host.history.snapshot();
    // Cleared so that the only step counted below is the one the paste pushes.
    host.history.undoStack.clear();

    LayerClipboard clip;
    clip.copyFrom (host.store, 2);
    clip.pasteTo (host.store, 0, host.history);

    // 207 values: everything but the layer switch, which stays on.
    ASSERT_EQ (host.history.undoStack.size(), 1u);
    EXPECT_EQ (host.history.undoStack[0].changes.size(), 207u);
    EXPECT_FALSE (host.history.applyingUndoRedo);
    EXPECT_FLOAT_EQ (host.plain ("layer_enable"), 1.0f);

    for (const auto& [id, value] : clip.values)
    {
        // The paste skips the clip's layer switch, so layer 1 keeps its own.
        if (id == "layer_enable")
            continue;

        EXPECT_EQ (host.param (id).getValue(), value) << id;
    }

    // The pattern and order do come across, though outside the undo step.
    EXPECT_EQ (host.steps[0].cycleLength.load(), 9);
    EXPECT_EQ (host.steps[0].steps[4].vel.load(), 33);
    EXPECT_EQ (host.orders[0].load(), host.orders[2].load());

    // One undo reverts every pasted value but neither the pattern nor the order.
    host.history.undo();
    EXPECT_EQ (host.history.snapshot(), layer1Before);
    EXPECT_EQ (host.steps[0].cycleLength.load(), 9);
    EXPECT_EQ (host.orders[0].load(), host.orders[2].load());

    // The clip stays; pasting it onto its own unchanged layer pushes nothing.
    host.history.redo();
    const auto steps = host.history.undoStack.size();
    // Layer 3 still holds exactly what was copied from it, so the paste finds no difference, and
    // the redo stack that redo just emptied stays empty.
    clip.pasteTo (host.store, 2, host.history);
    EXPECT_EQ (host.history.undoStack.size(), steps);
    EXPECT_EQ (host.history.redoStack.size(), 0u);
}

TEST (LayerClipboardTest, PasteWithoutAClipDoesNothing)
{
    StateTestHost host;
    host.steps[1].cycleLength.store (3);
    host.orders[1].store (PackedFxOrder::encode ({6, 5, 4, 3, 2, 1, 0}));

    LayerClipboard empty;
    // With hasClip false, layer 2's pattern and order keep the values set above and no step is
    // pushed.
    empty.pasteTo (host.store, 1, host.history);

    EXPECT_TRUE (host.history.undoStack.empty());
    EXPECT_EQ (host.steps[1].cycleLength.load(), 3);
    EXPECT_EQ (host.orders[1].loadOrder(), (PackedFxOrder::Order{6, 5, 4, 3, 2, 1, 0}));
}
