// OrvaneEditor: the refresh tick and the modified marker. The editor listens to nothing on the
// processor; every 66 ms the tick copies into the panel what no attachment carries, caching what
// it last applied so that a tick at rest restyles, lays out and repaints nothing. The preset
// baseline is the sound as it was loaded, initialised or saved: the tick marks the preset name
// with " *" while the sound differs from it.

#include "ui/editor/OrvaneEditor.h"

#include "layer/LayerEngine.h"
#include "processor/OrvaneProcessor.h"
#include "ui/controls/look/OrvaneColors.h"
#include "ui/editor/EditorLayout.h"

#include <juce_audio_utils/juce_audio_utils.h>
// The framework's standalone window and the holder of its audio device (header only).
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr int kClipHoldTicks = 15; // about a second at 66 ms
constexpr float kSilentLevel = 1.0e-5f; // -100 dBFS

// A step as the baseline keeps it: on, tie and chord by their lowest bit, velocity and length as
// stored.
std::array<int, 5> stepRecord (const StepSequencer::Step& step)
{
    return {step.on.load() & 1, (int)step.vel.load(), (int)step.len.load(), step.tie.load() & 1,
            step.ch.load() & 1};
}

bool isOn (const std::atomic<float>* rawValue)
{
    return rawValue != nullptr && rawValue->load() > 0.5f;
}
} // namespace

void OrvaneEditor::refreshAudioNotice()
{
    // Only the standalone application opens a device of its own: the framework's window there
    // holds the device manager. Elsewhere (a test, a host) there is nothing to say.
    bool silent = false;
    if (auto* holder = juce::StandalonePluginHolder::getInstance())
    {
        auto* device = holder->deviceManager.getCurrentAudioDevice();
        silent = device == nullptr || !device->isPlaying();
    }
    if (silent == noAudioShown)
        return;

    noAudioShown = silent;
    noAudioNotice.setVisible (silent);
}

void OrvaneEditor::timerTick()
{
    // 1. The sounding voices of all four layers.
    voicesLabel.setText ("Voices: " + juce::String (countSoundingVoices()), juce::dontSendNotification);
    refreshAudioNotice();

    // 2-3. Where the tempo comes from; the tempo box dimmed while the host sets it.
    refreshTempoSource();

    // 4. The effect tabs follow an order changed elsewhere, but not during a tab drag.
    refreshFxTabOrder();

    // 5-6. Layer tab colours by which layers are on; the MASTER light by the master switches.
    refreshLayerTabLights();
    refreshMasterLight();

    // 7. The reverb's shimmer row follows its mode.
    refreshShimmerRow();

    // 8. The choice captions.
    for (auto& refresh : captionRefreshers)
        refresh();
    // The VOICES box writes its count the way of the edited layer's voice mode (P-UNI as 2, 4 or
    // 8), which no attachment of the box carries; the box relabels only when its text differs.
    unisonVoicesBox.updateText();

    // 9-11. The step screen, the grid's light and CYCLE.
    refreshArpScreenState();

    // 12. The host's tempo in the tempo box.
    refreshHostTempo();

    // 13. Output level and clip hold.
    const bool meterChanged = refreshOutputLevel();

    // 14. The wheels show the positions the processor last played.
    refreshWheels();

    // 15. The meter, and only the meter, repainted when it shows something else.
    if (meterChanged)
        repaintOutputMeter();
    // The keyboard's art, when the held notes differ from those last drawn (the keyboard's own
    // repaint of a released note leaves the art's slightly wider key edges shaded).
    refreshHeldKeys();

    // 16. The modified marker.
    const bool modified = differsFromBaseline();
    if (modified != presetModified)
    {
        presetModified = modified;
        refreshPresetNameDisplay();
    }
}

int OrvaneEditor::countSoundingVoices() const
{
    int sounding = 0;
    for (const auto& layer : processorRef.layers)
    {
        auto& synth = layer->getSynth();
        const juce::ScopedLock voiceLock (synth.getVoiceLock()); // re-entered by getVoice
        for (int i = 0; i < synth.getNumVoices(); ++i)
            if (const auto* voice = synth.getVoice (i); voice != nullptr && voice->isVoiceActive())
                ++sounding;
    }
    return sounding;
}

void OrvaneEditor::refreshTempoSource()
{
    const auto* follow = processorRef.apvts.getRawParameterValue ("bpm_follow_host");
    const bool following = follow == nullptr || follow->load() > 0.5f; // missing: following

    const char* text = following ? "HOST" : "BPM";
    if (bpmLabel.getText() != text)
    {
        bpmLabel.setText (text, juce::dontSendNotification);
        bpmLabel.setFont (juce::Font (following ? 7.6f : 9.0f, juce::Font::plain)); // repaints on a change
    }
    bpmLabel.setColour (juce::Label::textColourId,
                        following ? juce::Colour (0xFFD4A843) : OrvaneColors::TEXT_SECONDARY);

    const bool fromHost = processorRef.bpmFromHost.load (std::memory_order_relaxed);
    const float alpha = following && fromHost ? 0.35f : 1.0f;
    if (std::abs (bpmBox.getAlpha() - alpha) > 0.01f)
    {
        bpmBox.setAlpha (alpha);
        tapButton.setAlpha (alpha);
    }
}

void OrvaneEditor::refreshLayerTabLights()
{
    std::array<bool, 4> on{};
    for (size_t i = 0; i < on.size(); ++i)
        on[i] = isOn (layerEnableValues[i]);
    if (on == layerEnabledShown)
        return;
    layerEnabledShown = on;
    updateLayerTabStyles();
}

void OrvaneEditor::refreshMasterLight()
{
    const bool lit = std::any_of (masterFxOnValues.begin(), masterFxOnValues.end(), isOn);
    if (lit == masterFxLit)
        return;
    masterFxLit = lit;
    showMasterLight();
    masterButton.repaint();
}

void OrvaneEditor::showMasterLight()
{
    masterButton.setColour (juce::TextButton::buttonColourId, juce::Colour (masterFxLit ? 0xFF45392A : 0xFF302C28));
    masterButton.setColour (juce::TextButton::textColourOffId, juce::Colour (masterFxLit ? 0xFFEADFC6 : 0xFFD4A843));
}

void OrvaneEditor::refreshArpScreenState()
{
    if (arpEditToggle.getToggleState() != editScreenShown)
    {
        editScreenShown = arpEditToggle.getToggleState();
        applyArpScreenVisibility();
    }

    const bool arpOn = arpOnToggle.getToggleState();
    if (stepGrid != nullptr && stepGrid->arpEnabled != arpOn)
    {
        stepGrid->arpEnabled = arpOn;
        stepGrid->repaint();
    }

    // Without notification: the slider's change handler would write the length back.
    const int length = processorRef.layers[(size_t)editedLayerIndex()]->getStepSequencer().cycleLength.load();
    if ((int)cycleSlider.getValue() != length)
        cycleSlider.setValue ((double)length, juce::dontSendNotification);
}

void OrvaneEditor::refreshHostTempo()
{
    // Without notification throughout: the host's tempo is shown, never written to global_bpm.
    const bool fromHost = processorRef.bpmFromHost.load (std::memory_order_relaxed);
    bpmBox.setEnabled (!fromHost);
    if (fromHost)
        bpmBox.setValue (processorRef.currentBpm.load (std::memory_order_relaxed),
                         juce::dontSendNotification);
    else if (lastBpmFromHost)
    {
        if (auto* bpm = processorRef.apvts.getParameter ("global_bpm")) // missing: left as it is
            bpmBox.setValue (bpm->convertFrom0to1 (bpm->getValue()), juce::dontSendNotification);
    }
    lastBpmFromHost = fromHost;
}

bool OrvaneEditor::refreshOutputLevel()
{
    const float oldLevel = outputLevel;
    const int oldHold = clipHoldTicks;

    // A peak that is no number counts as silence: taken in, it would hold the level there for good.
    float peak = processorRef.outputPeak.load();
    if (!std::isfinite (peak))
        peak = 0.0f;
    outputLevel = 0.8f * outputLevel + 0.2f * peak;
    // The smoothing never reaches zero by itself (0.8 times the smallest float rounds back to it),
    // so the meter's first segment, lit for any level above zero, would stay lit for good after the
    // sound ends. Below -100 dBFS the level is silence.
    if (outputLevel < kSilentLevel)
        outputLevel = 0.0f;

    if (processorRef.outputClipped.exchange (false)) // each clip report is taken once
        clipHoldTicks = kClipHoldTicks;
    else if (clipHoldTicks > 0)
        --clipHoldTicks;

    // The first segment's change from lit to dark is smaller than the repaint step: it repaints too.
    return std::abs (outputLevel - oldLevel) > 0.005f || (outputLevel > 0.0f) != (oldLevel > 0.0f)
           || clipHoldTicks != oldHold;
}

void OrvaneEditor::refreshWheels()
{
    // setValue limits the position to the wheel's range and repaints; it sends no MIDI.
    for (auto [wheel, position] : {std::pair{&pitchWheel, &processorRef.pitchWheelValue},
                                   std::pair{&modWheel, &processorRef.modWheelValue}})
    {
        const float value = position->load();
        if (std::abs (wheel->value - value) > 0.01f)
            wheel->setValue (value);
    }
}

juce::Rectangle<int> OrvaneEditor::outputMeterArea() const
{
    return designAreaInWindow ({EditorLayout::meterX, EditorLayout::meterY, EditorLayout::meterW,
                                EditorLayout::meterH});
}

void OrvaneEditor::repaintOutputMeter()
{
    repaint (outputMeterArea());
}

bool OrvaneEditor::differsFromBaseline() const
{
    if (!baseline.valid)
        return false;

    const auto& parameters = processorRef.getParameters();
    if ((size_t)parameters.size() != baseline.values.size())
        return true;
    for (int i = 0; i < parameters.size(); ++i)
        if (std::abs (parameters[i]->getValue() - baseline.values[(size_t)i]) > 0.000001f)
            return true;

    for (size_t layer = 0; layer < baseline.steps.size(); ++layer)
    {
        const auto& steps = processorRef.layers[layer]->getStepSequencer();
        const auto& kept = baseline.steps[layer];
        if (steps.cycleLength.load() != kept.cycleLength)
            return true;
        for (size_t s = 0; s < kept.steps.size(); ++s)
            if (stepRecord (steps.steps[s]) != kept.steps[s])
                return true;
    }

    for (int layer = 0; layer < 4; ++layer)
        if (processorRef.getLayerFxOrder (layer) != baseline.fxOrders[(size_t)layer])
            return true;
    return processorRef.getMasterFxOrder() != baseline.fxOrders[4];
}

void OrvaneEditor::capturePresetBaseline (const juce::String& name)
{
    baseline.name = name.isEmpty() ? juce::String ("Untitled") : name;
    failedSave.reset(); // another preset is current: the save panel offers its fields again

    const auto& parameters = processorRef.getParameters();
    baseline.values.clear();
    baseline.values.reserve ((size_t)parameters.size());
    for (const auto* parameter : parameters)
        baseline.values.push_back (parameter->getValue());

    for (size_t layer = 0; layer < baseline.steps.size(); ++layer)
    {
        const auto& steps = processorRef.layers[layer]->getStepSequencer();
        auto& kept = baseline.steps[layer];
        kept.cycleLength = steps.cycleLength.load();
        for (size_t s = 0; s < kept.steps.size(); ++s)
            kept.steps[s] = stepRecord (steps.steps[s]);
    }

    // Decoded as the order words are: a word that is not an order reads as the default order.
    for (int layer = 0; layer < 4; ++layer)
        baseline.fxOrders[(size_t)layer] = processorRef.getLayerFxOrder (layer);
    baseline.fxOrders[4] = processorRef.getMasterFxOrder();

    // presetModified stays as the last tick found it; the next tick compares with this baseline.
    baseline.valid = true;
    refreshPresetNameDisplay();
}

void OrvaneEditor::refreshPresetNameDisplay()
{
    presetNameLabel.setText (presetModified ? baseline.name + " *" : baseline.name, juce::dontSendNotification);
    const auto path = currentPresetFile.getFullPathName();
    presetNameLabel.setTooltip (path.isNotEmpty() && currentPresetFile.existsAsFile() ? path : baseline.name);
}
