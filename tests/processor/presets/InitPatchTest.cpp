/*
 * Checks that InitPatch builds an ORVANE_PARAMS tree with one PARAM child per processor parameter,
 * in the processor's order, each holding its default as a plain double. The tree also carries
 * three preset properties set to Init, and presetNameOf falls back to Init only when the property
 * is absent.
 */
#include "processor/presets/InitPatch.h"

#include "processor/OrvaneProcessor.h"

#include <gtest/gtest.h>

TEST (InitPatchTest, BuiltStateHoldsEveryDefaultInIndexOrderAndTheInitName)
{
    OrvaneProcessor processor;
    const auto& parameters = processor.getParameters();
    const auto state = InitPatch::buildStateTree (parameters);

    EXPECT_EQ (state.getType().toString(), "ORVANE_PARAMS");
    ASSERT_EQ (state.getNumChildren(), parameters.size());

    for (int i = 0; i < parameters.size(); ++i)
    {
        // convertFrom0to1 maps the normalised default into the parameter's own range, and that
        // plain value is what the tree must store.
        const auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        const auto child = state.getChild (i);
        ASSERT_EQ (child.getType().toString(), "PARAM");
        EXPECT_EQ (child["id"].toString(), parameter->getParameterID());
        EXPECT_TRUE (child["value"].isDouble());
        EXPECT_EQ ((float)(double)child["value"], parameter->convertFrom0to1 (parameter->getDefaultValue()))
            << parameter->getParameterID();
    }

    // The cutoff default comes from range conversion, so it is compared with a tolerance. The
    // other two values are compared exactly.
    EXPECT_NEAR ((double)state.getChildWithProperty ("id", "filter_cutoff")["value"], 9456.3, 0.01);
    EXPECT_EQ ((double)state.getChildWithProperty ("id", "l2_layer_enable")["value"], 0.0);
    EXPECT_EQ ((double)state.getChildWithProperty ("id", "global_bpm")["value"], 120.0);

    EXPECT_EQ (state.getNumProperties(), 3);
    for (const auto* key : {"presetName", "presetBank", "presetCategory"})
        EXPECT_EQ (state[key].toString(), "Init") << key;

    // The Init file is def.orvane directly inside the given folder.
    EXPECT_EQ (InitPatch::fileIn (juce::File ("/p")), juce::File ("/p/def.orvane"));
}

TEST (InitPatchTest, PresetNameIsInitOnlyWhenThePropertyIsMissing)
{
    juce::ValueTree state ("ORVANE_PARAMS");
    EXPECT_EQ (InitPatch::presetNameOf (state), "Init");
    state.setProperty ("presetName", "", nullptr);
    // An empty name is kept as given and is not replaced by Init.
    EXPECT_EQ (InitPatch::presetNameOf (state), "");
    state.setProperty ("presetName", "Warm Pad", nullptr);
    EXPECT_EQ (InitPatch::presetNameOf (state), "Warm Pad");
}
