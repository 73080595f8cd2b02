#pragma once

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
    OrvaneProcessor& orvaneProcessor;
    juce::GenericAudioProcessorEditor parameterList;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvaneEditor)
};
