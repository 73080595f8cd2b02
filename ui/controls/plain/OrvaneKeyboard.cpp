#include "ui/controls/plain/OrvaneKeyboard.h"

OrvaneKeyboard::OrvaneKeyboard (juce::MidiKeyboardState& keyboardState)
    : juce::MidiKeyboardComponent (keyboardState, juce::MidiKeyboardComponent::horizontalKeyboard)
{
    setOpaque (false);
    setInterceptsMouseClicks (true, true);

    // The framework's keyboard redraws keys that changed from a 50 ms timer of its own. This one
    // draws nothing (the editor shows the held keys), so that timer would only wake the process
    // twenty times a second. The timer is a private base of the framework's class; the cast is
    // the explicit conversion the language allows to an inaccessible base.
    ((juce::Timer&)*this).stopTimer();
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
