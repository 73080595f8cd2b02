/*
 * Builds a vertical fader under a caption label and marks its slider for the look-and-feel. While
 * the pointer is over the slider or label, or dragging, the label shows the slider's value text;
 * leaving restores the caption. The value text comes from `OrvaneKnob::valueTextOf`, so faders and
 * knobs format values the same way.
 */
#include "ui/controls/knobs/OrvaneFader.h"

#include "ui/controls/knobs/OrvaneKnob.h"
#include "ui/controls/look/LookHintKeys.h"
#include "ui/controls/look/OrvaneColors.h"

OrvaneFader::OrvaneFader (const juce::String& name)
    : caption (name)
{
    slider.setSliderStyle (juce::Slider::LinearVertical);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setName (name);
    LookHintKeys::orvaneFader.set (slider, true); // on the slider: the look-and-feel reads it there
    addAndMakeVisible (slider);

    label.setText (name, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.setFont (juce::Font (9.0f, juce::Font::plain));
    label.setColour (juce::Label::textColourId, OrvaneColors::TEXT_PRIMARY);
    addAndMakeVisible (label);

    // Listening to both children is what drives the label: moving from the label onto the slider
    // gives an exit and then an enter, so the caption flashes back only briefly.
    slider.addMouseListener (this, false);
    label.addMouseListener (this, false);
}

OrvaneFader::~OrvaneFader() = default;

void OrvaneFader::showValue()
{
    label.setText (OrvaneKnob::valueTextOf (slider), juce::dontSendNotification);
}

void OrvaneFader::mouseEnter (const juce::MouseEvent&)
{
    showValue();
}

void OrvaneFader::mouseExit (const juce::MouseEvent&)
{
    label.setText (caption, juce::dontSendNotification);
}

void OrvaneFader::mouseDrag (const juce::MouseEvent&)
{
    showValue();
}

void OrvaneFader::resized()
{
    const int w = getWidth(), h = getHeight();
    // The label takes an 11 px strip, or the whole height when that is less: at a height of 120
    // the slider gets the remaining 109 px.
    const int strip = std::min (h, 11);
    label.setBounds (0, 0, w, strip);
    slider.setBounds (0, strip, w, h - strip);
}
