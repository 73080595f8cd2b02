#pragma once

#include "ui/controls/look/OrvaneLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>

class OrvaneProcessor;

// The synthesizer's window: for now every parameter in the framework's generic list of controls.
class OrvaneEditor : public juce::AudioProcessorEditor
{
public:
    explicit OrvaneEditor (OrvaneProcessor& processorToEdit);
    ~OrvaneEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    // The first member, before every control: installed on the editor before any child is added,
    // so every component below the editor draws through it, and removed first in the destructor,
    // before the controls and then the look-and-feel itself die.
    OrvaneLookAndFeel lookAndFeel;

    OrvaneProcessor& orvaneProcessor;

    juce::GenericAudioProcessorEditor parameterList;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvaneEditor)
};
