#pragma once

#include "effects/EffectChain.h"
#include "params/BoundParameter.h"
#include "processor/StereoWidth.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>

// The master stage on the sum of the layers: the master effect chain, mono, the peak limiter,
// the guard that keeps non-finite samples out of the output, and the output meters. Binds the 66
// master parameters; audio thread only, apart from bind, prepare and the tail length.
//
// The master chain rests once it has gone quiet, as an idle layer does: after its input has been
// exact silence and its output below 1e-7 for a quarter of a second (plus one repeat of its delay
// while the delay is on, so that no echo still on its way is cut), blocks of silent input skip the
// chain, which keeps its state for the next sound. Its units' feedback and one-pole states would
// otherwise circulate values far below hearing for ever, at full cost.
class MasterStage
{
public:
    // Message thread, while the processor is built: the chain's parameters under "m_", then
    // "m_mono" and "m_limiter_on".
    void bind (juce::AudioProcessorValueTreeState& apvts);

    // Message thread, no block running: mono starts where its switch stands, the limiter envelope
    // at 1, the chain is prepared (and plays the default order until the next block sets it).
    void prepare (double sampleRate, int maximumBlockSize);

    // Audio thread, on a panic: clears the chain's signal memory.
    void reset() noexcept;

    // Audio thread: the chain in `order` at `bpm`, then mono and the limiter. A one-channel output
    // runs the chain on a doubled copy in `scratch` (two free channels) and takes the mean, without
    // mono and limiter. Sets `limiterEngaged` when the limiter reduced the gain by more than 0.001.
    void process (juce::AudioBuffer<float>& output, int numSamples, std::uint32_t order, double bpm,
                  juce::AudioBuffer<float>& scratch, std::atomic<bool>& limiterEngaged) noexcept;

    // Audio thread: the output meters of the block; `outputClipped` is set above 1.0 and never
    // cleared here.
    static void measure (const juce::AudioBuffer<float>& output, int numSamples,
                         std::atomic<float>& outputPeak, std::atomic<float> (&masterPeak)[2],
                         std::atomic<bool>& outputClipped) noexcept;

    // Seconds the master chain adds to the layers' tail at this tempo. Reads parameters only.
    double tailExtraSeconds (double bpm) const;

    int getLatencySamples() const noexcept { return chain.getLatencySamples(); }
    const EffectChain& getChain() const noexcept { return chain; }
    // Makes the master chain's random modulation repeatable (tests).
    void setRandomSeed (std::int64_t seed) noexcept { chain.setRandomSeed (seed); }
    const StereoWidth& getMono() const noexcept { return mono; }
    // Whether the chain rests (skips blocks of silent input), and, for tests, a switch that keeps
    // it running.
    bool isChainResting() const noexcept { return chainResting; }
    void setChainMayRest (bool mayRest) noexcept { chainMayRest = mayRest; }
    float getLimiterEnvelope() const noexcept { return limiterEnvelope; }

private:
    EffectChain::Parameters readChainParameters() const noexcept;
    void limit (float* left, float* right, int numSamples, std::atomic<bool>& limiterEngaged) noexcept;
    // The chain on one block in place, or nothing while it rests and the block is silent.
    void runChain (float* left, float* right, int numSamples, double bpm) noexcept;
    std::int64_t quietSamplesNeeded (double bpm) const noexcept;

    EffectChain chain;
    std::array<BoundParameter, EffectChain::numParams> chainParameters;
    BoundParameter monoSwitch, limiterSwitch;
    StereoWidth mono{StereoWidth::Law::Mono};
    float limiterEnvelope = 1.0f;        // 1.0 = no reduction
    float limiterReleaseCoeff = 0.9999f; // per sample, 200 ms time constant
    double rate = 44100.0; // the sample rate of prepare()
    std::int64_t quietSamples = 0; // current run of silent input and quiet output
    bool chainResting = false;
    bool chainMayRest = true;
};
