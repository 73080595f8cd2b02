/*
 * Tests switching the edited layer: by clicking a tab, by calling switchLayer with numbers in or
 * out of range, and at construction from a "uiActiveLayer" state property given as an int, as text
 * or as junk. Every case builds a LayerSwitchRig, runs its action, and then checks the edited
 * layer, the tab face, the stored property, the attachment counts, and that no non-parameter
 * report was sent. expectEverythingEdits writes a layer's parameters and layer A's parameters,
 * then checks that the editor's bindings, selectors, pickers and step grid follow the edited
 * layer.
 */
#include "support/ProcessorHarness.h"
#include "ui/controls/ControlsTestSupport.h"
#include "ui/editor/EditorTestAccess.h"

#include <gtest/gtest.h>

// Switching the edited layer: from the tabs, at construction from the stored layer, and what
// every kind of control edits afterwards.

namespace
{
// A processor whose state holds "uiActiveLayer" (when given) before its editor is built.
struct LayerSwitchRig
{
    // Declared in this order so the access object goes first, then the editor, and the processor
    // last.
    OrvaneProcessor processor;
    std::unique_ptr<OrvaneEditor> editor;
    std::unique_ptr<EditorTestAccess> access;

    explicit LayerSwitchRig (const juce::var& storedLayer)
    {
        // A void value leaves the property unset, so the editor finds no stored layer.
        if (!storedLayer.isVoid())
            processor.apvts.state.setProperty ("uiActiveLayer", storedLayer, nullptr);
        editor.reset (static_cast<OrvaneEditor*> (processor.createEditor()));
        access = std::make_unique<EditorTestAccess> (EditorTestAccess{*editor});
    }

    juce::RangedAudioParameter& param (const juce::String& id)
    {
        auto* p = processor.apvts.getParameter (id);
        // Throws, so that a missing id fails with its name instead of dereferencing null.
        if (p == nullptr)
            throw std::runtime_error (("no parameter " + id).toStdString());
        return *p;
    }
    // Returns the plain value rather than the normalised one.
    float value (const juce::String& id) { return processor.apvts.getRawParameterValue (id)->load(); }
    int cycleLength (int layer)
    {
        return processor.layers[(size_t)layer]->getStepSequencer().cycleLength.load();
    }
    // Undoes until undo fails; it counts the steps and leaves the history empty.
    int undoSteps()
    {
        int steps = 0;
        while (processor.undo())
            ++steps;
        return steps;
    }
};

juce::String layerSwitchId (int layer, const juce::String& id)
{
    return layerPrefixFor (layer) + id;
}

// Every layered binding, selector, picker and the grid of the editor edit `layer`.
void expectEverythingEdits (LayerSwitchRig& rig, int layer, const char* name)
{
    auto& a = *rig.access;
    const auto layered = [&] (const juce::String& id) { return layerSwitchId (layer, id); };

    for (const auto& binding : a.sliderBindings())
    {
        const auto id = layered (binding.paramId);
        // Skips bindings with no layered twin, and bindings where that layer's id is the binding's
        // own id.
        if (rig.processor.apvts.getParameter (binding.paramId) == nullptr ||
            rig.processor.apvts.getParameter (id) == nullptr || id == binding.paramId)
            continue;
        auto& mine = rig.param (id);
        auto& layerOne = rig.param (binding.paramId);
        // The edited layer's value is written first and layer A's last, so a slider still attached
        // to layer A would show 0.2.
        mine.setValueNotifyingHost (0.7f);
        layerOne.setValueNotifyingHost (0.2f); // a stale attachment would show this
        EXPECT_NEAR (binding.slider->getValue(), mine.convertFrom0to1 (mine.getValue()), 1e-3)
            << name << " " << id;
    }
    for (const auto& [button, id] : a.buttonBindings())
    {
        // The same check for buttons: the edited layer's toggle is set on and layer A's off.
        if (layered (id) == id || rig.processor.apvts.getParameter (layered (id)) == nullptr)
            continue;
        rig.param (layered (id)).setValueNotifyingHost (1.0f);
        rig.param (id).setValueNotifyingHost (0.0f);
        EXPECT_TRUE (button->getToggleState()) << name << " " << id;
    }
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ (a.waveSelector (n).paramId, layered ("vco" + juce::String (n + 1) + "_wave")) << name;
    EXPECT_EQ (a.voiceModeSelector().paramId, layered ("voice_mode")) << name;
    EXPECT_EQ (a.glideModeSelector().paramId, layered ("glide_mode")) << name;
    // Every one of the 17 pickers must name an existing parameter that carries the layer's prefix.
    for (size_t k = 0; k < 17; ++k)
    {
        ASSERT_NE (a.layerPicker (k), nullptr) << name << " " << k;
        EXPECT_TRUE (a.layerPicker (k)->getParamId().startsWith (layerPrefixFor (layer))) << name << " " << k;
        EXPECT_TRUE (rig.processor.apvts.getParameter (a.layerPicker (k)->getParamId()) != nullptr)
            << name << " " << a.layerPicker (k)->getParamId();
    }
    // The grid must point at the edited layer's own sequencer.
    EXPECT_EQ (a.stepGrid()->stepData, &rig.processor.layers[(size_t)layer]->getStepSequencer()) << name;
}

juce::Colour layerTabFace (LayerSwitchRig& rig, int i)
{
    return rig.access->layerTab (i).findColour (juce::TextButton::buttonColourId);
}

// Tab faces for the layer being edited, a layer that is on, and a layer that is off.
const juce::Colour kEditedFace{0xFFD4A843}, kOnFace{0xFF45392A}, kOffFace{0xFF262320};
} // namespace

TEST (EditorLayerSwitch, PartCasesAsOneTable)
{
    struct Case
    {
        const char* name;
        juce::var stored;
        std::function<void (LayerSwitchRig&)> act;
        int expectedLayer;
        std::function<void (LayerSwitchRig&)> check;
    };

    // Stored values pick the starting layer: 2 and "2" give index 2, "abc" gives 0, and 9 is
    // clamped to 3, just as switchLayer clamps 7 to 3 and -2 to 0.
    const Case cases[] = {
        {"the edited tab does nothing, even switched off", juce::var(),
         [] (LayerSwitchRig& r)
         {
             r.param ("layer_enable").setValueNotifyingHost (0.0f);
             // Empties whatever undo history exists, so the final check sees only what the click
             // pushed.
             r.undoSteps();
             controls_testing::clickButton (r.access->layerTab (0));
         },
         0,
         [] (LayerSwitchRig& r)
         {
             EXPECT_EQ (r.value ("layer_enable"), 0.0f);
             EXPECT_FALSE (r.processor.undo());
         }},
        {"a switched-off layer is switched on in one undo step", juce::var(),
         [] (LayerSwitchRig& r) { controls_testing::clickButton (r.access->layerTab (2)); }, 2,
         [] (LayerSwitchRig& r)
         {
             EXPECT_EQ (r.value ("l3_layer_enable"), 1.0f);
             EXPECT_EQ (layerTabFace (r, 2), kEditedFace);
             EXPECT_EQ (layerTabFace (r, 0), kOnFace);
             EXPECT_EQ (layerTabFace (r, 1), kOffFace);
             EXPECT_EQ (r.undoSteps(), 1);
             EXPECT_EQ (r.value ("l3_layer_enable"), 0.0f);
         }},
        {"7 edits layer 4", juce::var(), [] (LayerSwitchRig& r) { r.access->switchLayer (7, false); }, 3,
         [] (LayerSwitchRig& r) { EXPECT_EQ (r.value ("l4_layer_enable"), 0.0f); }},
        {"-2 edits layer 1",
         juce::var(),
         [] (LayerSwitchRig& r)
         {
             r.access->switchLayer (1, false);
             r.access->switchLayer (-2, false);
         },
         0,
         {}},
        {"stored 2 edits layer 3 and leaves it off",
         juce::var (2),
         {},
         2,
         [] (LayerSwitchRig& r)
         {
             EXPECT_EQ (r.value ("l3_layer_enable"), 0.0f);
             expectEverythingEdits (r, 2, "stored 2");
         }},
        {"stored text 2 edits layer 3", juce::var ("2"), {}, 2, {}},
        {"stored abc edits layer 1", juce::var ("abc"), {}, 0, {}},
        {"stored 9 edits layer 4", juce::var (9), {}, 3, {}},
        {"a tab click re-aims everything", juce::var(),
         [] (LayerSwitchRig& r)
         {
             controls_testing::clickButton (r.access->layerTab (1));
             controls_testing::clickButton (r.access->layerTab (3));
         },
         3, [] (LayerSwitchRig& r) { expectEverythingEdits (r, 3, "tab D"); }},
        {"the filter caption follows before the switch returns",
         juce::var(),
         [] (LayerSwitchRig& r)
         {
             auto& type = r.param ("l3_filter_type");
             type.setValueNotifyingHost (type.convertTo0to1 (3.0f)); // BP
             r.access->switchLayer (2, false);
             EXPECT_EQ (r.access->cutoffKnob().caption, "CUTOFF BP");
             EXPECT_EQ (r.access->cutoffKnob().label.getText(), "CUTOFF BP");
         },
         2,
         {}},
        {"CYCLE shows the new length and writes none", juce::var(),
         [] (LayerSwitchRig& r)
         {
             // Layers A and C are given different lengths, so CYCLE must show each one on a switch
             // without writing to either.
             r.processor.layers[0]->getStepSequencer().cycleLength.store (16);
             r.processor.layers[2]->getStepSequencer().cycleLength.store (7);
             r.access->switchLayer (2, false);
         },
         2,
         [] (LayerSwitchRig& r)
         {
             EXPECT_EQ (r.access->cycleSlider().getValue(), 7.0);
             EXPECT_EQ (r.cycleLength (0), 16);
             EXPECT_EQ (r.cycleLength (2), 7);
             r.access->switchLayer (0, false);
             EXPECT_EQ (r.access->cycleSlider().getValue(), 16.0);
             EXPECT_EQ (r.cycleLength (2), 7);
         }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LayerSwitchRig rig (c.stored);
        // Counts non-parameter reports; a layer switch must send none.
        struct Reports : juce::AudioProcessorListener
        {
            int nonParameter = 0;
            void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
            void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& d) override
            {
                nonParameter += d.nonParameterStateChanged ? 1 : 0;
            }
        } reports;
        rig.processor.addListener (&reports);
        if (c.act)
            c.act (rig);
        EXPECT_EQ (rig.access->activeLayer(), c.expectedLayer);
        // A switch re-aims the attachments without changing their number.
        EXPECT_EQ (rig.access->sliderAttachmentCount(), 111u);
        EXPECT_EQ (rig.access->buttonAttachmentCount(), 22u);
        EXPECT_EQ (layerTabFace (rig, c.expectedLayer), kEditedFace);
        // The switch stores the edited layer in the state's "uiActiveLayer" property; an absent
        // property reads as 0.
        EXPECT_EQ ((int)rig.processor.apvts.state.getProperty ("uiActiveLayer", 0), c.expectedLayer);
        EXPECT_EQ (reports.nonParameter, 0); // no step state written
        if (c.check)
            c.check (rig);
        rig.processor.removeListener (&reports);
    }
}

TEST (EditorLayerSwitch, TabsKnowTheirLayerSwitchAndShowWhichLayersAreOn)
{
    LayerSwitchRig rig (juce::var{});
    for (int i = 0; i < 4; ++i)
    {
        // Each tab reads its layer's switch directly from the parameter's own raw value.
        EXPECT_NE (rig.access->layerEnableValue (i), nullptr);
        EXPECT_EQ (rig.access->layerEnableValue (i),
                   rig.processor.apvts.getRawParameterValue (layerSwitchId (i, "layer_enable")));
        // On a fresh editor only layer A is edited; the other three are off.
        EXPECT_EQ (layerTabFace (rig, i), i == 0 ? kEditedFace : kOffFace) << i;
        // The text colour is the same whether the tab is toggled or not.
        EXPECT_EQ (rig.access->layerTab (i).findColour (juce::TextButton::textColourOffId),
                   rig.access->layerTab (i).findColour (juce::TextButton::textColourOnId));
    }
    EXPECT_TRUE (rig.access->layerTab (0).onPopupMenu) << "the copy and paste menu";
}
