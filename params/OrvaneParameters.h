#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

// The 911 parameters of the synthesizer: four layer sets and the master-effect set, created in
// processor index order.

using OrvaneParameterList = std::vector<std::unique_ptr<juce::RangedAudioParameter>>;

namespace OrvaneParamLayout
{
constexpr int numLayers = 4;
constexpr int numGlobalParams = 13;
constexpr int layer1ParamCount = 221;                               // includes the 13 globals
constexpr int layerParamCount = layer1ParamCount - numGlobalParams; // 208, layers 2 to 4
constexpr int masterFxParamCount = 66;
constexpr int masterFxFirstIndex = layer1ParamCount + 3 * layerParamCount; // 845
constexpr int totalParamCount = masterFxFirstIndex + masterFxParamCount;   // 911

// Processor index of the parameter at `offset` in the set of layer `layerIndex` (1..3, that is
// layers 2 to 4); the offset counts the rows of layer 1 without the global ones.
constexpr int layerParamIndex (int layerIndex, int offset) noexcept
{
    return layer1ParamCount + layerParamCount * (layerIndex - 1) + offset;
}

inline const juce::String masterPrefix{"m_"};
} // namespace OrvaneParamLayout

// "" for layer index 0 or below, otherwise "l" + (index + 1) + "_". Not limited above.
juce::String layerPrefixFor (int layerIndex);

// Appends one layer's set: 221 parameters for the empty prefix (layer 1 with the globals),
// 208 for any other prefix.
void appendOrvaneLayerParameters (OrvaneParameterList& params, const juce::String& prefix);

// Appends the 66 master-effect parameters.
void appendMasterFxParameters (OrvaneParameterList& params);

// The plain default of the parameter with this full ID, or 0 for an ID the set does not hold.
float defaultPlainValueOf (const juce::String& parameterId);

// The whole set in processor index order, as the processor's constructor builds it.
juce::AudioProcessorValueTreeState::ParameterLayout createOrvaneParameterLayout();
