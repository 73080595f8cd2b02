// OrvaneEditor: the layout. resized() is the one place where front-panel positions are set; every
// constant comes from ui/editor/EditorLayout.h.

#include "ui/editor/OrvaneEditor.h"

#include <algorithm>

#include "ui/controls/look/LookHintKeys.h"
#include "ui/editor/EditorLayout.h"

namespace L = EditorLayout;

namespace
{
// Applies a layout Box as design-unit bounds.
void place (juce::Component& c, const L::Box& b)
{
    c.setBounds (b.rect());
}

// The dark style of one component by its kind, then of its own children, depth first. Only sets.
void applyDarkStyle (juce::Component& c)
{
    // The chain is else-if, so each component is styled by the first kind it matches only; the
    // OrvaneKnob test has to stay ahead of the plain Slider test.
    const auto white = juce::Colours::white;

    if (auto* knob = dynamic_cast<OrvaneKnob*> (&c))
    {
        LookHintKeys::dark.set (knob->slider, true);
        knob->label.setColour (juce::Label::textColourId, white);
        knob->slider.setColour (juce::Slider::textBoxTextColourId, white);
    }
    else if (auto* slider = dynamic_cast<juce::Slider*> (&c))
        slider->setColour (juce::Slider::textBoxTextColourId, white);
    else if (auto* label = dynamic_cast<juce::Label*> (&c))
        label->setColour (juce::Label::textColourId, white);
    else if (auto* box = dynamic_cast<juce::ComboBox*> (&c))
    {
        box->setColour (juce::ComboBox::textColourId, white);
        box->setColour (juce::ComboBox::arrowColourId, white);
    }
    else if (auto* textButton = dynamic_cast<juce::TextButton*> (&c))
    {
        textButton->setColour (juce::TextButton::textColourOnId, white);
        textButton->setColour (juce::TextButton::textColourOffId, white);
    }
    else if (auto* toggle = dynamic_cast<juce::ToggleButton*> (&c))
        LookHintKeys::dark.set (*toggle, true);

    // Children are styled too, even those of a styled component, so a knob's own label and slider
    // also pass through their branches here.
    for (auto* child : c.getChildren())
        applyDarkStyle (*child);
}
} // namespace

// Places a top-bar knob at the caller's bounds and fits its slider and label to fixed layout boxes
// inside it. The label is shifted sideways by a transform, which leaves its bounds as the layout
// gives them.
void OrvaneEditor::placeTopKnob (OrvaneKnob& knob, const juce::Rectangle<int>& bounds, float labelShift)
{
    knob.setBounds (bounds);
    knob.slider.setBounds (L::topKnobSlider.rect());

    const juce::Font font (L::topKnobLabelFont, juce::Font::plain);
    if (knob.label.getFont() != font) // a label repaints on every font change
        knob.label.setFont (font);
    knob.label.setBounds (L::topKnobLabel.rect());
    // Replaces any transform set earlier, which is how the tune knob's own shift later wins.
    knob.label.setTransform (juce::AffineTransform::translation (labelShift, 0.0f));
}

void OrvaneEditor::resized()
{
    // The window size, used to scale the fixed-size design canvas.
    const auto W = (float)getWidth(), H = (float)getHeight();

    // 1-3. The canvas at the design scale; the overlay over the whole editor in window pixels.
    const float s = std::min (W / (float)L::designWidth, H / (float)L::designHeight);
    // The canvas always keeps the design size, and the transform scales it. s is the smaller
    // ratio, so the aspect is kept: a window twice the design width and 1.5 times its height gives
    // s = 1.5, leaving a strip on the right.
    designCanvas.setBounds (0, 0, L::designWidth, L::designHeight);
    designCanvas.setTransform (juce::AffineTransform::scale (s, s));
    // The overlay is not scaled; its paint applies the same s itself.
    renderedOverlay.setBounds (getLocalBounds());

    // 4.
    const bool editOn = arpEditToggle.getToggleState();

    // 5. The master knobs.
    placeTopKnob (volKnob, L::volKnob.rect(), L::topKnobLabelShift);
    placeTopKnob (tuneKnob, L::tuneKnob.rect(), L::topKnobLabelShift);
    // Overrides the shift placeTopKnob has just set, for the tune knob alone.
    tuneKnob.label.setTransform (juce::AffineTransform::translation (L::tuneKnobLabelShift, 0.0f));

    // 6. The top bar.
    place (voicesLabel, L::voicesLabel);
    place (noAudioNotice, L::noAudioNotice);
    place (panicButton, L::panicButton);
    place (redoButton, L::redoButton);
    place (undoButton, L::undoButton);
    place (loadButton, L::loadButton);
    place (prevPresetButton, L::prevPresetButton);
    place (presetNameLabel, L::presetNameLabel);
    place (nextPresetButton, L::nextPresetButton);
    place (saveButton, L::saveButton);
    place (initButton, L::initButton);
    place (transposeLabel, L::transposeLabel);
    place (transposeBox, L::transposeBox);
    place (bendRangeLabel, L::bendRangeLabel);
    place (bendRangeBox, L::bendRangeBox);
    place (modDestLabel, L::modDestLabel);
    // The picker may not have been built; every optional picker below is checked the same way.
    if (modDestPicker != nullptr)
        place (*modDestPicker, L::modDestPicker);
    place (mtxButton, L::mtxButton);
    for (size_t i = 0; i < layerTabs.size(); ++i)
        layerTabs[i].setBounds (L::layerTabX[i], L::layerTabY, L::layerTabW, L::layerTabH);
    place (layersButton, L::layersButton);
    // These are shown again on every resize; a null modDestPicker is skipped.
    for (juce::Component* c : {(juce::Component*)&transposeLabel, (juce::Component*)&transposeBox,
                               (juce::Component*)&bendRangeLabel, (juce::Component*)&bendRangeBox,
                               (juce::Component*)&modDestLabel, (juce::Component*)modDestPicker.get()})
        if (c != nullptr)
            c->setVisible (true);

    // 7. The window-covering components: the preset browser, then each overlay panel that exists.
    presetBrowser.setBounds (getLocalBounds());
    // Panels that were not built are skipped.
    for (auto* panel : {(juce::Component*)modMatrixPanel.get(), (juce::Component*)layerMixerPanel.get(),
                        (juce::Component*)savePanel.get(), (juce::Component*)initConfirmPanel.get(),
                        (juce::Component*)updateCheckPanel.get(), (juce::Component*)masterFxPanel.get()})
        if (panel != nullptr)
            panel->setBounds (getLocalBounds());
    // Keeps the browser above the panels when it is showing; false means it does not take keyboard
    // focus.
    if (presetBrowser.isVisible())
        presetBrowser.toFront (false);

    // 8-10. Section areas, the update hit area, the dark display.
    for (size_t i = 0; i < sectionHeaderBounds.size(); ++i)
        sectionHeaderBounds[i] = L::sectionHeaders[i].rectF();
    place (updateHitArea, L::updateHitArea);
    // Must be set before applyDarkRestyle at the end, which tests components against it.
    darkAreaBounds = (editOn ? L::darkAreaEdit : L::darkArea).rectF();

    // 11. Oscillators.
    for (size_t n = 0; n < vcoSections.size(); ++n)
    {
        auto& vco = vcoSections[n];
        // Each oscillator row shares one set of boxes, offset to the row's y by inRow.
        const int r = L::vcoRowY[n];
        place (vco.title, L::inRow (L::vcoTitle, r));
        place (vco.on, L::inRow (L::vcoOn, r));
        if (vco.wave != nullptr)
            place (*vco.wave, L::inRow (L::vcoWave, r));
        place (vco.pw, L::inRow (L::vcoPw, r));
        place (vco.tune, L::inRow (L::vcoTune, r));
        place (vco.shape, L::inRow (L::vcoShape, r));
        place (vco.level, L::inRow (L::vcoLevel, r));
        place (vco.oct, L::inRow (L::vcoOct, r));
    }
    place (oscSyncButton, L::oscSyncButton);

    // 12. Mixer sources.
    place (subTitleLabel, L::subTitleLabel);
    place (subOnButton, L::subOnButton);
    place (subLevelKnob, L::subLevelKnob);
    place (noiseTitleLabel, L::noiseTitleLabel);
    if (noiseTypePicker != nullptr)
        place (*noiseTypePicker, L::noiseTypePicker);
    place (noiseLevelKnob, L::noiseLevelKnob);
    place (noisePitchLabel, L::noisePitchLabel);
    place (noisePitchBox, L::noisePitchBox);
    place (noiseTrackLabel, L::noiseTrackLabel);
    place (noiseTrackBox, L::noiseTrackBox);

    // 13. Modulation and filter column.
    place (characterKnob, L::characterKnob);
    place (characterKnob.label, L::characterLabel);
    place (characterKnob.slider, L::characterSlider);
    OrvaneKnob* fmRow[] = {&fm2to1Knob, &fm3to1Knob, &fm3to2Knob, &ringLevelKnob, &pwmKnob};
    OrvaneKnob* egRow[] = {&egToFreqKnob, &egToPwKnob, &osc2ToFreqKnob};
    OrvaneKnob* filterRow[] = {&cutoffKnob, &resoKnob, &egAmountKnob, &driveKnob, &filterVelKnob};
    // The loop counts match the sizes of the three arrays above; a knob added to one of them needs
    // its count changed too.
    for (int i = 0; i < 5; ++i)
        place (*fmRow[i], L::fmKnob (i));
    for (int i = 0; i < 3; ++i)
        place (*egRow[i], L::egKnob (i));
    place (ringOnButton, L::ringOnButton);
    for (int i = 0; i < 5; ++i)
        place (*filterRow[i], L::filterKnob (i));

    // 14. Envelopes.
    for (size_t k = 0; k < envSections.size(); ++k)
    {
        auto& env = envSections[k];
        place (env.title, L::envTitle.withY (L::envRowY[k]));
        OrvaneFader* faders[] = {&env.attack, &env.decay, &env.sustain, &env.release};
        // Stages 0 to 3 are attack, decay, sustain and release, in the order of the faders array.
        for (int stage = 0; stage < 4; ++stage)
            place (*faders[stage], L::envFader ((int)k, stage));
    }

    // 15. LFOs.
    for (size_t k = 0; k < lfoSections.size(); ++k)
    {
        auto& lfo = lfoSections[k];
        // The note, sync and wave boxes keep their y as an offset, which is added to the row's y.
        const int t = L::lfoRowY[k];
        place (lfo.title, L::lfoTitle.withY (t));
        OrvaneKnob* knobs[] = {&lfo.rate, &lfo.depth, &lfo.delay};
        for (int i = 0; i < 3; ++i)
            place (*knobs[i], L::lfoKnob ((int)k, i));
        if (lfo.note != nullptr)
            place (*lfo.note, L::lfoNote.withY (t + L::lfoNote.y));
        place (lfo.sync, L::lfoSync.withY (t + L::lfoSync.y));
        if (lfo.wave != nullptr)
            place (*lfo.wave, L::lfoWave.withY (t + L::lfoWave.y));
    }

    // 16. Performance row.
    place (voiceModeLabel, L::voiceModeLabel);
    if (voiceModeSelector != nullptr)
        place (*voiceModeSelector, L::voiceModeSelector);
    place (unisonVoicesLabel, L::unisonVoicesLabel);
    place (unisonVoicesBox, L::unisonVoicesBox);
    place (detuneKnob, L::detuneKnob);
    place (spreadKnob, L::spreadKnob);
    place (glideToggle, L::glideToggle);
    place (glideTimeKnob, L::glideTimeKnob);
    if (glideModeSelector != nullptr)
        place (*glideModeSelector, L::glideModeSelector);
    place (velocityToggle, L::velocityToggle);
    place (aftertouchToggle, L::aftertouchToggle);
    place (bpmLabel, L::bpmLabel);
    place (bpmBox, L::bpmBox);
    place (tapButton, L::tapButton);
    place (arpOnToggle, L::arpOnToggle);
    place (arpEditToggle, L::arpEditToggle);
    if (arpPatternPicker != nullptr)
        place (*arpPatternPicker, L::arpPatternPicker);
    if (arpRatePicker != nullptr)
        place (*arpRatePicker, L::arpRatePicker);
    if (arpOctavePicker != nullptr)
        place (*arpOctavePicker, L::arpOctavePicker);
    place (arpLatchToggle, L::arpLatchToggle);
    // The label's width runs to the latch toggle's right edge, so the toggle has to be placed
    // first, as it is just above.
    stepArpLabel.setBounds (L::stepArpX, L::stepArpY, arpLatchToggle.getRight() - L::stepArpX, L::stepArpH);

    // 17. Effect tabs, then MASTER.
    fxTabX = L::fxTabX;
    fxTabY = L::fxTabY;
    fxTabPitch = L::fxTabPitch;
    fxTabHeight = L::fxTabHeight;
    layoutFxTabs();
    place (masterButton, L::masterButton);

    // 18. The master effects panel's geometry, in design units but for its scale.
    if (masterFxPanel != nullptr)
    {
        // The panel's bounds were set in step 7, before these fields were updated, so its
        // resized() is called again here with the current scale.
        auto& m = *masterFxPanel;
        m.scale = s;
        m.designWidth = L::designWidth;
        m.designHeight = L::designHeight;
        m.tabX = L::fxTabX;
        m.tabPitch = L::fxTabPitch;
        m.tabY = L::fxTabY;
        m.tabHeight = L::fxTabHeight;
        m.contentX = L::masterPanelPageX;
        m.contentY = L::masterPanelPageY;
        m.frameX = L::masterPanelBoxX;
        m.frameWidth = L::masterPanelBoxWidth;
        m.resized();
    }

    // 19. The step screen, only with EDIT on and a grid.
    if (editOn && stepGrid != nullptr)
    {
        // These are placed only while EDIT is on and the grid exists; otherwise they keep their
        // last bounds.
        place (*stepGrid, L::stepGrid);
        place (patternSectionLabel, L::patternSectionLabel);
        place (cycleLabel, L::cycleLabel);
        place (cycleSlider, L::cycleSlider);
        place (randomizeStepsButton, L::randomizeStepsButton);
        place (clearStepsButton, L::clearStepsButton);
        place (timingSectionLabel, L::timingSectionLabel);
        place (arpNoteLengthKnob, L::arpNoteLengthKnob);
        place (arpLengthRandomKnob, L::arpLengthRandomKnob);
        place (velocitySectionLabel, L::velocitySectionLabel);
        place (arpVelocityRangeKnob, L::arpVelocityRangeKnob);
        place (arpVelocityBaseKnob, L::arpVelocityBaseKnob);
        place (arpVelocityAmountKnob, L::arpVelocityAmountKnob);
        place (arpVelocityModeLabel, L::arpVelocityModeLabel);
        if (arpVelocityModePicker != nullptr)
            place (*arpVelocityModePicker, L::arpVelocityModePicker);
        place (latchSectionLabel, L::latchSectionLabel);
        place (arpLatchModeLabel, L::arpLatchModeLabel);
        if (arpLatchModePicker != nullptr)
            place (*arpLatchModePicker, L::arpLatchModePicker);
    }

    // 20. The page row of the selected effect.
    placeEffectPage();

    // 21. Wheels and keyboard: the keyboard's 42 white keys fill its 928 units; it stays
    // transparent and takes the mouse while the overlay shows the held keys.
    place (pitchWheelLabel, L::pitchWheelLabel);
    place (pitchWheel, L::pitchWheel);
    place (modWheelLabel, L::modWheelLabel);
    place (modWheel, L::modWheel);
    // The key width is set before the keyboard takes its bounds.
    keyboard.setKeyWidth (L::keyboardKeyWidth);
    place (keyboard, L::keyboard);
    for (juce::Component* c :
         {(juce::Component*)&pitchWheelLabel, (juce::Component*)&pitchWheel, (juce::Component*)&modWheelLabel,
          (juce::Component*)&modWheel, (juce::Component*)&keyboard})
        c->setVisible (!editOn);
    // Left fully transparent; the overlay paints the held keys instead.
    keyboard.setAlpha (0.0f);

    // 22. The resizable corner.
    for (auto* child : getChildren())
        if (dynamic_cast<juce::ResizableCornerComponent*> (child) != nullptr)
            child->setBounds (getWidth() - L::cornerSize, getHeight() - L::cornerSize, L::cornerSize,
                              L::cornerSize);

    // 23. The dark restyle.
    applyDarkRestyle();
}

// JUCE 7's editor puts its corner back to 18 x 18 after every resize, through its own listener;
// this puts it back to the layout's size.
void OrvaneEditor::childBoundsChanged (juce::Component* child)
{
    // Only the resizable corner is corrected; every other child is left as it is.
    if (dynamic_cast<juce::ResizableCornerComponent*> (child) == nullptr)
        return;

    const juce::Rectangle<int> corner (getWidth() - L::cornerSize, getHeight() - L::cornerSize, L::cornerSize,
                                       L::cornerSize);
    // Comparing first stops the loop: setBounds calls this again, and the second call finds the
    // bounds already right.
    if (child->getBounds() != corner)
        child->setBounds (corner);
}

// Lays out the on toggle and one row of controls for the selected effect tab, from left to right.
// Each control moves x by its kind's step, so leaving one out shifts every later control to the
// left.
void OrvaneEditor::placeEffectPage()
{
    // on stays null only for an unknown tab, which returns before it is dereferenced.
    juce::ToggleButton* on = nullptr;
    std::vector<juce::Component*> row;
    const auto add = [&row] (juce::Component* c) { row.push_back (c); };

    // Tabs 0 to 6 are EQ, overdrive, distortion, chorus, vinyl, delay and reverb; any other value
    // lays out nothing.
    switch (selectedFxTab)
    {
        case 0:
            on = &eqOnButton;
            for (auto* c : {&eqLoCutKnob, &eqLoKnob, &eqMidKnob, &eqHiKnob, &eqHiCutKnob})
                add (c);
            break;
        case 1:
            on = &odOnButton;
            // A picker that was not built is added as null and skipped in the layout loop.
            add (odModeBox.get());
            for (auto* c : {&odDriveKnob, &odToneKnob, &odLevelKnob, &odMixKnob})
                add (c);
            break;
        case 2:
            on = &distOnButton;
            for (auto* c : {&distDriveKnob, &distFilterKnob, &distLevelKnob, &distMixKnob})
                add (c);
            break;
        case 3:
            on = &chorusOnButton;
            for (auto* c : {&chorusRateKnob, &chorusDepthKnob, &chorusWidthKnob, &chorusMixKnob})
                add (c);
            add (chorusModeBox.get());
            break;
        case 4:
            on = &vinylOnButton;
            for (auto* c : {&vinylCrushKnob, &vinylWarmthKnob, &vinylWowKnob, &vinylWowRateKnob,
                            &vinylFlutterKnob, &vinylNoiseKnob, &vinylMixKnob})
                add (c);
            break;
        case 5:
            on = &delayOnButton;
            add (delayModeBox.get());
            for (auto* c : {&delayTimeKnob, &delayFeedbackKnob, &delayMixKnob, &delayLevelKnob,
                            &delayDuckKnob, &delayModKnob, &delayWidthKnob, &delayHiCutKnob, &delayLoCutKnob})
                add (c);
            add (&delaySyncButton);
            add (delayNoteBox.get());
            add (&delayPingPongButton);
            break;
        case 6:
            on = &reverbOnButton;
            add (reverbModeBox.get());
            // Without shimmer, the shimmer knob and picker keep their old bounds, and the knobs
            // after them move left by one knob step and one picker step.
            if (shimmerControlsActive())
            {
                add (&reverbShimmerKnob);
                add (shimmerPitchBox.get());
            }
            for (auto* c : {&reverbCharacterKnob, &reverbPredelayKnob, &reverbDecayKnob, &reverbSizeKnob,
                            &reverbDiffusionKnob, &reverbSaturationKnob, &reverbWidthKnob, &reverbDepthKnob,
                            &reverbLoCutKnob, &reverbHiCutKnob, &reverbMixKnob, &reverbDuckKnob})
                add (c);
            break;
        default:
            return;
    }

    place (*on, L::fxPageOnToggle);
    // On the delay page, x moves past the mode picker, nine knobs, the sync toggle, the note
    // picker and the ping-pong toggle, each by its own step.
    int x = L::fxPageFirstX;
    for (auto* c : row)
    {
        if (c == nullptr) // a picker not built
            continue;
        // The knob test comes first; anything that is neither a knob nor a picker is laid out as a
        // toggle.
        if (dynamic_cast<OrvaneKnob*> (c) != nullptr)
        {
            c->setBounds (x, L::fxKnobY, L::fxKnobW, L::fxKnobH);
            x += L::fxKnobStep;
        }
        else if (dynamic_cast<StepPickerBox*> (c) != nullptr)
        {
            c->setBounds (x, L::fxPickerY, L::fxPickerW, L::fxPickerH);
            x += L::fxPickerStep;
        }
        else
        {
            c->setBounds (x, L::fxToggleY, L::fxToggleW, L::fxToggleH);
            x += L::fxToggleStep;
        }
    }
}

// Restyles only the canvas's direct children whose centre lies in the dark area, so one half
// inside counts by its centre. applyDarkStyle only sets colours, and nothing here sets them back
// when a component leaves the area.
void OrvaneEditor::applyDarkRestyle()
{
    // The arpeggiator's captions are gold on the dark area by their own style.
    const juce::Component* ownColour[] = {&stepArpLabel, &patternSectionLabel, &timingSectionLabel,
                                          &velocitySectionLabel, &latchSectionLabel};
    for (auto* child : designCanvas.getChildren())
    {
        const auto b = child->getBounds().toFloat();
        const juce::Point<float> centre (b.getX() + b.getWidth() / 2.0f, b.getY() + b.getHeight() / 2.0f);
        if (darkAreaBounds.contains (centre) &&
            std::find (std::begin (ownColour), std::end (ownColour), child) == std::end (ownColour))
            applyDarkStyle (*child);
    }
    // Runs after the restyle, at the end of every resize.
    showMasterLight();
}
