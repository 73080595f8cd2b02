#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

// A box that shows an integer or choice parameter as text ("OCT 2", "SINE") and opens a menu of
// its values on a click; the mouse wheel steps the value. Every choice is written as one gesture.
// The box draws itself: dark or light, or as bare text in the header style.
class StepPickerBox : public juce::Button
{
public:
    StepPickerBox (juce::AudioProcessorValueTreeState& apvts, const juce::String& paramId, int minValue,
                   int maxValue, juce::String prefix, juce::StringArray labels, bool dark, bool opensUpward,
                   juce::UndoManager* undoManager);
    ~StepPickerBox() override;

    // Rebinds the box to another parameter with the same range; nothing for the same ID.
    void setParamId (const juce::String& newId);

    // The label of the value (else its number), after the prefix and a blank when there is one.
    juce::String displayFor (int value) const;
    // The text the box shows now: that of its parameter's current value.
    juce::String shownText() const;

    // Writes newValue as one gesture; nothing when it equals oldValue or the parameter is missing.
    void commitUserValue (int oldValue, int newValue);

    // Opens the value menu above or below the box; the choice arrives later.
    void showPickerMenu();

    // The menu and its options as showPickerMenu shows them, and the handler of its result,
    // which does nothing once the box is gone.
    juce::PopupMenu makePickerMenu();
    juce::PopupMenu::Options makePickerMenuOptions();
    std::function<void (int)> makeMenuResultHandler();

    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    using juce::Button::clicked;
    void clicked() override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    const juce::String& getParamId() const noexcept { return paramId; }
    float getWheelAccumulator() const noexcept { return wheelAccumulator; }

private:
    int currentValue() const;

    float wheelAccumulator = 0.0f; // wheel movement not yet turned into steps
    juce::AudioProcessorValueTreeState& apvts;
    juce::String paramId;
    int minValue, maxValue;
    juce::String prefix;
    juce::StringArray labels;
    bool dark;
    bool opensUpward;

public:
    bool headerStyle = false; // text only, no box

private:
    juce::UndoManager* undoManager;
    std::unique_ptr<juce::ParameterAttachment> attachment;

    void attach();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StepPickerBox)
};
