#pragma once

#include "ui/controls/knobs/OrvaneKnob.h"
#include "ui/controls/selectors/StepPickerBox.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

// The overlay on which the master effect chain is edited: one tab per effect unit (FxUnitId
// order), each a row of knobs, switches and choice boxes bound to the "m_" parameters. It darkens
// the whole editor, draws a frame over the editor's effect area, puts its seven tabs over the
// editor's effect tabs and its "MASTER" button over the editor's, and closes on "MASTER", "X" or
// a press outside the frame.
//
// The panel draws in the editor's design units, scaled by the editor's scale: the owner writes the
// eleven geometry members and then calls resized(). Every control lives in `content`, which is
// laid out in design units and scaled as a whole.
class MasterFxPanel : public juce::Component, private juce::Timer
{
public:
    static constexpr int numTabs = 7;
    static constexpr int reverbTab = 6;
    static constexpr int shimmerMode = 5;   // "m_reverb_mode" value of the Shimmer reverb
    static constexpr int timerIntervalMs = 66;

    MasterFxPanel (juce::AudioProcessorValueTreeState& apvts, juce::UndoManager* undoManager);
    ~MasterFxPanel() override;

    // Selects a tab, 0 to 6 (callers keep it in range): colours the tab buttons, shows that tab's
    // controls (the shimmer pair only in the Shimmer reverb mode), lays out and repaints.
    void selectTab (int tab);

    // Turns a knob's name label into the display ("MID 1.2k") and the menu of a band-frequency
    // choice parameter.
    void bindBandLabel (OrvaneKnob* knob, const juce::String& choiceParameterId, const juce::String& bandName);

    // The band menu as a label click shows it, and the handler of its result, which writes the
    // chosen index as one gesture and does nothing once the panel or the knob is gone.
    juce::PopupMenu makeBandMenu (const juce::String& choiceParameterId, juce::Component& lookSource);
    std::function<void (int)> makeBandMenuResultHandler (OrvaneKnob& knob, const juce::String& choiceParameterId);

    // Whether "m_reverb_mode" holds the Shimmer mode; a missing parameter counts as off.
    bool shimmerModeSelected() const;

    // The frame in whole pixels, as presses outside it are judged.
    juce::Rectangle<int> frameInPixels() const;

    void mouseDown (const juce::MouseEvent& e) override;
    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    // Every 66 ms while shown: band captions, and the reverb layout when the mode crossed Shimmer.
    // Public so that tests can run a tick without a message loop.
    void timerCallback() override;
    using juce::Timer::getTimerInterval;
    using juce::Timer::isTimerRunning;

    juce::AudioProcessorValueTreeState& apvts;
    juce::UndoManager* undoManager;
    juce::OwnedArray<juce::TextButton> tabButtons; // index = FxUnitId
    juce::OwnedArray<OrvaneKnob> knobs;
    juce::OwnedArray<StepPickerBox> choiceBoxes;
    juce::OwnedArray<juce::ToggleButton> toggles;
    std::array<std::vector<juce::Component*>, numTabs> tabControls; // layout order, not owning
    std::vector<std::function<void()>> bandLabelRefreshers;
    OrvaneKnob* eqLoKnob = nullptr;
    OrvaneKnob* eqMidKnob = nullptr;
    OrvaneKnob* eqHiKnob = nullptr;
    OrvaneKnob* shimmerKnob = nullptr;
    StepPickerBox* shimmerPitchBox = nullptr;
    int currentTab = 0;
    bool shimmerShown = false; // the layout was made for the Shimmer mode
    juce::Component content;
    juce::TextButton masterButton{"MASTER"};

    // Geometry, written by the owner before each layout; design units except `scale`.
    float scale = 1.0f;
    int designWidth = 0;
    int designHeight = 0;
    int tabX = 0;
    int tabPitch = 0;
    int tabY = 0;
    int tabHeight = 20;
    int contentX = 0;
    int contentY = 0;
    int frameX = 0;
    int frameWidth = 0;

    juce::TextButton closeButton{"X"};

    // Declared after the controls, so they go first.
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>> sliderAttachments;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>> buttonAttachments;

private:
    void makeToggle (int tab, const char* caption, const char* parameterId);
    OrvaneKnob* makeKnob (int tab, const char* caption, const char* parameterId);
    void makeChoice (int tab, const char* parameterId, int maximum, const juce::StringArray& labels);
    void buildControls();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MasterFxPanel)
};
