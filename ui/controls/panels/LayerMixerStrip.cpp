// The layer mixer's strips: building the controls of the four layer strips and the master strip,
// binding them to their parameters and installing the mixer's value texts.

#include "ui/controls/panels/LayerMixerPanel.h"

#include "params/OrvaneParameters.h"
#include "processor/OrvaneProcessor.h"
#include "ui/controls/look/LookHintKeys.h"

#include <cmath>

namespace
{
using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

// Gives a toggle its caption and the dark look hint; the ON, MONO and LIMIT toggles all go through
// it, while the solo "S" button sets the same hint directly.
void styleDarkToggle (juce::ToggleButton& button, const juce::String& text)
{
    button.setButtonText (text);
    LookHintKeys::dark.set (button, true);
}
} // namespace

// Overrides the text functions the slider's attachment installed, so it must run after the
// attachment is made. For example, a value of -0.375 becomes std::round(-37.5) = -38 and shows
// "-38%" with the percent sign, or "-38" without it.
void LayerMixerPanel::applyMixerTextFunctions (juce::Slider& slider, bool withPercent)
{
    slider.textFromValueFunction = [withPercent] (double value)
    {
        const auto percent = static_cast<long long> (std::round (value * 100.0));
        return juce::String (percent) + (withPercent ? "%" : "");
    };
    // getDoubleValue reads only the leading number, so a typed "40%" or "40" both give 40, which
    // becomes 0.4.
    slider.valueFromTextFunction = [] (const juce::String& text) { return text.getDoubleValue() / 100.0; };
    // Redraws the text box at once with the new function; the attachment has already set the value
    // and shown it in its own format.
    slider.updateText();
}

// Builds a dark knob image with fixed offsets and scales for the mixer and adds it to the panel as
// a visible child. The caller keeps ownership through the returned pointer.
std::unique_ptr<OrvaneKnob> LayerMixerPanel::makeMixerKnob (const juce::String& caption)
{
    auto knob = std::make_unique<OrvaneKnob> (caption);
    auto& slider = knob->slider;
    LookHintKeys::dark.set (slider, true);
    LookHintKeys::renderedDarkKnobImage.set (slider, true);
    LookHintKeys::renderedDarkKnobScale.set (slider, 1.0);
    LookHintKeys::renderedDarkKnobOffsetX.set (slider, -3.5);
    LookHintKeys::renderedDarkKnobOffsetY.set (slider, 3.0);
    LookHintKeys::renderedIndicatorOffsetX.set (slider, -1.5);
    LookHintKeys::renderedDarkIndicatorScale.set (slider, 0.76);
    slider.setColour (juce::Slider::textBoxTextColourId, juce::Colours::white);
    knob->label.setColour (juce::Label::textColourId, juce::Colours::white);
    addAndMakeVisible (*knob);
    return knob;
}

// Every mixer fader, for the layers and the master alike, carries the caption "LEVEL".
std::unique_ptr<OrvaneFader> LayerMixerPanel::makeMixerFader()
{
    auto fader = std::make_unique<OrvaneFader> ("LEVEL");
    LookHintKeys::orvaneDarkFader.set (fader->slider, true);
    fader->label.setColour (juce::Label::textColourId, juce::Colours::white);
    addAndMakeVisible (*fader);
    return fader;
}

// The layer indexes strips[4] without a check, so it must be 0 to 3. Each slider is styled first,
// then attached, then given the mixer's text functions, in that order.
void LayerMixerPanel::buildStrip (int layer)
{
    auto& strip = strips[layer];
    const auto prefix = layerPrefixFor (layer);

    styleDarkToggle (strip.onButton, "ON");
    addAndMakeVisible (strip.onButton);
    strip.enableAttachment = std::make_unique<ButtonAttachment> (apvts, prefix + "layer_enable", strip.onButton);

    strip.soloButton.setButtonText ("S");
    LookHintKeys::dark.set (strip.soloButton, true);
    // Solo is not a parameter, so this button has no attachment; the lambda captures the panel,
    // which owns the button through the strip member.
    strip.soloButton.onClick = [this, layer] { toggleSolo (layer); };
    addAndMakeVisible (strip.soloButton);

    strip.pan = makeMixerKnob ("PAN");
    strip.panAttachment = std::make_unique<SliderAttachment> (apvts, prefix + "layer_pan", strip.pan->slider);
    applyMixerTextFunctions (strip.pan->slider, true);

    strip.width = makeMixerKnob ("WIDTH");
    strip.widthAttachment = std::make_unique<SliderAttachment> (apvts, prefix + "layer_width", strip.width->slider);
    applyMixerTextFunctions (strip.width->slider, false);

    strip.level = makeMixerFader();
    strip.levelAttachment = std::make_unique<SliderAttachment> (apvts, prefix + "layer_level", strip.level->slider);
    applyMixerTextFunctions (strip.level->slider, false);

    strip.fx = std::make_unique<FxList> (processor, layer);
    // onOpenFx is checked at the moment of the call, so the owner may assign it after the panel is
    // built.
    strip.fx->onOpen = [this] (int fxLayer, int unit)
    {
        if (onOpenFx)
            onOpenFx (fxLayer, unit);
    };
    addAndMakeVisible (*strip.fx);

    // Each pointer stays null when the parameter does not exist, and paint reads these pointers.
    strip.vco1On = apvts.getRawParameterValue (prefix + "vco1_on");
    strip.vco2On = apvts.getRawParameterValue (prefix + "vco2_on");
    strip.vco3On = apvts.getRawParameterValue (prefix + "vco3_on");
    strip.noiseOn = apvts.getRawParameterValue (prefix + "noise_on");
    strip.vco1Wave = apvts.getRawParameterValue (prefix + "vco1_wave");
    strip.vco2Wave = apvts.getRawParameterValue (prefix + "vco2_wave");
    strip.vco3Wave = apvts.getRawParameterValue (prefix + "vco3_wave");
}

// The master chain's list uses layer -1. Its level binds to "master_vol" without the master
// prefix, while MONO and LIMIT take their IDs from OrvaneParamLayout::masterPrefix.
void LayerMixerPanel::buildMasterStrip()
{
    masterFx = std::make_unique<FxList> (processor, -1);
    masterFx->onOpen = [this] (int fxLayer, int unit)
    {
        if (onOpenFx)
            onOpenFx (fxLayer, unit);
    };
    addAndMakeVisible (*masterFx);

    masterLevel = makeMixerFader();
    masterLevelAttachment = std::make_unique<SliderAttachment> (apvts, "master_vol", masterLevel->slider);
    applyMixerTextFunctions (masterLevel->slider, false);

    styleDarkToggle (monoButton, "MONO");
    addAndMakeVisible (monoButton);
    monoAttachment = std::make_unique<ButtonAttachment> (apvts, OrvaneParamLayout::masterPrefix + "mono", monoButton);

    styleDarkToggle (limitButton, "LIMIT");
    addAndMakeVisible (limitButton);
    limitAttachment =
        std::make_unique<ButtonAttachment> (apvts, OrvaneParamLayout::masterPrefix + "limiter_on", limitButton);
}
