/*
 * Applies the master effect chain, mono and the limiter in place to the summed layers, and reads
 * the output meters. process first gives the chain its order and a parameter snapshot, then runs
 * it through runChain, which counts a run of silent input and quiet output and, once that run is
 * long enough, stops calling the chain until sound returns. On stereo output mono and the limiter
 * follow; a last pass zeroes any non-finite sample. The limiter envelope, the quiet count and the
 * resting flag carry over between blocks and are reset by prepare.
 */
#include "processor/MasterStage.h"

#include "layer/EchoTail.h"
#include "params/OrvaneParameters.h"

#include <algorithm>
#include <cmath>

void MasterStage::bind (juce::AudioProcessorValueTreeState& apvts)
{
    const auto& prefix = OrvaneParamLayout::masterPrefix;

    for (size_t i = 0; i < chainParameters.size(); ++i)
        chainParameters[i].bind (apvts, prefix + EffectChain::paramIds[i]);

    monoSwitch.bind (apvts, prefix + "mono");
    limiterSwitch.bind (apvts, prefix + "limiter_on");
}

void MasterStage::prepare (double sampleRate, int maximumBlockSize)
{
    mono.setCoefficient (StereoWidth::coefficientFor (sampleRate));
    mono.snapTo (monoSwitch.isOn() ? 1.0f : 0.0f);

    limiterEnvelope = 1.0f;
    rate = sampleRate;
    quietSamples = 0;
    chainResting = false;
    // A per-sample decay with a 0.2 s time constant: at 48 kHz, exp(-1 / 9600) is about 0.999896,
    // so an excess falls to about 37% after 9600 samples.
    limiterReleaseCoeff = (float)std::exp (-1.0 / (0.2 * sampleRate));

    chain.prepare (sampleRate, maximumBlockSize);
}

void MasterStage::reset() noexcept
{
    chain.reset();
}

void MasterStage::process (juce::AudioBuffer<float>& output, int numSamples, std::uint32_t order, double bpm,
                           juce::AudioBuffer<float>& scratch, std::atomic<bool>& limiterEngaged) noexcept
{
    // Order and parameters are applied every block, while the chain rests too, so it resumes with
    // current settings.
    chain.setOrder (order);
    chain.applyParameters (readChainParameters(), bpm);

    const auto numChannels = output.getNumChannels();

    if (numChannels >= 2)
    {
        auto* left = output.getWritePointer (0);
        auto* right = output.getWritePointer (1);
        runChain (left, right, numSamples, bpm);

        const auto monoTarget = monoSwitch.isOn() ? 1.0f : 0.0f;

        if (mono.isNeeded (monoTarget))
            mono.process (left, right, numSamples, monoTarget);

        limit (left, right, numSamples, limiterEngaged);
    }
    else if (numChannels == 1 && numSamples > 0)
    {
        // The single channel is copied into both scratch channels, so scratch must hold two
        // channels of at least numSamples.
        scratch.copyFrom (0, 0, output, 0, 0, numSamples);
        scratch.copyFrom (1, 0, output, 0, 0, numSamples);
        runChain (scratch.getWritePointer (0), scratch.getWritePointer (1), numSamples, bpm);

        auto* out = output.getWritePointer (0);
        juce::FloatVectorOperations::add (out, scratch.getReadPointer (0), scratch.getReadPointer (1),
                                          numSamples);
        // Summing both channels and halving gives their mean: 0.4 and 0.6 come out as 0.5.
        juce::FloatVectorOperations::multiply (out, 0.5f, numSamples);
    }

    // Whatever the limiter does, no non-finite sample leaves the processor.
    for (int channel = 0; channel < numChannels; ++channel)
    {
        // A buffer marked as cleared holds only zeros, so the scan is skipped.
        if (output.hasBeenCleared())
            break;

        auto* samples = output.getWritePointer (channel);

        for (int i = 0; i < numSamples; ++i)
            if (!std::isfinite (samples[i]))
                samples[i] = 0.0f;
    }
}

namespace
{
bool allZero (const float* samples, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        if (samples[i] != 0.0f)
            return false;

    return true;
}

// A NaN is not below anything.
bool allBelow (const float* samples, int numSamples, float threshold) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        if (!(std::abs (samples[i]) < threshold))
            return false;

    return true;
}
} // namespace

void MasterStage::runChain (float* left, float* right, int numSamples, double bpm) noexcept
{
    const bool silentInput = allZero (left, numSamples) && allZero (right, numSamples);

    // While resting, a silent block keeps its zeros and the chain's state is left untouched; any
    // non-zero input sample wakes the chain.
    if (chainResting && silentInput)
        return;

    chainResting = false;
    chain.process (left, right, numSamples);

    // Exact-zero input is required as well, so a chain fed faint sound never rests, however small
    // its output.
    const bool quiet =
        silentInput && allBelow (left, numSamples, 1.0e-7f) && allBelow (right, numSamples, 1.0e-7f);

    if (!quiet || !chainMayRest)
    {
        quietSamples = 0;
        return;
    }

    quietSamples += numSamples;
    // At 48 kHz with the delay off, 12000 samples are needed: with 512-sample blocks the chain
    // rests after the 24th quiet block (12288), not the 23rd (11776).
    chainResting = quietSamples >= quietSamplesNeeded (bpm);
}

// A quarter of a second, and one repeat of the delay on top while the delay is on.
std::int64_t MasterStage::quietSamplesNeeded (double bpm) const noexcept
{
    const auto echo = EchoTail::read (
        [this] (EffectChain::Param p) -> const BoundParameter& { return chainParameters[(size_t)p]; }, bpm);
    const auto seconds = 0.25 + (echo.delayOn ? echo.delaySeconds : 0.0);
    // At 48 kHz with a 0.5 s delay repeat: (0.25 + 0.5) × 48000 = 36000 samples.
    return (std::int64_t)(rate * seconds);
}

// A limiter switched off while it reduces the gain keeps releasing until its envelope is back at 1.
void MasterStage::limit (float* left, float* right, int numSamples,
                         std::atomic<bool>& limiterEngaged) noexcept
{
    const bool active = limiterSwitch.isOn();

    if (!active && limiterEnvelope <= 1.0001f)
        return;

    bool engaged = false;

    // The envelope runs as its excess over 1.0: close to 1.0 a float has too few digits for the
    // release step, which would stall about 0.0005 above 1.0 and never let the limiter settle.
    auto excess = limiterEnvelope - 1.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        // Release comes before attack: each sample first decays the excess, then a louder peak
        // raises it at once, so there is no attack time.
        excess *= limiterReleaseCoeff;

        if (active)
        {
            // Silencing a non-finite pair here keeps it from setting the envelope to infinity or
            // NaN.
            if (!std::isfinite (left[i]) || !std::isfinite (right[i]))
            {
                left[i] = 0.0f;
                right[i] = 0.0f;
            }
            else
            {
                const auto peak = std::max (std::abs (left[i]), std::abs (right[i]));

                if (peak - 1.0f > excess)
                    excess = peak - 1.0f;
            }
        }

        if (excess > 0.0f)
        {
            // The gain brings the held peak to exactly 1: a peak of 1.5 gives excess 0.5 and gain
            // 1 / 1.5; quieter samples after it share the reduction while it releases.
            const auto gain = 1.0f / (1.0f + excess);
            left[i] *= gain;
            right[i] *= gain;

            if (excess > 0.001f)
                engaged = true;
        }
    }

    // Stored back as 1 + excess, so the next block and the early-return check see where the
    // release stopped.
    limiterEnvelope = 1.0f + excess;

    if (engaged)
        limiterEngaged.store (true);
}

void MasterStage::measure (const juce::AudioBuffer<float>& output, int numSamples,
                           std::atomic<float>& outputPeak, std::atomic<float> (&masterPeak)[2],
                           std::atomic<bool>& outputClipped) noexcept
{
    const auto numChannels = output.getNumChannels();
    const auto peakL = (numChannels > 0 && numSamples > 0) ? output.getMagnitude (0, 0, numSamples) : 0.0f;
    const auto peakR = (numChannels > 1 && numSamples > 0) ? output.getMagnitude (1, 0, numSamples) : 0.0f;

    const auto peak = numChannels >= 2 ? std::max (peakL, peakR) : peakL;
    outputPeak.store (peak);
    masterPeak[0].store (peakL, std::memory_order_relaxed);
    // A one-channel output shows its only channel on both master meters.
    masterPeak[1].store (numChannels >= 2 ? peakR : peakL, std::memory_order_relaxed);

    if (peak > 1.0f)
        outputClipped.store (true);
}

// The master reverb's time and the time its delay echoes need to fall by 60 dB plus one more
// delay time, whichever is longer.
double MasterStage::tailExtraSeconds (double bpm) const
{
    const auto echo = EchoTail::read (
        [this] (EffectChain::Param p) -> const BoundParameter& { return chainParameters[(size_t)p]; }, bpm);

    auto extra = 0.0;

    if (echo.reverbOn)
        extra = std::max (extra, echo.reverbSeconds);

    return std::max (extra, echo.echoSeconds (1));
}

EffectChain::Parameters MasterStage::readChainParameters() const noexcept
{
    // Loads every bound chain parameter by index into one snapshot for applyParameters.
    return EffectChain::read ([this] (int p) { return chainParameters[(size_t)p].load(); });
}
