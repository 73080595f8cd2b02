// OrvaneEditor: the three overlay panels (modulation matrix, layer mixer, master effects) and the
// buttons that show them. The panels build their own contents; the editor creates them hidden,
// wires their callbacks and lays them over its whole area (OrvaneEditorLayout.cpp).

#include "ui/editor/OrvaneEditor.h"

#include "processor/OrvaneProcessor.h"
#include "ui/controls/look/LookHintKeys.h"

namespace
{
const juce::Colour kButtonFace{0xFF302C28};
const juce::Colour kMasterUnlitText{0xFFD4A843};

// The master switches the MASTER button's light reads, in effect-unit order.
constexpr const char* kMasterSwitchIds[] = {"m_eq_on",    "m_od_on",    "m_dist_on",  "m_chorus_on",
                                            "m_vinyl_on", "m_delay_on", "m_reverb_on"};
} // namespace

void OrvaneEditor::togglePanel (juce::Component* panel)
{
    if (panel == nullptr)
        return;
    panel->setVisible (!panel->isVisible());
    panel->toFront (false);
}

void OrvaneEditor::createMatrixPanel()
{
    mtxButton.setColour (juce::TextButton::buttonColourId, kButtonFace);
    mtxButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    mtxButton.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    mtxButton.onClick = [this] { togglePanel (modMatrixPanel.get()); };
    designCanvas.addAndMakeVisible (mtxButton);

    // Built on layer 1's rows; a restored layer re-points them at the end of construction.
    modMatrixPanel = std::make_unique<ModMatrixPanel> (processorRef.apvts, nullptr);
    modMatrixPanel->setAlwaysOnTop (true);
    addChildComponent (*modMatrixPanel);
}

void OrvaneEditor::createLayerMixer()
{
    layersButton.onClick = [this] { togglePanel (layerMixerPanel.get()); };
    layersButton.setComponentID ("LAYERS_BTN");
    designCanvas.addAndMakeVisible (layersButton);

    layerMixerPanel = std::make_unique<LayerMixerPanel> (processorRef, nullptr);
    layerMixerPanel->onSelectLayer = [this] (int layer) { setActiveLayer (layer, true); };
    layerMixerPanel->getActiveLayer = [this] { return activeLayer; };
    layerMixerPanel->onOpenFx = [this] (int layer, int fx) { openFxFromMixer (layer, fx); };
    addChildComponent (*layerMixerPanel);
}

void OrvaneEditor::createMasterPanel()
{
    masterFxPanel = std::make_unique<MasterFxPanel> (processorRef.apvts, nullptr);
    masterFxPanel->setAlwaysOnTop (true);
    addChildComponent (*masterFxPanel);

    LookHintKeys::dark.set (masterButton, true);
    masterButton.setColour (juce::TextButton::buttonColourId, kButtonFace);
    masterButton.setColour (juce::TextButton::textColourOffId, kMasterUnlitText);
    masterButton.setColour (juce::TextButton::textColourOnId, kMasterUnlitText);
    masterButton.onClick = [this] { togglePanel (masterFxPanel.get()); };
    designCanvas.addAndMakeVisible (masterButton);
}

void OrvaneEditor::findMasterFxSwitches()
{
    for (size_t i = 0; i < masterFxOnValues.size(); ++i)
        masterFxOnValues[i] = processorRef.apvts.getRawParameterValue (kMasterSwitchIds[i]);
}

void OrvaneEditor::openFxFromMixer (int layer, int fx)
{
    layerMixerPanel->setVisible (false);

    if (layer != -1)
    {
        setActiveLayer (layer, true);
        selectFxTab (fx);
        return;
    }

    if (masterFxPanel == nullptr)
        return;
    masterFxPanel->setVisible (true);
    masterFxPanel->selectTab (juce::jlimit (0, MasterFxPanel::numTabs - 1, fx));
    masterFxPanel->toFront (false);
}

void OrvaneEditor::reaimMatrixRows()
{
    if (modMatrixPanel == nullptr)
        return;

    const auto prefix = layerPrefix();
    for (int n = 1; n <= ModMatrixPanel::numRows; ++n)
    {
        auto& row = modMatrixPanel->rows[(size_t)n - 1];
        const auto stem = prefix + "mod" + juce::String (n);

        row.amountAttachment.reset();
        row.source->setParamId (stem + "_src");
        row.destination->setParamId (stem + "_dest");

        // A missing amount leaves the knob unattached, editing nothing.
        auto& slider = row.amount->slider;
        if (modMatrixPanel->apvts.getParameter (stem + "_amt") != nullptr)
            row.amountAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
                modMatrixPanel->apvts, stem + "_amt", slider);
        ModMatrixPanel::applyAmtTextFunctions (slider);
        slider.updateText();
    }
}

juce::Component* OrvaneEditor::openKeyOverlayFocusTarget()
{
    // The front-most open one: the editor's children are in z-order, the last in front.
    for (int i = getNumChildComponents(); --i >= 0;)
    {
        auto* child = getChildComponent (i);
        if (!child->isShowing())
            continue;
        if (child == &presetBrowser)
            return &presetBrowser.listBox;
        if (child == savePanel.get())
            return &savePanel->nameEditor;
        if (child == initConfirmPanel.get() || child == updateCheckPanel.get())
            return child;
    }
    return nullptr;
}

void OrvaneEditor::globalFocusChanged (juce::Component* focused)
{
    // Only focus that went back to the window around the editor is handed on.
    if (focused == nullptr || !focused->isParentOf (this))
        return;

    if (auto* target = openKeyOverlayFocusTarget())
        target->grabKeyboardFocus();
}
