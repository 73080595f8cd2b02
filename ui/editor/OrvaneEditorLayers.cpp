// OrvaneEditor: switching the edited layer and colouring the layer tabs.

#include "ui/editor/OrvaneEditor.h"

#include "params/OrvaneParameters.h"
#include "processor/OrvaneProcessor.h"

namespace
{
// A tab's fill and its text colour, chosen as one pair by updateLayerTabStyles.
struct TabColours
{
    juce::Colour button, text;
};

// The colours of the tab of the layer being edited, whatever its enable state.
const TabColours kEditedTab{juce::Colour (0xFFD4A843), juce::Colour (0xFF1A1713)};
// The colours of a layer that is on but not being edited.
const TabColours kLayerOnTab{juce::Colour (0xFF45392A), juce::Colour (0xFFEADFC6)};
// The colours of a layer that is neither edited nor shown as on.
const TabColours kLayerOffTab{juce::Colour (0xFF262320), juce::Colour (0xFF5A544B)};

// The layer-1 IDs of the choice pickers, in the order a switch re-aims them.
constexpr const char* kPickerIds[] = {
    "lfo1_wave",      "lfo1_note",   "lfo2_wave",  "lfo2_note",   "noise_type",           "od_mode",
    "chorus_mode",    "delay_mode",  "delay_note", "reverb_mode", "reverb_shimmer_pitch", "arp_vel_mode",
    "arp_latch_mode", "arp_pattern", "arp_rate",   "arp_octaves", "mod_wheel_dest"};

// Re-aims a selector that holds its own attachment; the new attachment shows the parameter's
// value at once.
template <typename Selector> void reaimSelector (Selector* selector, const juce::String& id)
{
    // A null selector, or one already on this id, is left alone, so its attachment is not rebuilt
    // and no initial update is sent.
    if (selector == nullptr || selector->paramId == id)
        return;
    // The old attachment is released before paramId changes, so the selector is never bound to two
    // parameters at once.
    selector->attachment.reset();
    selector->paramId = id;
    selector->makeAttachment();
    // makeAttachment may leave no attachment; the selector then stays unbound and nothing is sent.
    if (selector->attachment != nullptr)
        selector->attachment->sendInitialUpdate();
}
} // namespace

// Gives every layer tab a neutral colour until updateLayerTabStyles recolours it. A click selects
// that layer and turns it on if it is off. A popup opens the copy and paste menu. The tab is added
// to the design canvas so it scales with the layout.
void OrvaneEditor::wireLayerTabs()
{
    for (size_t i = 0; i < layerTabs.size(); ++i)
    {
        auto& tab = layerTabs[i];
        tab.setColour (juce::TextButton::buttonColourId, juce::Colour (0xFF302C28));
        tab.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
        tab.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
        // The index is captured by value, so each tab's callbacks keep their own layer after the
        // loop moves on.
        const int layer = (int)i;
        tab.onClick = [this, layer] { setActiveLayer (layer, true); };
        tab.onPopupMenu = [this, layer] { showLayerTabMenu (layer); };
        designCanvas.addAndMakeVisible (tab);
        // getRawParameterValue gives nullptr for an id the tree does not have, so an entry here
        // may be null.
        layerEnableValues[i] =
            processorRef.apvts.getRawParameterValue (layerPrefixFor (layer) + "layer_enable");
    }
}

// Restores the edited layer saved by setActiveLayer. It passes false, so restoring never turns the
// layer on.
void OrvaneEditor::restoreActiveLayer()
{
    // Read through its leading digits: a state restored from XML holds the number as text.
    const auto stored = processorRef.apvts.state.getProperty ("uiActiveLayer", 0).toString().getIntValue();
    // A missing property, a stored 0 and text with no leading digits all give 0 and leave the
    // layer as it is. Any other number is clamped by setActiveLayer, so 7 selects layer 3.
    if (stored != 0)
        setActiveLayer (stored, false);
}

// Built on each call from the editor's picker members, in the same order as kPickerIds. An entry
// is null when its picker was not built.
StepPickerBox* OrvaneEditor::layerPicker (size_t index)
{
    StepPickerBox* pickers[] = {
        lfoSections[0].wave.get(), lfoSections[0].note.get(), lfoSections[1].wave.get(),
        lfoSections[1].note.get(), noiseTypePicker.get(),     odModeBox.get(),
        chorusModeBox.get(),       delayModeBox.get(),        delayNoteBox.get(),
        reverbModeBox.get(),       shimmerPitchBox.get(),     arpVelocityModePicker.get(),
        arpLatchModePicker.get(),  arpPatternPicker.get(),    arpRatePicker.get(),
        arpOctavePicker.get(),     modDestPicker.get()};
    // Keeps the two lists the same length at compile time; their order still has to be matched by
    // hand.
    static_assert (std::size (pickers) == std::size (kPickerIds));
    // An index past the 17 entries gives nullptr, the same as a picker not built.
    return index < std::size (pickers) ? pickers[index] : nullptr;
}

// Re-aims every control on the layer-1 ids to the chosen layer's parameters, then refreshes the
// step grid, captions, tabs and mixer, and stores the choice in the state tree.
void OrvaneEditor::setActiveLayer (int layer, bool enableIfOff)
{
    // Out-of-range layers are clamped, so -1 edits layer 0 and 5 edits layer 3.
    const int l = juce::jlimit (0, 3, layer);
    // Choosing the layer already being edited does nothing, not even the enableIfOff step below.
    if (l == activeLayer)
        return;
    activeLayer = l;

    // Every binding is re-made on the new layer's parameter, the last made going first.
    while (!sliderAttachments.empty())
        sliderAttachments.pop_back();
    // Every old attachment is gone before any new one is made, so no control is bound twice.
    while (!buttonAttachments.empty())
        buttonAttachments.pop_back();

    for (auto& binding : sliderBindings)
    {
        // layerParamId maps the layer-1 id to the now-active layer's id.
        attachSlider (*binding.slider, layerParamId (binding.paramId));
        // When a binding has postBind, it runs instead of updateText.
        if (binding.postBind)
            binding.postBind (*binding.slider);
        else
            binding.slider->updateText();
    }
    for (auto& [button, id] : buttonBindings)
    {
        const auto newId = layerParamId (id);
        // A button whose layered id has no parameter gets no attachment and stays unbound.
        if (processorRef.apvts.getParameter (newId) != nullptr)
            buttonAttachments.push_back (
                std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (processorRef.apvts,
                                                                                        newId, *button));
    }

    // n runs 1 to 3 for the ids "vco1_wave" to "vco3_wave" and indexes the sections from 0.
    for (int n = 1; n <= 3; ++n)
        reaimSelector (vcoSections[(size_t)n - 1].wave.get(),
                       layerParamId ("vco" + juce::String (n) + "_wave"));

    // Null pickers are skipped; every built picker is pointed at this layer's version of its id.
    for (size_t k = 0; k < std::size (kPickerIds); ++k)
        if (auto* picker = layerPicker (k))
            picker->setParamId (layerParamId (kPickerIds[k]));

    reaimSelector (voiceModeSelector.get(), layerParamId ("voice_mode"));
    reaimSelector (glideModeSelector.get(), layerParamId ("glide_mode"));
    reaimMatrixRows();

    // Only tab clicks pass true; a restore never changes a parameter here.
    if (enableIfOff)
        if (auto* enable = processorRef.apvts.getParameter (layerPrefix() + "layer_enable"))
            if (enable->getValue() < 0.5f) // a value that is not a number changes nothing
            {
                // The gesture around the change makes the host see a single edit.
                enable->beginChangeGesture();
                enable->setValueNotifyingHost (1.0f);
                enable->endChangeGesture();
                // Set here so the tab colour chosen below already shows the layer as on.
                layerEnabledShown[(size_t)l] = true;
            }

    if (stepGrid != nullptr)
    {
        // The grid is pointed at the new layer's pattern, which no attachment carries.
        stepGrid->stepData = &activeStepSequencer();
        stepGrid->repaint();
    }
    // dontSendNotification keeps the slider's listeners quiet, so showing the layer's cycle length
    // does not write it back.
    cycleSlider.setValue ((double)activeStepSequencer().cycleLength.load(), juce::dontSendNotification);

    for (auto& refresh : captionRefreshers)
        refresh();
    // Runs after activeLayer changes, so the new layer gets the edited colours.
    updateLayerTabStyles();
    // The mixer's strips show the edited layer through its callback.
    if (layerMixerPanel != nullptr && layerMixerPanel->isVisible())
        layerMixerPanel->repaint();

    // Written after every other step; restoreActiveLayer reads it back later.
    processorRef.apvts.state.setProperty ("uiActiveLayer", l, nullptr);
    repaint();
}

// Each tab takes the first colours that apply: edited, then shown as on, then off. With layer 2
// edited and layerEnabledShown {on, off, on, on}, tabs 0 and 3 are on, tab 1 is off and tab 2 is
// edited.
void OrvaneEditor::updateLayerTabStyles()
{
    for (size_t i = 0; i < layerTabs.size(); ++i)
    {
        const auto& colours = (int)i == activeLayer  ? kEditedTab
                              : layerEnabledShown[i] ? kLayerOnTab
                                                     : kLayerOffTab;
        auto& tab = layerTabs[i];
        tab.setColour (juce::TextButton::buttonColourId, colours.button);
        tab.setColour (juce::TextButton::textColourOffId, colours.text);
        tab.setColour (juce::TextButton::textColourOnId, colours.text);
        tab.repaint();
    }
}

namespace
{
// Maps 0 to 3 onto "A" to "D". Out-of-range values are clamped, so 5 gives "D" and -1 gives "A".
juce::String layerLetter (int layer)
{
    return juce::String::charToString ((juce::juce_wchar) ('A' + juce::jlimit (0, 3, layer)));
}

// Non-zero ids, since showMenuAsync reports 0 when the menu is dismissed.
constexpr int kCopyItem = 1, kPasteItem = 2;
} // namespace

// With a clip copied from layer 0, the menu for layer 2 reads "Paste to Layer C (from A)". Without
// a clip the paste item is shown but disabled.
juce::PopupMenu OrvaneEditor::makeLayerTabMenu (int layer)
{
    const auto& clip = processorRef.layerClipboard;
    auto pasteText = "Paste to Layer " + layerLetter (layer);
    if (clip.hasClip)
        pasteText << " (from " << layerLetter (clip.sourceLayer) << ")";

    juce::PopupMenu menu;
    menu.addItem (kCopyItem, "Copy Layer " + layerLetter (layer), true, false);
    menu.addItem (kPasteItem, pasteText, clip.hasClip, false);
    // Menus take no look from their target, so the editor's is set on the menu itself.
    menu.setLookAndFeel (&lookAndFeel);
    return menu;
}

void OrvaneEditor::showLayerTabMenu (int layer)
{
    const int l = juce::jlimit (0, 3, layer);
    // The menu's callback runs after the menu closes, when the editor may already be gone; the
    // SafePointer then reads as null.
    juce::Component::SafePointer<OrvaneEditor> editor (this);
    makeLayerTabMenu (l).showMenuAsync (
        juce::PopupMenu::Options().withTargetComponent (&layerTabs[(size_t)l]),
        [editor, l] (int result) { layerTabMenuChosen (editor, l, result); });
}

// Takes the editor by SafePointer and returns when it has been deleted. The layer is clamped again
// before use.
void OrvaneEditor::layerTabMenuChosen (juce::Component::SafePointer<OrvaneEditor> editor, int layer,
                                       int result)
{
    if (editor == nullptr)
        return;

    const int l = juce::jlimit (0, 3, layer);
    // A result of 0 (dismissed), or any other id, does nothing.
    if (result == kCopyItem)
        editor->processorRef.copyLayer (l);
    else if (result == kPasteItem)
        editor->pasteIntoLayer (l);
}

void OrvaneEditor::pasteIntoLayer (int layer)
{
    // Guards direct callers too, not only the disabled menu item.
    if (!processorRef.layerClipboard.hasClip)
        return;
    processorRef.pasteLayer (layer);

    // The pattern and the cycle length came with the paste, outside any attachment.
    if (layer != activeLayer)
        return;
    // The grid already points at the active layer's data, so a repaint is enough.
    if (stepGrid != nullptr)
        stepGrid->repaint();
    cycleSlider.setValue ((double)activeStepSequencer().cycleLength.load(), juce::dontSendNotification);
}
