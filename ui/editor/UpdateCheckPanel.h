#pragma once

#include "ui/editor/UpdateCheck.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The overlay that checks for a newer version: a dimmed fill of the whole component and a
// centred 420 x 166 box with the title, a status line and the buttons CLOSE and CHECK FOR UPDATES
// (OPEN WEBSITE once a newer version with a download address is known).
//
// CLOSE, Escape without modifiers or a press outside the box hide the panel; a check that runs
// goes on while it is hidden and its result still reaches the panel. Destroying the panel gives a
// running check up without waiting for it and drops its result. Message thread only.
class UpdateCheckPanel : public juce::Component
{
public:
    static constexpr int boxWidth = 420;
    static constexpr int boxHeight = 166;
    static constexpr int connectionTimeoutMs = 4000;

    // The product's panel: the build's update server, HTTPS only.
    UpdateCheckPanel();
    // A panel that checks `endpoint` under `policy` (tests).
    UpdateCheckPanel (juce::String endpoint, orvane::update::Policy policy);
    ~UpdateCheckPanel() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    // The update button's click: opens the found download page, or starts a check.
    void onUpdateButton();

    // The centred box, in the panel's coordinates.
    juce::Rectangle<int> boxBounds() const;

    juce::TextButton closeButton{"CLOSE"};
    juce::TextButton updateButton{"CHECK FOR UPDATES"};
    juce::String statusText;
    juce::String updateUrl;
    bool checking = false;
    bool updateAvailable = false;

private:
    void applyResult (const orvane::update::Info& info);

    orvane::update::Checker checker; // last: destroyed first, giving up a running check

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateCheckPanel)
};

// The invisible button over the version area of the front-panel image that opens the update
// panel: it paints nothing and shows the pointing hand.
class UpdateHitArea : public juce::Button
{
public:
    UpdateHitArea();
    void paintButton (juce::Graphics&, bool, bool) override {}

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateHitArea)
};
