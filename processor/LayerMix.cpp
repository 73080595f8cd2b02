/*
 * Mixes the four layer engines into the processor's output. bind attaches each layer's enable,
 * level, pan and width parameters. prepare sets up the width smoothers and reserves per-layer
 * stereo scratch buffers. Each block is expected to run beginBlock, then, for each layer,
 * beginLayer, renderLayer and addLayer. addLayer sums only what renderLayer stored as pending for
 * this block.
 */
#include "processor/LayerMix.h"

#include "dsp/SafeSetting.h"
#include "layer/LayerEngine.h"

#include <algorithm>
#include <cmath>

LayerMix::LayerMix()
    : widths{StereoWidth (StereoWidth::Law::Width), StereoWidth (StereoWidth::Law::Width),
             StereoWidth (StereoWidth::Law::Width), StereoWidth (StereoWidth::Law::Width)}
{
    for (auto& width : widths)
        width.snapTo (1.0f);
}

void LayerMix::bind (juce::AudioProcessorValueTreeState& apvts)
{
    for (int i = 0; i < OrvaneParamLayout::numLayers; ++i)
    {
        const auto prefix = layerPrefixFor (i);
        auto& p = parameters[(size_t)i];
        p.enable.bind (apvts, prefix + "layer_enable");
        p.level.bind (apvts, prefix + "layer_level");
        p.pan.bind (apvts, prefix + "layer_pan");
        p.width.bind (apvts, prefix + "layer_width");
    }
}

void LayerMix::prepare (double newSampleRate, int samplesPerBlock)
{
    sampleRate = newSampleRate;

    for (int i = 0; i < OrvaneParamLayout::numLayers; ++i)
    {
        auto& width = widths[(size_t)i];
        width.setCoefficient (StereoWidth::coefficientFor (newSampleRate));
        width.snapTo (safesetting::held (parameters[(size_t)i].width.load(), 0.0f, 1.0f, 1.0f));
    }

    // Reserves at least 65536 samples per scratch. beginBlock later resizes with avoidReallocating
    // set, so blocks up to this capacity reuse the memory and do not allocate during processing.
    const auto scratchSamples = std::max (65536, samplesPerBlock);

    for (auto& scratch : scratches)
        if (scratch.getNumChannels() != 2 || scratch.getNumSamples() != scratchSamples)
            scratch.setSize (2, scratchSamples);
}

void LayerMix::beginBlock (int numSamples)
{
    for (auto& scratch : scratches)
        scratch.setSize (2, std::max (1, numSamples), false, false, true);
}

bool LayerMix::beginLayer (int index, LayerEngine& layer, const juce::MidiBuffer& layerMidi,
                           std::atomic<float> (&peak)[2])
{
    // Cleared first so that addLayer skips this layer unless renderLayer runs for it this block.
    pending[(size_t)index].add = false;
    const bool on = parameters[(size_t)index].enable.isOn();

    if (on != wasEnabled[(size_t)index])
    {
        if (on)
            layer.cancelDisable();
        else
            layer.beginDisable();

        wasEnabled[(size_t)index] = on;
    }

    if (!on)
        layer.followControllers (layerMidi);

    // A layer that is idle and either off or without MIDI is not rendered; its meters are zeroed
    // and false is returned.
    if (layer.isIdle() && (!on || layerMidi.isEmpty()))
    {
        peak[0].store (0.0f, std::memory_order_relaxed);
        peak[1].store (0.0f, std::memory_order_relaxed);
        return false;
    }

    return true;
}

void LayerMix::renderLayer (int index, LayerEngine& layer, const juce::MidiBuffer& layerMidi, int numSamples,
                            double bpm, std::uint32_t soloMask, std::atomic<float> (&peak)[2])
{
    const auto& p = parameters[(size_t)index];
    const bool on = wasEnabled[(size_t)index];
    auto& scratch = scratches[(size_t)index];

    const auto silenceMeter = [&peak]
    {
        peak[0].store (0.0f, std::memory_order_relaxed);
        peak[1].store (0.0f, std::memory_order_relaxed);
    };

    scratch.clear();
    layer.process (scratch, on ? layerMidi : emptyMidi, numSamples, bpm);

    auto& width = widths[(size_t)index];
    const auto targetWidth = safesetting::held (p.width.load(), 0.0f, 1.0f, 1.0f);

    // A cleared scratch stays silent; only the smoother moves on.
    if (width.isNeeded (targetWidth))
        width.process (scratch.hasBeenCleared() ? nullptr : scratch.getWritePointer (0),
                       scratch.hasBeenCleared() ? nullptr : scratch.getWritePointer (1), numSamples,
                       targetWidth);

    // A mask of zero means no solo, so every layer is audible. Otherwise only the layers whose bit
    // is set are audible. For example, mask 0b0100 passes only index 2.
    const float soloTarget = (soloMask == 0 || (soloMask & (1u << index)) != 0) ? 1.0f : 0.0f;

    if (soloGain[(size_t)index] != soloTarget)
    {
        applySolo (index, scratch, numSamples, soloTarget);
    }
    else if (soloTarget == 0.0f)
    {
        silenceMeter();
        return;
    }

    const auto level = safesetting::held (p.level.load(), 0.0f, 1.0f, 1.0f);
    const auto pan = safesetting::held (p.pan.load(), -1.0f, 1.0f, 0.0f);
    // Only the far channel is attenuated. For pan 0.5, gainL = 0.5 and gainR = 1; for pan 0, both
    // are 1, each times the level.
    const auto gainL = std::min (1.0f, 1.0f - pan) * level;
    const auto gainR = std::min (1.0f, 1.0f + pan) * level;

    const bool hasSignal = numSamples > 0 && !scratch.hasBeenCleared();
    peak[0].store (hasSignal ? scratch.getMagnitude (0, 0, numSamples) * gainL : 0.0f,
                   std::memory_order_relaxed);
    peak[1].store (hasSignal ? scratch.getMagnitude (1, 0, numSamples) * gainR : 0.0f,
                   std::memory_order_relaxed);

    pending[(size_t)index] = {hasSignal, gainL, gainR, level};
}

void LayerMix::addLayer (int index, juce::AudioBuffer<float>& output, int numSamples)
{
    const auto& mix = pending[(size_t)index];
    const auto& scratch = scratches[(size_t)index];

    if (!mix.add)
        return;

    if (output.getNumChannels() >= 2)
    {
        output.addFrom (0, 0, scratch, 0, 0, numSamples, mix.gainL);
        output.addFrom (1, 0, scratch, 1, 0, numSamples, mix.gainR);
    }
    else if (output.getNumChannels() == 1)
    {
        output.addFrom (0, 0, scratch, 0, 0, numSamples, mix.level);
    }
}

// The solo gain approaches its target with a 15 ms time constant, evaluated once per block, and
// the block ramps linearly from the old gain toward the new one.
void LayerMix::applySolo (int index, juce::AudioBuffer<float>& scratch, int numSamples, float target)
{
    const auto gain = soloGain[(size_t)index];
    // At 48000 Hz with 512 samples, decay = exp(-512 / 720) ≈ 0.49, so the gain closes about half
    // of the gap each block.
    const auto decay = std::exp (-(float)numSamples / ((float)sampleRate * 0.015f));
    auto next = target + (gain - target) * decay;

    if (std::abs (next - target) < 0.001f)
        next = target;

    if (numSamples > 0 && !scratch.hasBeenCleared())
        for (int channel = 0; channel < scratch.getNumChannels(); ++channel)
            scratch.applyGainRamp (channel, 0, numSamples, gain, next);

    soloGain[(size_t)index] = next;
}
