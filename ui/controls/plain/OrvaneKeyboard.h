#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include <functional>

// The on-screen keyboard: the framework's horizontal keyboard on the owner's keyboard state,
// drawing nothing of its own (the editor's overlay shows the held keys), so the framework's own
// key-redraw timer is stopped. After the framework has handled a press, drag or release,
// onInteraction is called, whether a key was hit or not.
class OrvaneKeyboard : public juce::MidiKeyboardComponent
{
public:
    explicit OrvaneKeyboard (juce::MidiKeyboardState& keyboardState);
    ~OrvaneKeyboard() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics&) override {}

    std::function<void()> onInteraction;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvaneKeyboard)
};
