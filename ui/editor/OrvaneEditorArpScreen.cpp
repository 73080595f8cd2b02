// OrvaneEditor: the arpeggiator row and the step screen that takes the effect section's place
// while EDIT is on. The step pattern is no parameter: the handlers write the edited layer's
// StepSequencer and tell the host that non-parameter state changed, outside the undo history.

#include "ui/editor/OrvaneEditor.h"

#include "layer/LayerEngine.h"
#include "processor/OrvaneProcessor.h"
#include "ui/controls/look/LookHintKeys.h"

#include <cmath>

namespace Keys = LookHintKeys;

StepSequencer& OrvaneEditor::activeStepSequencer()
{
    // editedLayerIndex() clamps the layer to 0..3 before indexing, so an out-of-range activeLayer
    // edits the pattern of the nearest valid layer instead of indexing past the layers.
    return processorRef.layers[(size_t)editedLayerIndex()]->getStepSequencer();
}

std::unique_ptr<StepPickerBox> OrvaneEditor::makeArpPicker (const char* paramId, int minimum, int maximum,
                                                            const juce::String& prefix,
                                                            juce::StringArray items)
{
    // The box is bound by parameter ID to the processor's value tree and spans minimum..maximum;
    // addToEditor makes it visible as it joins the editor.
    auto box = std::make_unique<StepPickerBox> (processorRef.apvts, paramId, minimum, maximum, prefix,
                                                std::move (items), true, true, nullptr);
    addToEditor (*box);
    return box;
}

void OrvaneEditor::applyVoiceKnobStyle()
{
    // The same rendering hints go on all three voice knobs, and each repaints so the hints take
    // effect; this runs on every switch between the step screen and the effect section.
    for (auto* knob : {&detuneKnob, &spreadKnob, &glideTimeKnob})
    {
        auto& slider = knob->slider;
        Keys::renderedDarkIndicatorOnly.set (slider, false);
        Keys::renderedDarkIndicatorHidden.set (slider, false);
        Keys::renderedDarkKnobImage.set (slider, true);
        Keys::renderedDarkKnobScale.set (slider, 1.1);
        Keys::renderedDarkKnobOffsetX.set (slider, -2.0);
        Keys::renderedDarkIndicatorScale.set (slider, 0.76);
        Keys::renderedIndicatorOffsetX.set (slider, -0.6);
        Keys::renderedIndicatorOffsetY.set (slider, -0.5);
        slider.repaint();
    }
}

void OrvaneEditor::applyArpScreenVisibility()
{
    const bool edit = arpEditToggle.getToggleState();

    applyVoiceKnobStyle();

    // The effect tabs and the master button give way to the step screen while EDIT is on, and come
    // back when it is off.
    for (auto& tab : fxTabs)
        tab.setVisible (!edit);
    masterButton.setVisible (!edit);

    // The step grid and the two pickers are held by pointer and may not exist yet; the null check
    // skips them, while every other member here is always present.
    for (juce::Component* c :
         {(juce::Component*)stepGrid.get(), (juce::Component*)&cycleLabel, (juce::Component*)&cycleSlider,
          (juce::Component*)&randomizeStepsButton, (juce::Component*)&clearStepsButton,
          (juce::Component*)&arpNoteLengthKnob, (juce::Component*)&arpLengthRandomKnob,
          (juce::Component*)&arpVelocityRangeKnob, (juce::Component*)&arpVelocityBaseKnob,
          (juce::Component*)&arpVelocityAmountKnob, (juce::Component*)&arpVelocityModeLabel,
          (juce::Component*)arpVelocityModePicker.get(), (juce::Component*)&arpLatchModeLabel,
          (juce::Component*)arpLatchModePicker.get(), (juce::Component*)&patternSectionLabel,
          (juce::Component*)&timingSectionLabel, (juce::Component*)&velocitySectionLabel,
          (juce::Component*)&latchSectionLabel})
        if (c != nullptr)
            c->setVisible (edit);

    // Entering EDIT hides every effect page. Leaving it reselects the last tab, which restores
    // only that tab's page.
    if (edit)
        hideFxDetailComponents();
    else
        selectFxTab (selectedFxTab);

    resized();
    repaint();
}

void OrvaneEditor::onArpEditChanged()
{
    const bool edit = arpEditToggle.getToggleState();
    // Repeated notifications with an unchanged toggle state return here, so the visibility swap
    // and relayout run once for each real change.
    if (edit == editScreenShown)
        return;
    editScreenShown = edit;
    applyArpScreenVisibility();
}

void OrvaneEditor::syncStepGridArpState()
{
    const bool on = arpOnToggle.getToggleState();
    // The grid only repaints when its flag actually flips; the editor repaints every time.
    if (stepGrid != nullptr && stepGrid->arpEnabled != on)
    {
        stepGrid->arpEnabled = on;
        stepGrid->repaint();
    }
    repaint();
}

void OrvaneEditor::applyCycleLength()
{
    const double value = cycleSlider.getValue();
    // A non-finite slider value becomes 1; otherwise the value is clamped to -1..33 and truncated
    // toward zero. For example, 0.7 gives 0 and 12.9 gives 12.
    int n = std::isfinite (value) ? (int)juce::jlimit (-1.0, 33.0, value) : 1;
    // The second clamp sets the final range to 1..numSteps, so 0 and -1 both end as 1.
    n = juce::jlimit (1, StepSequencer::numSteps, n);
    // exchange serves here as an atomic store; the previous length it returns is discarded.
    activeStepSequencer().cycleLength.exchange (n);
    reportStepStateChanged();
    if (stepGrid != nullptr)
        stepGrid->repaint();
}

void OrvaneEditor::randomizeSteps()
{
    auto& steps = activeStepSequencer();
    steps.randomize();
    // randomize() can change the cycle length, so the slider is re-read from the sequencer.
    // dontSendNotification keeps applyCycleLength from running and writing the value straight
    // back.
    cycleSlider.setValue ((double)steps.cycleLength.load(), juce::dontSendNotification);
    reportStepStateChanged();
    if (stepGrid != nullptr)
        stepGrid->repaint();
}

void OrvaneEditor::clearSteps()
{
    activeStepSequencer().clearAll();
    reportStepStateChanged();
    if (stepGrid != nullptr)
        stepGrid->repaint();
}

void OrvaneEditor::onStepGridChanged()
{
    // Only the host report is needed here; the grid handles its own repaint.
    reportStepStateChanged();
}

void OrvaneEditor::reportStepStateChanged()
{
    // The host is told that the saved state differs, even though no parameter value moved.
    processorRef.updateHostDisplay (
        juce::AudioProcessor::ChangeDetails{}.withNonParameterStateChanged (true));
}
