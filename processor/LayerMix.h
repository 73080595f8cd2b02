#pragma once

#include "params/BoundParameter.h"
#include "params/OrvaneParameters.h"
#include "processor/StereoWidth.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>

class LayerEngine;

// Renders the four layers in turn and mixes them into the output: switch changes, the skipping of
// idle layers, width, solo, level, pan and the layer meters. Holds each layer's smoothing states
// and the scratch buffer a layer renders into; audio thread only, apart from bind and prepare.
class LayerMix
{
public:
    LayerMix();

    // Message thread, while the processor is built: binds each layer's enable, level, pan and width.
    void bind (juce::AudioProcessorValueTreeState& apvts);

    // Message thread, no block running: the widths start where their parameters stand, the scratch
    // buffer is sized for blocks of up to samplesPerBlock samples.
    void prepare (double sampleRate, int samplesPerBlock);

    // Audio thread, once per block before the layers: sizes the scratch buffer to the block.
    void beginBlock (int numSamples);

    // Audio thread: one layer's turn. `layerMidi` is the block's processed MIDI; a switched-off
    // layer gets none of its notes. `peak` receives the layer's meter values.
    void mixLayer (int index, LayerEngine& layer, const juce::MidiBuffer& layerMidi,
                   juce::AudioBuffer<float>& output, int numSamples, double bpm, std::uint32_t soloMask,
                   std::atomic<float> (&peak)[2]);

    // The two-channel scratch buffer, free again once the layers are mixed.
    juce::AudioBuffer<float>& getScratch() noexcept { return scratch; }

    float getSoloGain (int index) const noexcept { return soloGain[(size_t)index]; }
    const StereoWidth& getWidth (int index) const noexcept { return widths[(size_t)index]; }

private:
    void applySolo (int index, int numSamples, float target);

    struct LayerParameters
    {
        BoundParameter enable, level, pan, width;
    };

    std::array<LayerParameters, OrvaneParamLayout::numLayers> parameters;
    std::array<StereoWidth, OrvaneParamLayout::numLayers> widths;
    std::array<float, OrvaneParamLayout::numLayers> soloGain{1.0f, 1.0f, 1.0f, 1.0f};
    std::array<bool, OrvaneParamLayout::numLayers> wasEnabled{true, false, false, false};
    juce::AudioBuffer<float> scratch;
    juce::MidiBuffer emptyMidi;
    double sampleRate = 44100.0;
};
