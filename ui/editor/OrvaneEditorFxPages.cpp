// OrvaneEditor: the effect tabs and the seven effect pages of the edited layer. The tabs show
// the layer's effect order; a drag moves a unit to another place in that order, written to the
// processor on release.

#include "ui/editor/OrvaneEditor.h"

#include "processor/OrvaneProcessor.h"
#include "ui/controls/look/LookHintKeys.h"

#include <algorithm>

namespace
{
const juce::Colour kFxTabSelected{0xFF4F3E1C};
const juce::Colour kFxTabPlain{0xFF302C28};
} // namespace

int OrvaneEditor::editedLayerIndex() const
{
    // Every per-layer lookup on the effect pages and in activeStepSequencer goes through this 0..3
    // clamp.
    return juce::jlimit (0, 3, activeLayer);
}

std::vector<juce::Component*> OrvaneEditor::fxPageComponents (int unit)
{
    // Each case lists the controls of one effect unit, numbered 0..6, which is also the tab index.
    // Mode and picker boxes are held by pointer and may be null, so callers skip null entries.
    switch (unit)
    {
        case 0:
            return {&eqOnButton, &eqLoCutKnob, &eqLoKnob, &eqMidKnob, &eqHiKnob, &eqHiCutKnob};
        case 1:
            return {&odOnButton, odModeBox.get(), &odDriveKnob, &odToneKnob, &odLevelKnob, &odMixKnob};
        case 2:
            return {&distOnButton, &distDriveKnob, &distFilterKnob, &distLevelKnob, &distMixKnob};
        case 3:
            return {&chorusOnButton,  &chorusRateKnob, &chorusDepthKnob,
                    &chorusWidthKnob, &chorusMixKnob,  chorusModeBox.get()};
        case 4:
            return {&vinylOnButton,    &vinylCrushKnob,   &vinylWarmthKnob, &vinylWowKnob,
                    &vinylWowRateKnob, &vinylFlutterKnob, &vinylNoiseKnob,  &vinylMixKnob};
        case 5:
            return {&delayOnButton,     delayModeBox.get(),  &delayTimeKnob,  &delayFeedbackKnob,
                    &delayMixKnob,      &delayLevelKnob,     &delayDuckKnob,  &delayModKnob,
                    &delayWidthKnob,    &delayHiCutKnob,     &delayLoCutKnob, &delaySyncButton,
                    delayNoteBox.get(), &delayPingPongButton};
        case 6:
            return {&reverbOnButton,      reverbModeBox.get(),   &reverbShimmerKnob, shimmerPitchBox.get(),
                    &reverbCharacterKnob, &reverbPredelayKnob,   &reverbDecayKnob,   &reverbSizeKnob,
                    &reverbDiffusionKnob, &reverbSaturationKnob, &reverbWidthKnob,   &reverbDepthKnob,
                    &reverbLoCutKnob,     &reverbHiCutKnob,      &reverbMixKnob,     &reverbDuckKnob};
        default:
            return {};
    }
}

void OrvaneEditor::layoutFxTabs()
{
    // A pitch of zero or less means no layout has run yet, so nothing is placed.
    if (fxTabPitch <= 0)
        return;

    // During a drag the tabs follow the pending order; otherwise they follow the processor's
    // order. Either way, the order laid out is recorded for later comparison.
    const auto order = fxDragActive ? fxDragOrder : processorRef.getLayerFxOrder (editedLayerIndex());
    fxTabOrderShown = order;
    for (int slot = 0; slot < 7; ++slot)
    {
        // order maps a slot to a unit. The unit's tab is placed at that slot's position, one pitch
        // apart and 2 pixels narrower than the pitch, so neighbouring tabs leave a gap.
        const int unit = order[(size_t)slot];
        if (unit < 0 || unit >= (int)fxTabs.size())
            continue;
        fxTabs[(size_t)unit].setBounds (fxTabX + slot * fxTabPitch, fxTabY, fxTabPitch - 2, fxTabHeight);
    }
}

void OrvaneEditor::selectFxTab (int unit)
{
    selectedFxTab = unit;
    for (size_t k = 0; k < fxTabs.size(); ++k)
    {
        auto& tab = fxTabs[k];
        LookHintKeys::dark.set (tab, true);
        tab.setColour (juce::TextButton::buttonColourId, (int)k == unit ? kFxTabSelected : kFxTabPlain);
        tab.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
        tab.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    }
    hideFxDetailComponents();
    // With EDIT on, the page stays hidden but the tab colouring still updates; it shows once EDIT
    // turns off and selectFxTab runs again.
    if (!arpEditToggle.getToggleState())
        showSelectedFxDetailComponents();
    resized();
    repaint();
}

void OrvaneEditor::showSelectedFxDetailComponents()
{
    const bool shimmer = shimmerControlsActive();
    for (auto* c : fxPageComponents (selectedFxTab))
    {
        if (c == nullptr)
            continue;
        // The shimmer knob and the shimmer pitch box show only while reverb_mode reads 5; the rest
        // of the page always shows.
        const bool shimmerRow = c == &reverbShimmerKnob || c == shimmerPitchBox.get();
        c->setVisible (!shimmerRow || shimmer);
    }
}

void OrvaneEditor::hideFxDetailComponents()
{
    // All seven pages are hidden, not just the selected one, so no control from a previous tab is
    // left showing.
    for (int unit = 0; unit < 7; ++unit)
        for (auto* c : fxPageComponents (unit))
            if (c != nullptr)
                c->setVisible (false);
}

bool OrvaneEditor::shimmerControlsActive() const
{
    const auto* mode = processorRef.apvts.getRawParameterValue (layerParamId ("reverb_mode"));
    // A missing reverb_mode parameter counts as inactive.
    return mode != nullptr && (int)mode->load() == 5;
}

void OrvaneEditor::dragFxTab (int unit, int dx)
{
    const auto base = processorRef.getLayerFxOrder (editedLayerIndex());
    const auto fromIt = std::find (base.begin(), base.end(), unit);
    if (fromIt == base.end())
        return;
    const int from = (int)(fromIt - base.begin());

    // A pitch below 2 is treated as 1, so the division never uses a zero pitch.
    const float pitch = fxTabPitch < 2 ? 1.0f : (float)fxTabPitch;
    const int shift = juce::roundToInt ((float)dx / pitch); // halves to even
    // The shift is counted in whole tab widths and clamped to the seven slots. For example, with a
    // pitch of 40, a dx of 90 gives a shift of 2.
    const int target = juce::jlimit (0, 6, from + shift);

    auto order = base;
    // Moving right: from 2 to 4 rotates slots 2..4 left, so [0,1,2,3,4,5,6] becomes
    // [0,1,3,4,2,5,6]. Moving left: from 4 to 1 rotates slots 1..4 right, giving [0,4,1,2,3,5,6].
    if (target > from)
        std::rotate (order.begin() + from, order.begin() + from + 1, order.begin() + target + 1);
    else if (target < from)
        std::rotate (order.begin() + target, order.begin() + from, order.begin() + from + 1);

    // The drag is marked active before the early return, so endFxTabDrag writes the order even
    // when the tabs did not move. The order is always computed from the processor's order, not
    // from the previous drag step.
    fxDragActive = true;
    if (order == fxDragOrder && order == fxTabOrderShown)
        return;
    fxDragOrder = order;
    // The dragged tab is brought to the front without focus, so it draws over the tabs it passes.
    fxTabs[(size_t)unit].toFront (false);
    layoutFxTabs();
}

void OrvaneEditor::endFxTabDrag()
{
    if (!fxDragActive)
        return;
    fxDragActive = false;
    // The processor receives the order only on release; each drag step changes only the editor's
    // pending order.
    processorRef.setLayerFxOrder (editedLayerIndex(), fxDragOrder);
    layoutFxTabs();
}

void OrvaneEditor::refreshFxTabOrder()
{
    // The tabs relayout only when the processor's order differs from the one last shown and no
    // drag is pending, so an order changed elsewhere is picked up without disturbing a drag.
    if (!fxDragActive && processorRef.getLayerFxOrder (editedLayerIndex()) != fxTabOrderShown)
        layoutFxTabs();
}

void OrvaneEditor::refreshShimmerRow()
{
    const bool active = shimmerControlsActive();
    // Nothing changes until the shimmer state flips, so repeated calls with the same reverb mode
    // do no layout.
    if (active == shimmerShown)
        return;
    shimmerShown = active;
    if (!arpEditToggle.getToggleState())
        showSelectedFxDetailComponents();
    resized();
}

void OrvaneEditor::addFxPagePicker (std::unique_ptr<StepPickerBox>& box, const char* paramId,
                                    juce::StringArray items)
{
    // The picker spans 0..count-1, one index for each item.
    const int maximum = items.size() - 1;
    box = std::make_unique<StepPickerBox> (processorRef.apvts, paramId, 0, maximum, juce::String(),
                                           std::move (items), true, true, nullptr);
    addToEditor (*box);
}
