/*
 * Turns one flat block of parameter values into the settings of seven effect units and runs those
 * units in place over a stereo block, in an order that can be changed. The owner calls prepare
 * first, which also resets the order to identity, then setOrder if needed, applyParameters with
 * the current tempo, and process. applyParameters keeps a copy of the values and the tempo and
 * rebuilds every unit's settings from them. process then feeds the same left and right buffers
 * through each unit in turn, so each unit hears the previous unit's output.
 */
#include "effects/EffectChain.h"

#include "dsp/NoteLengths.h"
#include "effects/NamedFields.h"

#include <algorithm>

namespace
{
using P = EffectChain::Param;
using EffectChainValues = EffectChain::Parameters;
using namedfields::field;

// Toggles arrive as floats. Only a value above 0.5 counts as on, so exactly 0.5 is off, and a NaN
// compares false and is off too.
bool isOn (float value) noexcept
{
    return value > 0.5f;
}

// One function per unit builds its settings, every field named once beside the parameter it
// takes (see NamedFields.h).
// clang-format off
OrvaneChorus::Settings chorusSettings (const EffectChainValues& v) noexcept
{
    using S = OrvaneChorus::Settings;
    // Values other than toggles pass through here unchanged; holding them to a range is left to
    // the unit that reads them.
    return namedfields::build<S> (
        field<&S::on> (isOn (v[P::chorusOn])),
        field<&S::rate> (v[P::chorusRate]),
        field<&S::depth> (v[P::chorusDepth]),
        field<&S::mix> (v[P::chorusMix]),
        field<&S::width> (v[P::chorusWidth]),
        field<&S::mode> (v[P::chorusMode]));
}

// The delay time in ms that the parameters ask for at `bpm`: the synced note length or the free
// time. The delay holds it to 1..2000 ms.
double delayTimeMs (const EffectChainValues& v, double bpm) noexcept
{
    // With sync off the free time passes through as it is, so 350.0 gives 350 ms. With sync on, a
    // note choice of 5 ("1/8", half a beat) at 120 bpm gives 0.5 × 500 = 250 ms.
    if (!isOn (v[P::delayBpmsync]))
        return (double)v[P::delayTime];
    return notelengths::syncedDelayMs (v[P::delayNote], bpm);
}

// The delay time is worked out from the tempo here, so a tempo change reaches the delay only
// through the next applyParameters call.
OrvaneDelay::Settings delaySettings (const EffectChainValues& v, double bpm) noexcept
{
    using S = OrvaneDelay::Settings;
    return namedfields::build<S> (
        field<&S::on> (isOn (v[P::delayOn])),
        field<&S::mode> (v[P::delayMode]),
        field<&S::timeMs> ((float)delayTimeMs (v, bpm)),
        field<&S::feedback> (v[P::delayFb]),
        field<&S::mix> (v[P::delayMix]),
        field<&S::pingPong> (isOn (v[P::delayPingpong])),
        field<&S::mod> (v[P::delayMod]),
        field<&S::hiCutHz> (v[P::delayHicut]),
        field<&S::loCutHz> (v[P::delayLocut]),
        field<&S::width> (v[P::delayWidth]),
        field<&S::level> (v[P::delayLevel]),
        field<&S::duck> (v[P::delayDuck]));
}

OrvaneReverb::Parameters reverbSettings (const EffectChainValues& v) noexcept
{
    using S = OrvaneReverb::Parameters;
    return namedfields::build<S> (
        field<&S::on> (v[P::reverbOn]),
        field<&S::mode> (v[P::reverbMode]),
        field<&S::predelayMs> (v[P::reverbPredelay]),
        field<&S::decay> (v[P::reverbDecay]),
        field<&S::dampingHz> (v[P::reverbDamping]),
        field<&S::lowCutHz> (v[P::reverbLocut]),
        field<&S::size> (v[P::reverbSize]),
        field<&S::mix> (v[P::reverbMix]),
        field<&S::duck> (v[P::reverbDuck]),
        field<&S::diffusion> (v[P::reverbDiffusion]),
        field<&S::character> (v[P::reverbCharacter]),
        field<&S::saturation> (v[P::reverbSaturation]),
        field<&S::width> (v[P::reverbModRate]), // shown as "Reverb Width"
        field<&S::modDepth> (v[P::reverbModDepth]),
        field<&S::shimmer> (v[P::reverbShimmer]),
        field<&S::shimmerPitch> (v[P::reverbShimmerPitch]));
}

OrvaneDistortion::Settings distortionSettings (const EffectChainValues& v) noexcept
{
    using S = OrvaneDistortion::Settings;
    return namedfields::build<S> (
        field<&S::on> (isOn (v[P::distOn])),
        field<&S::drive> (v[P::distDrive]),
        field<&S::filterHz> (v[P::distFilter]),
        field<&S::level> (v[P::distLevel]),
        field<&S::mix> (v[P::distMix]));
}

OrvaneOverdrive::Settings overdriveSettings (const EffectChainValues& v) noexcept
{
    using S = OrvaneOverdrive::Settings;
    return namedfields::build<S> (
        field<&S::on> (isOn (v[P::odOn])),
        field<&S::drive> (v[P::odDrive]),
        field<&S::tone> (v[P::odTone]),
        field<&S::level> (v[P::odLevel]),
        field<&S::mix> (v[P::odMix]),
        field<&S::mode> (v[P::odMode]));
}

VinylLoFi::Settings vinylSettings (const EffectChainValues& v) noexcept
{
    using S = VinylLoFi::Settings;
    return namedfields::build<S> (
        field<&S::on> (isOn (v[P::vinylOn])),
        field<&S::age> (v[P::vinylAge]),
        field<&S::warmth> (v[P::vinylWarmth]),
        field<&S::noise> (v[P::vinylNoise]),
        field<&S::wow> (v[P::vinylWow]),
        field<&S::wowRateHz> (v[P::vinylWowRate]),
        field<&S::flutter> (v[P::vinylFlutter]),
        field<&S::mix> (v[P::vinylMix]));
}

ThreeBandEq::Settings eqSettings (const EffectChainValues& v) noexcept
{
    using S = ThreeBandEq::Settings;
    return namedfields::build<S> (
        field<&S::on> (isOn (v[P::eqOn])),
        field<&S::lowCutHz> (v[P::eqLocut]),
        field<&S::highCutHz> (v[P::eqHicut]),
        field<&S::lowGainDb> (v[P::eqLoGain]),
        field<&S::midGainDb> (v[P::eqMidGain]),
        field<&S::highGainDb> (v[P::eqHiGain]),
        field<&S::lowFreqChoice> (v[P::eqLoFreq]),
        field<&S::midFreqChoice> (v[P::eqMidFreq]),
        field<&S::highFreqChoice> (v[P::eqHiFreq]));
}
// clang-format on
} // namespace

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

    // Only the distortion and overdrive latencies are summed. The total is read once, after the
    // units are prepared, so it must follow their prepare calls and does not change with the
    // order.
    latency = distortion.getLatency() + overdrive.getLatency();
    // Resetting to identity here discards any order set earlier, so setOrder must come after
    // prepare.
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

    // Every unit's settings are rebuilt on each call, whether that unit is on or off.
    chorus.setSettings (chorusSettings (v));
    delay.setSettings (delaySettings (v, bpm));
    reverb.applyParameters (reverbSettings (v));
    distortion.setSettings (distortionSettings (v));
    overdrive.setSettings (overdriveSettings (v));
    vinyl.setSettings (vinylSettings (v));
    eq.setSettings (eqSettings (v));
}

void EffectChain::process (float* left, float* right, int numSamples) noexcept
{
    // Units run one after another over the same buffers. With an order of EQ then reverb, the
    // reverb receives the equalised signal.
    for (const auto unit : order)
        processUnit (unit, left, right, numSamples);
}

// Each unit handles its own on/off state, tail, latency line and unprepared state.
void EffectChain::processUnit (int unit, float* left, float* right, int numSamples) noexcept
{
    // A value that matches no FxUnitId case falls through the switch and leaves the buffers
    // untouched.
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

// Clears each unit's running state but leaves the order, the latency and the stored parameters as
// they are.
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
    // Offsetting the seed by 1 and 2 gives the three seeded units different seeds. Without the
    // offsets, a generator started from one shared seed would give each of them the identical
    // sequence.
    chorus.setRandomSeed (seed);
    delay.setRandomSeed (seed + 1);
    vinyl.setRandomSeed (seed + 2);
}
