#include "engine/LayerEngine.h"

#include "engine/synth/OrvaneSound.h"
#include "engine/synth/OrvaneVoice.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

namespace
{
struct ParamRow
{
    const char* id;
    bool shared; // bound by the bare ID, one parameter for all four layers
};

// One row per LayerEngine::Param, in the same order.
constexpr ParamRow kParamRows[] = {
    {"character", false},
    {"master_tune", true},
    {"vco1_pw", false},
    {"vco1_oct", false},
    {"vco1_tune", false},
    {"vco1_level", false},
    {"vco1_on", false},
    {"vco1_shape", false},
    {"vco1_wave", false},
    {"vco2_pw", false},
    {"vco2_oct", false},
    {"vco2_tune", false},
    {"vco2_level", false},
    {"vco2_on", false},
    {"vco2_shape", false},
    {"vco2_wave", false},
    {"vco3_pw", false},
    {"vco3_oct", false},
    {"vco3_tune", false},
    {"vco3_level", false},
    {"vco3_on", false},
    {"vco3_shape", false},
    {"vco3_wave", false},
    {"fm_2to1", false},
    {"fm_3to1", false},
    {"fm_3to2", false},
    {"ringmod_on", false},
    {"ringmod_level", false},
    {"ringmod_1x2", false},
    {"ringmod_1x3", false},
    {"sub_on", false},
    {"sub_level", false},
    {"noise_level", false},
    {"noise_type", false},
    {"noise_pitch", false},
    {"noise_track", false},
    {"filter_cutoff", false},
    {"filter_reso", false},
    {"filter_eg_amt", false},
    {"filter_drive", false},
    {"filter_keytrack", false},
    {"filter_vel", false},
    {"filter_routing", false},
    {"feg_delay", false},
    {"feg_attack", false},
    {"feg_hold", false},
    {"feg_decay", false},
    {"feg_sustain", false},
    {"feg_release", false},
    {"feg_loop", false},
    {"aeg_delay", false},
    {"aeg_attack", false},
    {"aeg_hold", false},
    {"aeg_decay", false},
    {"aeg_sustain", false},
    {"aeg_release", false},
    {"aeg_loop", false},
    {"meg_delay", false},
    {"meg_attack", false},
    {"meg_hold", false},
    {"meg_decay", false},
    {"meg_sustain", false},
    {"meg_release", false},
    {"meg_loop", false},
    {"pm_feg_vco1freq", false},
    {"pm_feg_vco1pw", false},
    {"pm_feg_filter", false},
    {"pm_vco2_vco1freq", false},
    {"pm_vco2_vco1pw", false},
    {"pm_vco2_filter", false},
    {"pm_vco3_vco1freq", false},
    {"pm_vco3_vco2freq", false},
    {"pm_vco3_filter", false},
    {"analog_drift", false},
    {"pitch_bend_range", true},
    {"mod_wheel_dest", false},
    {"master_vol", true},
    {"glide_on", false},
    {"glide_time", false},
    {"glide_mode", false},
    {"osc_sync", false},
    {"pwm_depth", false},
    {"unison_detune", false},
    {"stereo_spread", false},
    {"unison_voices", false},
    {"voice_mode", false},
    {"vel_on", false},
    {"at_on", false},
    {"lfo1_rate", false},
    {"lfo1_wave", false},
    {"lfo1_depth", false},
    {"lfo1_delay", false},
    {"lfo1_sync", false},
    {"lfo1_bpmsync", false},
    {"lfo1_note", false},
    {"lfo2_rate", false},
    {"lfo2_wave", false},
    {"lfo2_depth", false},
    {"lfo2_delay", false},
    {"lfo2_sync", false},
    {"lfo2_bpmsync", false},
    {"lfo2_note", false},
    {"arp_on", false},
    {"arp_pattern", false},
    {"arp_octaves", false},
    {"arp_gate", false},
    {"arp_swing", false},
    {"arp_latch", false},
    {"arp_pattern_mode", false},
    {"arp_note_length", false},
    {"arp_length_rand", false},
    {"arp_vel_range", false},
    {"arp_vel_base", false},
    {"arp_vel_mode", false},
    {"arp_vel_amount", false},
    {"arp_latch_mode", false},
    {"arp_rate", false},
    {"chorus_on", false},
    {"chorus_rate", false},
    {"chorus_depth", false},
    {"chorus_mix", false},
    {"chorus_mode", false},
    {"chorus_width", false},
    {"delay_on", false},
    {"delay_mode", false},
    {"delay_time", false},
    {"delay_fb", false},
    {"delay_mix", false},
    {"delay_pingpong", false},
    {"delay_mod", false},
    {"delay_bpmsync", false},
    {"delay_note", false},
    {"delay_hicut", false},
    {"delay_locut", false},
    {"delay_width", false},
    {"reverb_on", false},
    {"reverb_mode", false},
    {"reverb_predelay", false},
    {"reverb_decay", false},
    {"reverb_damping", false},
    {"reverb_locut", false},
    {"reverb_size", false},
    {"reverb_mix", false},
    {"reverb_diffusion", false},
    {"reverb_character", false},
    {"reverb_saturation", false},
    {"reverb_mod_rate", false},
    {"reverb_mod_depth", false},
    {"reverb_shimmer", false},
    {"reverb_shimmer_pitch", false},
    {"dist_on", false},
    {"dist_drive", false},
    {"dist_filter", false},
    {"dist_level", false},
    {"dist_mix", false},
    {"od_on", false},
    {"od_drive", false},
    {"od_tone", false},
    {"od_level", false},
    {"od_mix", false},
    {"od_mode", false},
    {"vinyl_on", false},
    {"vinyl_age", false},
    {"vinyl_warmth", false},
    {"vinyl_noise", false},
    {"vinyl_wow", false},
    {"vinyl_wow_rate", false},
    {"vinyl_flutter", false},
    {"vinyl_mix", false},
    {"eq_on", false},
    {"eq_locut", false},
    {"eq_hicut", false},
    {"eq_lo_gain", false},
    {"eq_mid_gain", false},
    {"eq_hi_gain", false},
    {"eq_lo_freq", false},
    {"eq_mid_freq", false},
    {"eq_hi_freq", false},
    {"delay_level", false},
    {"delay_duck", false},
    {"reverb_duck", false},
    {"mod1_src", false},
    {"mod1_dest", false},
    {"mod1_amt", false},
    {"mod2_src", false},
    {"mod2_dest", false},
    {"mod2_amt", false},
    {"mod3_src", false},
    {"mod3_dest", false},
    {"mod3_amt", false},
    {"mod4_src", false},
    {"mod4_dest", false},
    {"mod4_amt", false},
    {"mod5_src", false},
    {"mod5_dest", false},
    {"mod5_amt", false},
    {"mod6_src", false},
    {"mod6_dest", false},
    {"mod6_amt", false},
    {"filter_type", false},
    {"macro1", true},
    {"macro2", true},
    {"macro3", true},
    {"macro4", true},
};

static_assert (std::size (kParamRows) == LayerEngine::numParams);

// Where each effect parameter sits among the layer's own parameters.
constexpr auto kEffectParamSlots = []
{
    std::array<int, EffectChain::numParams> slots{};
    for (size_t i = 0; i < slots.size(); ++i)
    {
        slots[i] = -1;
        for (size_t j = 0; j < std::size (kParamRows); ++j)
            if (std::string_view (kParamRows[j].id) == EffectChain::paramIds[i])
                slots[i] = (int)j;
    }
    return slots;
}();

constexpr bool allEffectParamsFound()
{
    for (auto slot : kEffectParamSlots)
        if (slot < 0)
            return false;
    return true;
}

static_assert (allEffectParamsFound(), "every effect parameter is one of the layer's parameters");

std::int32_t saturatingAdd (std::int32_t count, int increment) noexcept
{
    const auto sum = (std::int64_t)count + (std::int64_t)std::max (0, increment);
    return (std::int32_t)std::min<std::int64_t> (sum, std::numeric_limits<std::int32_t>::max());
}

constexpr double ln0001 = -6.907755278982137; // ln (0.001): echoes 60 dB down
} // namespace

int LayerEngine::voicesPerNote (int voiceMode, int unisonVoices) noexcept
{
    switch (voiceMode)
    {
        case 2:
            return unisonVoices >= 3 ? unisonVoices : 2;
        case 3:
            return unisonVoices <= 3 ? 2 : (unisonVoices <= 6 ? 4 : 8);
        default:
            return unisonVoices >= 2 ? unisonVoices : 1;
    }
}

LayerEngine::LayerEngine()
{
    synth.addSound (new OrvaneSound());

    voices.reserve (numVoices);

    for (int i = 0; i < numVoices; ++i)
    {
        auto* voice = new OrvaneVoice();
        synth.addVoice (voice);
        voices.push_back (voice);
    }

    clearNoteBookkeeping();
}

LayerEngine::~LayerEngine() = default;

void LayerEngine::cacheParameterPointers (juce::AudioProcessorValueTreeState& apvts,
                                          const juce::String& prefix)
{
    for (size_t i = 0; i < params.size(); ++i)
    {
        const auto& row = kParamRows[i];
        params[i].bind (apvts, row.shared ? juce::String (row.id) : prefix + row.id);
    }
}

int LayerEngine::getNumUnboundParameters() const noexcept
{
    return (int)std::count_if (params.begin(), params.end(), [] (const auto& p) { return !p.isBound(); });
}

void LayerEngine::prepare (double newSampleRate, int blockSize)
{
    sampleRate = newSampleRate;
    synth.setCurrentPlaybackSampleRate (newSampleRate);
    synth.setMinimumRenderingSubdivisionSize (1, true);

    synth.resetControllerState();
    synth.updateActivePerformanceState (0, -1);

    const auto lfoCapacity = (size_t)std::max (blockSize, 65536);
    const auto lfoSize = (size_t)std::max (blockSize, 1);

    for (auto* buffer : {&lfoBuffer1, &lfoBuffer2})
    {
        buffer->reserve (lfoCapacity);
        buffer->assign (lfoSize, 0.0f);
    }

    monoNoteStack.reserve (128);
    noteListScratch.reserve (128);

    const auto midiBytes = (size_t)std::max (256 * blockSize, 65536);
    stagedMidi.ensureSize (midiBytes);
    synthMidi.ensureSize (midiBytes);

    fxChain.prepare (newSampleRate, blockSize);

    for (int m = 0; m < 4; ++m)
    {
        macroSmoothed[m] = params[(size_t)(macro1 + m)].load();
    }

    idle = false;
    quietSamples = 0;
    draining = false;
    drainSamples = 0;
}

void LayerEngine::process (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi, int numSamples,
                           double bpm)
{
    idle = false;

    const auto mode = (int)value (voiceMode);
    const auto perNote = voicesPerNote (mode, (int)value (unisonVoices));

    fxChain.setOrder (fxOrder.load());
    fxChain.applyParameters (readEffectParameters(), bpm);

    synth.velocityEnabled = value (velOn) > 0.5f;

    if (lfoBuffer1.size() < (size_t)numSamples)
    {
        lfoBuffer1.resize ((size_t)numSamples, 0.0f);
        lfoBuffer2.resize ((size_t)numSamples, 0.0f);
    }

    // A new voice mode, or new voices per note outside POLY, cuts every sounding note.
    bool cutVoices = false;

    if (mode != lastVoiceMode)
    {
        cutVoices = true;
        lastVoiceMode = mode;
    }

    if (perNote != lastVoicesPerNote)
    {
        cutVoices = cutVoices || mode != 0;
        lastVoicesPerNote = perNote;
    }

    if (cutVoices)
    {
        stopAllVoicesHard();
        clearNoteBookkeeping();
        glideSourceFrequency = 0.0f;
    }

    stagedMidi.clear();

    for (const auto event : midi)
        if (event.samplePosition >= 0 && event.samplePosition < numSamples)
            stagedMidi.addEvent (event.data, event.numBytes, event.samplePosition);

    synthMidi.clear();
    synthMidi.addEvents (stagedMidi, 0, -1, 0);

    synth.renderNextBlock (buffer, synthMidi, 0, numSamples);

    if (buffer.getNumChannels() >= 2)
        fxChain.process (buffer.getWritePointer (0), buffer.getWritePointer (1), numSamples);

    if (mode == 2 || mode == 3)
        buffer.applyGain (0.7f);

    trackSilence (buffer, numSamples);
    continueDrain (buffer, numSamples);
}

void LayerEngine::trackSilence (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    const auto magnitude = buffer.getNumChannels() > 0 ? buffer.getMagnitude (0, numSamples) : 0.0f;
    bool quiet = magnitude < 1.0e-7f;

    for (int i = 0; quiet && i < synth.getNumVoices(); ++i)
        if (auto* voice = synth.getVoice (i); voice != nullptr && voice->isVoiceActive())
            quiet = false;

    if (!quiet)
    {
        quietSamples = 0;
        return;
    }

    quietSamples = saturatingAdd (quietSamples, numSamples);

    if (quietSamples >= (std::int32_t) (sampleRate * 0.25))
        idle = true;
}

void LayerEngine::continueDrain (juce::AudioBuffer<float>& buffer, int numSamples)
{
    if (!draining)
        return;

    drainSamples = saturatingAdd (drainSamples, numSamples);

    if (idle)
    {
        draining = false;
        return;
    }

    if (drainSamples >= (std::int32_t) (sampleRate * 10.0))
    {
        draining = false;
        idle = true;
        fxChain.reset();
        buffer.applyGain (0.0f);
    }
}

void LayerEngine::stopAllVoicesHard()
{
    for (int i = 0; i < synth.getNumVoices(); ++i)
        if (auto* voice = synth.getVoice (i))
            voice->stopNote (0.0f, false);
}

void LayerEngine::clearNoteBookkeeping() noexcept
{
    std::fill (std::begin (heldNoteCount), std::end (heldNoteCount), 0);
    totalHeldNotes = 0;
    monoNoteStack.clear();
    currentMonoNote = -1;
}

void LayerEngine::releaseSustainOnAllChannels()
{
    for (int channel = 1; channel <= OrvaneSynth::numChannels; ++channel)
        synth.juce::Synthesiser::handleController (channel, 64, 0);
}

void LayerEngine::beginDisable()
{
    releaseSustainOnAllChannels();

    for (int channel = 1; channel <= OrvaneSynth::numChannels; ++channel)
        synth.allNotesOff (channel, true);

    stepSequencer.playheadStep.exchange (-1);

    sustainDown = false;
    std::fill (std::begin (sustainedNoteMask), std::end (sustainedNoteMask), (std::uint16_t)0);
    clearNoteBookkeeping();

    draining = true;
    drainSamples = 0;
}

void LayerEngine::panicReset()
{
    stopAllVoicesHard();

    clearNoteBookkeeping();
    glideSourceFrequency = 0.0f;

    stepSequencer.playheadStep.exchange (-1);

    fxChain.reset();

    synth.resetControllerState();
    synth.updateActivePerformanceState (0, -1);

    sustainDown = false;
    std::fill (std::begin (sustainedNoteMask), std::end (sustainedNoteMask), (std::uint16_t)0);

    releaseSustainOnAllChannels();
}

double LayerEngine::tailLengthSeconds (double bpm) const
{
    double tail = 2.0;

    if (params[reverbOn].isBound() && value (reverbOn) > 0.5f)
        tail = std::max (2.0, (double)value (reverbPredelay) * 0.001 + (double)value (reverbDecay));

    if (!params[delayOn].isBound() || value (delayOn) <= 0.5f)
        return tail;

    const auto feedback = juce::jlimit (0.0, 0.95, (double)value (delayFb));
    auto time = (double)value (delayTime) * 0.001;

    if (params[delayBpmsync].isBound() && value (delayBpmsync) > 0.5f)
    {
        const auto note = juce::jlimit (0, 9, (int)value (delayNote));
        time = std::min (2.0, (double)noteDivisions[(size_t)note] * 60.0 / bpm);
    }

    if (feedback <= 0.01)
        return tail;

    return std::max (tail, time * ln0001 / std::log (feedback));
}

EffectChain::Parameters LayerEngine::readEffectParameters() const noexcept
{
    return EffectChain::read ([this] (int p) { return params[(size_t)kEffectParamSlots[(size_t)p]].load(); });
}
