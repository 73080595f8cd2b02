/*
 * Checks the three overlay panels (matrix, layer mixer, master) the editor opens. panelCases pairs
 * each panel with its opening button so the first two tests run the same checks over all three,
 * and panelIsOnTop reads z-order from the editor's child list. Later tests drive the mixer's
 * callbacks and check the edited layer, the effect tabs, the master panel, the layer-3 switch and
 * the undo stack together. A layer switch is checked to repaint the visible mixer whole, and the
 * matrix rows to rebind to the edited layer's parameters.
 */
#include "support/RepaintRecorder.h"
#include "ui/controls/ControlsTestSupport.h"
#include "ui/controls/look/LookHintKeys.h"
#include "ui/editor/EditorTestAccess.h"

#include <gtest/gtest.h>

// The three overlay panels the editor opens: built hidden over the whole editor, shown and hidden
// by their buttons, the mixer's callbacks, the matrix following the edited layer.

namespace
{
// One panel under test: a name for the trace, a pointer getter so a missing panel fails an
// assertion instead of crashing, and the button that toggles it.
struct PanelCase
{
    const char* name;
    std::function<juce::Component*(EditorTestAccess&)> panel;
    std::function<juce::Button&(EditorTestAccess&)> button;
};

std::vector<PanelCase> panelCases()
{
    return {
        {"MTX", [] (EditorTestAccess& a) -> juce::Component* { return a.matrixPanel(); },
         [] (EditorTestAccess& a) -> juce::Button& { return a.mtxButton(); }},
        {"LAYERS", [] (EditorTestAccess& a) -> juce::Component* { return a.mixerPanel(); },
         [] (EditorTestAccess& a) -> juce::Button& { return a.layersButton(); }},
        {"MASTER", [] (EditorTestAccess& a) -> juce::Component* { return a.masterPanel(); },
         [] (EditorTestAccess& a) -> juce::Button& { return a.masterTextButton(); }},
    };
}

// Whether no child of the editor but the panel lies above it.
bool panelIsOnTop (OrvaneEditor& editor, juce::Component& panel)
{
    // JUCE keeps children back to front, so the last child is the frontmost one.
    return editor.getChildren().getLast() == &panel;
}

juce::Colour textButtonColour (juce::TextButton& b, int id)
{
    return b.findColour (id);
}
} // namespace

// These checks cover construction state only; each panel must start hidden, fill the editor and
// sit above the overlay.
TEST (EditorPanels, BuiltHiddenOverTheWholeEditorAboveEverythingElse)
{
    EditorRig rig;
    auto& a = rig.access;
    // The resize comes first so the bounds check proves the panels follow the editor's size. The
    // scale is the smaller quotient: 1383 / 1064 ≈ 1.2998 and 1037 / 798 ≈ 1.2995, so the height
    // one wins.
    rig.editor->setSize (1383, 1037);

    for (const auto& c : panelCases())
    {
        SCOPED_TRACE (c.name);
        auto* panel = c.panel (a);
        ASSERT_NE (panel, nullptr);
        EXPECT_FALSE (panel->isVisible());
        EXPECT_TRUE (panel->isAlwaysOnTop());
        EXPECT_EQ (panel->getParentComponent(), rig.editor.get());
        EXPECT_EQ (panel->getBounds(), rig.editor->getLocalBounds());
        EXPECT_EQ (c.button (a).getParentComponent(), &a.canvas());
        // A higher child index than the overlay means the panel is drawn over it.
        EXPECT_GT (rig.editor->getIndexOfChildComponent (panel),
                   rig.editor->getIndexOfChildComponent (&a.overlay()));
    }

    EXPECT_EQ (a.layersButton().getComponentID(), "LAYERS_BTN");
    // (MASTER's text colours are the dark area's and the refresh tick's.)
    for (auto id : {juce::TextButton::textColourOffId, juce::TextButton::textColourOnId})
        EXPECT_EQ (textButtonColour (a.mtxButton(), id), juce::Colour (0xFFFFFFFF));
    EXPECT_EQ (textButtonColour (a.mtxButton(), juce::TextButton::buttonColourId), juce::Colour (0xFF302C28));
    EXPECT_EQ (textButtonColour (a.masterTextButton(), juce::TextButton::buttonColourId),
               juce::Colour (0xFF302C28));
    EXPECT_TRUE (LookHintKeys::dark.of (a.masterTextButton()));

    // The master panel is laid out in design units at the editor's scale.
    auto& master = *a.masterPanel();
    EXPECT_FLOAT_EQ (master.scale, 1037.0f / 798.0f);
    EXPECT_EQ (std::tuple (master.designWidth, master.designHeight, master.tabX, master.tabPitch, master.tabY,
                           master.tabHeight, master.contentX, master.contentY, master.frameX,
                           master.frameWidth),
               std::tuple (1064, 798, 39, 123, 629, 20, 39, 656, 31, 1002));
    EXPECT_EQ (master.currentTab, 0);

    // The seven master switches the MASTER light reads, in unit order.
    const char* ids[] = {"m_eq_on",    "m_od_on",    "m_dist_on",  "m_chorus_on",
                         "m_vinyl_on", "m_delay_on", "m_reverb_on"};
    // Pointer equality proves the light reads the processor's live atomics and not copies.
    for (size_t i = 0; i < 7; ++i)
    {
        EXPECT_NE (a.masterFxOnValues()[i], nullptr) << ids[i];
        EXPECT_EQ (a.masterFxOnValues()[i], rig.processor.apvts.getRawParameterValue (ids[i])) << ids[i];
    }
}

// Each panel gets a fresh rig so visibility and z-order left by one case cannot affect the next.
TEST (EditorPanels, EachButtonShowsItsPanelOnTopAndHidesItAgain)
{
    for (const auto& c : panelCases())
    {
        SCOPED_TRACE (c.name);
        EditorRig rig;
        auto& a = rig.access;
        auto& panel = *c.panel (a);
        auto& button = c.button (a);
        rig.editor->setVisible (true);

        // Another panel open and in front first: the new one goes above it, the other stays open.
        auto* other = &panel == a.masterPanel() ? (juce::Component*)a.matrixPanel() : a.masterPanel();
        other->setVisible (true);
        other->toFront (false);
        ASSERT_FALSE (panelIsOnTop (*rig.editor, panel));

        controls_testing::clickButton (button);
        EXPECT_TRUE (panel.isVisible());
        EXPECT_TRUE (panelIsOnTop (*rig.editor, panel));
        EXPECT_TRUE (other->isVisible());

        // A second toggle hides it (still brought to the front).
        button.onClick();
        EXPECT_FALSE (panel.isVisible());
        EXPECT_TRUE (panelIsOnTop (*rig.editor, panel));
        EXPECT_TRUE (other->isVisible());
    }
}

TEST (EditorPanels, MixerCallbacksSwitchLayersAndOpenEffectPages)
{
    struct Case
    {
        const char* name;
        std::function<void (LayerMixerPanel&)> act;
        // Layers are zero-based here, so layer 2 is the one whose parameters carry the "l3_"
        // prefix.
        int layer;     // edited afterwards
        int frontTab;  // the front panel's selected effect tab
        int masterTab; // -1: the master panel hidden
        bool l3SwitchedOn;
        bool mixerCloses;
    };
    const Case cases[] = {
        {"a strip click edits its layer and switches it on",
         [] (LayerMixerPanel& m)
         {
             // The centre of column 2 is a point inside that strip, so the mouse-down goes to
             // layer 2.
             const auto centre = m.layerColumn (2).getCentre().toFloat();
             m.mouseDown (controls_testing::mouseEvent (m, centre));
         },
         2, 0, -1, true, false},
        {"the edited layer's strip changes nothing", [] (LayerMixerPanel& m) { m.onSelectLayer (0); }, 0, 0,
         -1, false, false},
        {"a layer's unit opens its page on that layer", [] (LayerMixerPanel& m) { m.onOpenFx (2, 5); }, 2, 5,
         -1, true, true},
        {"a master unit opens the master panel on it", [] (LayerMixerPanel& m) { m.onOpenFx (-1, 3); }, 0, 0,
         3, false, true},
        {"a master unit below 0 opens EQ", [] (LayerMixerPanel& m) { m.onOpenFx (-1, -1); }, 0, 0, 0, false,
         true},
        {"a master unit above 6 opens REVERB", [] (LayerMixerPanel& m) { m.onOpenFx (-1, 9); }, 0, 0, 6,
         false, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EditorRig rig;
        auto& a = rig.access;
        auto& mixer = *a.mixerPanel();
        auto& master = *a.masterPanel();
        rig.editor->setVisible (true);
        // Tab 1 is set first so the cases that open the master panel must visibly change its tab.
        // Opening the matrix before the mixer leaves another panel in front that MASTER has to
        // rise above.
        master.selectTab (1);
        a.mtxButton().onClick(); // the master panel must come above it
        a.layersButton().onClick();
        ASSERT_TRUE (mixer.isVisible());
        // Only the undo steps made by the action are counted; switching layer 3 on is expected to
        // add exactly one.
        rig.processor.undoHistory.undoStack.clear();

        c.act (mixer);

        EXPECT_EQ (a.activeLayer(), c.layer);
        EXPECT_EQ (mixer.getActiveLayer(), c.layer);
        EXPECT_EQ (a.selectedFxTab(), c.frontTab);
        EXPECT_EQ (rig.processor.apvts.getRawParameterValue ("l3_layer_enable")->load(),
                   c.l3SwitchedOn ? 1.0f : 0.0f);
        EXPECT_EQ (rig.processor.undoHistory.undoStack.size(), c.l3SwitchedOn ? 1u : 0u);
        EXPECT_EQ (mixer.isVisible(), !c.mixerCloses);
        EXPECT_EQ (master.isVisible(), c.masterTab >= 0);
        if (c.masterTab >= 0)
        {
            EXPECT_EQ (master.currentTab, c.masterTab);
            EXPECT_TRUE (panelIsOnTop (*rig.editor, master));
            // Shown again when already shown: the tab changes, the panel stays.
            mixer.onOpenFx (-1, 0);
            EXPECT_TRUE (master.isVisible());
            EXPECT_EQ (master.currentTab, 0);
        }
    }
}

TEST (EditorPanels, AVisibleMixerIsRepaintedByALayerSwitch)
{
    EditorRig rig;
    auto& mixer = *rig.access.mixerPanel();
    rig.editor->setVisible (true);
    mixer.setVisible (true);
    RepaintRecorder repaints (mixer);

    rig.access.switchLayer (1, false);
    // The union must equal the mixer's whole bounds, so a repaint of only part of the strips
    // fails.
    EXPECT_EQ (repaints.unionOfAreas(), mixer.getLocalBounds());
}

TEST (EditorPanels, MatrixRowsFollowTheEditedLayerFromConstruction)
{
    // The editor is built by hand, not by EditorRig, so "uiActiveLayer" is already set when the
    // editor is constructed; this shows the rows take the stored layer from the start.
    OrvaneProcessor processor;
    processor.apvts.state.setProperty ("uiActiveLayer", 1, nullptr);
    std::unique_ptr<OrvaneEditor> editor (static_cast<OrvaneEditor*> (processor.createEditor()));
    EditorTestAccess a{*editor};
    auto& matrix = *a.matrixPanel();

    const auto expectRowsOn = [&] (const juce::String& prefix)
    {
        for (int n = 1; n <= ModMatrixPanel::numRows; ++n)
        {
            auto& row = matrix.rows[(size_t)n - 1];
            const auto stem = prefix + "mod" + juce::String (n);
            EXPECT_EQ (row.source->getParamId(), stem + "_src");
            EXPECT_EQ (row.destination->getParamId(), stem + "_dest");
            ASSERT_NE (row.amountAttachment, nullptr) << n;

            // The knob edits this layer's amount and no other, and shows it as a percentage.
            auto& amount = *processor.apvts.getParameter (stem + "_amt");
            // Amount 0.5 appears as "50%", and typed "-25" becomes -0.25, so the text is the value
            // times 100.
            amount.setValueNotifyingHost (amount.convertTo0to1 (0.5f));
            EXPECT_EQ (row.amount->slider.getTextFromValue (row.amount->slider.getValue()), "50%") << stem;
            row.amount->slider.setValue (row.amount->slider.getValueFromText ("-25"),
                                         juce::sendNotificationSync);
            EXPECT_FLOAT_EQ (amount.convertFrom0to1 (amount.getValue()), -0.25f) << stem;
        }
    };

    EXPECT_EQ (a.activeLayer(), 1);
    expectRowsOn ("l2_");
    // Layer 0's ids have no prefix, so "mod1_amt" staying at 0 shows the writes reached layer 1's
    // parameters only.
    EXPECT_EQ (processor.apvts.getRawParameterValue ("mod1_amt")->load(), 0.0f) << "layer 1 untouched";

    a.switchLayer (3, false);
    expectRowsOn ("l4_");
    // Switching back to layer 0 checks that the empty prefix is bound again after the prefixed
    // ones.
    a.switchLayer (0, false);
    expectRowsOn ("");
}
