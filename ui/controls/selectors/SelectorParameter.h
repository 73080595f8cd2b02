#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

// What the selectors and picker boxes share about the integer parameter they write.
namespace SelectorParameter
{
// The radio group of a selector's buttons: the ID's hash remainder 10000 (sign kept) plus
// 10000, so never 0; an empty ID gives 10000.
inline int radioGroupIdFor (const juce::String& parameterId)
{
    return parameterId.hashCode() % 10000 + 10000;
}

// The parameter's plain value truncated towards zero, or `missing` when the tree has no such
// parameter (no owner builds one that way).
inline int currentValue (juce::AudioProcessorValueTreeState& apvts, const juce::String& parameterId,
                         int missing)
{
    if (auto* raw = apvts.getRawParameterValue (parameterId))
    {
        const float value = raw->load();
        if (std::isfinite (value))
            return static_cast<int> (value);
    }
    return missing;
}

// One user choice as one complete gesture: begin, set with host notification, end.
inline void writeAsGesture (juce::RangedAudioParameter& parameter, float normalised,
                            juce::UndoManager* undoManager)
{
    if (undoManager != nullptr)
        undoManager->beginNewTransaction();

    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalised);
    parameter.endChangeGesture();
}

// Writes value v as one gesture unless the parameter already holds it.
inline void writeIfChanged (juce::RangedAudioParameter& parameter, int value, juce::UndoManager* undoManager)
{
    const auto normalised = parameter.convertTo0to1 (static_cast<float> (value));

    if (!juce::approximatelyEqual (normalised, parameter.getValue()))
        writeAsGesture (parameter, normalised, undoManager);
}
} // namespace SelectorParameter
