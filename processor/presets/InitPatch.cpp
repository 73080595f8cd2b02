/*
 * Builds the Init patch from the parameter list alone: the path of its file, a state tree that
 * holds each ranged parameter's default and is labelled Init, and a reader of the preset name that
 * falls back to Init.
 */
#include "processor/presets/InitPatch.h"

#include "processor/presets/PresetFile.h"

namespace InitPatch
{
juce::File fileIn (const juce::File& presetsFolder)
{
    return presetsFolder.getChildFile ("def.orvane");
}

juce::ValueTree buildStateTree (const juce::Array<juce::AudioProcessorParameter*>& parameters)
{
    static const juce::Identifier paramType{"PARAM"}, idKey{"id"}, valueKey{"value"};

    juce::ValueTree state{juce::Identifier (PresetFile::stateRootTag)};

    for (auto* parameter : parameters)
    {
        // Parameters that are not ranged are skipped and get no PARAM child.
        if (const auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            // getDefaultValue is normalised to 0..1, and convertFrom0to1 maps it back into the
            // parameter's own range. For example, a default of 0.5 on a linear range of 0..10 is
            // stored as 5.0.
            const auto plainDefault = ranged->convertFrom0to1 (ranged->getDefaultValue());
            state.appendChild (juce::ValueTree{paramType,
                                               {{idKey, ranged->getParameterID()},
                                                {valueKey, static_cast<double> (plainDefault)}}},
                               nullptr);
        }
    }

    for (const auto* key : {"presetName", "presetBank", "presetCategory"})
        state.setProperty (key, "Init", nullptr);

    return state;
}

juce::String presetNameOf (const juce::ValueTree& state)
{
    static const juce::Identifier nameKey{"presetName"};
    return state.hasProperty (nameKey) ? state[nameKey].toString() : juce::String ("Init");
}
} // namespace InitPatch
