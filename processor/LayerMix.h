#pragma once

#include "params/BoundParameter.h"
#include "params/OrvaneParameters.h"
#include "processor/StereoWidth.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>

class LayerEngine;

// Renders the four layers and mixes them into the output: switch changes, the skipping of idle
// layers, width, solo, level, pan and the layer meters. Holds each layer's smoothing states and the
// scratch buffer each layer renders into; audio thread only, apart from bind and prepare. A block
// takes three steps: beginLayer for each layer in order, renderLayer for each layer that renders
// (the layers may render on different threads at once: each touches only its own state), then
// addLayer for each layer in order, which sums them into the output always in the same order.
class LayerMix
{
public:
    LayerMix();

    // Message thread, while the processor is built: binds each layer's enable, level, pan and width.
    void bind (juce::AudioProcessorValueTreeState& apvts);

    // Message thread, no block running: the widths start where their parameters stand, the scratch
    // buffer is sized for blocks of up to samplesPerBlock samples.
    void prepare (double sampleRate, int samplesPerBlock);

    // Audio thread, once per block before the layers: sizes the scratch buffers to the block.
    void beginBlock (int numSamples);

    // Audio thread, in layer order: the layer's switch change, and its controllers while it is
    // off. `layerMidi` is the block's processed MIDI. False, with the meter cleared, when the layer
    // is skipped this block (idle, and off or without MIDI).
    bool beginLayer (int index, LayerEngine& layer, const juce::MidiBuffer& layerMidi,
                     std::atomic<float> (&peak)[2]);

    // Any one thread per layer, after beginLayer returned true: renders the layer into its
    // scratch buffer (a switched-off layer gets none of the notes) with width and solo, and sets
    // its meter. `peak` receives the layer's meter values.
    void renderLayer (int index, LayerEngine& layer, const juce::MidiBuffer& layerMidi, int numSamples,
                      double bpm, std::uint32_t soloMask, std::atomic<float> (&peak)[2]);

    // Audio thread, in layer order: adds a rendered layer at its level and pan to the output.
    void addLayer (int index, juce::AudioBuffer<float>& output, int numSamples);

    // A two-channel scratch buffer, free again once the layers are mixed.
    juce::AudioBuffer<float>& getScratch() noexcept { return scratches[0]; }

    float getSoloGain (int index) const noexcept { return soloGain[(size_t)index]; }
    const StereoWidth& getWidth (int index) const noexcept { return widths[(size_t)index]; }

private:
    void applySolo (int index, juce::AudioBuffer<float>& scratch, int numSamples, float target);

    struct LayerParameters
    {
        BoundParameter enable, level, pan, width;
    };

    std::array<LayerParameters, OrvaneParamLayout::numLayers> parameters;
    std::array<StereoWidth, OrvaneParamLayout::numLayers> widths;
    std::array<float, OrvaneParamLayout::numLayers> soloGain{1.0f, 1.0f, 1.0f, 1.0f};
    std::array<bool, OrvaneParamLayout::numLayers> wasEnabled{true, false, false, false};
    std::array<juce::AudioBuffer<float>, OrvaneParamLayout::numLayers> scratches;

    // What renderLayer leaves for addLayer.
    struct Pending
    {
        bool add = false;
        float gainL = 0.0f, gainR = 0.0f, level = 0.0f;
    };

    std::array<Pending, OrvaneParamLayout::numLayers> pending;
    juce::MidiBuffer emptyMidi;
    double sampleRate = 44100.0;
};
