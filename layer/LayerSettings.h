#pragma once

#include "effects/EffectChain.h"
#include "dsp/SafeSetting.h"
#include "layer/VoiceMode.h"
#include "layer/arp/Arpeggiator.h"
#include "voice/mod/MacroSmoother.h"
#include "voice/mod/OrvaneLFO.h"
#include "voice/OrvaneVoice.h"
#include "params/BoundParameter.h"
#include "params/ParameterLists.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

// A layer's settings as the parameter tree holds them: the 204 cached parameters, bound once and
// read at most once per block into the plain settings the layer pushes into its voices, LFOs,
// arpeggiator and effect chain. Each value is held to its parameter's range; one that is not
// finite reads as the parameter's default.
class LayerSettings
{
public:
    // The cached parameters, in binding order, generated from the layer list in
    // params/ParameterLists.h. The effect parameters are one run in it, in EffectChain::Param order.
    enum Param : int
    {
        ORVANE_LAYER_PARAMETERS (ORVANE_LIST_ENUMERATOR, ORVANE_LIST_ENUMERATOR) numParams
    };

    // The layer's first effect parameter: effect parameter p is bound at firstEffectParam + p.
    static constexpr int firstEffectParam = chorusOn;

    // Step length of the arpeggiator in beats, indexed by arp_rate: "1/1", "1/2", "1/4", "1/4T",
    // "1/4D", "1/8", "1/8T", "1/8D", "1/16", "1/16T", "1/16D", "1/32", "1/32T", "1/32D".
    static constexpr std::array<float, 14> arpNoteDivisions{
        4.0f,  2.0f,  1.0f,        2.0f / 3.0f, 1.5f,   0.5f,         1.0f / 3.0f,
        0.75f, 0.25f, 1.0f / 6.0f, 0.375f,      0.125f, 1.0f / 12.0f, 0.1875f};

    // Binds the parameters: the shared globals by their bare ID, the others as prefix + ID.
    void bind (juce::AudioProcessorValueTreeState& apvts, const juce::String& prefix);

    // Parameters the tree lacked when binding; their defaults stand in.
    int getNumUnbound() const noexcept;

    const BoundParameter& parameter (Param p) const noexcept { return params[(size_t)p]; }

    // The block's voice mode and voices per note (from voice_mode and unison_voices).
    VoiceMode readVoiceMode() const noexcept;
    int voicesPerNote (VoiceMode mode) const noexcept;
    float detuneAmount() const noexcept; // unison_detune, 0..100
    float panSpread() const noexcept;    // stereo_spread, 0..1

    // The voices' settings for one block (mode: the block's voice mode; macros: the smoothed macros).
    OrvaneVoice::Settings voiceSettings (VoiceMode mode, const std::array<float, 4>& macros) const noexcept;
    EffectChain::Parameters effectParameters() const noexcept;
    Arpeggiator::Settings arpSettings() const noexcept;
    OrvaneLFO::Settings lfoSettings (int lfo) const noexcept; // lfo 0 or 1
    float lfoDepth (int lfo) const noexcept { return value (lfo == 0 ? lfo1Depth : lfo2Depth); }
    bool velocityOn() const noexcept { return isOn (velOn); }
    bool aftertouchOn() const noexcept { return isOn (atOn); }
    std::array<float, MacroSmoother::numMacros> macroTargets() const noexcept
    {
        return {value (macro1), value (macro2), value (macro3), value (macro4)};
    }

private:
    float value (Param p) const noexcept { return params[(size_t)p].load(); }
    bool isOn (Param p) const noexcept { return params[(size_t)p].isOn(); }
    // An integer or choice parameter, truncated and held to lo..hi; not finite, it reads as fallback.
    int index (Param p, int lo, int hi, int fallback) const noexcept
    {
        return safesetting::heldIndex (value (p), lo, hi, fallback);
    }
    static Param offset (Param first, int steps) noexcept { return (Param)((int)first + steps); }

    std::array<BoundParameter, numParams> params;
};
