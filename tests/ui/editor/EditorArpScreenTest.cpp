#include "ui/UserGestures.h"
#include "ui/editor/EditorWindowRig.h"

#include "layer/LayerEngine.h"

#include <gtest/gtest.h>

// The arpeggiator row and the step screen: what EDIT shows, the CYCLE slider, RND and CLR, and the
// step pattern's changes reported to the host outside the undo history.

namespace
{
struct StepStateReports : juce::AudioProcessorListener
{
    int nonParameter = 0, other = 0;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& d) override
    {
        if (d.nonParameterStateChanged && !d.parameterInfoChanged && !d.programChanged && !d.latencyChanged)
            ++nonParameter;
        else
            ++other;
    }
};

StepSequencer& layerSteps (EditorRig& rig, int layer)
{
    return rig.processor.layers[(size_t)layer]->getStepSequencer();
}
} // namespace

// In a window, as the user works it: EDIT clicked on and off over the REVERB page, and, while the
// step screen shows, the edited layer's reverb mode changed to or from Shimmer in each way it can
// change there (UNDO, REDO, the parameter itself from the host, a layer tab, the Init patch). After
// each change the editor's own tick lays out the shimmer row again: the step screen stays clear of
// every effect page, and with EDIT off the REVERB page comes back with or without its shimmer row.
TEST (EditorArpScreen, EditSwapsTheEffectSectionForTheStepScreen)
{
    ASSERT_TRUE (controls_testing::haveDisplay());
    EditorWindowRig rig;
    ASSERT_TRUE (rig.ready());
    auto a = rig.access();
    const auto named = a.panelControls();
    auto& modeBox = *named.at ("reverbModeBox");
    const juce::Component* shimmerRow[] = {named.at ("reverbShimmerKnob"), named.at ("shimmerPitchBox")};

    const auto fromHost = [&rig] (const juce::String& id, float mode)
    {
        auto& p = *rig.processor.apvts.getParameter (id);
        p.beginChangeGesture();
        p.setValueNotifyingHost (p.convertTo0to1 (mode));
        p.endChangeGesture();
    };
    const auto chooseMode = [&] (const char* mode)
    {
        rig.click (modeBox);
        user_gestures::parkRealPointer(); // out of the menu's way: only the keys pick
        ASSERT_TRUE (user_gestures::chooseMenuItem (mode)) << mode;
    };
    fromHost ("l3_reverb_mode", 5.0f); // layer C's reverb is Shimmer, layer B's Hall
    rig.click (a.fxTab (6));
    ASSERT_EQ (a.selectedFxTab(), 6);

    struct Step
    {
        const char* what;
        std::function<void()> change;
        bool edit;
        bool shimmer; // the edited layer's reverb mode is Shimmer afterwards
    };
    const auto click = [&rig] (juce::Component& c) { return [&rig, &c] { rig.click (c); }; };
    const Step steps[] = {
        {"EDIT on", click (a.editToggle()), true, false},
        {"EDIT off", click (a.editToggle()), false, false},
        {"Shimmer chosen from the mode menu", [&] { chooseMode ("Shimmer"); }, false, true},
        {"EDIT on over Shimmer", click (a.editToggle()), true, true},
        {"UNDO", click (a.undoButton()), true, false},
        {"REDO", click (a.redoButton()), true, true},
        {"the parameter set to Hall by the host", [&] { fromHost ("reverb_mode", 0.0f); }, true, false},
        {"EDIT off: the page without its shimmer row", click (a.editToggle()), false, false},
        {"EDIT on again", click (a.editToggle()), true, false},
        {"UNDO of the host's change", click (a.undoButton()), true, true},
        {"layer B chosen, whose reverb is Hall", click (a.layerTab (1)), true, false},
        {"layer C chosen, whose reverb is Shimmer", click (a.layerTab (2)), true, true},
        {"the Init patch loaded",
         [&]
         {
             rig.click (a.initButton());
             rig.click (a.initConfirmPanel()->confirmButton);
         },
         true, false},
        {"EDIT off after Init: the page without its shimmer row", click (a.editToggle()), false, false},
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        step.change();
        ASSERT_TRUE (rig.nextTick());
        ASSERT_EQ (a.editToggle().getToggleState(), step.edit);
        const auto mode =
            rig.processor.apvts.getRawParameterValue (layerPrefixFor (a.activeLayer()) + "reverb_mode");
        ASSERT_EQ ((int)mode->load() == 5, step.shimmer);

        for (auto* c : a.arpScreen())
        {
            ASSERT_NE (c, nullptr);
            EXPECT_EQ (c->isVisible(), step.edit);
            if (step.edit)
            {
                EXPECT_FALSE (c->getBounds().isEmpty());
            }
        }
        for (int k = 0; k < 7; ++k)
            EXPECT_EQ (a.fxTab (k).isVisible(), !step.edit);
        EXPECT_EQ (a.masterButton().isVisible(), !step.edit);
        // No page under the step screen; with EDIT off only the page selected before, its shimmer
        // row with the Shimmer mode.
        for (int unit = 0; unit < 7; ++unit)
            for (auto* c : a.fxPage (unit))
            {
                const bool inShimmerRow = c == shimmerRow[0] || c == shimmerRow[1];
                EXPECT_EQ (c->isVisible(), !step.edit && unit == 6 && (!inShimmerRow || step.shimmer))
                    << "page " << unit << " " << c->getName();
            }
        for (juce::Component* c : {(juce::Component*)&a.keyboard(), &a.pitchWheel(), &a.modWheel()})
            EXPECT_EQ (c->isVisible(), !step.edit);
        for (auto* c : a.arpRow())
        {
            ASSERT_NE (c, nullptr);
            EXPECT_TRUE (c->isVisible());
        }
    }
    EXPECT_EQ (a.stepGrid()->getBounds(), juce::Rectangle<int> (39, 632, 986, 108));
    EXPECT_EQ (a.arpOctavePicker()->displayFor (2), "OCT 2");
}

TEST (EditorArpScreen, PointingAtEditWithoutAChangeLaysNothingOut)
{
    EditorRig rig;
    auto& a = rig.access;
    const juce::Rectangle<int> sentinel (1, 2, 3, 4);
    a.stepArpLabel().setBounds (sentinel);
    a.editToggle().setState (juce::Button::buttonOver);
    a.editToggle().setState (juce::Button::buttonDown);
    a.editToggle().setState (juce::Button::buttonNormal);
    EXPECT_EQ (a.stepArpLabel().getBounds(), sentinel);

    a.editToggle().setToggleState (true, juce::sendNotificationSync);
    EXPECT_NE (a.stepArpLabel().getBounds(), sentinel);
}

TEST (EditorArpScreen, ArpOnLightsTheGrid)
{
    EditorRig rig;
    auto& a = rig.access;
    for (bool on : {true, false})
    {
        a.arpOnToggle().setToggleState (on, juce::sendNotificationSync);
        EXPECT_EQ (a.stepGrid()->arpEnabled, on);
    }
}

TEST (EditorArpScreen, CycleRandomizeAndClearWriteTheEditedLayerAndReportOutsideTheUndoHistory)
{
    EditorRig rig;
    auto& a = rig.access;
    auto& steps = layerSteps (rig, 0);
    StepStateReports reports;
    rig.processor.addListener (&reports);
    const auto undoSteps = rig.processor.undoHistory.undoStack.size();
    int expectedReports = 0;

    struct Typed
    {
        const char* text;
        int stored;
    };
    for (const Typed t : {Typed{"0", 1}, Typed{"40", 32}, Typed{"12.6", 13}})
    {
        auto& slider = a.cycleSlider();
        slider.setValue (slider.getValueFromText (t.text), juce::sendNotificationSync);
        EXPECT_EQ (steps.cycleLength.load(), t.stored) << t.text;
        EXPECT_EQ (reports.nonParameter, ++expectedReports);
    }

    a.randomizeStepsButton().onClick();
    EXPECT_EQ (steps.cycleLength.load(), 13);
    EXPECT_EQ (reports.nonParameter, ++expectedReports);

    a.clearStepsButton().onClick();
    EXPECT_EQ (steps.cycleLength.load(), 13);
    for (auto& step : steps.steps)
        EXPECT_EQ (step.on.load(), 0);
    EXPECT_EQ (reports.nonParameter, ++expectedReports);

    a.stepGrid()->onChange();
    EXPECT_EQ (reports.nonParameter, ++expectedReports);

    EXPECT_EQ (reports.other, 0);
    EXPECT_EQ (rig.processor.undoHistory.undoStack.size(), undoSteps);
    EXPECT_EQ (layerSteps (rig, 1).cycleLength.load(), StepSequencer::defaultCycleLength);
    rig.processor.removeListener (&reports);
}

TEST (EditorArpScreen, HandlersReadTheEditedLayerLimitedToTheFourLayers)
{
    EditorRig rig;
    auto& a = rig.access;
    struct Case
    {
        int activeLayer, writtenLayer;
    };
    for (const Case c : {Case{7, 3}, Case{-2, 0}, Case{2, 2}})
    {
        a.setActiveLayer (c.activeLayer);
        a.cycleSlider().setValue (c.writtenLayer + 3, juce::sendNotificationSync);
        EXPECT_EQ (layerSteps (rig, c.writtenLayer).cycleLength.load(), c.writtenLayer + 3) << c.activeLayer;
    }
}
