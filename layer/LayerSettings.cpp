/*
 * Builds a table of parameter IDs, each marked shared or per-layer, from the same macro list that
 * generates LayerSettings::Param, and checks at compile time that the table matches the enum. It
 * also checks that the effect run and the oscillator, envelope, matrix and poly-mod families sit
 * at fixed strides. bind walks the table once. The read methods then turn the bound values into
 * plain settings structs for the voices, effect chain, arpeggiator and LFOs, holding each value to
 * a range with a fallback. The family loops address members as the first member's enum plus k
 * times the stride, so the asserts guard that arithmetic.
 */
#include "layer/LayerSettings.h"

#include <algorithm>
#include <string_view>

namespace
{
// The IDs of LayerSettings::Param, and which of them are bound by the bare ID (one parameter for
// all four layers).
#define ORVANE_OWN_ROW(name, id) {id, false},
#define ORVANE_SHARED_ROW(name, id) {id, true},

struct ParamRow
{
    const char* id;
    bool shared;
};

// The row order is the enum order because both expand ORVANE_LAYER_PARAMETERS, so kParamRows[i]
// describes params[i].
constexpr ParamRow kParamRows[] = {ORVANE_LAYER_PARAMETERS (ORVANE_OWN_ROW, ORVANE_SHARED_ROW)};

#undef ORVANE_OWN_ROW
#undef ORVANE_SHARED_ROW

// Adding or removing a parameter anywhere in the list breaks the build here until the count is
// updated.
static_assert (std::size (kParamRows) == LayerSettings::numParams);
static_assert (LayerSettings::numParams == 204);

// The effect list is one run of the layer list, so the chain's values are a slice of the layer's.
constexpr bool effectParamsFormOneRun()
{
    // Each effect ID must sit at firstEffectParam + p and be per-layer, because effectParameters
    // reads params[firstEffectParam + p] blindly.
    for (size_t p = 0; p < EffectChain::paramIds.size(); ++p)
    {
        const auto& row = kParamRows[(size_t)LayerSettings::firstEffectParam + p];
        if (row.shared || std::string_view (row.id) != EffectChain::paramIds[p])
            return false;
    }
    return true;
}

static_assert (effectParamsFormOneRun());

// The parameter families are runs of the same length: oscillators, envelopes, matrix rows.
constexpr int oscillatorStride = LayerSettings::vco2Pw - LayerSettings::vco1Pw;
constexpr int envelopeStride = LayerSettings::aegDelay - LayerSettings::fegDelay;
constexpr int matrixStride = LayerSettings::mod2Src - LayerSettings::mod1Src;
// Equal spacing for the second gap too is what lets one stride reach all three oscillators and all
// three envelopes.
static_assert (oscillatorStride == 7 && LayerSettings::vco3Pw - LayerSettings::vco2Pw == 7);
static_assert (envelopeStride == 7 && LayerSettings::megDelay - LayerSettings::aegDelay == 7);
// Six rows of source, destination and amount span 5 × 3 = 15 entries from mod1Src to mod6Src.
static_assert (matrixStride == 3 && LayerSettings::mod6Src - LayerSettings::mod1Src == 15);
// The nine poly-mod amounts are contiguous, pmFegVco1freq + 0..8, matching the loop that fills
// polyModAmounts.
static_assert (LayerSettings::pmVco3Filter - LayerSettings::pmFegVco1freq == 8);
} // namespace

void LayerSettings::bind (juce::AudioProcessorValueTreeState& apvts, const juce::String& prefix)
{
    for (size_t i = 0; i < params.size(); ++i)
    {
        const auto& row = kParamRows[i];
        // A shared row binds the bare ID, so all layers bound with different prefixes end up
        // reading one parameter.
        params[i].bind (apvts, row.shared ? juce::String (row.id) : prefix + row.id);
    }
}

int LayerSettings::getNumUnbound() const noexcept
{
    // Counts the slots whose bind left them unbound; their load() stands in with the default.
    return (int)std::count_if (params.begin(), params.end(), [] (const auto& p) { return !p.isBound(); });
}

VoiceMode LayerSettings::readVoiceMode() const noexcept
{
    return (VoiceMode)index (Param::voiceMode, 0, 3, 0);
}

int LayerSettings::voicesPerNote (VoiceMode mode) const noexcept
{
    // The unison voice count is held to 1..16, with 4 when it is not finite; the mode then decides
    // how many voices a note takes.
    return voicemode::voicesPerNote (mode, index (unisonVoices, 1, 16, 4));
}

float LayerSettings::detuneAmount() const noexcept
{
    return safesetting::held (value (Param::unisonDetune), 0.0f, 100.0f, 30.0f);
}

float LayerSettings::panSpread() const noexcept
{
    return safesetting::held (value (Param::stereoSpread), 0.0f, 1.0f, 0.5f);
}

OrvaneVoice::Settings LayerSettings::voiceSettings (VoiceMode mode,
                                                    const std::array<float, 4>& macros) const noexcept
{
    OrvaneVoice::Settings s;
    // The master tune is added to every oscillator's own tune, so the sum spans -200..200 cents;
    // for example, 80 + 50 gives 130.
    const auto masterTuneCents = safesetting::held (value (masterTune), -100.0f, 100.0f, 0.0f);

    auto effectiveCharacter = safesetting::held (value (character), 0.0f, 1.0f, 0.5f);

    // Unison modes raise character to at least 0.28: 0.1 becomes 0.28, while 0.6 stays 0.6.
    if (voicemode::isUnison (mode))
        effectiveCharacter = std::max (effectiveCharacter, 0.28f);

    s.character = effectiveCharacter;

    for (int k = 0; k < 3; ++k)
    {
        auto& o = s.oscillators[(size_t)k];
        // For oscillator k, each per-oscillator parameter is read at its vco1 enum plus k × 7.
        const int step = k * oscillatorStride;
        o.pulseWidth = juce::jlimit (0.01f, 0.99f, value (offset (vco1Pw, step)));
        o.octaveIndex = index (offset (vco1Oct, step), 0, 5, 1);
        o.tuneCents =
            safesetting::held (value (offset (vco1Tune, step)), -100.0f, 100.0f, 0.0f) + masterTuneCents;
        o.level = value (offset (vco1Level, step));
        o.on = isOn (offset (vco1On, step));
        o.shape = value (offset (vco1Shape, step));
        o.wave = (OrvaneOscillator::Wave)index (offset (vco1Wave, step), 0, 4, 0);
    }

    s.fm2to1 = value (fm2to1);
    s.fm3to1 = value (fm3to1);
    s.fm3to2 = value (fm3to2);
    s.ringOn = isOn (ringmodOn);
    s.ringLevel = value (ringmodLevel);
    s.ring1x2 = value (ringmod1x2);
    s.ring1x3 = value (ringmod1x3);
    s.subOn = isOn (subOn);
    s.subLevel = value (subLevel);
    s.noiseLevel = value (noiseLevel);
    s.noiseType = index (noiseType, 0, 1, 0);
    s.noisePitch = juce::jlimit (0.0f, 1.0f, value (noisePitch));
    s.noiseTrack = juce::jlimit (0.0f, 1.0f, value (noiseTrack));
    s.cutoff = value (filterCutoff);
    s.resonance = value (filterReso);
    s.egAmount = value (filterEgAmt);
    s.drive = value (filterDrive);
    s.keyTrack = value (filterKeytrack);
    s.filterVelocity = value (filterVel);
    s.routing = DualFilter::routingOf (index (filterRouting, 0, 2, 0));
    s.filterType = DualFilter::typeOf (index (filterType, 0, 4, 0));

    // The order filter, amp, mod matches fegDelay, aegDelay and megDelay at strides 0, 7 and 14.
    OrvaneVoice::Settings::Envelope* envelopes[3] = {&s.filterEnv, &s.ampEnv, &s.modEnv};

    for (int e = 0; e < 3; ++e)
    {
        const int step = e * envelopeStride;
        *envelopes[e] = {value (offset (fegDelay, step)),        value (offset (fegAttack, step)),
                         value (offset (fegHold, step)),         value (offset (fegDecay, step)),
                         value (offset (fegSustain, step)),      value (offset (fegRelease, step)),
                         index (offset (fegLoop, step), 0, 3, 0)};
    }

    for (int k = 0; k < 9; ++k)
        s.polyModAmounts[(size_t)k] = value (offset (pmFegVco1freq, k));

    s.analogDrift = value (analogDrift);
    s.bendRange = value (pitchBendRange);
    s.modWheelDest = (OrvaneVoice::WheelDestination)index (modWheelDest, 0, 3, 0);
    s.masterVolume = value (masterVol);
    s.glideOn = isOn (glideOn);
    s.glideTimeMs = value (glideTime);
    s.glideMode = (OrvaneVoice::GlideMode)index (glideMode, 0, 1, 0);
    s.oscSync = isOn (oscSync);
    s.pwmDepth = value (pwmDepth);

    // Row r reads its source, destination and amount at mod1Src, mod1Dest and mod1Amt plus r × 3.
    for (int r = 0; r < ModMatrix::numMatrixRows; ++r)
    {
        const int step = r * matrixStride;
        s.routes[(size_t)r] = ModRoute::fromMatrixRow (
            value (offset (mod1Src, step)), value (offset (mod1Dest, step)), value (offset (mod1Amt, step)));
    }

    s.macros = macros;
    return s;
}

EffectChain::Parameters LayerSettings::effectParameters() const noexcept
{
    // Maps effect index p to its slot in this layer's table; this relies on the run checked at
    // compile time above.
    return EffectChain::read ([this] (int p) { return params[(size_t)(firstEffectParam + p)].load(); });
}

Arpeggiator::Settings LayerSettings::arpSettings() const noexcept
{
    Arpeggiator::Settings settings;
    settings.enabled = isOn (arpOn);
    settings.pattern = index (arpPattern, 0, 6, 0);
    settings.octaves = index (arpOctaves, 1, 4, 1);
    settings.gate = value (arpGate);
    settings.swing = value (arpSwing);
    settings.latch = isOn (arpLatch);
    settings.patternMode = isOn (arpPatternMode);
    settings.noteLength = value (arpNoteLength);
    settings.lengthRandom = value (arpLengthRand);
    settings.velocityRange = value (arpVelRange);
    // The base velocity is held to 1..127 and falls back to 100.
    settings.velocityBase = index (arpVelBase, 1, 127, 100);
    settings.velocityMode = index (arpVelMode, 0, 2, 0);
    settings.velocityAmount = value (arpVelAmount);
    settings.latchMode = index (arpLatchMode, 0, 2, 2);
    // The rate index is held to 0..13, which keeps it inside the 14-entry table. The fallback 5
    // gives 0.5 beats, "1/8".
    settings.rateBeats = arpNoteDivisions[(size_t)index (arpRate, 0, 13, 5)];
    return settings;
}

OrvaneLFO::Settings LayerSettings::lfoSettings (int lfo) const noexcept
{
    // Any lfo other than 0 reads the LFO 2 parameters.
    if (lfo == 0)
        return {value (lfo1Rate), value (lfo1Wave),   value (lfo1Delay),
                isOn (lfo1Sync),  isOn (lfo1Bpmsync), value (lfo1Note)};

    return {value (lfo2Rate), value (lfo2Wave),   value (lfo2Delay),
            isOn (lfo2Sync),  isOn (lfo2Bpmsync), value (lfo2Note)};
}
