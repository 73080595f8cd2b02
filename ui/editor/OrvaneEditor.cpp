// OrvaneEditor: construction and teardown. The constructor body runs its numbered steps in order;
// until step 18 every control is added to the editor itself, step 18 moves them onto the design
// canvas.

#include "ui/editor/OrvaneEditor.h"

#include "processor/OrvaneProcessor.h"
#include "ui/controls/look/LookHintKeys.h"
#include "ui/controls/look/OrvaneColors.h"
#include "ui/editor/EditorLayout.h"
#include "ui/editor/WindowFit.h"

#include <cmath>
#include <limits>

namespace
{
namespace Keys = LookHintKeys;

// Opaque white, used for the master knob texts, the top-bar button texts, the effect tab texts and
// the header captions and value boxes of step 16.
const juce::Colour kWhite{0xFFFFFFFF};
// Colour of the arpeggiator section captions and the STEP ARP caption; all of them are drawn bold
// at 7.6.
const juce::Colour kArpCaption{0xEBD4A843}; // the accent at 0.92 of full alpha

// Sets font, colour and justification but never the text, so each caller sets the text itself, as
// styleTitle does. The flag picks bold or plain at the given height.
void styleLabel (juce::Label& label, float height, bool bold, juce::Colour colour,
                 juce::Justification justification)
{
    label.setFont (juce::Font (height, bold ? juce::Font::bold : juce::Font::plain));
    label.setColour (juce::Label::textColourId, colour);
    label.setJustificationType (justification);
}

// Sets the caption quietly, so no label listener fires during construction, and then gives it the
// primary text colour, left-aligned and vertically centred; only the height and weight vary.
void styleTitle (juce::Label& label, const juce::String& text, float height, bool bold)
{
    label.setText (text, juce::dontSendNotification);
    styleLabel (label, height, bold, OrvaneColors::TEXT_PRIMARY, juce::Justification::centredLeft);
}

// A toggle drawn as a lamp over the panel art: inset x and y, offset x and y (absent: NaN),
// corner radius, caption size and caption offset x and y (absent: NaN).
struct LampLook
{
    // The fields are filled by position from the brace lists of the kXxxLook constants, so
    // changing their order changes every lamp. Only offsetX, offsetY, textOffsetX and textOffsetY
    // may be absent; the other four are always written.
    double insetX, insetY, offsetX, offsetY, radius, textSize, textOffsetX, textOffsetY;
};

// Always writes the insets, the radius and the caption size. Each offset is written only when it
// is not NaN, so an absent offset leaves whatever hint the component already has. For example,
// kRingLook writes insets 1.45 and 1.25, radius 3.9 and size 9.8, and no offsets. The last call
// tells JUCE to paint the component without setting up a clip region first.
void applyLampLook (juce::Component& c, const LampLook& look)
{
    Keys::renderedDesignButton.set (c, true);
    Keys::renderedButtonInsetX.set (c, look.insetX);
    Keys::renderedButtonInsetY.set (c, look.insetY);
    if (!std::isnan (look.offsetX))
        Keys::renderedButtonOffsetX.set (c, look.offsetX);
    if (!std::isnan (look.offsetY))
        Keys::renderedButtonOffsetY.set (c, look.offsetY);
    Keys::renderedButtonRadius.set (c, look.radius);
    Keys::renderedButtonTextSize.set (c, look.textSize);
    if (!std::isnan (look.textOffsetX))
        Keys::renderedButtonTextOffsetX.set (c, look.textOffsetX);
    if (!std::isnan (look.textOffsetY))
        Keys::renderedButtonTextOffsetY.set (c, look.textOffsetY);
    c.setPaintingIsUnclipped (true);
}

// Marks an absent LampLook field. The tests use std::isnan because a NaN never compares equal to
// anything, itself included.
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
// VCO, SUB and SYNC lamps each carry all four offsets. The ring lamp carries none. The LFO sync
// lamp has the only positive x offset and has no caption x offset.
const LampLook kVcoOnLook{1.35, 1.15, -1.0, -1.0, 3.2, 9.8, -0.7, -0.7};
const LampLook kSubOnLook{1.25, 1.05, -1.0, -1.0, 3.1, 9.8, -0.7, -0.7};
const LampLook kRingLook{1.45, 1.25, kNone, kNone, 3.9, 9.8, kNone, kNone};
const LampLook kSyncLook{1.35, 1.3, -1.0, -1.0, 3.5, 10.0, -0.7, -0.7};
const LampLook kLfoSyncLook{1.45, 1.25, 1.0, -1.0, 3.9, 10.0, kNone, -1.0};

// The dark knob picture of the effect pages and the step screen.
void applyDarkKnobLook (OrvaneKnob& knob, double indicatorX, double indicatorY)
{
    // Every hint goes on the knob's inner slider, not on the knob, so it is the slider's drawing
    // that reads them. Knob and indicator scales are fixed at 1.0 and 0.76. Only the indicator
    // offset varies: the arpeggiator knobs get (1, -1) and the effect page knobs get (2, -2).
    auto& slider = knob.slider;
    Keys::noScaleMarks.set (slider, true);
    Keys::renderedDarkKnobImage.set (slider, true);
    Keys::renderedDarkKnobScale.set (slider, 1.0);
    Keys::renderedDarkIndicatorScale.set (slider, 0.76);
    Keys::renderedIndicatorOffsetX.set (slider, indicatorX);
    Keys::renderedIndicatorOffsetY.set (slider, indicatorY);
}

// A light picker drawn over the panel art: its caption size and offsets (absent: NaN).
void applyPickerLook (juce::Component& c, double textSize, double textOffsetX)
{
    // Unlike a lamp, a picker gets no insets, no radius and no change to clipping. Its caption y
    // offset is always -1, and its x offset is written only when it is not NaN: -2 for the noise
    // type picker, none for the LFO pickers.
    Keys::renderedDesignButton.set (c, true);
    Keys::renderedButtonTextSize.set (c, textSize);
    if (!std::isnan (textOffsetX))
        Keys::renderedButtonTextOffsetX.set (c, textOffsetX);
    Keys::renderedButtonTextOffsetY.set (c, -1.0);
}

// Seven names, one for each value of the 0 to 6 range the LFO wave pickers are built with in step
// 8. The function-local static is built on the first call and then shared by both LFOs, so the
// returned reference stays valid.
const juce::StringArray& lfoWaveNames()
{
    static const juce::StringArray names{"Sin", "Tri", "SawUp", "SawDn", "Sq", "S&H", "Rand"};
    return names;
}

// The captions of the ten note lengths, in the engine's order of lengths.
const juce::StringArray& lfoNoteNames()
{
    // Ten names, one for each value of the 0 to 9 range of the LFO note pickers. The delay note
    // picker of step 11 repeats the same list inline.
    static const juce::StringArray names{"1/1", "1/2",  "1/2T", "1/4",   "1/4T",
                                         "1/8", "1/8T", "1/16", "1/16T", "1/32"};
    return names;
}

// Sets the face and both text colours, for the off and on toggle states. The top-bar buttons and
// the effect tabs all pass the face 0xFF302C28 with white text in both states.
void styleTextButton (juce::TextButton& button, juce::Colour face, juce::Colour textOff, juce::Colour textOn)
{
    button.setColour (juce::TextButton::buttonColourId, face);
    button.setColour (juce::TextButton::textColourOffId, textOff);
    button.setColour (juce::TextButton::textColourOnId, textOn);
}
} // namespace

// The overlay keeps a reference to its editor and lets every click fall through, for itself and
// any child, to the design canvas beneath it. Step 18 adds it after the canvas, so it sits above
// the canvas.
OrvaneEditor::RenderedOverlay::RenderedOverlay (OrvaneEditor& ownerEditor)
    : owner (ownerEditor)
{
    setInterceptsMouseClicks (false, false);
}

OrvaneEditor::RenderedOverlay::~RenderedOverlay() = default;

// The on-screen keyboard is built on the processor's own keyboardState, so keys pressed on screen
// and notes the processor marks as held share one state. DisplayTimer is handed the editor as its
// component.
OrvaneEditor::OrvaneEditor (OrvaneProcessor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit)
    , DisplayTimer (static_cast<juce::Component&> (*this))
    , processorRef (processorToEdit)
    , keyboard (processorToEdit.keyboardState)
{
    // 1. Look-and-feel: every control and panel inherits it from the editor.
    setLookAndFeel (&lookAndFeel);

    // 2. Size. This runs the layout once on controls not yet configured; step 26 runs it again.
    setSize (EditorLayout::designWidth, EditorLayout::designHeight);

    // 3. The sounding-voice display.
    voicesLabel.setFont (juce::Font (10.5f, juce::Font::plain));
    // The voice count label is plain white, left-aligned, at 10.5.
    voicesLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    voicesLabel.setJustificationType (juce::Justification::centredLeft);
    addToEditor (voicesLabel);
    // The notice text is fixed. Whether it shows is decided after step 18 from noAudioShown, and
    // again by refreshAudioNotice at the very end.
    noAudioNotice.setText ("No audio device: choose one under Options > Audio/MIDI Settings",
                           juce::dontSendNotification);
    noAudioNotice.setFont (juce::Font (9.0f, juce::Font::bold));
    noAudioNotice.setColour (juce::Label::textColourId, juce::Colour (0xFFB0352A));
    noAudioNotice.setJustificationType (juce::Justification::centredRight);
    noAudioNotice.setBorderSize (juce::BorderSize<int> (0));
    // With no border, the text may shrink to 80% of its width before the label cuts it short.
    // Clicks pass through the label to whatever lies under it.
    noAudioNotice.setMinimumHorizontalScale (0.8f);
    noAudioNotice.setInterceptsMouseClicks (false, false);
    addToEditor (noAudioNotice);

    // 4. The master knobs VOL and TUNE.
    for (auto [knob, indicatorX] : {std::pair{&volKnob, EditorLayout::volIndicatorX},
                                    std::pair{&tuneKnob, EditorLayout::tuneIndicatorX}})
    {
        // Both master knobs get white texts and their own indicator x offset, with one shared y
        // offset. Worked arc: arc = 5π/6 ≈ 2.618 rad (150°), so the start is 2π − arc ≈ 3.665 rad
        // (210°) and the end is 2π + arc ≈ 8.901 rad (510°). That is a 300° sweep, and true stops
        // the drag at both ends.
        knob->slider.setColour (juce::Slider::textBoxTextColourId, kWhite);
        knob->label.setColour (juce::Label::textColourId, kWhite);
        knob->label.setFont (juce::Font (EditorLayout::topKnobLabelFont, juce::Font::plain));
        Keys::renderedIndicatorOffsetX.set (knob->slider, indicatorX);
        Keys::renderedIndicatorOffsetY.set (knob->slider, EditorLayout::topIndicatorY);
        // -150 to +150 degrees, written a turn further on (a negative start angle asserts).
        const auto twoPi = juce::MathConstants<float>::twoPi,
                   arc = 5.0f * juce::MathConstants<float>::pi / 6.0f;
        knob->slider.setRotaryParameters (twoPi - arc, twoPi + arc, true);
    }
    // Each knob is made a child before createAttachment binds it to its parameter by ID.
    addToEditor (volKnob);
    createAttachment (volKnob, "master_vol");
    addToEditor (tuneKnob);
    createAttachment (tuneKnob, "master_tune");

    // 5. The top-bar buttons.
    for (auto* button : {&undoButton, &redoButton, &saveButton, &loadButton, &prevPresetButton,
                         &nextPresetButton, &initButton})
        styleTextButton (*button, juce::Colour (0xFF302C28), kWhite, kWhite);
    // The panic button keeps a red face and red off text of its own and gets no on-text colour,
    // because it is left out of the styleTextButton loop above; it is still added with the others
    // below.
    panicButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xFF4A2020));
    panicButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xFFFF6666));
    // Only these three buttons get component IDs, which lets them be found with findChildWithID.
    saveButton.setComponentID ("SAVE_PRESET");
    prevPresetButton.setComponentID ("PREV_PRESET");
    nextPresetButton.setComponentID ("NEXT_PRESET");
    // The preset name starts as "Init". It is centred and may shrink to 72% of its width before
    // the label cuts it short.
    presetNameLabel.setText ("Init", juce::dontSendNotification);
    styleLabel (presetNameLabel, 11.0f, false, kWhite, juce::Justification::centred);
    presetNameLabel.setMinimumHorizontalScale (0.72f);
    for (auto* button : {&undoButton, &redoButton, &panicButton, &saveButton, &loadButton, &prevPresetButton,
                         &nextPresetButton, &initButton})
        addToEditor (*button);
    addToEditor (presetNameLabel);

    // Each handler captures this and runs a member of the editor on click; none runs during
    // construction.
    undoButton.onClick = [this] { undo(); };
    redoButton.onClick = [this] { redo(); };
    panicButton.onClick = [this] { panic(); };
    loadButton.onClick = [this] { openPresetBrowser(); };
    prevPresetButton.onClick = [this] { stepPreset (-1); };
    nextPresetButton.onClick = [this] { stepPreset (+1); };
    saveButton.onClick = [this] { showSavePanel(); };
    initButton.onClick = [this] { showInitConfirm(); };

    // 6. The preset browser's callbacks, the preset list and the current preset.
    setUpPresetBrowser();

    // 7. Oscillators, SUB and NOISE, FM and ring, CHARACTER, the filter, the panel modulation.
    for (int n = 1; n <= 3; ++n)
    {
        // n runs from 1 to 3 for captions and parameter stems, and the section index is n − 1. For
        // example, n = 2 uses vcoSections[1], the caption "VCO 2" and IDs such as "vco2_pw" and
        // "vco2_on".
        auto& vco = vcoSections[(size_t)n - 1];
        const juce::String stem = "vco" + juce::String (n);
        styleTitle (vco.title, "VCO " + juce::String (n), 11.0f, true);
        addToEditor (vco.title);
        vco.wave = std::make_unique<WaveSelector> (processorRef.apvts, stem + "_wave", nullptr);
        // A wave change repaints only that VCO's wave display rectangle; n is captured by value,
        // so each section keeps its own index.
        vco.wave->onChange = [this, n] { repaintDesignArea (waveDisplayArea ((size_t)n - 1)); };
        addToEditor (*vco.wave);
        for (auto [knob, suffix] : {std::pair{&vco.pw, "_pw"}, std::pair{&vco.tune, "_tune"},
                                    std::pair{&vco.level, "_level"}, std::pair{&vco.shape, "_shape"}})
        {
            addToEditor (*knob);
            createAttachment (*knob, stem + suffix);
        }
        // The octave control is bound with bindSlider on its inner slider instead of
        // createAttachment, with an empty setup. It draws no scale marks, and every value change
        // repaints the whole knob. vco is captured by reference to an element of the member array,
        // so the reference stays valid for the editor's life. Its component ID equals its
        // parameter ID, for example "vco1_oct".
        Keys::noScaleMarks.set (vco.oct.slider, true);
        addToEditor (vco.oct);
        vco.oct.slider.onValueChange = [&vco] { vco.oct.repaint(); };
        bindSlider (vco.oct.slider, stem + "_oct", {});
        vco.oct.slider.setComponentID (stem + "_oct");
        applyLampLook (vco.on, kVcoOnLook);
        addToEditor (vco.on);
        createAttachment (vco.on, stem + "_on");
    }

    styleTitle (subTitleLabel, "SUB", 11.0f, true);
    addToEditor (subTitleLabel);
    applyLampLook (subOnButton, kSubOnLook);
    addToEditor (subOnButton);
    createAttachment (subOnButton, "sub_on");
    addToEditor (subLevelKnob);
    createAttachment (subLevelKnob, "sub_level");

    styleTitle (noiseTitleLabel, "NOISE", 11.0f, true);
    addToEditor (noiseTitleLabel);
    addToEditor (noiseLevelKnob);
    createAttachment (noiseLevelKnob, "noise_level");
    // Each call gets a value box, its label, a three-letter caption and the parameter ID: "PIT" is
    // bound to noise_pitch and "TRK" to noise_track.
    makePanelValueBox (noisePitchBox, noisePitchLabel, "PIT", "noise_pitch");
    makePanelValueBox (noiseTrackBox, noiseTrackLabel, "TRK", "noise_track");
    // The picker spans values 0 to 1 of noise_type and has one name for each value.
    noiseTypePicker =
        std::make_unique<StepPickerBox> (processorRef.apvts, "noise_type", 0, 1, juce::String(),
                                         juce::StringArray{"White", "Pink"}, false, true, nullptr);
    applyPickerLook (*noiseTypePicker, 9.4, -2.0);
    addToEditor (*noiseTypePicker);

    for (auto [knob, id] : {std::pair{&fm2to1Knob, "fm_2to1"}, std::pair{&fm3to1Knob, "fm_3to1"},
                            std::pair{&fm3to2Knob, "fm_3to2"}})
    {
        addToEditor (*knob);
        createAttachment (*knob, id);
    }
    applyLampLook (ringOnButton, kRingLook);
    addToEditor (ringOnButton);
    createAttachment (ringOnButton, "ringmod_on");
    addToEditor (ringLevelKnob);
    createAttachment (ringLevelKnob, "ringmod_level");

    addToEditor (characterKnob);
    createAttachment (characterKnob, "character");
    // A CHARACTER change repaints every VCO wave display rectangle, one per entry of vcoSections.
    characterKnob.slider.onValueChange = [this]
    {
        for (size_t n = 0; n < vcoSections.size(); ++n) // only the traces' colour follows it
            repaintDesignArea (waveDisplayArea (n));
    };

    // One table drives two passes, so all five filter knobs are children before any of them is
    // bound. The filter type menu is set up only after both passes.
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

    applyLampLook (oscSyncButton, kSyncLook);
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
    const char* envelopeTitles[] = {"FILTER EG", "AMP EG", "MOD EG"};
    for (size_t k = 0; k < envSections.size(); ++k)
    {
        auto& env = envSections[k];
        const juce::String stem (envelopeStems[k]);
        styleTitle (env.title, envelopeTitles[k], 8.5f, false);
        addToEditor (env.title);
        for (auto [fader, suffix] :
             {std::pair{&env.attack, "_attack"}, std::pair{&env.decay, "_decay"},
              std::pair{&env.sustain, "_sustain"}, std::pair{&env.release, "_release"}})
        {
            addToEditor (*fader);
            createAttachment (*fader, stem + suffix);
        }
        // Hooked up after all four faders are bound. A value change repaints only the area of that
        // fader's cap; fader is a pointer into the member envSections and stays valid for the
        // editor's life.
        for (auto* fader : {&env.attack, &env.decay, &env.sustain, &env.release})
            fader->slider.onValueChange = [this, fader] { repaintDesignArea (faderCapArea (*fader)); };
    }

    // As with the VCOs, n = 1..2 gives the stems "lfo1" and "lfo2" and the indices 0 and 1.
    for (int n = 1; n <= 2; ++n)
    {
        auto& lfo = lfoSections[(size_t)n - 1];
        const juce::String stem = "lfo" + juce::String (n);
        styleTitle (lfo.title, "LFO " + juce::String (n), 8.5f, false);
        addToEditor (lfo.title);
        for (auto [knob, suffix] : {std::pair{&lfo.rate, "_rate"}, std::pair{&lfo.depth, "_depth"},
                                    std::pair{&lfo.delay, "_delay"}})
        {
            addToEditor (*knob);
            createAttachment (*knob, stem + suffix);
        }
        // The wave picker spans 0 to 6 with seven names, and the note picker below spans 0 to 9
        // with ten names. Both pickers are owned through unique_ptr members of their section.
        lfo.wave = std::make_unique<StepPickerBox> (processorRef.apvts, stem + "_wave", 0, 6, juce::String(),
                                                    lfoWaveNames(), false, true, nullptr);
        applyPickerLook (*lfo.wave, 9.8, kNone);
        addToEditor (*lfo.wave);
        // The sync lamp is bound to "<stem>_bpmsync", for example "lfo2_bpmsync".
        applyLampLook (lfo.sync, kLfoSyncLook);
        addToEditor (lfo.sync);
        createAttachment (lfo.sync, stem + "_bpmsync");
        lfo.note = std::make_unique<StepPickerBox> (processorRef.apvts, stem + "_note", 0, 9, juce::String(),
                                                    lfoNoteNames(), false, true, nullptr);
        applyPickerLook (*lfo.note, 9.8, kNone);
        addToEditor (*lfo.note);
    }

    // 9. The effect tabs.
    const char* tabCaptions[] = {"EQ", "OD", "DIST", "CHORUS", "VINYL", "DELAY", "REVERB"};
    for (size_t k = 0; k < fxTabs.size(); ++k)
    {
        fxTabs[k].setButtonText (tabCaptions[k]);
        Keys::dark.set (fxTabs[k], true);
        styleTextButton (fxTabs[k], juce::Colour (0xFF302C28), kWhite, kWhite);
        const int unit = (int)k;
        fxTabs[k].onClick = [this, unit] { selectFxTab (unit); };
        fxTabs[k].onDrag = [this, unit] (int dx) { dragFxTab (unit, dx); };
        fxTabs[k].onDragEnd = [this] { endFxTabDrag(); };
        addToEditor (fxTabs[k]);
    }

    // 10. The step screen: the grid on the edited layer's pattern, CYCLE, RND, CLR, the
    // arpeggiator knobs and pickers, the section captions.
    stepGrid = std::make_unique<StepGrid> (activeStepSequencer());
    stepGrid->onChange = [this] { onStepGridChanged(); };
    addToEditor (*stepGrid);
    styleLabel (cycleLabel, 8.5f, false, OrvaneColors::TEXT_SECONDARY, juce::Justification::centredLeft);
    addToEditor (cycleLabel);
    // The range is whole values from 1 to 32.
    cycleSlider.setRange (1.0, 32.0, 1.0);
    cycleSlider.setValue ((double)activeStepSequencer().cycleLength.load(), juce::dontSendNotification);
    Keys::orvaneCycleSlider.set (cycleSlider, true);
    cycleSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    cycleSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 28, 14);
    cycleSlider.setColour (juce::Slider::textBoxTextColourId, OrvaneColors::TEXT_PRIMARY);
    cycleSlider.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0xFF3A3632));
    cycleSlider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0xFF5B5147));
    cycleSlider.onValueChange = [this] { applyCycleLength(); };
    addToEditor (cycleSlider);
    randomizeStepsButton.onClick = [this] { randomizeSteps(); };
    addToEditor (randomizeStepsButton);
    clearStepsButton.onClick = [this] { clearSteps(); };
    addToEditor (clearStepsButton);
    // The ranges are set on the inner sliders before the knobs are bound: note length 0.01 to 1.5
    // in steps of 0.01 with two decimals, three knobs 0 to 1, and velocity base whole values 1 to
    // 127.
    arpNoteLengthKnob.slider.setRange (0.01, 1.5, 0.01);
    arpNoteLengthKnob.slider.setNumDecimalPlacesToDisplay (2);
    for (auto* knob : {&arpLengthRandomKnob, &arpVelocityRangeKnob, &arpVelocityAmountKnob})
        knob->slider.setRange (0.0, 1.0, 0.01);
    arpVelocityBaseKnob.slider.setRange (1.0, 127.0, 1.0);
    arpVelocityBaseKnob.slider.setNumDecimalPlacesToDisplay (0);
    for (auto [knob, id] :
         {std::pair{&arpNoteLengthKnob, "arp_note_length"},
          std::pair{&arpLengthRandomKnob, "arp_length_rand"},
          std::pair{&arpVelocityRangeKnob, "arp_vel_range"}, std::pair{&arpVelocityBaseKnob, "arp_vel_base"},
          std::pair{&arpVelocityAmountKnob, "arp_vel_amount"}})
    {
        addToEditor (*knob);
        createAttachment (*knob, id);
    }
    for (auto* knob : {&arpNoteLengthKnob, &arpLengthRandomKnob, &arpVelocityRangeKnob, &arpVelocityBaseKnob,
                       &arpVelocityAmountKnob})
        applyDarkKnobLook (*knob, 1.0, -1.0);
    // Both mode captions are 8-point secondary text, centred.
    for (auto* label : {&arpVelocityModeLabel, &arpLatchModeLabel})
        styleLabel (*label, 8.0f, false, OrvaneColors::TEXT_SECONDARY, juce::Justification::centred);
    addToEditor (arpVelocityModeLabel);
    // Each picker is given a parameter ID, a value range, a caption and names. The velocity and
    // latch mode pickers have three names each for the range 0 to 2.
    arpVelocityModePicker = makeArpPicker ("arp_vel_mode", 0, 2, {}, {"Random", "Crescendo", "Decrescendo"});
    addToEditor (arpLatchModeLabel);
    arpLatchModePicker = makeArpPicker ("arp_latch_mode", 0, 2, {}, {"Reset", "Transpose", "Add"});
    Keys::dark.set (arpLatchToggle, true);
    addToEditor (arpLatchToggle);
    createAttachment (arpLatchToggle, "arp_latch");
    for (auto* label : {&patternSectionLabel, &timingSectionLabel, &velocitySectionLabel, &latchSectionLabel})
    {
        styleLabel (*label, 7.6f, true, kArpCaption, juce::Justification::centredLeft);
        addToEditor (*label);
    }

    // 11. The effect pages, in unit order; each picker right after the binding of its neighbour.
    for (auto* toggle : {&eqOnButton, &odOnButton, &distOnButton, &chorusOnButton, &vinylOnButton, &delayOnButton,
                         &reverbOnButton, &delaySyncButton, &delayPingPongButton})
        Keys::dark.set (*toggle, true);
    // Adds each control and then binds it according to its real type: an OrvaneKnob gets a knob
    // attachment, and a ToggleButton gets a toggle attachment. Any other type is added but left
    // unbound. The knob test comes first.
    const auto bindControls = [this] (std::initializer_list<std::pair<juce::Component*, const char*>> controls)
    {
        for (auto [control, id] : controls)
        {
            addToEditor (*control);
            if (auto* knob = dynamic_cast<OrvaneKnob*> (control))
                createAttachment (*knob, id);
            else if (auto* toggle = dynamic_cast<juce::ToggleButton*> (control))
                createAttachment (*toggle, id);
        }
    };
    // Adds and binds the page's on-toggle before its controls, so the toggle is the earlier child.
    // bindControls is captured by reference, and both lambdas live until the constructor ends.
    const auto bindPage = [this, &bindControls] (juce::ToggleButton& on, const char* onId,
                                                 std::initializer_list<std::pair<juce::Component*, const char*>> controls)
    {
        addToEditor (on);
        createAttachment (on, onId);
        bindControls (controls);
    };

    bindPage (eqOnButton, "eq_on",
              {{&eqLoCutKnob, "eq_locut"},
               {&eqLoKnob, "eq_lo_gain"},
               {&eqMidKnob, "eq_mid_gain"},
               {&eqHiKnob, "eq_hi_gain"},
               {&eqHiCutKnob, "eq_hicut"}});
    // The frequency menus of the three EQ bands are set up after the page's gain knobs are bound,
    // one per band knob, each with its own parameter ID and caption.
    setupEqBandFreqMenu (eqLoKnob, "eq_lo_freq", "LO");
    setupEqBandFreqMenu (eqMidKnob, "eq_mid_freq", "MID");
    setupEqBandFreqMenu (eqHiKnob, "eq_hi_freq", "HI");
    // An empty control list adds only the on-toggle, which puts the picker between the toggle and
    // the knobs in child order: toggle, BLUE/RED picker, then drive, tone, level and mix. The
    // delay and reverb pages follow the same pattern.
    bindPage (odOnButton, "od_on", {});
    addFxPagePicker (odModeBox, "od_mode", {"BLUE", "RED"});
    bindControls ({{&odDriveKnob, "od_drive"},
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
    // The chorus picker comes after all four chorus knobs, not between the toggle and the knobs.
    addFxPagePicker (chorusModeBox, "chorus_mode", {"Chorus", "Vibrato", "Phaser"});
    bindPage (vinylOnButton, "vinyl_on",
              {{&vinylCrushKnob, "vinyl_age"},
               {&vinylWowKnob, "vinyl_wow"},
               {&vinylWowRateKnob, "vinyl_wow_rate"},
               {&vinylFlutterKnob, "vinyl_flutter"},
               {&vinylWarmthKnob, "vinyl_warmth"},
               {&vinylNoiseKnob, "vinyl_noise"},
               {&vinylMixKnob, "vinyl_mix"}});
    bindPage (delayOnButton, "delay_on", {});
    addFxPagePicker (delayModeBox, "delay_mode", {"Analog", "Digital", "Tape", "Diffuse"});
    // The ping-pong and sync toggles go through the ToggleButton branch of bindControls. They were
    // marked dark above, together with the seven on-toggles.
    bindControls ({{&delayTimeKnob, "delay_time"},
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
    // Ten captions, the same list as lfoNoteNames, written out inline.
    addFxPagePicker (delayNoteBox, "delay_note",
                     {"1/1", "1/2", "1/2T", "1/4", "1/4T", "1/8", "1/8T", "1/16", "1/16T", "1/32"});
    bindPage (reverbOnButton, "reverb_on", {});
    addFxPagePicker (reverbModeBox, "reverb_mode", {"Hall", "Room", "Plate", "Chamber", "Spring", "Shimmer"});
    bindControls ({{&reverbPredelayKnob, "reverb_predelay"},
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
    addFxPagePicker (shimmerPitchBox, "reverb_shimmer_pitch", {"+2 Oct", "+1 Oct", "-1 Oct"});

    // 12. The knob looks of the front panel: the dark picture on the page knobs, the indicator
    // offsets of the knobs drawn over the panel art.
    for (auto* knob : {&eqLoCutKnob,
                       &eqLoKnob,
                       &eqMidKnob,
                       &eqHiKnob,
                       &eqHiCutKnob,
                       &odDriveKnob,
                       &odToneKnob,
                       &odLevelKnob,
                       &odMixKnob,
                       &distDriveKnob,
                       &distFilterKnob,
                       &distLevelKnob,
                       &distMixKnob,
                       &chorusRateKnob,
                       &chorusDepthKnob,
                       &chorusMixKnob,
                       &chorusWidthKnob,
                       &vinylCrushKnob,
                       &vinylWowKnob,
                       &vinylWowRateKnob,
                       &vinylFlutterKnob,
                       &vinylWarmthKnob,
                       &vinylNoiseKnob,
                       &vinylMixKnob,
                       &delayTimeKnob,
                       &delayFeedbackKnob,
                       &delayMixKnob,
                       &delayLevelKnob,
                       &delayDuckKnob,
                       &delayModKnob,
                       &delayWidthKnob,
                       &delayHiCutKnob,
                       &delayLoCutKnob,
                       &reverbPredelayKnob,
                       &reverbDecayKnob,
                       &reverbHiCutKnob,
                       &reverbLoCutKnob,
                       &reverbSizeKnob,
                       &reverbMixKnob,
                       &reverbDuckKnob,
                       &reverbDiffusionKnob,
                       &reverbCharacterKnob,
                       &reverbSaturationKnob,
                       &reverbWidthKnob,
                       &reverbDepthKnob,
                       &reverbShimmerKnob})
    {
        // Every effect page knob gets the dark picture with indicator offset (2, -2) and a label
        // offset of 4. The toggles and pickers are left out of this loop.
        applyDarkKnobLook (*knob, 2.0, -2.0);
        Keys::renderedLabelOffsetX.set (knob->slider, 4.0);
    }
    for (size_t n = 0; n < vcoSections.size(); ++n)
    {
        auto& vco = vcoSections[n];
        // The order here is pw, tune, shape, level, oct, which differs from the binding order in
        // step 7. Column i of EditorLayout::vcoIndicatorX[n] must follow this order, and each row
        // needs at least five entries.
        juce::Slider* sliders[] = {&vco.pw.slider, &vco.tune.slider, &vco.shape.slider, &vco.level.slider,
                                   &vco.oct.slider};
        for (size_t i = 0; i < 5; ++i)
            Keys::renderedIndicatorOffsetX.set (*sliders[i], EditorLayout::vcoIndicatorX[n][i]);
    }
    Keys::renderedIndicatorOffsetX.set (subLevelKnob.slider, EditorLayout::subLevelIndicatorX);
    Keys::renderedIndicatorOffsetX.set (noiseLevelKnob.slider, EditorLayout::noiseLevelIndicatorX);
    {
        // The ring level and PWM knobs share the FM row's table. The three tables must hold at
        // least 5, 3 and 5 entries, matching the loop bounds. The braces limit the row arrays to
        // this block.
        OrvaneKnob* fmRow[] = {&fm2to1Knob, &fm3to1Knob, &fm3to2Knob, &ringLevelKnob, &pwmKnob};
        OrvaneKnob* egRow[] = {&egToFreqKnob, &egToPwKnob, &osc2ToFreqKnob};
        OrvaneKnob* filterRow[] = {&cutoffKnob, &resoKnob, &egAmountKnob, &driveKnob, &filterVelKnob};
        for (size_t i = 0; i < 5; ++i)
            Keys::renderedIndicatorOffsetX.set (fmRow[i]->slider, EditorLayout::fmRowIndicatorX[i]);
        for (size_t i = 0; i < 3; ++i)
            Keys::renderedIndicatorOffsetX.set (egRow[i]->slider, EditorLayout::egRowIndicatorX[i]);
        for (size_t i = 0; i < 5; ++i)
            Keys::renderedIndicatorOffsetX.set (filterRow[i]->slider, EditorLayout::filterRowIndicatorX[i]);
    }
    for (size_t n = 0; n < lfoSections.size(); ++n)
    {
        // Each LFO row is rate, depth, delay, matched by index with
        // EditorLayout::lfoIndicatorX[n].
        OrvaneKnob* knobs[] = {&lfoSections[n].rate, &lfoSections[n].depth, &lfoSections[n].delay};
        for (size_t i = 0; i < 3; ++i)
            Keys::renderedIndicatorOffsetX.set (knobs[i]->slider, EditorLayout::lfoIndicatorX[n][i]);
    }

    // 13. STEP ARP, ON and EDIT; the first effect page; the arpeggiator screen's visibility.
    styleLabel (stepArpLabel, 7.6f, true, kArpCaption, juce::Justification::centred);
    addToEditor (stepArpLabel);
    Keys::dark.set (arpOnToggle, true);
    addToEditor (arpOnToggle);
    createAttachment (arpOnToggle, "arp_on");
    // Only ON is bound to a parameter ("arp_on"); EDIT has no attachment here, so its state is
    // whatever it holds when the constructor reads it below.
    arpOnToggle.onStateChange = [this] { syncStepGridArpState(); };
    Keys::dark.set (arpEditToggle, true);
    addToEditor (arpEditToggle);
    arpEditToggle.onStateChange = [this] { onArpEditChanged(); };
    arpPatternPicker = makeArpPicker ("arp_pattern", 0, 6, {}, {"Up", "Down", "U>D", "D>U", "Rand", "Order", "O>I"});
    arpRatePicker = makeArpPicker ("arp_rate", 0, 13, {},
                                   {"1/1", "1/2", "1/4", "1/4T", "1/4D", "1/8", "1/8T", "1/8D", "1/16", "1/16T",
                                    "1/16D", "1/32", "1/32T", "1/32D"});
    arpOctavePicker = makeArpPicker ("arp_octaves", 1, 4, "OCT", {});
    // Tab 0 is EQ, following tabCaptions. The grid's arpEnabled is copied from ON, and the grid
    // repainted, only when the two differ. The screen visibility is applied last, once
    // editScreenShown and the grid state are both set.
    selectFxTab (0);
    editScreenShown = arpEditToggle.getToggleState();
    if (stepGrid != nullptr && stepGrid->arpEnabled != arpOnToggle.getToggleState())
    {
        stepGrid->arpEnabled = arpOnToggle.getToggleState();
        stepGrid->repaint();
    }
    applyArpScreenVisibility();

    // 14. The voice row.
    styleLabel (voiceModeLabel, 9.0f, false, OrvaneColors::TEXT_SECONDARY, juce::Justification::centredLeft);
    addToEditor (voiceModeLabel);
    // dark is set before updateColours, so the colours follow the flag. The selector has one
    // caption for each of the four voice modes.
    voiceModeSelector = std::make_unique<RadioSelector> (
        processorRef.apvts, "voice_mode", juce::StringArray{"POLY", "MONO", "UNISON", "P-UNI"}, nullptr);
    voiceModeSelector->dark = true;
    voiceModeSelector->updateColours();
    addToEditor (*voiceModeSelector);
    styleLabel (unisonVoicesLabel, 8.0f, false, OrvaneColors::TEXT_SECONDARY, juce::Justification::centred);
    addToEditor (unisonVoicesLabel);
    // A bar-style box where a drag of 192 pixels covers the whole range and a click does not jump
    // to the mouse. The setup callback installs the text function and calls updateText, so the
    // shown text uses it at once.
    unisonVoicesBox.setSliderStyle (juce::Slider::LinearBar);
    unisonVoicesBox.setSliderSnapsToMousePosition (false);
    unisonVoicesBox.setMouseDragSensitivity (192);
    unisonVoicesBox.setTextBoxIsEditable (true);
    unisonVoicesBox.setColour (juce::Slider::trackColourId, juce::Colour (0xFF3A3632));
    unisonVoicesBox.setColour (juce::Slider::textBoxTextColourId, OrvaneColors::TEXT_PRIMARY);
    addToEditor (unisonVoicesBox);
    bindSlider (unisonVoicesBox, "unison_voices",
                [this] (juce::Slider& s)
                {
                    s.textFromValueFunction = [this] (double v) { return unisonVoicesText (v); };
                    s.updateText();
                });
    // Applied after the unison box is bound, before the detune, spread and glide controls are
    // added.
    applyVoiceKnobStyle();
    for (auto* toggle : {&glideToggle, &velocityToggle, &aftertouchToggle})
        Keys::dark.set (*toggle, true);
    addToEditor (detuneKnob);
    createAttachment (detuneKnob, "unison_detune");
    addToEditor (spreadKnob);
    createAttachment (spreadKnob, "stereo_spread");
    addToEditor (glideToggle);
    createAttachment (glideToggle, "glide_on");
    addToEditor (glideTimeKnob);
    createAttachment (glideTimeKnob, "glide_time");
    // Like the voice mode selector, the glide mode selector is set dark and then recoloured.
    glideModeSelector = std::make_unique<RadioSelector> (processorRef.apvts, "glide_mode",
                                                         juce::StringArray{"ALL", "LEG"}, nullptr);
    glideModeSelector->dark = true;
    glideModeSelector->updateColours();
    addToEditor (*glideModeSelector);
    addToEditor (velocityToggle);
    createAttachment (velocityToggle, "vel_on");
    addToEditor (aftertouchToggle);
    createAttachment (aftertouchToggle, "at_on");

    // 15. The tempo box, TAP and the tempo-source caption.
    bpmBox.setSliderStyle (juce::Slider::LinearBar);
    bpmBox.setSliderSnapsToMousePosition (false);
    bpmBox.setMouseDragSensitivity (780);
    bpmBox.setColour (juce::Slider::backgroundColourId, juce::Colour (0xFF302C28));
    bpmBox.setColour (juce::Slider::trackColourId, juce::Colour (0xFF302C28));
    bpmBox.setColour (juce::Slider::textBoxTextColourId, OrvaneColors::TEXT_PRIMARY);
    bpmBox.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0xFF3A3530));
    addToEditor (bpmBox);
    bindSlider (bpmBox, "global_bpm", {});
    bpmBox.setNumDecimalPlacesToDisplay (1);
    tapButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xFF302C28));
    tapButton.setColour (juce::TextButton::textColourOffId, OrvaneColors::TEXT_SECONDARY);
    tapButton.onClick = [this] { tapTempo(); };
    addToEditor (tapButton);
    bpmLabel.setText ("BPM", juce::dontSendNotification);
    styleLabel (bpmLabel, 9.0f, false, OrvaneColors::TEXT_SECONDARY, juce::Justification::centred);
    // The label takes clicks for itself, not for children, and the editor listens to its mouse
    // events, so the editor's mouse handlers receive clicks on BPM.
    bpmLabel.setInterceptsMouseClicks (true, false);
    bpmLabel.addMouseListener (this, false);
    addToEditor (bpmLabel);

    // 16. The wheels and the BEND, KEY and MOD controls of the top bar.
    addToEditor (pitchWheel);
    addToEditor (modWheel);
    for (auto* label : {&pitchWheelLabel, &modWheelLabel})
    {
        styleLabel (*label, 10.0f, false, OrvaneColors::TEXT_SECONDARY, juce::Justification::centred);
        addToEditor (*label);
    }
    // The wheel hands over its position as a float, and sendPitchWheel forwards it; the mod wheel
    // does the same at the end of this step.
    pitchWheel.onChange = [this] (float position) { sendPitchWheel (position); };
    for (auto* label : {&bendRangeLabel, &transposeLabel, &modDestLabel})
    {
        // MOD's caption is 10-point and right-aligned; BEND and KEY are 8-point and centred. All
        // three are white and have no border.
        styleLabel (*label, label == &modDestLabel ? 10.0f : 8.0f, false, kWhite,
                    label == &modDestLabel ? juce::Justification::centredRight
                                           : juce::Justification::centred);
        label->setBorderSize (juce::BorderSize<int> (0));
    }
    // Header value boxes show no text box. They do not jump to the mouse, and a drag of 288 pixels
    // (bend range) or 300 (transpose) covers the whole range.
    for (auto [box, dragPixels] : {std::pair{&bendRangeBox, 288}, std::pair{&transposeBox, 300}})
    {
        box->setSliderStyle (juce::Slider::LinearBar);
        Keys::orvaneHeaderValueBox.set (*box, true);
        box->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        box->setSliderSnapsToMousePosition (false);
        box->setMouseDragSensitivity (dragPixels);
        box->setColour (juce::Slider::trackColourId, juce::Colour (0xFF484440));
        box->setColour (juce::Slider::textBoxTextColourId, kWhite);
    }
    addToEditor (bendRangeLabel);
    addToEditor (bendRangeBox);
    // The text lambdas capture nothing and only call the static text functions, so they need no
    // editor.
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
    // Values 0 to 3 with one name each. headerStyle is set before the repaint, so the first
    // drawing already uses the header style.
    modDestPicker = std::make_unique<StepPickerBox> (
        processorRef.apvts, "mod_wheel_dest", 0, 3, juce::String(),
        juce::StringArray{"Vibrato", "Filter", "LFO Dep", "Tremolo"}, true, false, nullptr);
    modDestPicker->headerStyle = true;
    modDestPicker->repaint();
    addToEditor (*modDestPicker);
    modWheel.onChange = [this] (float position) { sendModWheel (position); };

    // 17. The on-screen keyboard: notes 24 to 95, the 42 white keys of the panel art.
    keyboard.setColour (juce::MidiKeyboardComponent::whiteNoteColourId, juce::Colour (0xFFF6F2EA));
    keyboard.setColour (juce::MidiKeyboardComponent::blackNoteColourId, juce::Colour (0xFF050505));
    keyboard.setColour (juce::MidiKeyboardComponent::keySeparatorLineColourId, juce::Colour (0xFF8E8478));
    keyboard.setColour (juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId, juce::Colour (0x30000000));
    keyboard.setColour (juce::MidiKeyboardComponent::keyDownOverlayColourId, juce::Colour (0x80000000));
    // Note 24 is a C and 95 is a B, so the range holds 72 notes, six octaves of seven white keys
    // each. With octave 4 for middle C, note 60 is shown as C4. At key width 21 the 42 white keys
    // span 882 pixels.
    keyboard.setAvailableRange (24, 95);
    keyboard.setOctaveForMiddleC (4);
    keyboard.setKeyWidth (21.0f);
    keyboard.setBlackNoteLengthProportion (0.534f);
    // Each keyboard interaction refreshes the held keys.
    keyboard.onInteraction = [this] { refreshHeldKeys(); };
    addToEditor (keyboard);

    // 18. Timer and design canvas: every child so far moves onto the canvas, in child order and
    // visible; then the canvas and the overlay above it.
    onRefresh = [this] { processorRef.replayHostNotes(); };
    onRideChanged = [this] (bool ridesNow) { processorRef.setReplayFollowsDisplay (ridesNow); };
    startTimer (66);
    // The editor registers as a desktop focus listener; the destructor removes it.
    juce::Desktop::getInstance().addFocusChangeListener (this);
    // getChildren returns a reference, but auto drops it, so children is a copy. The copy is
    // needed because adding a child to the canvas takes it out of the editor's own list while the
    // loop runs.
    const auto children = getChildren();
    for (auto* child : children)
    {
        // addChildComponent keeps a component's visibility, so every child is made visible first.
        // The canvas and the overlay are added only after the loop, so they stay direct children
        // of the editor, with the overlay on top.
        child->setVisible (true);
        designCanvas.addChildComponent (child);
    }
    addToEditor (designCanvas);
    addToEditor (renderedOverlay);
    // The loop made the notice visible, so its visibility is reset here from noAudioShown.
    noAudioNotice.setVisible (noAudioShown);

    // 19. The modulation-matrix panel and MTX.
    createMatrixPanel();

    // 20. The layer tabs, their handlers and the layer-enable lookup.
    wireLayerTabs();

    // 21. LAYERS and the layer mixer panel.
    createLayerMixer();

    // 22. The save panel and the Init-confirm panel.
    createPresetPanels();

    // 23. The update check panel and the update hit area: a click lays the panel over the whole
    // editor, shows it and brings it to the front (it takes the keyboard focus itself).
    updateCheckPanel = std::make_unique<UpdateCheckPanel>();
    // The panel is a hidden, direct child of the editor, not of the canvas, which lets it be laid
    // over the whole editor. The hit area that opens it lives on the canvas.
    addChildComponent (*updateCheckPanel);
    updateHitArea.onClick = [this]
    {
        updateCheckPanel->setBounds (getLocalBounds());
        updateCheckPanel->setVisible (true);
        updateCheckPanel->toFront (false);
    };
    designCanvas.addAndMakeVisible (updateHitArea);

    // 24. The master effects panel and MASTER.
    createMasterPanel();

    // 25. The master effect switches and the layer tab styles.
    findMasterFxSwitches();
    // Run after the master panel exists, so the master effect switches it looks for are already
    // there.
    updateLayerTabStyles();

    // 26. Final steps.
    // 26.1 The edited layer recorded in the state.
    restoreActiveLayer();
    // 26.2 The preset browser, hidden, above every panel.
    addChildComponent (presetBrowser);
    // 26.3 to 26.5: resizable within its limits at 4:3, through the editor's default constrainer.
    setResizable (true, true);
    // Resizing is turned on before the limits are set. getConstrainer may return null, in which
    // case no aspect ratio is fixed.
    setResizeLimits (EditorLayout::minWidth, EditorLayout::minHeight, EditorLayout::maxWidth,
                     EditorLayout::maxHeight);
    if (auto* limits = getConstrainer())
        limits->setFixedAspectRatio ((double)EditorLayout::designWidth / (double)EditorLayout::designHeight);
    // 26.6 The full layout with every control configured.
    resized();
    // 26.7 The preset baseline.
    capturePresetBaseline (baseline.name);
    // Run last, after the baseline, so the notice reflects the state the constructor ends in.
    refreshAudioNotice();
}

void OrvaneEditor::parentHierarchyChanged()
{
    // getTopLevelComponent returns the editor itself when it has no parent, so window is never
    // null. Nothing is done until the top-level window has a peer, and nothing is done again for a
    // window already fitted.
    auto* window = getTopLevelComponent();
    if (window == fittedWindow.getComponent() || window->getPeer() == nullptr)
        return;

    // Now, so that the window's owner centres or restores the window at its fitted size; and
    // again once the owner has placed it, with the window's final frame and position.
    fittedWindow = window;
    // The window is fitted at once, then again on the message thread once the owner has placed it.
    // The SafePointer turns null if the editor is deleted first, so the late call is skipped.
    WindowFit::fitWindowOf (*this);
    juce::MessageManager::callAsync (
        [self = juce::Component::SafePointer<OrvaneEditor> (this)]
        {
            if (self != nullptr)
                WindowFit::fitWindowOf (*self);
        });
}

OrvaneEditor::~OrvaneEditor()
{
    stopTimer(); // gives the host notes' replay back to the processor's own timer
    // Matches the addFocusChangeListener of step 18, so the desktop keeps no pointer to a deleted
    // editor.
    juce::Desktop::getInstance().removeFocusChangeListener (this);

    // An open caption or picker menu holds the look-and-feel; closing it first lets the look go
    // cleanly, and its answer (none) then does nothing.
    juce::PopupMenu::dismissAllActiveMenus();

    // Before any member dies, so that no control draws through a look-and-feel being destroyed.
    // The members then go in reverse order: attachments before the controls, the look-and-feel
    // last.
    setLookAndFeel (nullptr);

    // First of the owned panels: its destructor gives up a running check without waiting for it.
    updateCheckPanel.reset();
}
