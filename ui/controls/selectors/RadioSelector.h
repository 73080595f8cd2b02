#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

// A row of connected text buttons, one per value of an integer parameter (at most eight); the
// lit one shows the value. Each click is written as one gesture.
class RadioSelector : public juce::Component
{
public:
    static constexpr int maxButtons = 8;

    RadioSelector (juce::AudioProcessorValueTreeState& apvts, const juce::String& paramId,
                   const juce::StringArray& labels, juce::UndoManager* undoManager);
    ~RadioSelector() override;

    // A new attachment on `paramId` when that parameter exists; else the old one stays.
    void makeAttachment();

    // Restyles every used button from its toggle state and `dark`.
    void updateColours();

    void paint (juce::Graphics&) override {} // the buttons draw themselves
    void resized() override;

    std::array<juce::TextButton, maxButtons> buttons;
    bool dark = false;

private:
    juce::AudioProcessorValueTreeState& apvts;

public:
    juce::String paramId;

private:
    int numButtons = 0;
    juce::UndoManager* undoManager = nullptr;

public:
    std::unique_ptr<juce::ParameterAttachment> attachment;

private:
    void clicked (int index);
    void showValue (int value);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RadioSelector)
};
