#pragma once

#include "dsp/NoteLengths.h"
#include "dsp/SafeSetting.h"
#include "effects/EffectChain.h"
#include "effects/PackedFxOrder.h"
#include "engine/arp/Arpeggiator.h"
#include "engine/arp/StepSequencer.h"
#include "engine/mod/MacroSmoother.h"
#include "engine/mod/OrvaneLFO.h"
#include "engine/synth/OrvaneSynth.h"
#include "engine/synth/OrvaneVoice.h"
#include "params/BoundParameter.h"
#include "params/ParameterLists.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

// One synth layer: its 64-voice synthesizer, note bookkeeping, step pattern, effect chain and
// effect order. The processor owns four, renders each one that is not skipped into a stereo
// scratch buffer once per block, and mixes it.
class LayerEngine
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

    static constexpr int numVoices = 64;

    // Length of the note values "1/1" .. "1/32" in beats, for the synced LFOs.
    static constexpr const auto& noteDivisions = notelengths::divisions;

    // Step length of the arpeggiator in beats, indexed by arp_rate: "1/1", "1/2", "1/4", "1/4T",
    // "1/4D", "1/8", "1/8T", "1/8D", "1/16", "1/16T", "1/16D", "1/32", "1/32T", "1/32D".
    static constexpr std::array<float, 14> arpNoteDivisions{
        4.0f,  2.0f,  1.0f,        2.0f / 3.0f, 1.5f,   0.5f,         1.0f / 3.0f,
        0.75f, 0.25f, 1.0f / 6.0f, 0.375f,      0.125f, 1.0f / 12.0f, 0.1875f};

    // Voices played per note for a voice mode (0 POLY, 1 MONO, 2 UNISON, 3 P-UNI) and unison_voices.
    static int voicesPerNote (int voiceMode, int unisonVoices) noexcept;

    LayerEngine();
    ~LayerEngine();

    LayerEngine (const LayerEngine&) = delete;
    LayerEngine& operator= (const LayerEngine&) = delete;

    // Binds the layer's parameters: the shared globals by their bare ID, the others as prefix + ID.
    void cacheParameterPointers (juce::AudioProcessorValueTreeState& apvts, const juce::String& prefix);

    // Readies the engine for blocks of at most blockSize samples. Message thread, no block running.
    void prepare (double newSampleRate, int blockSize);

    // Renders one block into `buffer` (cleared by the caller) and runs the layer's effects on it.
    void process (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi, int numSamples, double bpm);

    // Silences the layer at once and forgets every note; idle and drain state stay.
    void panicReset();

    // The layer was switched off: release everything and render out the tail.
    void beginDisable();
    void cancelDisable() noexcept { draining = false; }

    // The layer's tail in seconds at the given tempo. Reads parameters only; any thread.
    double tailLengthSeconds (double bpm) const;

    // Parameters the tree lacked when binding; their defaults stand in.
    int getNumUnboundParameters() const noexcept;

    OrvaneSynth synth;
    std::vector<OrvaneVoice*> voices; // non-owning, creation order
    EffectChain fxChain;
    PackedFxOrder fxOrder;
    Arpeggiator arp;
    StepSequencer stepSequencer;
    std::array<BoundParameter, numParams> params;
    double sampleRate = 44100.0;
    OrvaneLFO lfo1, lfo2;
    MacroSmoother macros; // macro1..macro4, smoothed once per block
    std::vector<int> monoNoteStack;
    std::vector<int> noteListScratch;
    std::uint8_t monoNoteVelocity[128]{};
    std::int32_t currentMonoNote = -1;
    float glideSourceFrequency = 0.0f; // Hz, 0 = none
    std::int32_t heldNoteCount[128]{};
    std::int32_t totalHeldNotes = 0;
    std::vector<float> lfoBuffer1, lfoBuffer2;
    juce::MidiBuffer stagedMidi; // the block's MIDI before the voice-mode stage
    juce::MidiBuffer synthMidi;  // the events the synthesizer rendered in the last processed block
    std::int32_t lastVoiceMode = 0;
    std::int32_t lastVoicesPerNote = -1;
    bool lastArpOn = false, lastArpLatch = false;
    bool sustainDown = false;
    std::uint16_t sustainedNoteMask[128]{};
    bool idle = false;             // quiet long enough to be skipped
    std::int32_t quietSamples = 0; // length of the current quiet run, saturating
    bool draining = false;         // switched off, rendering out its tail
    std::int32_t drainSamples = 0; // samples rendered since the switch-off, saturating

private:
    float value (Param p) const noexcept { return params[(size_t)p].load(); }
    bool isOn (Param p) const noexcept { return params[(size_t)p].isOn(); }
    // An integer or choice parameter, truncated and held to lo..hi; not finite, it reads as fallback.
    int index (Param p, int lo, int hi, int fallback) const noexcept
    {
        return safesetting::heldIndex (value (p), lo, hi, fallback);
    }
    Param offset (Param first, int steps) const noexcept { return (Param)((int)first + steps); }
    std::array<float, MacroSmoother::numMacros> macroTargets() const noexcept
    {
        return {value (macro1), value (macro2), value (macro3), value (macro4)};
    }
    EffectChain::Parameters readEffectParameters() const noexcept;
    // The block's voice settings, read once from the parameters (mode: the block's voice mode).
    OrvaneVoice::Settings readVoiceSettings (int mode) const noexcept;
    void updateVoiceParams (int mode);
    // The per-channel unison detune and pan, the voices' gain, detune and pan.
    void updateUnisonTable (int mode, int perNote);
    // Turns stagedMidi into synthMidi by the voice mode; returns the block's legato flag.
    bool runVoiceModeStage (int mode, int perNote, bool arpeggiating);
    void releaseMonoNote (int note, int samplePosition, int perNote, bool& legato);
    void addToChannels (const juce::uint8* data, int numBytes, int samplePosition, int perNote);
    void addChannelMessage (int status, int channelIndex, int data1, int data2, int samplePosition);
    void handOverGlide (int mode, bool legato);
    void stopAllVoicesHard();
    void clearNoteBookkeeping() noexcept;
    void releaseSustainOnAllChannels();
    void pushArpSettings (double bpm) noexcept;
    void applyArpTransitions (int mode);
    void trackSilence (const juce::AudioBuffer<float>& buffer, int numSamples);
    void continueDrain (juce::AudioBuffer<float>& buffer, int numSamples);
};
