#include "ui/controls/plain/OrvaneKeyboard.h"

OrvaneKeyboard::OrvaneKeyboard (juce::MidiKeyboardState& keyboardState)
    : juce::MidiKeyboardComponent (keyboardState, juce::MidiKeyboardComponent::horizontalKeyboard)
{
    setOpaque (false);
    setInterceptsMouseClicks (true, true);
}

OrvaneKeyboard::~OrvaneKeyboard() = default;

void OrvaneKeyboard::mouseDown (const juce::MouseEvent& e)
{
    juce::MidiKeyboardComponent::mouseDown (e);
    if (onInteraction)
        onInteraction();
}

void OrvaneKeyboard::mouseDrag (const juce::MouseEvent& e)
{
    juce::MidiKeyboardComponent::mouseDrag (e);
    if (onInteraction)
        onInteraction();
}

void OrvaneKeyboard::mouseUp (const juce::MouseEvent& e)
{
    juce::MidiKeyboardComponent::mouseUp (e);
    if (onInteraction)
        onInteraction();
}
