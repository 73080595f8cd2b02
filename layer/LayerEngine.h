#pragma once

#include "dsp/NoteLengths.h"
#include "dsp/SafeSetting.h"
#include "effects/EffectChain.h"
#include "effects/PackedFxOrder.h"
#include "layer/LayerSettings.h"
#include "layer/SilenceTracker.h"
#include "layer/VoiceModeStage.h"
#include "layer/arp/Arpeggiator.h"
#include "layer/arp/StepSequencer.h"
#include "voice/mod/MacroSmoother.h"
#include "voice/mod/OrvaneLFO.h"
#include "layer/OrvaneSynth.h"
#include "voice/OrvaneVoice.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <vector>

// One synth layer: its 64-voice synthesizer, voice modes, LFOs, arpeggiator with its step
// pattern, effect chain and effect order. The processor owns four, renders each one that is not
// skipped into a stereo scratch buffer once per block, and mixes it.
class LayerEngine
{
public:
    static constexpr int numVoices = 64;

    // Length of the note values "1/1" .. "1/32" in beats, for the synced LFOs.
    static constexpr const auto& noteDivisions = notelengths::divisions;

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
    // The layer was switched back on during its drain: the tail plays on as it is.
    void cancelDisable() noexcept { silence.cancelDrain(); }

    // While the layer is switched off: its synthesizer keeps following the wheels, pressure,
    // aftertouch and expression of the block's MIDI, so it starts from the present controller
    // state when it is switched back on. Audio thread.
    void followControllers (const juce::MidiBuffer& midi);

    // The layer's tail in seconds at the given tempo. Reads parameters only; any thread.
    double tailLengthSeconds (double bpm) const;

    // Parameters the tree lacked when binding; their defaults stand in.
    int getNumUnboundParameters() const noexcept { return settings.getNumUnbound(); }

    // Quiet long enough to be skipped while it gets no MIDI or is switched off.
    bool isIdle() const noexcept { return silence.isIdle(); }

    // The synthesizer, for counting sounding voices under its voice lock.
    const OrvaneSynth& getSynth() const noexcept { return synth; }

    // The step pattern (saved, loaded, edited by the step grid) and the effect order word.
    StepSequencer& getStepSequencer() noexcept { return stepSequencer; }
    PackedFxOrder& getFxOrder() noexcept { return fxOrder; }

    // The latency of the layer's effect chain in samples.
    int getLatencySamples() const noexcept { return fxChain.getLatencySamples(); }

private:
    friend struct LayerTestAccess;

    // The steps of process(), in order; each reads its parameters once.
    // The voices' settings and matrix rows, the same for every voice: the shared values derived
    // once, then the settings pushed into each voice's units.
    void pushVoiceSettings (VoiceMode mode);
    // The effect order word, loaded once, and the effect parameters (bpm for the synced delay).
    void pushEffectSettings (double bpm);
    // The tempo and the arpeggiator's settings, its on switch included.
    void pushArpSettings (double bpm) noexcept;
    // The LFOs over the block into the LFO buffers, handed to the voices' shared values; the
    // velocity switch.
    // The only growth on the audio thread: a block longer than any prepared lengthens the buffers.
    void renderLfos (const juce::MidiBuffer& midi, int numSamples, double bpm);
    // The arpeggiator switched on or off, or its latch off, since the last block.
    void applyArpTransitions();
    // stagedMidi: the arpeggiator's notes while it is on, else the block's events in 0..numSamples-1.
    void stageMidi (const juce::MidiBuffer& midi, int numSamples);
    // The effect chain in place on a stereo buffer, then the unison level.
    void runEffects (juce::AudioBuffer<float>& buffer, int numSamples, VoiceMode mode);
    // The quiet run and the drain; a drain cut off silences the block and resets the effects.
    void trackSilence (juce::AudioBuffer<float>& buffer, int numSamples);

    bool anyVoiceActive() const;

    OrvaneSynth synth;
    std::vector<OrvaneVoice*> voices; // non-owning, creation order
    EffectChain fxChain;
    PackedFxOrder fxOrder;
    Arpeggiator arp;
    StepSequencer stepSequencer;
    LayerSettings settings;
    VoiceModeStage voiceModes{synth, voices};
    SilenceTracker silence;
    double sampleRate = 44100.0;
    OrvaneLFO lfo1, lfo2;
    MacroSmoother macros; // macro1..macro4, smoothed once per block
    std::vector<int> noteListScratch;
    std::vector<float> lfoBuffer1, lfoBuffer2;
    // What every voice reads alike in the block.
    OrvaneVoice::Shared voiceShared;
    juce::MidiBuffer stagedMidi; // the block's MIDI before the voice-mode stage
    bool lastArpOn = false, lastArpLatch = false;
};
