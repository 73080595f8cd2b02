// OrvaneEditor: construction and teardown. The constructor body runs its numbered steps in order;
// until step 18 every control is added to the editor itself, step 18 moves them onto the design
// canvas.

#include "ui/editor/OrvaneEditor.h"

#include "processor/OrvaneProcessor.h"
#include "ui/editor/EditorLayout.h"

OrvaneEditor::RenderedOverlay::RenderedOverlay (OrvaneEditor& ownerEditor)
    : owner (ownerEditor)
{
    setInterceptsMouseClicks (false, false);
}

OrvaneEditor::RenderedOverlay::~RenderedOverlay() = default;

OrvaneEditor::HitArea::HitArea()
    : juce::Button ({})
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

OrvaneEditor::HitArea::~HitArea() = default;

OrvaneEditor::OrvaneEditor (OrvaneProcessor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit)
    , processorRef (processorToEdit)
    , keyboard (processorToEdit.keyboardState)
{
    // 1. Look-and-feel: every control and panel inherits it from the editor.
    setLookAndFeel (&lookAndFeel);

    // 2. Size. This runs the layout once on controls not yet configured; step 26 runs it again.
    setSize (EditorLayout::designWidth, EditorLayout::designHeight);

    // 3. The sounding-voice display.
    voicesLabel.setFont (juce::Font (10.5f, juce::Font::plain));
    voicesLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    voicesLabel.setJustificationType (juce::Justification::centredLeft);
    addToEditor (voicesLabel);

    // 4. The master knobs VOL and TUNE.
    addToEditor (volKnob);
    createAttachment (volKnob, "master_vol");
    addToEditor (tuneKnob);
    createAttachment (tuneKnob, "master_tune");

    // 5. The top-bar buttons.
    for (auto* button : {&undoButton, &redoButton, &panicButton, &saveButton, &loadButton, &prevPresetButton,
                         &nextPresetButton, &initButton})
        addToEditor (*button);
    addToEditor (presetNameLabel);

    // 6. The preset browser's callbacks, the preset list and the current preset.

    // 7. Oscillators, SUB and NOISE, FM and ring, CHARACTER, the filter, the panel modulation.
    for (int n = 1; n <= 3; ++n)
    {
        auto& vco = vcoSections[(size_t)n - 1];
        const juce::String stem = "vco" + juce::String (n);
        addToEditor (vco.title);
        for (auto [knob, suffix] : {std::pair{&vco.pw, "_pw"}, std::pair{&vco.tune, "_tune"},
                                    std::pair{&vco.level, "_level"}, std::pair{&vco.shape, "_shape"}})
        {
            addToEditor (*knob);
            createAttachment (*knob, stem + suffix);
        }
        addToEditor (vco.oct);
        bindSlider (vco.oct.slider, stem + "_oct", {});
        vco.oct.slider.setComponentID (stem + "_oct");
        addToEditor (vco.on);
        createAttachment (vco.on, stem + "_on");
    }

    addToEditor (subTitleLabel);
    addToEditor (subOnButton);
    createAttachment (subOnButton, "sub_on");
    addToEditor (subLevelKnob);
    createAttachment (subLevelKnob, "sub_level");

    addToEditor (noiseTitleLabel);
    addToEditor (noiseLevelKnob);
    createAttachment (noiseLevelKnob, "noise_level");
    makePanelValueBox (noisePitchBox, noisePitchLabel, "PIT", "noise_pitch");
    makePanelValueBox (noiseTrackBox, noiseTrackLabel, "TRK", "noise_track");

    for (auto [knob, id] : {std::pair{&fm2to1Knob, "fm_2to1"}, std::pair{&fm3to1Knob, "fm_3to1"},
                            std::pair{&fm3to2Knob, "fm_3to2"}})
    {
        addToEditor (*knob);
        createAttachment (*knob, id);
    }
    addToEditor (ringOnButton);
    createAttachment (ringOnButton, "ringmod_on");
    addToEditor (ringLevelKnob);
    createAttachment (ringLevelKnob, "ringmod_level");

    addToEditor (characterKnob);
    createAttachment (characterKnob, "character");

    const std::pair<OrvaneKnob*, const char*> filterKnobs[] = {{&cutoffKnob, "filter_cutoff"},
                                                               {&resoKnob, "filter_reso"},
                                                               {&egAmountKnob, "filter_eg_amt"},
                                                               {&driveKnob, "filter_drive"},
                                                               {&filterVelKnob, "filter_vel"}};
    for (auto [knob, id] : filterKnobs)
        addToEditor (*knob);
    for (auto [knob, id] : filterKnobs)
        createAttachment (*knob, id);
    setupFilterTypeMenu();

    addToEditor (oscSyncButton);
    createAttachment (oscSyncButton, "osc_sync");
    for (auto [knob, id] :
         {std::pair{&pwmKnob, "pwm_depth"}, std::pair{&egToFreqKnob, "pm_feg_vco1freq"},
          std::pair{&egToPwKnob, "pm_feg_vco1pw"}, std::pair{&osc2ToFreqKnob, "pm_vco2_vco1freq"}})
    {
        addToEditor (*knob);
        createAttachment (*knob, id);
    }

    // 8. Envelopes FILTER EG, AMP EG, MOD EG; LFO 1 and LFO 2.
    const char* envelopeStems[] = {"feg", "aeg", "meg"};
    for (size_t k = 0; k < envSections.size(); ++k)
    {
        auto& env = envSections[k];
        const juce::String stem (envelopeStems[k]);
        addToEditor (env.title);
        for (auto [fader, suffix] :
             {std::pair{&env.attack, "_attack"}, std::pair{&env.decay, "_decay"},
              std::pair{&env.sustain, "_sustain"}, std::pair{&env.release, "_release"}})
        {
            addToEditor (*fader);
            createAttachment (*fader, stem + suffix);
        }
    }

    for (int n = 1; n <= 2; ++n)
    {
        auto& lfo = lfoSections[(size_t)n - 1];
        const juce::String stem = "lfo" + juce::String (n);
        addToEditor (lfo.title);
        for (auto [knob, suffix] : {std::pair{&lfo.rate, "_rate"}, std::pair{&lfo.depth, "_depth"},
                                    std::pair{&lfo.delay, "_delay"}})
        {
            addToEditor (*knob);
            createAttachment (*knob, stem + suffix);
        }
        addToEditor (lfo.sync);
        createAttachment (lfo.sync, stem + "_bpmsync");
    }

    // 9. The effect tabs.
    const char* tabCaptions[] = {"EQ", "OD", "DIST", "CHORUS", "VINYL", "DELAY", "REVERB"};
    for (size_t k = 0; k < fxTabs.size(); ++k)
    {
        fxTabs[k].setButtonText (tabCaptions[k]);
        addToEditor (fxTabs[k]);
    }

    // 10. The step screen: CYCLE, RND, CLR, the arpeggiator knobs and pickers, the section captions.
    addToEditor (cycleLabel);
    addToEditor (cycleSlider);
    addToEditor (randomizeStepsButton);
    addToEditor (clearStepsButton);
    for (auto [knob, id] :
         {std::pair{&arpNoteLengthKnob, "arp_note_length"},
          std::pair{&arpLengthRandomKnob, "arp_length_rand"},
          std::pair{&arpVelocityRangeKnob, "arp_vel_range"}, std::pair{&arpVelocityBaseKnob, "arp_vel_base"},
          std::pair{&arpVelocityAmountKnob, "arp_vel_amount"}})
    {
        addToEditor (*knob);
        createAttachment (*knob, id);
    }
    addToEditor (arpVelocityModeLabel);
    addToEditor (arpLatchModeLabel);
    addToEditor (arpLatchToggle);
    createAttachment (arpLatchToggle, "arp_latch");
    for (auto* label : {&patternSectionLabel, &timingSectionLabel, &velocitySectionLabel, &latchSectionLabel})
        addToEditor (*label);

    // 11. The effect pages, in unit order.
    const auto bindPage = [this] (juce::ToggleButton& on, const char* onId,
                                  std::initializer_list<std::pair<juce::Component*, const char*>> controls)
    {
        addToEditor (on);
        createAttachment (on, onId);
        for (auto [control, id] : controls)
        {
            addToEditor (*control);
            if (auto* knob = dynamic_cast<OrvaneKnob*> (control))
                createAttachment (*knob, id);
            else if (auto* toggle = dynamic_cast<juce::ToggleButton*> (control))
                createAttachment (*toggle, id);
        }
    };

    bindPage (eqOnButton, "eq_on",
              {{&eqLoCutKnob, "eq_locut"},
               {&eqLoKnob, "eq_lo_gain"},
               {&eqMidKnob, "eq_mid_gain"},
               {&eqHiKnob, "eq_hi_gain"},
               {&eqHiCutKnob, "eq_hicut"}});
    setupEqBandFreqMenu (eqLoKnob, "eq_lo_freq", "LO");
    setupEqBandFreqMenu (eqMidKnob, "eq_mid_freq", "MID");
    setupEqBandFreqMenu (eqHiKnob, "eq_hi_freq", "HI");
    bindPage (odOnButton, "od_on",
              {{&odDriveKnob, "od_drive"},
               {&odToneKnob, "od_tone"},
               {&odLevelKnob, "od_level"},
               {&odMixKnob, "od_mix"}});
    bindPage (distOnButton, "dist_on",
              {{&distDriveKnob, "dist_drive"},
               {&distFilterKnob, "dist_filter"},
               {&distLevelKnob, "dist_level"},
               {&distMixKnob, "dist_mix"}});
    bindPage (chorusOnButton, "chorus_on",
              {{&chorusRateKnob, "chorus_rate"},
               {&chorusDepthKnob, "chorus_depth"},
               {&chorusMixKnob, "chorus_mix"},
               {&chorusWidthKnob, "chorus_width"}});
    bindPage (vinylOnButton, "vinyl_on",
              {{&vinylCrushKnob, "vinyl_age"},
               {&vinylWowKnob, "vinyl_wow"},
               {&vinylWowRateKnob, "vinyl_wow_rate"},
               {&vinylFlutterKnob, "vinyl_flutter"},
               {&vinylWarmthKnob, "vinyl_warmth"},
               {&vinylNoiseKnob, "vinyl_noise"},
               {&vinylMixKnob, "vinyl_mix"}});
    bindPage (delayOnButton, "delay_on",
              {{&delayTimeKnob, "delay_time"},
               {&delayFeedbackKnob, "delay_fb"},
               {&delayMixKnob, "delay_mix"},
               {&delayLevelKnob, "delay_level"},
               {&delayDuckKnob, "delay_duck"},
               {&delayModKnob, "delay_mod"},
               {&delayWidthKnob, "delay_width"},
               {&delayHiCutKnob, "delay_hicut"},
               {&delayLoCutKnob, "delay_locut"},
               {&delayPingPongButton, "delay_pingpong"},
               {&delaySyncButton, "delay_bpmsync"}});
    bindPage (reverbOnButton, "reverb_on",
              {{&reverbPredelayKnob, "reverb_predelay"},
               {&reverbDecayKnob, "reverb_decay"},
               {&reverbHiCutKnob, "reverb_damping"},
               {&reverbLoCutKnob, "reverb_locut"},
               {&reverbSizeKnob, "reverb_size"},
               {&reverbMixKnob, "reverb_mix"},
               {&reverbDuckKnob, "reverb_duck"},
               {&reverbDiffusionKnob, "reverb_diffusion"},
               {&reverbCharacterKnob, "reverb_character"},
               {&reverbSaturationKnob, "reverb_saturation"},
               {&reverbWidthKnob, "reverb_mod_rate"},
               {&reverbDepthKnob, "reverb_mod_depth"},
               {&reverbShimmerKnob, "reverb_shimmer"}});

    // 12. The knob looks of the front panel.

    // 13. STEP ARP, ON and EDIT; the first effect page; the arpeggiator screen's visibility.
    addToEditor (stepArpLabel);
    addToEditor (arpOnToggle);
    createAttachment (arpOnToggle, "arp_on");
    addToEditor (arpEditToggle);

    // 14. The voice row.
    addToEditor (voiceModeLabel);
    addToEditor (unisonVoicesLabel);
    addToEditor (unisonVoicesBox);
    bindSlider (unisonVoicesBox, "unison_voices",
                [this] (juce::Slider& s)
                {
                    s.textFromValueFunction = [this] (double v) { return unisonVoicesText (v); };
                    s.updateText();
                });
    addToEditor (detuneKnob);
    createAttachment (detuneKnob, "unison_detune");
    addToEditor (spreadKnob);
    createAttachment (spreadKnob, "stereo_spread");
    addToEditor (glideToggle);
    createAttachment (glideToggle, "glide_on");
    addToEditor (glideTimeKnob);
    createAttachment (glideTimeKnob, "glide_time");
    addToEditor (velocityToggle);
    createAttachment (velocityToggle, "vel_on");
    addToEditor (aftertouchToggle);
    createAttachment (aftertouchToggle, "at_on");

    // 15. The tempo box, TAP and the tempo-source caption.
    addToEditor (bpmBox);
    bindSlider (bpmBox, "global_bpm", {});
    bpmBox.setNumDecimalPlacesToDisplay (1);
    addToEditor (tapButton);
    addToEditor (bpmLabel);

    // 16. The wheels and the BEND, KEY and MOD controls of the top bar.
    addToEditor (pitchWheel);
    addToEditor (modWheel);
    addToEditor (pitchWheelLabel);
    addToEditor (modWheelLabel);
    addToEditor (bendRangeLabel);
    addToEditor (bendRangeBox);
    bindSlider (bendRangeBox, "pitch_bend_range",
                [] (juce::Slider& s)
                {
                    s.textFromValueFunction = [] (double v) { return bendRangeText (v); };
                    s.updateText();
                });
    addToEditor (transposeLabel);
    addToEditor (transposeBox);
    bindSlider (transposeBox, "transpose",
                [] (juce::Slider& s)
                {
                    s.textFromValueFunction = [] (double v) { return transposeText (v); };
                    s.updateText();
                });
    addToEditor (modDestLabel);

    // 17. The on-screen keyboard.
    addToEditor (keyboard);

    // 18. Timer and design canvas: every child so far moves onto the canvas, in child order and
    // visible; then the canvas and the overlay above it.
    startTimer (66);
    const auto children = getChildren();
    for (auto* child : children)
    {
        child->setVisible (true);
        designCanvas.addChildComponent (child);
    }
    addToEditor (designCanvas);
    addToEditor (renderedOverlay);

    // 19. The modulation-matrix panel and MTX.
    designCanvas.addAndMakeVisible (mtxButton);

    // 20. The layer tabs, their handlers and the layer-enable lookup.
    for (auto& tab : layerTabs)
        designCanvas.addAndMakeVisible (tab);

    // 21. LAYERS and the layer mixer panel.
    designCanvas.addAndMakeVisible (layersButton);

    // 22. The save panel and the Init-confirm panel.

    // 23. The update check panel and the update hit area.
    designCanvas.addAndMakeVisible (updateHitArea);

    // 24. The master effects panel and MASTER.
    designCanvas.addAndMakeVisible (masterButton);

    // 25. The master effect switches and the layer tab styles.

    // 26. Final steps.
    // 26.1 The edited layer recorded in the state.
    // 26.2 The preset browser, hidden, above every panel.
    // 26.3 to 26.5: resizable within its limits at 4:3, through the editor's default constrainer.
    setResizable (true, true);
    setResizeLimits (EditorLayout::minWidth, EditorLayout::minHeight, EditorLayout::maxWidth,
                     EditorLayout::maxHeight);
    if (auto* limits = getConstrainer())
        limits->setFixedAspectRatio ((double)EditorLayout::designWidth / (double)EditorLayout::designHeight);
    // 26.6 The full layout with every control configured.
    resized();
    // 26.7 The preset baseline.
}

OrvaneEditor::~OrvaneEditor()
{
    // An open caption or picker menu holds the look-and-feel; closing it first lets the look go
    // cleanly, and its answer (none) then does nothing.
    juce::PopupMenu::dismissAllActiveMenus();

    // Before any member dies, so that no control draws through a look-and-feel being destroyed.
    // The members then go in reverse order: attachments before the controls, the look-and-feel
    // last; the timer stops with its base.
    setLookAndFeel (nullptr);
}

void OrvaneEditor::timerCallback() {}

void OrvaneEditor::mouseUp (const juce::MouseEvent&) {}
