#include "effects/EffectChain.h"

#include "dsp/NoteLengths.h"

#include <algorithm>

namespace
{
bool isOn (float value) noexcept
{
    return value > 0.5f;
}
} // namespace

double EffectChain::delayTimeMs (const Parameters& v, double bpm) noexcept
{
    if (!isOn (v[delayBpmsync]))
        return (double)v[delayTime];

    return notelengths::syncedDelayMs (v[delayNote], bpm);
}

void EffectChain::prepare (double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate;

    chorus.prepare (sampleRate);
    delay.prepare (sampleRate);
    reverb.prepare (sampleRate, maximumBlockSize);
    distortion.prepare (sampleRate, maximumBlockSize);
    overdrive.prepare (sampleRate, maximumBlockSize);
    vinyl.prepare (sampleRate);
    eq.prepare (sampleRate);

    latency = distortion.getLatency() + overdrive.getLatency();
    order = PackedFxOrder::identity();
}

void EffectChain::setOrder (std::uint32_t packedOrder) noexcept
{
    order = PackedFxOrder::decode (packedOrder);
}

void EffectChain::applyParameters (const Parameters& v, double newBpm) noexcept
{
    parameters = v;
    bpm = newBpm;

    OrvaneChorus::Settings chorusSettings;
    chorusSettings.on = isOn (v[chorusOn]);
    chorusSettings.rate = v[chorusRate];
    chorusSettings.depth = v[chorusDepth];
    chorusSettings.mix = v[chorusMix];
    chorusSettings.width = v[chorusWidth];
    chorusSettings.mode = v[chorusMode];
    chorus.setSettings (chorusSettings);

    OrvaneDelay::Settings delaySettings;
    delaySettings.on = isOn (v[delayOn]);
    delaySettings.mode = v[delayMode];
    delaySettings.timeMs = (float)delayTimeMs (v, bpm);
    delaySettings.feedback = v[delayFb];
    delaySettings.mix = v[delayMix];
    delaySettings.pingPong = isOn (v[delayPingpong]);
    delaySettings.mod = v[delayMod];
    delaySettings.hiCutHz = v[delayHicut];
    delaySettings.loCutHz = v[delayLocut];
    delaySettings.width = v[delayWidth];
    delaySettings.level = v[delayLevel];
    delaySettings.duck = v[delayDuck];
    delay.setSettings (delaySettings);

    OrvaneReverb::Parameters reverbSettings;
    reverbSettings.on = v[reverbOn];
    reverbSettings.mode = v[reverbMode];
    reverbSettings.predelayMs = v[reverbPredelay];
    reverbSettings.decay = v[reverbDecay];
    reverbSettings.dampingHz = v[reverbDamping];
    reverbSettings.lowCutHz = v[reverbLocut];
    reverbSettings.size = v[reverbSize];
    reverbSettings.mix = v[reverbMix];
    reverbSettings.duck = v[reverbDuck];
    reverbSettings.diffusion = v[reverbDiffusion];
    reverbSettings.character = v[reverbCharacter];
    reverbSettings.saturation = v[reverbSaturation];
    reverbSettings.width = v[reverbModRate]; // shown as "Reverb Width"
    reverbSettings.modDepth = v[reverbModDepth];
    reverbSettings.shimmer = v[reverbShimmer];
    reverbSettings.shimmerPitch = v[reverbShimmerPitch];
    reverb.applyParameters (reverbSettings);

    OrvaneDistortion::Settings distortionSettings;
    distortionSettings.on = isOn (v[distOn]);
    distortionSettings.drive = v[distDrive];
    distortionSettings.filterHz = v[distFilter];
    distortionSettings.level = v[distLevel];
    distortionSettings.mix = v[distMix];
    distortion.setSettings (distortionSettings);

    OrvaneOverdrive::Settings overdriveSettings;
    overdriveSettings.on = isOn (v[odOn]);
    overdriveSettings.drive = v[odDrive];
    overdriveSettings.tone = v[odTone];
    overdriveSettings.level = v[odLevel];
    overdriveSettings.mix = v[odMix];
    overdriveSettings.mode = v[odMode];
    overdrive.setSettings (overdriveSettings);

    VinylLoFi::Settings vinylSettings;
    vinylSettings.on = isOn (v[vinylOn]);
    vinylSettings.age = v[vinylAge];
    vinylSettings.warmth = v[vinylWarmth];
    vinylSettings.noise = v[vinylNoise];
    vinylSettings.wow = v[vinylWow];
    vinylSettings.wowRateHz = v[vinylWowRate];
    vinylSettings.flutter = v[vinylFlutter];
    vinylSettings.mix = v[vinylMix];
    vinyl.setSettings (vinylSettings);

    ThreeBandEq::Settings eqSettings;
    eqSettings.on = isOn (v[eqOn]);
    eqSettings.lowCutHz = v[eqLocut];
    eqSettings.highCutHz = v[eqHicut];
    eqSettings.lowGainDb = v[eqLoGain];
    eqSettings.midGainDb = v[eqMidGain];
    eqSettings.highGainDb = v[eqHiGain];
    eqSettings.lowFreqChoice = v[eqLoFreq];
    eqSettings.midFreqChoice = v[eqMidFreq];
    eqSettings.highFreqChoice = v[eqHiFreq];
    eq.setSettings (eqSettings);
}

void EffectChain::process (float* left, float* right, int numSamples) noexcept
{
    for (const auto unit : order)
        processUnit (unit, left, right, numSamples);
}

// Each unit handles its own on/off state, tail, latency line and unprepared state.
void EffectChain::processUnit (int unit, float* left, float* right, int numSamples) noexcept
{
    switch (static_cast<FxUnitId> (unit))
    {
        case FxUnitId::EQ:
            eq.process (left, right, numSamples);
            break;
        case FxUnitId::OD:
            overdrive.process (left, right, numSamples);
            break;
        case FxUnitId::DIST:
            distortion.process (left, right, numSamples);
            break;
        case FxUnitId::CHORUS:
            chorus.process (left, right, numSamples);
            break;
        case FxUnitId::VINYL:
            vinyl.process (left, right, numSamples);
            break;
        case FxUnitId::DELAY:
            delay.process (left, right, numSamples);
            break;
        case FxUnitId::REVERB:
            reverb.process (left, right, numSamples);
            break;
    }
}

void EffectChain::reset() noexcept
{
    chorus.reset();
    delay.reset();
    reverb.reset();
    distortion.reset();
    overdrive.reset();
    vinyl.reset();
    eq.reset();
}

void EffectChain::setRandomSeed (std::int64_t seed) noexcept
{
    chorus.setRandomSeed (seed);
    delay.setRandomSeed (seed + 1);
    vinyl.setRandomSeed (seed + 2);
}
