#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <memory>

// Four lamp buttons "SAW", "TRI", "PLS", "S+P" for an oscillator wave (0 to 4). The fifth wave,
// the alternate saw (4), is reached by clicking the lit first button again: that button reads
// "SSAW" while it is selected and "SAW+" otherwise. Each click is written as one gesture.
class WaveSelector : public juce::Component
{
public:
    WaveSelector (juce::AudioProcessorValueTreeState& apvts, const juce::String& paramId,
                  juce::UndoManager* undoManager);
    ~WaveSelector() override;

    // A new attachment on `paramId` when that parameter exists; else the old one stays.
    void makeAttachment();

    void mouseDown (const juce::MouseEvent& e) override;
    void resized() override;

    std::array<juce::ToggleButton, 4> buttons;
    std::function<void()> onChange; // after every click and every parameter update

private:
    juce::AudioProcessorValueTreeState& apvts;

public:
    juce::String paramId;

private:
    bool altArmed = false; // whether the pending click on button 0 selects the alternate wave
    juce::UndoManager* undoManager = nullptr;

public:
    std::unique_ptr<juce::ParameterAttachment> attachment;

private:
    void clicked (int index);
    void showWave (int wave);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveSelector)
};
