/*
 * Reaches into an OrvaneEditor's private members so tests can read, set and drive them directly.
 * EditorTestAccess holds only a reference to one editor and returns the editor's own objects by
 * reference or raw pointer, so what a test changes through it changes the live editor. EditorRig
 * builds the processor, its editor and an access object in that order and owns the first two.
 * panelControls gathers every user-worked control under a stable string name for tests that walk
 * the whole panel.
 */
#pragma once

#include "processor/OrvaneProcessor.h"
#include "ui/editor/OrvaneEditor.h"

#include <map>
#include <memory>
#include <stdexcept>

// The editor's inside, for its tests only.
struct EditorTestAccess
{
    // Not owned: the access object must not be used after the editor it refers to is destroyed.
    OrvaneEditor& e;

    juce::Component& canvas() { return e.designCanvas; }
    juce::Component& overlay() { return e.renderedOverlay; }
    juce::Rectangle<float> darkArea() const { return e.darkAreaBounds; }
    const std::array<juce::Rectangle<float>, 3>& sectionHeaders() const { return e.sectionHeaderBounds; }
    juce::ToggleButton& editToggle() { return e.arpEditToggle; }
    // Writes the field only; switchLayer below goes through the editor's own setActiveLayer and
    // whatever that does besides.
    void setActiveLayer (int layer) { e.activeLayer = layer; }

    const std::vector<OrvaneEditor::SliderBinding>& sliderBindings() const { return e.sliderBindings; }
    const std::vector<std::pair<juce::Button*, juce::String>>& buttonBindings() const
    {
        return e.buttonBindings;
    }
    size_t sliderAttachmentCount() const { return e.sliderAttachments.size(); }
    size_t buttonAttachmentCount() const { return e.buttonAttachments.size(); }
    std::vector<std::function<void()>>& captionRefreshers() { return e.captionRefreshers; }
    // Returns by value whatever the editor's filterMenuHandler() builds at the time of the call.
    std::function<void (int)> filterMenuHandler() { return e.filterMenuHandler(); }

    OrvaneKnob& eqKnob (int i)
    {
        // Index 0 to 4 picks low cut, low, mid, high, high cut in that order; any other index
        // reads outside the array.
        OrvaneKnob* knobs[] = {&e.eqLoCutKnob, &e.eqLoKnob, &e.eqMidKnob, &e.eqHiKnob, &e.eqHiCutKnob};
        return *knobs[i];
    }
    OrvaneKnob& cutoffKnob() { return e.cutoffKnob; }
    OrvaneKnob& characterKnob() { return e.characterKnob; }
    OrvaneKnob& detuneKnob() { return e.detuneKnob; }
    OrvaneKnob& odDriveKnob() { return e.odDriveKnob; }
    OrvaneKnob& arpNoteLengthKnob() { return e.arpNoteLengthKnob; }
    OrvaneKnob& volKnob() { return e.volKnob; }
    juce::Label& noAudioNotice() { return e.noAudioNotice; }
    juce::Label& cycleLabel() { return e.cycleLabel; }
    juce::Label& stepArpLabel() { return e.stepArpLabel; }
    juce::ToggleButton& arpLatchToggle() { return e.arpLatchToggle; }
    juce::Slider& noisePitchBox() { return e.noisePitchBox; }
    juce::Slider& bendRangeBox() { return e.bendRangeBox; }
    juce::Slider& transposeBox() { return e.transposeBox; }
    OrvaneKeyboard& keyboard() { return e.keyboard; }
    juce::Component& pitchWheel() { return e.pitchWheel; }
    juce::Component& modWheel() { return e.modWheel; }
    juce::Label& pitchWheelLabel() { return e.pitchWheelLabel; }
    juce::Label& modWheelLabel() { return e.modWheelLabel; }
    // Unchecked index: k must lie within the editor's fxTabs.
    OrvaneEditor::DraggableFxTab& fxTab (int k) { return e.fxTabs[(size_t)k]; }
    juce::Button& updateHitArea() { return e.updateHitArea; }
    // Non-owning; null whenever the editor holds no panel.
    UpdateCheckPanel* updateCheckPanel() { return e.updateCheckPanel.get(); }

    // Effect tabs and pages.
    int selectedFxTab() const { return e.selectedFxTab; }
    // Forwards to the editor's selectFxTab, unlike selectedFxTab above, which only reads the
    // field.
    void selectFxTab (int unit) { e.selectFxTab (unit); }
    const std::array<int, 7>& fxTabOrderShown() const { return e.fxTabOrderShown; }
    void refreshFxTabOrder() { e.refreshFxTabOrder(); }
    void refreshShimmerRow() { e.refreshShimmerRow(); }
    // A fresh vector of the components the editor lists for that unit's page.
    std::vector<juce::Component*> fxPage (int unit) { return e.fxPageComponents (unit); }
    juce::Component& masterButton() { return e.masterButton; }

    // Arpeggiator row and step screen.
    StepGrid* stepGrid() { return e.stepGrid.get(); }
    juce::Slider& cycleSlider() { return e.cycleSlider; }
    juce::Button& randomizeStepsButton() { return e.randomizeStepsButton; }
    juce::Button& clearStepsButton() { return e.clearStepsButton; }
    juce::ToggleButton& arpOnToggle() { return e.arpOnToggle; }
    std::vector<juce::Component*> arpScreen()
    {
        // Eighteen components of the step screen, grid first; the owned ones come through get(),
        // so an entry is null if the editor has not made that object.
        return {e.stepGrid.get(), &e.cycleLabel, &e.cycleSlider, &e.randomizeStepsButton, &e.clearStepsButton,
                &e.arpNoteLengthKnob, &e.arpLengthRandomKnob, &e.arpVelocityRangeKnob, &e.arpVelocityBaseKnob,
                &e.arpVelocityAmountKnob, &e.arpVelocityModeLabel, e.arpVelocityModePicker.get(),
                &e.arpLatchModeLabel, e.arpLatchModePicker.get(), &e.patternSectionLabel, &e.timingSectionLabel,
                &e.velocitySectionLabel, &e.latchSectionLabel};
    }
    std::vector<juce::Component*> arpRow()
    {
        // Seven components of the arpeggiator row; the three pickers are owned and passed as raw
        // pointers.
        return {&e.stepArpLabel, &e.arpOnToggle, &e.arpEditToggle, e.arpPatternPicker.get(),
                e.arpRatePicker.get(), e.arpOctavePicker.get(), &e.arpLatchToggle};
    }
    StepPickerBox* arpOctavePicker() { return e.arpOctavePicker.get(); }

    // The oscillator and LFO pickers, the voice row and the performance handlers.
    WaveSelector& waveSelector (int vco) { return *e.vcoSections[(size_t)vco].wave; }
    StepPickerBox& noiseTypePicker() { return *e.noiseTypePicker; }
    StepPickerBox& lfoWavePicker (int lfo) { return *e.lfoSections[(size_t)lfo].wave; }
    StepPickerBox& lfoNotePicker (int lfo) { return *e.lfoSections[(size_t)lfo].note; }
    RadioSelector& voiceModeSelector() { return *e.voiceModeSelector; }
    RadioSelector& glideModeSelector() { return *e.glideModeSelector; }
    StepPickerBox& modDestPicker() { return *e.modDestPicker; }
    ProphetWheel& pitchWheelControl() { return e.pitchWheel; }
    ProphetWheel& modWheelControl() { return e.modWheel; }
    juce::Label& bpmLabel() { return e.bpmLabel; }
    juce::TextButton& tapButton() { return e.tapButton; }
    // A reference, so assigning a function to it replaces the editor's own function object.
    std::function<double()>& tapClock() { return e.tapClock; }
    void sendPitchWheel (float position) { e.sendPitchWheel (position); }
    void sendModWheel (float position) { e.sendModWheel (position); }


    // The preset actions and what they change.
    juce::Array<OrvanePresetInfo>& presets() { return e.presets; }
    // Both return references, so a test can set the current preset index and file without loading
    // anything.
    int& currentPresetIndex() { return e.currentPresetIndex; }
    juce::File& currentPresetFile() { return e.currentPresetFile; }
    const juce::String& baselineName() const { return e.baseline.name; }
    juce::Label& presetNameLabel() { return e.presetNameLabel; }
    PresetBrowserComponent& presetBrowser() { return e.presetBrowser; }
    SavePresetPanel* savePanel() { return e.savePanel.get(); }
    InitConfirmPanel* initConfirmPanel() { return e.initConfirmPanel.get(); }
    juce::TextButton& loadButton() { return e.loadButton; }
    juce::TextButton& prevPresetButton() { return e.prevPresetButton; }
    juce::TextButton& nextPresetButton() { return e.nextPresetButton; }
    juce::TextButton& savePresetButton() { return e.saveButton; }
    juce::TextButton& initButton() { return e.initButton; }
    void refreshPresetList() { e.refreshPresetList(); }
    int indexOfPresetFile (const juce::File& file) const { return e.indexOfPresetFile (file); }
    void loadPresetInfo (const OrvanePresetInfo& info, bool closeBrowser)
    {
        e.loadPresetInfo (info, closeBrowser);
    }
    void importFile (const juce::File& source) { e.importFile (source); }
    // Static like the editor's own function: it needs no access object, only a SafePointer to the
    // editor and the chooser.
    static void importChooserClosed (juce::Component::SafePointer<OrvaneEditor> editor,
                                     const juce::FileChooser& c)
    {
        OrvaneEditor::importChooserClosed (editor, c);
    }
    bool presetFileExists (const juce::String& name, const juce::String& bank)
    {
        return e.presetFileExists (name, bank);
    }
    void savePresetFile (const juce::String& name, const juce::String& bank, const juce::String& tags,
                         const juce::String& description)
    {
        e.savePresetFile (name, bank, tags, description);
    }

    // The top bar: its buttons, labels and master knobs, the save and Init panels' owners.
    juce::TextButton& undoButton() { return e.undoButton; }
    juce::TextButton& redoButton() { return e.redoButton; }
    juce::TextButton& panicButton() { return e.panicButton; }
    juce::Label& voicesLabel() { return e.voicesLabel; }
    OrvaneKnob& tuneKnob() { return e.tuneKnob; }
    std::vector<juce::TextButton*> topBarButtons()
    {
        // Eight buttons in a fixed order: undo, redo, panic, save, load, previous, next, Init.
        return {&e.undoButton, &e.redoButton,       &e.panicButton,      &e.saveButton,
                &e.loadButton, &e.prevPresetButton, &e.nextPresetButton, &e.initButton};
    }

    // Layer switching.
    void switchLayer (int layer, bool enableIfOff) { e.setActiveLayer (layer, enableIfOff); }
    int activeLayer() const { return e.activeLayer; }
    // Index unchecked, as in layerEnableValue below, which hands out the editor's stored pointer
    // as is.
    LayerTabButton& layerTab (int i) { return e.layerTabs[(size_t)i]; }
    std::atomic<float>* layerEnableValue (int i) const { return e.layerEnableValues[(size_t)i]; }
    StepPickerBox* layerPicker (size_t index) { return e.layerPicker (index); }
    OrvaneFader& attackFader (int env) { return e.envSections[(size_t)env].attack; }
    juce::ToggleButton& vcoOnToggle (int vco) { return e.vcoSections[(size_t)vco].on; }
    juce::Slider& vcoOctave (int vco) { return e.vcoSections[(size_t)vco].oct.slider; }

    // The rendered overlay: what it reads and the repaints of what it shows.
    float& outputLevel() { return e.outputLevel; }
    int& clipHoldTicks() { return e.clipHoldTicks; }
    OrvaneFader& envFader (int env, int stage)
    {
        // Stage 0 to 3 picks attack, decay, sustain, release of envelope env; neither index is
        // checked.
        auto& s = e.envSections[(size_t)env];
        OrvaneFader* faders[] = {&s.attack, &s.decay, &s.sustain, &s.release};
        return *faders[stage];
    }
    void refreshHeldKeys() { e.refreshHeldKeys(); }
    // Static: the count belongs to OrvaneEditor, not to one editor.
    static int faderCapDecodeCount() { return OrvaneEditor::faderCapDecodeCount(); }
    // The refresh tick and the modified marker.
    juce::Slider& bpmBox() { return e.bpmBox; }
    // A writable reference, so a test can set the drag flag as if a tab drag were under way.
    bool& fxDragActive() { return e.fxDragActive; }
    bool presetModified() const { return e.presetModified; }
    void capturePresetBaseline (const juce::String& name) { e.capturePresetBaseline (name); }
    // The overlay panels, their buttons and the layer tab menu.
    ModMatrixPanel* matrixPanel() { return e.modMatrixPanel.get(); }
    LayerMixerPanel* mixerPanel() { return e.layerMixerPanel.get(); }
    MasterFxPanel* masterPanel() { return e.masterFxPanel.get(); }
    juce::TextButton& mtxButton() { return e.mtxButton; }
    juce::Button& layersButton() { return e.layersButton; }
    juce::TextButton& masterTextButton() { return e.masterButton; }
    const std::array<std::atomic<float>*, 7>& masterFxOnValues() const { return e.masterFxOnValues; }
    // Returns by value the menu the editor builds for that layer's tab.
    juce::PopupMenu layerTabMenu (int layer) { return e.makeLayerTabMenu (layer); }
    juce::LookAndFeel& lookAndFeel() { return e.lookAndFeel; }
    StepPickerBox* shimmerPitchPicker() { return e.shimmerPitchBox.get(); }

    // Every control of the front panel a user works, by its member's name; the members of the
    // sections as "vco2.pw", "env3.release", "lfo1.note" (numbered from 1), the effect tabs and
    // layer tabs as "fxTab0".."fxTab6" and "layerTab0".."layerTab3".
    std::map<juce::String, juce::Component*> panelControls()
    {
        // A std::map, so names come back sorted and a repeated name would keep only the last
        // control stored under it.
        std::map<juce::String, juce::Component*> c;
        // The three oscillator sections and the three envelopes share one loop; names are numbered
        // from 1, so index 0 gives "vco1." and "env1.".
        for (size_t i = 0; i < 3; ++i)
        {
            auto& v = e.vcoSections[i];
            const auto vco = "vco" + juce::String (i + 1) + ".";
            // The first pair is spelled out so the later braced pairs convert to the same element
            // type; the wave selector is owned, so its entry comes through get().
            for (auto [name, control] : {std::pair<const char*, juce::Component*>{"wave", v.wave.get()},
                                         {"pw", &v.pw}, {"tune", &v.tune}, {"level", &v.level},
                                         {"shape", &v.shape}, {"oct", &v.oct}, {"on", &v.on}})
                c[vco + name] = control;
            auto& env = e.envSections[i];
            const auto eg = "env" + juce::String (i + 1) + ".";
            // Every pair here deduces to the same type, so no element type needs spelling out.
            for (auto [name, fader] : {std::pair{"attack", &env.attack}, std::pair{"decay", &env.decay},
                                       std::pair{"sustain", &env.sustain}, std::pair{"release", &env.release}})
                c[eg + name] = fader;
        }
        // Two LFO sections, named "lfo1." and "lfo2."; their wave and note pickers are owned and
        // stored through get().
        for (size_t i = 0; i < 2; ++i)
        {
            auto& l = e.lfoSections[i];
            const auto lfo = "lfo" + juce::String (i + 1) + ".";
            for (auto [name, control] : {std::pair<const char*, juce::Component*>{"rate", &l.rate},
                                         {"depth", &l.depth}, {"delay", &l.delay}, {"wave", l.wave.get()},
                                         {"sync", &l.sync}, {"note", l.note.get()}})
                c[lfo + name] = control;
        }
        // Tab names follow the arrays' own indices from 0, unlike the sections' numbering from 1.
        for (size_t k = 0; k < e.fxTabs.size(); ++k)
            c["fxTab" + juce::String (k)] = &e.fxTabs[k];
        for (size_t k = 0; k < e.layerTabs.size(); ++k)
            c["layerTab" + juce::String (k)] = &e.layerTabs[k];

// #member turns the member's name into its key; CONTROL stores the member object's address, OWNED
// the raw pointer its smart pointer holds, null if none was made.
#define ORVANE_PANEL_CONTROL(member) c[#member] = &e.member;
#define ORVANE_PANEL_OWNED(member) c[#member] = e.member.get();
        ORVANE_PANEL_CONTROL (subLevelKnob)
        ORVANE_PANEL_CONTROL (subOnButton)
        ORVANE_PANEL_CONTROL (noiseLevelKnob)
        ORVANE_PANEL_CONTROL (noisePitchBox)
        ORVANE_PANEL_CONTROL (noiseTrackBox)
        ORVANE_PANEL_OWNED (noiseTypePicker)
        ORVANE_PANEL_CONTROL (fm2to1Knob)
        ORVANE_PANEL_CONTROL (fm3to1Knob)
        ORVANE_PANEL_CONTROL (fm3to2Knob)
        ORVANE_PANEL_CONTROL (ringLevelKnob)
        ORVANE_PANEL_CONTROL (ringOnButton)
        ORVANE_PANEL_CONTROL (egToFreqKnob)
        ORVANE_PANEL_CONTROL (egToPwKnob)
        ORVANE_PANEL_CONTROL (osc2ToFreqKnob)
        ORVANE_PANEL_CONTROL (characterKnob)
        ORVANE_PANEL_CONTROL (cutoffKnob)
        ORVANE_PANEL_CONTROL (resoKnob)
        ORVANE_PANEL_CONTROL (egAmountKnob)
        ORVANE_PANEL_CONTROL (driveKnob)
        ORVANE_PANEL_CONTROL (filterVelKnob)
        ORVANE_PANEL_CONTROL (oscSyncButton)
        ORVANE_PANEL_CONTROL (pwmKnob)

        ORVANE_PANEL_CONTROL (eqOnButton)
        ORVANE_PANEL_CONTROL (eqLoCutKnob)
        ORVANE_PANEL_CONTROL (eqLoKnob)
        ORVANE_PANEL_CONTROL (eqMidKnob)
        ORVANE_PANEL_CONTROL (eqHiKnob)
        ORVANE_PANEL_CONTROL (eqHiCutKnob)
        ORVANE_PANEL_CONTROL (odOnButton)
        ORVANE_PANEL_OWNED (odModeBox)
        ORVANE_PANEL_CONTROL (odDriveKnob)
        ORVANE_PANEL_CONTROL (odToneKnob)
        ORVANE_PANEL_CONTROL (odLevelKnob)
        ORVANE_PANEL_CONTROL (odMixKnob)
        ORVANE_PANEL_CONTROL (distOnButton)
        ORVANE_PANEL_CONTROL (distDriveKnob)
        ORVANE_PANEL_CONTROL (distFilterKnob)
        ORVANE_PANEL_CONTROL (distLevelKnob)
        ORVANE_PANEL_CONTROL (distMixKnob)
        ORVANE_PANEL_CONTROL (chorusOnButton)
        ORVANE_PANEL_CONTROL (chorusRateKnob)
        ORVANE_PANEL_CONTROL (chorusDepthKnob)
        ORVANE_PANEL_CONTROL (chorusMixKnob)
        ORVANE_PANEL_CONTROL (chorusWidthKnob)
        ORVANE_PANEL_OWNED (chorusModeBox)
        ORVANE_PANEL_CONTROL (vinylOnButton)
        ORVANE_PANEL_CONTROL (vinylCrushKnob)
        ORVANE_PANEL_CONTROL (vinylWowKnob)
        ORVANE_PANEL_CONTROL (vinylWowRateKnob)
        ORVANE_PANEL_CONTROL (vinylFlutterKnob)
        ORVANE_PANEL_CONTROL (vinylWarmthKnob)
        ORVANE_PANEL_CONTROL (vinylNoiseKnob)
        ORVANE_PANEL_CONTROL (vinylMixKnob)
        ORVANE_PANEL_CONTROL (delayOnButton)
        ORVANE_PANEL_OWNED (delayModeBox)
        ORVANE_PANEL_CONTROL (delayTimeKnob)
        ORVANE_PANEL_CONTROL (delayFeedbackKnob)
        ORVANE_PANEL_CONTROL (delayMixKnob)
        ORVANE_PANEL_CONTROL (delayLevelKnob)
        ORVANE_PANEL_CONTROL (delayDuckKnob)
        ORVANE_PANEL_CONTROL (delayModKnob)
        ORVANE_PANEL_CONTROL (delayWidthKnob)
        ORVANE_PANEL_CONTROL (delayHiCutKnob)
        ORVANE_PANEL_CONTROL (delayLoCutKnob)
        ORVANE_PANEL_CONTROL (delayPingPongButton)
        ORVANE_PANEL_CONTROL (delaySyncButton)
        ORVANE_PANEL_OWNED (delayNoteBox)
        ORVANE_PANEL_CONTROL (reverbOnButton)
        ORVANE_PANEL_OWNED (reverbModeBox)
        ORVANE_PANEL_CONTROL (reverbPredelayKnob)
        ORVANE_PANEL_CONTROL (reverbDecayKnob)
        ORVANE_PANEL_CONTROL (reverbHiCutKnob)
        ORVANE_PANEL_CONTROL (reverbLoCutKnob)
        ORVANE_PANEL_CONTROL (reverbSizeKnob)
        ORVANE_PANEL_CONTROL (reverbMixKnob)
        ORVANE_PANEL_CONTROL (reverbDuckKnob)
        ORVANE_PANEL_CONTROL (reverbDiffusionKnob)
        ORVANE_PANEL_CONTROL (reverbCharacterKnob)
        ORVANE_PANEL_CONTROL (reverbSaturationKnob)
        ORVANE_PANEL_CONTROL (reverbWidthKnob)
        ORVANE_PANEL_CONTROL (reverbDepthKnob)
        ORVANE_PANEL_CONTROL (reverbShimmerKnob)
        ORVANE_PANEL_OWNED (shimmerPitchBox)

        ORVANE_PANEL_CONTROL (arpOnToggle)
        ORVANE_PANEL_CONTROL (arpEditToggle)
        ORVANE_PANEL_OWNED (arpPatternPicker)
        ORVANE_PANEL_OWNED (arpRatePicker)
        ORVANE_PANEL_OWNED (arpOctavePicker)
        ORVANE_PANEL_CONTROL (arpLatchToggle)
        ORVANE_PANEL_CONTROL (cycleSlider)
        ORVANE_PANEL_CONTROL (randomizeStepsButton)
        ORVANE_PANEL_CONTROL (clearStepsButton)
        ORVANE_PANEL_CONTROL (arpNoteLengthKnob)
        ORVANE_PANEL_CONTROL (arpLengthRandomKnob)
        ORVANE_PANEL_CONTROL (arpVelocityRangeKnob)
        ORVANE_PANEL_CONTROL (arpVelocityBaseKnob)
        ORVANE_PANEL_CONTROL (arpVelocityAmountKnob)
        ORVANE_PANEL_OWNED (arpVelocityModePicker)
        ORVANE_PANEL_OWNED (arpLatchModePicker)

        ORVANE_PANEL_OWNED (voiceModeSelector)
        ORVANE_PANEL_CONTROL (unisonVoicesBox)
        ORVANE_PANEL_CONTROL (detuneKnob)
        ORVANE_PANEL_CONTROL (spreadKnob)
        ORVANE_PANEL_CONTROL (glideToggle)
        ORVANE_PANEL_CONTROL (glideTimeKnob)
        ORVANE_PANEL_OWNED (glideModeSelector)
        ORVANE_PANEL_CONTROL (velocityToggle)
        ORVANE_PANEL_CONTROL (aftertouchToggle)
        ORVANE_PANEL_CONTROL (bpmBox)
        ORVANE_PANEL_CONTROL (bpmLabel)
        ORVANE_PANEL_CONTROL (volKnob)
        ORVANE_PANEL_CONTROL (tuneKnob)
        ORVANE_PANEL_CONTROL (bendRangeBox)
        ORVANE_PANEL_CONTROL (transposeBox)
        ORVANE_PANEL_OWNED (modDestPicker)
#undef ORVANE_PANEL_CONTROL
#undef ORVANE_PANEL_OWNED
        return c;
    }
};

// A processor and an editor on it, as the window builds them.
struct EditorRig
{
    // Declared first, so it is built before the editor that is created from it, and destroyed
    // last, after that editor.
    OrvaneProcessor processor;
    // createEditor hands back a base editor pointer; the cast takes it to be an OrvaneEditor, and
    // the unique_ptr owns and deletes it.
    std::unique_ptr<OrvaneEditor> editor{static_cast<OrvaneEditor*> (processor.createEditor())};
    // Initialised after editor because members are built in declaration order; moved above editor
    // it would bind to a null pointer.
    EditorTestAccess access{*editor};

    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        // getParameter returns null for an unknown id; throwing with the id in the message turns a
        // misspelt id into a clear test failure rather than a null dereference.
        auto* p = processor.apvts.getParameter (id);
        if (p == nullptr)
            throw std::runtime_error (("no parameter " + id).toStdString());
        return *p;
    }
};
