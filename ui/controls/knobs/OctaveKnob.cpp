/*
 * Builds a six-step rotary knob under a label strip. The label shows the footage of the current
 * step while the pointer is over the slider or dragging it, and "OCT" once the pointer leaves. The
 * knob listens to its slider's mouse events, so those events on the slider itself drive the label.
 */
#include "ui/controls/knobs/OctaveKnob.h"

#include "ui/controls/look/OrvaneColors.h"

#include <cmath>

OctaveKnob::OctaveKnob()
{
    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // Steps 0 to 5 index `kOctaveLabels` directly; the starting value 1 corresponds to "8'".
    slider.setRange (0.0, 5.0, 1.0);
    slider.setValue (1.0);
    addAndMakeVisible (slider);
    slider.addMouseListener (this, false);

    label.setText ("OCT", juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.setFont (juce::Font (9.0f, juce::Font::plain));
    label.setColour (juce::Label::textColourId, OrvaneColors::TEXT_PRIMARY);
    addAndMakeVisible (label);
}

OctaveKnob::~OctaveKnob() = default;

void OctaveKnob::showOctave()
{
    // Rounded, then bounds-checked before indexing, so a value such as 2.6 shows index 3, "2'".
    const auto octave = std::round (slider.getValue());

    if (octave >= 0.0 && octave <= 5.0)
        label.setText (kOctaveLabels[static_cast<std::size_t> (octave)], juce::dontSendNotification);
}

void OctaveKnob::mouseEnter (const juce::MouseEvent&)
{
    showOctave();
}

void OctaveKnob::mouseExit (const juce::MouseEvent&)
{
    label.setText ("OCT", juce::dontSendNotification);
}

void OctaveKnob::mouseDrag (const juce::MouseEvent&)
{
    showOctave();
    repaint();
}

void OctaveKnob::resized()
{
    const int w = getWidth(), h = getHeight();
    // The label strip is 12 px, or the whole height when that is less: at a height of 50 the
    // slider gets 38 px; at 8 it gets none.
    const int strip = std::min (h, 12);
    label.setBounds (0, 0, w, strip);
    slider.setBounds (0, strip, w, h - strip);
}
