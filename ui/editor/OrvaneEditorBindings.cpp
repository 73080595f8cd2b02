// OrvaneEditor: the binding records, the attachments and the text functions installed after them.

#include "ui/editor/OrvaneEditor.h"

#include "params/OrvaneParameters.h"
#include "processor/OrvaneProcessor.h"
#include "ui/controls/OrvaneParamDisplay.h"
#include "ui/controls/look/LookHintKeys.h"
#include "ui/controls/look/OrvaneColors.h"

#include <cmath>

namespace
{
// The global parameters the front panel binds: the same for every layer.
constexpr const char* kPanelGlobals[] = {"master_vol", "master_tune", "transpose", "pitch_bend_range",
                                         "global_bpm"};

// The cast truncates toward zero, so 2.9 gives "2" and -2.9 gives "-2".
juce::String integerText (double value)
{
    return juce::String (static_cast<juce::int64> (value)); // truncated toward zero
}
} // namespace

juce::String OrvaneEditor::layerPrefix() const
{
    return layerPrefixFor (activeLayer);
}

juce::String OrvaneEditor::layerParamId (const juce::String& id) const
{
    // The five panel globals keep their bare ID. Every other ID gets the active layer's prefix, so
    // a layer switch changes only the layer-specific bindings.
    for (const auto* global : kPanelGlobals)
        if (id == global)
            return id;

    return layerPrefix() + id;
}

void OrvaneEditor::addToEditor (juce::Component& c)
{
    // The component is marked visible before it is added as a child, so it shows as soon as it
    // joins the editor.
    c.setVisible (true);
    addChildComponent (c);
}

// An attachment on an ID the tree lacks would assert and attach nothing; the lookup skips it with
// the same outcome, so a missing parameter leaves the control where it is, editing nothing.
void OrvaneEditor::attachSlider (juce::Slider& slider, const juce::String& id)
{
    if (processorRef.apvts.getParameter (id) != nullptr)
        sliderAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
            processorRef.apvts, id, slider));
}

void OrvaneEditor::createAttachment (OrvaneKnob& knob, const juce::String& id)
{
    knob.slider.setComponentID (id); // the knob calibration finds a knob by this ID
    // The binding record keeps the slider, its ID and the display step together. The same step
    // also runs right after the attachment, so the display is applied on top of whatever the
    // attachment set up.
    sliderBindings.push_back (
        {&knob.slider, id, [id] (juce::Slider& s) { OrvaneParamDisplay::apply (s, id); }});
    attachSlider (knob.slider, id);
    OrvaneParamDisplay::apply (knob.slider, id);
}

void OrvaneEditor::createAttachment (OrvaneFader& fader, const juce::String& id)
{
    sliderBindings.push_back (
        {&fader.slider, id, [id] (juce::Slider& s) { OrvaneParamDisplay::apply (s, id); }});
    attachSlider (fader.slider, id);
    OrvaneParamDisplay::apply (fader.slider, id);
}

void OrvaneEditor::createAttachment (juce::ToggleButton& button, const juce::String& id)
{
    // The button is recorded even when its parameter is missing; only the attachment itself
    // depends on the lookup.
    buttonBindings.emplace_back (&button, id);
    if (processorRef.apvts.getParameter (id) != nullptr)
        buttonAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
            processorRef.apvts, id, button));
}

void OrvaneEditor::bindSlider (juce::Slider& slider, const juce::String& id,
                               std::function<void (juce::Slider&)> postBind)
{
    sliderBindings.push_back ({&slider, id, postBind});
    attachSlider (slider, id);
    // postBind may be empty, so it is checked before the call; the record still stores it as
    // given.
    if (postBind)
        postBind (slider);
}

juce::String OrvaneEditor::panelValueBoxText (double value)
{
    // The value is scaled by 100, so 0.456 becomes 45.6, rounds to 46, and shows as "46".
    return juce::String (static_cast<juce::int64> (std::round (value * 100.0))); // halves away from zero
}

double OrvaneEditor::panelValueBoxValue (const juce::String& text)
{
    // This is the inverse of panelValueBoxText: typing "46" stores 0.46.
    return text.getDoubleValue() / 100.0;
}

void OrvaneEditor::makePanelValueBox (juce::Slider& slider, juce::Label& label, const char* caption,
                                      const juce::String& id)
{
    slider.setSliderStyle (juce::Slider::LinearBar);
    slider.setTextBoxIsEditable (true);
    // The slider's own text box keeps no visible text or outline colour.
    slider.setColour (juce::Slider::textBoxTextColourId, juce::Colours::transparentBlack);
    slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    LookHintKeys::orvanePanelValueBox.set (slider, true);
    addToEditor (slider);

    sliderBindings.push_back ({&slider, id,
                               [] (juce::Slider& s)
                               {
                                   s.textFromValueFunction = [] (double v) { return panelValueBoxText (v); };
                                   s.valueFromTextFunction = [] (const juce::String& t)
                                   { return panelValueBoxValue (t); };
                                   s.updateText();
                               }});
    attachSlider (slider, id);
    // The text functions are installed after the attachment, which sets its own parameter-based
    // text conversions on the slider; running postBind later keeps the percent-style text in
    // place.
    sliderBindings.back().postBind (slider);

    label.setText (caption, juce::dontSendNotification);
    label.setFont (juce::Font (8.0f, juce::Font::plain));
    label.setColour (juce::Label::textColourId, OrvaneColors::TEXT_PRIMARY);
    label.setJustificationType (juce::Justification::centredRight);
    label.setBorderSize (juce::BorderSize<int> (0));
    addToEditor (label);
}

juce::String OrvaneEditor::unisonVoicesText (double value) const
{
    const auto n = static_cast<int> (value);
    int mode = 0;
    // If voice_mode is missing, mode stays 0 and the plain count is shown.
    if (const auto* raw = processorRef.apvts.getRawParameterValue (layerParamId ("voice_mode")))
        mode = static_cast<int> (raw->load());

    // In mode 3 the count falls into three bands, so 5 shows "4" and 7 shows "8". In mode 2 any
    // count below 2 shows "2".
    if (mode == 3)
        return n <= 3 ? "2" : (n <= 6 ? "4" : "8");
    if (mode == 2 && n < 2)
        return "2";
    return juce::String (n);
}

juce::String OrvaneEditor::bendRangeText (double value)
{
    return integerText (value);
}

juce::String OrvaneEditor::transposeText (double value)
{
    const auto n = static_cast<juce::int64> (value);
    // Only positive values get a sign, so 3 shows "+3", 0 shows "0" and -2 shows "-2"; fractions
    // truncate first, so 2.9 shows "+2".
    return n > 0 ? "+" + juce::String (n) : juce::String (n);
}
