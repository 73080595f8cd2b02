#pragma once

#include "ui/controls/look/OrvaneLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

class OrvaneProcessor;

// The synthesizer's window: for now every parameter in the framework's generic list of controls.
class OrvaneEditor : public juce::AudioProcessorEditor
{
public:
    explicit OrvaneEditor (OrvaneProcessor& processorToEdit);
    ~OrvaneEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // An effect tab that can be dragged sideways into a new place in the effect order. A press
    // that travels 8 pixels or more horizontally becomes a drag: onDrag gets the distance from
    // the press point at every later event, onDragEnd is called once on release, and no click
    // follows. Any other press ends in the ordinary click. Vertical travel never drags.
    class DraggableFxTab : public juce::TextButton
    {
    public:
        DraggableFxTab();
        ~DraggableFxTab() override;

        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;

        std::function<void (int)> onDrag;
        std::function<void()> onDragEnd;
        bool dragging = false; // true while the current press has become a drag

        // Whether a press that has not become a drag is over the tab, which decides whether its
        // release clicks. By default the framework's rule for buttons: the real pointer for a
        // mouse, the tab's bounds for touch and pen. Tests give their own.
        std::function<bool (const juce::MouseEvent&)> pressIsOver;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DraggableFxTab)
    };

private:
    // The first member, before every control: installed on the editor before any child is added,
    // so every component below the editor draws through it, and removed first in the destructor,
    // before the controls and then the look-and-feel itself die.
    OrvaneLookAndFeel lookAndFeel;

    OrvaneProcessor& orvaneProcessor;

    juce::GenericAudioProcessorEditor parameterList;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvaneEditor)
};
