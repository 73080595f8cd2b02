/*
 * Maps the reverb unit's stored settings onto its VeskReverb engine and runs that engine in place.
 * Each setter replaces a non-finite value with its default, clamps and stores the user value, then
 * writes a derived value into the engine that may differ from the stored one; the mode and shimmer
 * setters also rebuild the shimmer send. process either runs the engine (through runDucked when
 * duck is above zero) or, while the tail is active, feeds the engine silence in the scratch
 * buffers until the tail rule ends it and the engine is reset. prepare must run first, since it
 * sizes the scratch that both chunked paths depend on.
 */
#include "effects/units/OrvaneReverb.h"

#include "dsp/SafeSetting.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double pi = 3.14159265358979323846;

// Truncates a plain parameter value toward zero; a value that is not finite reads as 0.
int truncated (float value) noexcept
{
    // The clamp keeps the cast inside int range, where converting a larger float would be
    // undefined; 2.9 reads as 2 and -0.9 as 0.
    return std::isfinite (value) ? (int)std::clamp (value, -1.0e6f, 1.0e6f) : 0;
}
} // namespace

void OrvaneReverb::prepare (double newSampleRate, int blockSize)
{
    sampleRate = newSampleRate;
    tail.prepare (sampleRate);
    // At least 1, so the chunk loops in runDucked and runTail always advance.
    maxBlockSize = std::max (blockSize, 1);
    scratchL.assign ((size_t)maxBlockSize, 0.0f);
    scratchR.assign ((size_t)maxBlockSize, 0.0f);

    // One-pole coefficients 1 - exp(-1 / (tau * rate)) with tau 4 ms and 200 ms; at 48 kHz the
    // attack is about 0.0052 per sample and the release about 0.0001.
    duckAttack = (float)(1.0 - std::exp (-1.0 / (0.004 * sampleRate)));
    duckRelease = (float)(1.0 - std::exp (-1.0 / (0.2 * sampleRate)));

    engine.prepare (sampleRate);
    if (grainOption >= 0 && grainOption <= 2)
        engine.applyGrainOption (grainOption);

    // Comes after engine.prepare because applyShimmerSend reads the engine's sample rate; setMode
    // and pushSettings then rewrite every derived engine value from the stored settings.
    setMode (mode);
    pushSettings();

    // The reset and the ended tail leave the on/off state as it was.
    engine.reset();
    tail.end();
}

void OrvaneReverb::pushSettings() noexcept
{
    setPredelay (predelayMs);
    setDecay (decay);
    setDamping (dampingHz);
    setLowCut (lowCutHz);
    setSize (size);
    setMix (mix);
    setDuck (duck);
    setDiffusion (diffusion);
    setCharacter (character);
    setSaturation (saturation);
    setWidth (width);
    setModDepth (modDepth);
    setShimmer (shimmer);
    setShimmerPitch ((float)shimmerPitch);
}

void OrvaneReverb::applyParameters (const Parameters& values) noexcept
{
    // On/off and mode go first because the damping, diffusion and shimmer rows read the mode when
    // they derive the engine values.
    setOn (values.on > 0.5f);
    setMode (truncated (values.mode));
    setPredelay (values.predelayMs);
    setDecay (values.decay);
    setDamping (values.dampingHz);
    setLowCut (values.lowCutHz);
    setSize (values.size);
    setMix (values.mix);
    setDuck (values.duck);
    setDiffusion (values.diffusion);
    setCharacter (values.character);
    setSaturation (values.saturation);
    setWidth (values.width);
    setModDepth (values.modDepth);
    setShimmer (values.shimmer);
    setShimmerPitch (values.shimmerPitch);
}

//==============================================================================
void OrvaneReverb::setOn (bool on) noexcept
{
    // A fresh switch-on starts the duck follower from zero rather than from a level left over from
    // before the switch-off.
    if (tail.setOn (on) == OnOffChange::switchedOn)
        duckEnv = 0.0f;
}

void OrvaneReverb::setMode (int m) noexcept
{
    mode = m;
    // 1..4 pass straight through as the engine pattern; 0, the Shimmer mode 5 and any other value
    // take the hall pattern.
    engine.pattern = (m >= 1 && m <= 4) ? m : ReverbPatterns::hall;

    diffusion = std::clamp (diffusion, 0.0f, 0.8f);
    // User diffusion 0..0.8 maps to -1..0.6, plus 0.4 in Shimmer: 0.5 gives 0, or 0.4 in Shimmer;
    // 0.8 in Shimmer gives 1.0.
    engine.diffusion = std::clamp (2.0f * (diffusion - 0.5f) + (m == modeShimmer ? 0.4f : 0.0f), -1.0f, 1.0f);

    dampingHz = std::clamp (dampingHz, 1000.0f, 20000.0f);
    // Shimmer raises the damping corner by 1.35 (12000 Hz becomes 16200 Hz); the engine never sees
    // less than 2000 Hz, although the stored value can go down to 1000 Hz.
    engine.dampingHz = std::clamp (dampingHz * (m == modeShimmer ? 1.35f : 1.0f), 2000.0f, 20000.0f);

    applyShimmerSend();
}

void OrvaneReverb::applyShimmerSend() noexcept
{
    // The shimmer amount reaches the engine only in Shimmer mode; other modes send 0, which keeps
    // the stored amount for a later switch back.
    engine.shimmerAmount = std::clamp (mode == modeShimmer ? shimmer : 0.0f, 0.0f, 1.0f);
    engine.shimmerDetune = 0.0035f;
    // The index is clamped to the three table entries, so ratios are 4, 2 or 0.5.
    engine.shimmerRatio = std::min (kRates[(size_t)std::clamp (shimmerPitch, 0, 2)], 4.0f);

    const double rate = engine.getSampleRate();
    // The corner scales down with the pitch ratio and is capped at 18 kHz; at 48 kHz and ratio 4
    // it is 5040 Hz, giving a coefficient of about 0.48, while ratio 0.5 divides by 1 and hits the
    // cap.
    const double corner = std::min (0.42 * rate / std::max ((double)engine.shimmerRatio, 1.0), 18000.0);
    engine.shimmerLowpassCoef = (float)(1.0 - std::exp (-2.0 * pi * corner / rate));
}

void OrvaneReverb::setPredelay (float ms) noexcept
{
    ms = safesetting::finiteOr (ms, 50.0f);
    predelayMs = std::clamp (ms, 0.0f, 500.0f);
    engine.predelayMs = predelayMs;
}

void OrvaneReverb::setDecay (float seconds) noexcept
{
    seconds = safesetting::finiteOr (seconds, 2.0f);
    decay = std::clamp (seconds, 0.2f, 50.0f);
    engine.decay = decay;
}

void OrvaneReverb::setDamping (float hz) noexcept
{
    hz = safesetting::finiteOr (hz, 12000.0f);
    dampingHz = std::clamp (hz, 1000.0f, 20000.0f);
    engine.dampingHz = std::clamp (hz * (mode == modeShimmer ? 1.35f : 1.0f), 2000.0f, 20000.0f);
}

void OrvaneReverb::setLowCut (float hz) noexcept
{
    hz = safesetting::finiteOr (hz, 80.0f);
    lowCutHz = std::clamp (hz, 20.0f, 1000.0f);
    // The stored value may go up to 1000 Hz, but the engine gets at most 500 Hz.
    engine.lowCutHz = std::clamp (hz, 20.0f, 500.0f);
}

void OrvaneReverb::setSize (float value) noexcept
{
    value = safesetting::finiteOr (value, 1.0f);
    size = std::clamp (value, 0.2f, 5.0f);
    engine.size = size;
}

void OrvaneReverb::setMix (float value) noexcept
{
    value = safesetting::finiteOr (value, 0.3f);
    mix = std::clamp (value, 0.0f, 1.0f);
    engine.mix = mix;
}

void OrvaneReverb::setDuck (float value) noexcept
{
    value = safesetting::finiteOr (value, 0.0f);
    // Duck is not an engine setting; only runDucked reads it.
    duck = std::clamp (value, 0.0f, 1.0f);
}

void OrvaneReverb::setDiffusion (float value) noexcept
{
    value = safesetting::finiteOr (value, 0.5f);
    diffusion = std::clamp (value, 0.0f, 0.8f);
    engine.diffusion = std::clamp (2.0f * (value - 0.5f) + (mode == modeShimmer ? 0.4f : 0.0f), -1.0f, 1.0f);
}

void OrvaneReverb::setCharacter (float value) noexcept
{
    value = safesetting::finiteOr (value, 0.5f);
    character = std::clamp (value, 0.0f, 1.0f);
    engine.character = character;
}

void OrvaneReverb::setSaturation (float value) noexcept
{
    value = safesetting::finiteOr (value, 0.15f);
    saturation = std::clamp (value, 0.0f, 1.0f);
    engine.saturation = saturation;
}

void OrvaneReverb::setWidth (float value) noexcept
{
    value = safesetting::finiteOr (value, 1.0f);
    width = std::clamp (value, 0.0f, 2.0f);
    engine.width = width;
}

void OrvaneReverb::setModDepth (float value) noexcept
{
    value = safesetting::finiteOr (value, 1.0f);
    modDepth = std::clamp (value, 0.0f, 10.0f);
    // Stored 0..10, but the engine gets (value - 1) / 4 clamped to -1..1: 1 gives 0, 0 gives
    // -0.25, and 5 or more gives 1.
    engine.modDepth = std::clamp ((value - 1.0f) * 0.25f, -1.0f, 1.0f);
}

void OrvaneReverb::setShimmer (float value) noexcept
{
    value = safesetting::finiteOr (value, 0.5f);
    shimmer = std::clamp (value, 0.0f, 1.0f);
    applyShimmerSend();
}

void OrvaneReverb::setShimmerPitch (float value) noexcept
{
    // Truncation before the clamp: 1.9 picks index 1, the ratio 2.
    shimmerPitch = std::clamp (truncated (value), 0, 2);
    applyShimmerSend();
}

//==============================================================================
void OrvaneReverb::process (float* left, float* right, int numSamples) noexcept
{
    // An engine that was never prepared has no lines to run.
    if (left == nullptr || right == nullptr || numSamples < 1 || !isPrepared())
        return;

    const juce::ScopedNoDenormals noDenormals;

    // While on, the caller's block carries the reverb; while draining, the caller's block is not
    // touched at all.
    if (tail.isOn())
    {
        if (duck > 0.0f)
            runDucked (left, right, numSamples);
        else
            engine.process (left, right, numSamples);
    }
    else if (tail.isActive())
    {
        // The engine runs on zeros in scratch until the rule ends the tail.
        runTail (numSamples);
    }
}

void OrvaneReverb::runDucked (float* left, float* right, int numSamples) noexcept
{
    // Chunks of maxBlockSize, because the scratch holds only that many samples; longer blocks
    // still go through whole.
    for (int start = 0; start < numSamples; start += maxBlockSize)
    {
        const int length = std::min (maxBlockSize, numSamples - start);
        float* chunkL = left + start;
        float* chunkR = right + start;

        // The dry copy, sanitised as the engine sanitises its input.
        for (int i = 0; i < length; ++i)
        {
            // The dry copy is taken before engine.process overwrites the buffers in place.
            scratchL[(size_t)i] = std::isfinite (chunkL[i]) ? chunkL[i] : 0.0f;
            scratchR[(size_t)i] = std::isfinite (chunkR[i]) ? chunkR[i] : 0.0f;
        }

        engine.process (chunkL, chunkR, length);

        const float dryGain = 1.0f - mix;
        for (int i = 0; i < length; ++i)
        {
            const float dryL = scratchL[(size_t)i], dryR = scratchR[(size_t)i];
            const float peak = std::max (std::abs (dryL), std::abs (dryR));
            // The follower rises with the attack coefficient and falls with the release one,
            // tracking the louder channel's dry magnitude.
            duckEnv += (peak - duckEnv) * (peak > duckEnv ? duckAttack : duckRelease);
            // Full ducking is reached once the envelope hits 1/6; for example duck 0.5 with an
            // envelope of 0.1 gives d = 0.5 * 0.6 = 0.3.
            const float d = duck * std::min (6.0f * duckEnv, 1.0f);
            // The output crossfades by d from the engine's output toward the dry sample scaled by
            // 1 - mix; with mix 0.3 and d 0.3 it is 0.7 * engine + 0.21 * dry.
            chunkL[i] = (1.0f - d) * chunkL[i] + d * dryGain * dryL;
            chunkR[i] = (1.0f - d) * chunkR[i] + d * dryGain * dryR;
        }
    }
}

void OrvaneReverb::runTail (int numSamples) noexcept
{
    // The loop stops as soon as the tail ends, so the remaining samples of the block cost nothing.
    for (int start = 0; start < numSamples && tail.isActive(); start += maxBlockSize)
    {
        const int length = std::min (maxBlockSize, numSamples - start);
        // Refilled each chunk because the engine left its output in the scratch.
        std::fill_n (scratchL.begin(), length, 0.0f);
        std::fill_n (scratchR.begin(), length, 0.0f);
        engine.process (scratchL.data(), scratchR.data(), length);

        // The chunk's output peak is what the SilentTail rule compares against its threshold.
        float peak = 0.0f;
        for (int i = 0; i < length; ++i)
            peak = std::max (peak, std::max (std::abs (scratchL[(size_t)i]), std::abs (scratchR[(size_t)i])));

        // Clearing the engine when the tail ends means a later switch-on starts from silent lines.
        if (tail.advance (length, peak))
            engine.reset();
    }
}

void OrvaneReverb::reset() noexcept
{
    engine.reset();
    duckEnv = 0.0f;
    tail.end();
}
