#include "ui/editor/EditorTestAccess.h"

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

TEST (EditorArpScreen, EditSwapsTheEffectSectionForTheStepScreen)
{
    EditorRig rig;
    auto& a = rig.access;
    a.selectFxTab (2);

    for (bool edit : {true, false, true})
    {
        SCOPED_TRACE (edit);
        a.editToggle().setToggleState (edit, juce::sendNotificationSync);
        for (auto* c : a.arpScreen())
        {
            ASSERT_NE (c, nullptr);
            EXPECT_EQ (c->isVisible(), edit);
            if (edit)
            {
                EXPECT_FALSE (c->getBounds().isEmpty());
            }
        }
        for (int k = 0; k < 7; ++k)
            EXPECT_EQ (a.fxTab (k).isVisible(), !edit);
        EXPECT_EQ (a.masterButton().isVisible(), !edit);
        for (auto* c : a.fxPage (2)) // the page selected before comes back
            EXPECT_EQ (c->isVisible(), !edit);
        for (juce::Component* c : {(juce::Component*)&a.keyboard(), &a.pitchWheel(), &a.modWheel()})
            EXPECT_EQ (c->isVisible(), !edit);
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
