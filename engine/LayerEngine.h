#pragma once

#include "effects/EffectChain.h"
#include "effects/PackedFxOrder.h"
#include "params/BoundParameter.h"
#include "engine/synth/OrvaneSynth.h"
#include "engine/arp/StepSequencer.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

class OrvaneVoice;

// One synth layer: its 64-voice synthesizer, note bookkeeping, step pattern, effect chain and
// effect order. The processor owns four, renders each one that is not skipped into a stereo
// scratch buffer once per block, and mixes it.
class LayerEngine
{
public:
    // The cached parameter pointers, in binding order.
    enum Param : int
    {
        character,
        masterTune,
        vco1Pw,
        vco1Oct,
        vco1Tune,
        vco1Level,
        vco1On,
        vco1Shape,
        vco1Wave,
        vco2Pw,
        vco2Oct,
        vco2Tune,
        vco2Level,
        vco2On,
        vco2Shape,
        vco2Wave,
        vco3Pw,
        vco3Oct,
        vco3Tune,
        vco3Level,
        vco3On,
        vco3Shape,
        vco3Wave,
        fm2to1,
        fm3to1,
        fm3to2,
        ringmodOn,
        ringmodLevel,
        ringmod1x2,
        ringmod1x3,
        subOn,
        subLevel,
        noiseLevel,
        noiseType,
        noisePitch,
        noiseTrack,
        filterCutoff,
        filterReso,
        filterEgAmt,
        filterDrive,
        filterKeytrack,
        filterVel,
        filterRouting,
        fegDelay,
        fegAttack,
        fegHold,
        fegDecay,
        fegSustain,
        fegRelease,
        fegLoop,
        aegDelay,
        aegAttack,
        aegHold,
        aegDecay,
        aegSustain,
        aegRelease,
        aegLoop,
        megDelay,
        megAttack,
        megHold,
        megDecay,
        megSustain,
        megRelease,
        megLoop,
        pmFegVco1freq,
        pmFegVco1pw,
        pmFegFilter,
        pmVco2Vco1freq,
        pmVco2Vco1pw,
        pmVco2Filter,
        pmVco3Vco1freq,
        pmVco3Vco2freq,
        pmVco3Filter,
        analogDrift,
        pitchBendRange,
        modWheelDest,
        masterVol,
        glideOn,
        glideTime,
        glideMode,
        oscSync,
        pwmDepth,
        unisonDetune,
        stereoSpread,
        unisonVoices,
        voiceMode,
        velOn,
        atOn,
        lfo1Rate,
        lfo1Wave,
        lfo1Depth,
        lfo1Delay,
        lfo1Sync,
        lfo1Bpmsync,
        lfo1Note,
        lfo2Rate,
        lfo2Wave,
        lfo2Depth,
        lfo2Delay,
        lfo2Sync,
        lfo2Bpmsync,
        lfo2Note,
        arpOn,
        arpPattern,
        arpOctaves,
        arpGate,
        arpSwing,
        arpLatch,
        arpPatternMode,
        arpNoteLength,
        arpLengthRand,
        arpVelRange,
        arpVelBase,
        arpVelMode,
        arpVelAmount,
        arpLatchMode,
        arpRate,
        chorusOn,
        chorusRate,
        chorusDepth,
        chorusMix,
        chorusMode,
        chorusWidth,
        delayOn,
        delayMode,
        delayTime,
        delayFb,
        delayMix,
        delayPingpong,
        delayMod,
        delayBpmsync,
        delayNote,
        delayHicut,
        delayLocut,
        delayWidth,
        reverbOn,
        reverbMode,
        reverbPredelay,
        reverbDecay,
        reverbDamping,
        reverbLocut,
        reverbSize,
        reverbMix,
        reverbDiffusion,
        reverbCharacter,
        reverbSaturation,
        reverbModRate,
        reverbModDepth,
        reverbShimmer,
        reverbShimmerPitch,
        distOn,
        distDrive,
        distFilter,
        distLevel,
        distMix,
        odOn,
        odDrive,
        odTone,
        odLevel,
        odMix,
        odMode,
        vinylOn,
        vinylAge,
        vinylWarmth,
        vinylNoise,
        vinylWow,
        vinylWowRate,
        vinylFlutter,
        vinylMix,
        eqOn,
        eqLocut,
        eqHicut,
        eqLoGain,
        eqMidGain,
        eqHiGain,
        eqLoFreq,
        eqMidFreq,
        eqHiFreq,
        delayLevel,
        delayDuck,
        reverbDuck,
        mod1Src,
        mod1Dest,
        mod1Amt,
        mod2Src,
        mod2Dest,
        mod2Amt,
        mod3Src,
        mod3Dest,
        mod3Amt,
        mod4Src,
        mod4Dest,
        mod4Amt,
        mod5Src,
        mod5Dest,
        mod5Amt,
        mod6Src,
        mod6Dest,
        mod6Amt,
        filterType,
        macro1,
        macro2,
        macro3,
        macro4,
        numParams
    };

    static constexpr int numVoices = 64;

    // Length of the note values "1/1" .. "1/32" in beats, for synced LFOs, delays and tails.
    static constexpr std::array<float, 10> noteDivisions{
        4.0f, 2.0f, 4.0f / 3.0f, 1.0f, 2.0f / 3.0f, 0.5f, 1.0f / 3.0f, 0.25f, 1.0f / 6.0f, 0.125f};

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
    StepSequencer stepSequencer;
    std::array<BoundParameter, numParams> params;
    double sampleRate = 44100.0;
    float macroSmoothed[4]{};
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
    EffectChain::Parameters readEffectParameters() const noexcept;
    void stopAllVoicesHard();
    void clearNoteBookkeeping() noexcept;
    void releaseSustainOnAllChannels();
    void trackSilence (const juce::AudioBuffer<float>& buffer, int numSamples);
    void continueDrain (juce::AudioBuffer<float>& buffer, int numSamples);
};
