#pragma once

#include "processor/OrvaneProcessor.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <utility>
#include <vector>

// Starts JUCE's message machinery once for the whole run and leaves it up until the process ends.
// A function-local ScopedJuceInitialiser_GUI shuts JUCE down from the exit handlers, after
// objects it still deletes there have gone, and the run ends in a segmentation fault once a
// processor (with its timer) has lived.
inline void initialiseJuceOnce()
{
    static const bool initialised = (juce::initialiseJuce_GUI(), true);
    juce::ignoreUnused (initialised);
}

// Patches shared by the benchmarks: plain parameter values by ID (layer 1's IDs; the layer-wide
// helpers below put the layer prefix in front).
namespace BenchPatches
{
using Setting = std::pair<const char*, float>;
using Settings = std::vector<Setting>;

inline void set (OrvaneProcessor& processor, const juce::String& id, float plainValue)
{
    auto* parameter = processor.apvts.getParameter (id);
    if (parameter == nullptr)
    {
        std::fprintf (stderr, "benchmark patch names an unknown parameter: %s\n", id.toRawUTF8());
        std::abort();
    }
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

// The default patch held at full level rather than decaying to its sustain of 0 (the same cost
// per sample, but the notes stay).
inline const Settings defaultHeld{{"aeg_sustain", 1.0f}};

// Everything on: three oscillators, sub, noise, ring modulation, the 24 dB low-pass with
// resonance and its envelope, a looping mod envelope, both LFOs and six matrix rows.
inline const Settings heavyVoice{
    {"aeg_sustain", 1.0f},  {"vco2_on", 1.0f},       {"vco3_on", 1.0f},       {"sub_on", 1.0f},
    {"noise_level", 0.3f},  {"ringmod_on", 1.0f},    {"ringmod_level", 0.5f}, {"filter_type", 0.0f},
    {"filter_reso", 0.4f},  {"filter_eg_amt", 0.4f}, {"feg_sustain", 0.5f},   {"meg_loop", 1.0f},
    {"meg_attack", 200.0f}, {"meg_decay", 300.0f},   {"lfo1_depth", 0.2f},    {"lfo2_depth", 0.2f},
    {"lfo2_wave", 1.0f},    {"mod1_src", 1.0f},                           // LFO 1 -> VCO1 PW
    {"mod1_dest", 5.0f},    {"mod1_amt", 0.3f},      {"mod2_src", 2.0f},  // LFO 2 -> CUTOFF
    {"mod2_dest", 8.0f},    {"mod2_amt", 0.2f},      {"mod3_src", 4.0f},  // MOD EG -> FM 2>1
    {"mod3_dest", 12.0f},   {"mod3_amt", 0.2f},      {"mod4_src", 3.0f},  // FILTER EG -> VCO2 PITCH
    {"mod4_dest", 3.0f},    {"mod4_amt", 0.05f},     {"mod5_src", 5.0f},  // VELOCITY -> AMP
    {"mod5_dest", 10.0f},   {"mod5_amt", -0.2f},     {"mod6_src", 10.0f}, // MACRO 1 -> RESO
    {"mod6_dest", 9.0f},    {"mod6_amt", 0.3f}};

// Six matrix rows: LFO 1 -> VCO1 PW, LFO 2 -> CUTOFF, MOD EG -> FM 2>1, FILTER EG -> VCO2 PITCH,
// VELOCITY -> AMP, MACRO 1 -> RESO.
inline const Settings sixMatrixRows{
    {"mod1_src", 1.0f},  {"mod1_dest", 5.0f}, {"mod1_amt", 0.3f},   {"mod2_src", 2.0f},   {"mod2_dest", 8.0f},
    {"mod2_amt", 0.2f},  {"mod3_src", 4.0f},  {"mod3_dest", 12.0f}, {"mod3_amt", 0.2f},   {"mod4_src", 3.0f},
    {"mod4_dest", 3.0f}, {"mod4_amt", 0.05f}, {"mod5_src", 5.0f},   {"mod5_dest", 10.0f}, {"mod5_amt", -0.2f},
    {"mod6_src", 10.0f}, {"mod6_dest", 9.0f}, {"mod6_amt", 0.3f}};

inline const Settings allPmRoutes{{"pm_feg_vco1freq", 0.3f},  {"pm_feg_vco1pw", 0.3f},    {"pm_feg_filter", 0.3f},
                           {"pm_vco2_vco1freq", 0.3f}, {"pm_vco2_vco1pw", 0.3f},   {"pm_vco2_filter", 0.3f},
                           {"pm_vco3_vco1freq", 0.3f}, {"pm_vco3_vco2freq", 0.3f}, {"pm_vco3_filter", 0.3f}};

inline Settings joined (std::initializer_list<Settings> parts)
{
    Settings all;
    for (const auto& part : parts)
        all.insert (all.end(), part.begin(), part.end());
    return all;
}

// Every unit at its costliest: three supersaws with FM on every route, sync and PWM, both ring
// products, the sub, pitched and tracked pink noise, drift, the driven resonant 24 dB low-pass in
// serial routing with its envelope, all three envelopes looping, both LFOs at depth, every PM
// route and six matrix rows.
inline const Settings costliestVoice = joined (
    {{{"vco1_wave", 4.0f},     {"vco2_wave", 4.0f},      {"vco3_wave", 4.0f},    {"vco2_on", 1.0f},
      {"vco3_on", 1.0f},       {"fm_2to1", 0.3f},        {"fm_3to1", 0.3f},      {"fm_3to2", 0.3f},
      {"osc_sync", 1.0f},      {"pwm_depth", 0.5f},      {"ringmod_on", 1.0f},   {"ringmod_level", 0.5f},
      {"ringmod_1x2", 1.0f},   {"ringmod_1x3", 1.0f},    {"sub_on", 1.0f},       {"noise_level", 0.3f},
      {"noise_type", 1.0f},    {"noise_pitch", 0.5f},    {"noise_track", 1.0f},  {"analog_drift", 1.0f},
      {"filter_type", 0.0f},   {"filter_routing", 1.0f}, {"filter_drive", 0.5f}, {"filter_reso", 0.6f},
      {"filter_eg_amt", 0.4f}, {"feg_loop", 1.0f},       {"aeg_loop", 1.0f},     {"meg_loop", 1.0f},
      {"meg_attack", 200.0f},  {"meg_decay", 300.0f},    {"lfo1_depth", 0.5f},   {"lfo2_depth", 0.5f},
      {"lfo2_wave", 1.0f}},
     allPmRoutes,
     sixMatrixRows});

// The seven effect switches of a chain.
inline const char* const effectSwitches[] = {"eq_on",    "od_on",    "dist_on",  "chorus_on",
                                             "vinyl_on", "delay_on", "reverb_on"};

inline void apply (OrvaneProcessor& processor, const Settings& settings, const juce::String& prefix = {})
{
    for (const auto& [id, value] : settings)
        set (processor, prefix + id, value);
}

// All four layers switched on with the same voice settings.
inline void applyToAllLayers (OrvaneProcessor& processor, const Settings& settings)
{
    for (int layer = 0; layer < OrvaneParamLayout::numLayers; ++layer)
    {
        const auto prefix = layerPrefixFor (layer);
        set (processor, prefix + "layer_enable", 1.0f);
        apply (processor, settings, prefix);
    }
}

// Every effect on in all five chains: the four layers' and the master's.
inline void allEffectsOn (OrvaneProcessor& processor)
{
    for (int layer = 0; layer < OrvaneParamLayout::numLayers; ++layer)
        for (const auto* id : effectSwitches)
            set (processor, layerPrefixFor (layer) + id, 1.0f);

    for (const auto* id : effectSwitches)
        set (processor, OrvaneParamLayout::masterPrefix + id, 1.0f);
}

// The units that make sound of their own while on (the chorus's noise, the vinyl's hiss) switched
// off in all five chains.
inline void selfNoiseOff (OrvaneProcessor& processor)
{
    for (int layer = 0; layer < OrvaneParamLayout::numLayers; ++layer)
        for (const auto* id : {"chorus_on", "vinyl_on"})
            set (processor, layerPrefixFor (layer) + id, 0.0f);

    for (const auto* id : {"chorus_on", "vinyl_on"})
        set (processor, OrvaneParamLayout::masterPrefix + id, 0.0f);
}
} // namespace BenchPatches
