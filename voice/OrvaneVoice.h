#pragma once

#include "dsp/SampleRandom.h"
#include "voice/mod/ModMatrix.h"
#include "voice/parts/DAHDSREnvelope.h"
#include "voice/parts/DualFilter.h"
#include "voice/parts/NoiseSource.h"
#include "voice/parts/OrvaneOscillator.h"
#include "voice/parts/SubOscillator.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>
#include <cstring>

// One voice of a layer synthesizer: three oscillators with linear FM and hard sync, a sub
// oscillator, ring modulation and noise into the voice filter, three envelopes, the modulation
// routes, drift, glide, the wheel functions, amplitude and constant-power pan, added into the
// layer's stereo buffer. Once per block the layer derives the values its voices share and pushes
// its settings into every voice's units; the per-sample loop reads only plain fields.
class OrvaneVoice : public juce::SynthesiserVoice
{
public:
    // glide_mode: every new note glides ("ALL"), or only a note played legato ("LEG").
    enum class GlideMode : int
    {
        always,
        legato
    };

    // mod_wheel_dest: what the modulation wheel moves.
    enum class WheelDestination : int
    {
        vibrato,
        filter,
        lfoDepth, // LFO 1 on the pitch
        tremolo
    };

    // The layer's settings for one block, read once from the parameters and pushed into every
    // voice (see LayerEngine::pushVoiceSettings). The voice and its units hold every value to its
    // parameter's range; a value that is not finite reads as the parameter's default.
    struct Settings
    {
        struct Oscillator
        {
            OrvaneOscillator::Wave wave = OrvaneOscillator::Wave::saw;
            float pulseWidth = 0.5f;
            int octaveIndex = 1;
            float tuneCents = 0.0f; // oscillator tune plus master tune
            bool on = false;
            float shape = 0.5f;
            float level = 0.0f;
        };

        struct Envelope
        {
            float delayMs = 0.0f, attackMs = 0.5f, holdMs = 0.0f, decayMs = 0.5f, sustain = 1.0f,
                  releaseMs = 0.5f;
            int loop = 0;
        };

        std::array<Oscillator, 3> oscillators{};
        float character = 0.5f; // effective character
        bool subOn = false;
        float subLevel = 0.0f;
        float noiseLevel = 0.0f;
        int noiseType = 0;
        float noisePitch = 1.0f, noiseTrack = 0.0f;
        bool ringOn = false;
        float ringLevel = 0.0f, ring1x2 = 1.0f, ring1x3 = 0.0f;
        float cutoff = 20000.0f, resonance = 0.0f, egAmount = 0.0f, drive = 0.0f, keyTrack = 0.5f,
              filterVelocity = 0.0f;
        DualFilter::Routing routing = DualFilter::parallel;
        DualFilter::Type filterType = DualFilter::lp24;
        Envelope filterEnv, ampEnv, modEnv;
        std::array<float, 9> polyModAmounts{};
        float fm2to1 = 0.0f, fm3to1 = 0.0f, fm3to2 = 0.0f;
        float analogDrift = 0.0f;
        float bendRange = 2.0f;
        WheelDestination modWheelDest = WheelDestination::vibrato;
        float masterVolume = 0.5f;
        bool glideOn = false;
        GlideMode glideMode = GlideMode::always;
        float glideTimeMs = 100.0f;
        bool oscSync = false;
        float pwmDepth = 0.0f;
        std::array<ModRoute, ModMatrix::numMatrixRows> routes{};
        std::array<float, 4> macros{};
    };

    // The values every voice of a layer reads alike in a block: derived once per block by the
    // layer from its settings (see LayerEngine::pushVoiceSettings), with the layer's LFO inputs,
    // and read by its voices through a const pointer. What differs per voice (unison position,
    // gain, aftertouch, the note) stays in the voice.
    struct Shared
    {
        // Derives the values from one block's settings, each held to its parameter's range.
        void derive (const Settings& s) noexcept;

        // The layer's LFO buffers for this block (null with no samples), their length, the depths
        // and the aftertouch switch.
        void setLfoInputs (const float* buffer1, const float* buffer2, int length, float depth1, float depth2,
                           bool aftertouchOn) noexcept;

        std::array<float, 9> polyModAmounts{};
        float character = 0.5f; // held to 0..1
        std::array<float, 3> vcoLevels{1.0f, 0.0f, 0.0f};
        bool ringOn = false;
        float ringLevel = 0.5f, ring1x2 = 1.0f, ring1x3 = 0.0f;
        float egAmount = 0.0f;
        float masterVolume = 0.5f;
        float analogDrift = 0.0f;
        bool randomPhase = true;
        float bendRange = 2.0f;
        WheelDestination modWheelDest = WheelDestination::vibrato;
        float fm2to1 = 0.0f, fm3to1 = 0.0f, fm3to2 = 0.0f;
        std::array<float, 4> macros{};
        bool glideOn = false;
        GlideMode glideMode = GlideMode::always;
        float glideTimeMs = 100.0f;
        bool oscSync = false;
        float pwmDepth = 0.0f;
        bool subOn = false;

        // What the matrix routes reach, from the block's routes.
        bool routesUsed = false;
        bool routesReadOscillators = false; // a route's source is VCO2's or VCO3's output

        // The layer's LFO inputs.
        const float* lfoBuffer1 = nullptr;
        const float* lfoBuffer2 = nullptr;
        int lfoBufferLength = 0;
        float lfo1Depth = 0.0f, lfo2Depth = 0.0f;
        bool aftertouchEnabled = false;
    };

    // Order of the poly-mod amounts.
    enum PolyMod : int
    {
        fegVco1Freq,
        fegVco1Pw,
        fegFilter,
        vco2Vco1Freq,
        vco2Vco1Pw,
        vco2Filter,
        vco3Vco1Freq,
        vco3Vco2Freq,
        vco3Filter
    };

    OrvaneVoice();

    bool canPlaySound (juce::SynthesiserSound* sound) override;
    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound* sound,
                    int currentPitchWheelPosition) override;
    void stopNote (float velocity, bool allowTailOff) override;
    void pitchWheelMoved (int newPitchWheelValue) override;
    void controllerMoved (int controllerNumber, int newControllerValue) override;
    void renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples) override;
    using juce::SynthesiserVoice::renderNextBlock;

    // Sample rate, rate-dependent coefficients and the voice's fixed random offset (2u - 1).
    // Notes, envelope levels and running phases are kept.
    void prepareVoice (double sampleRate, float randomOffset) noexcept;

    // Pushes one block's settings into the voice's units and has the voice read the shared values
    // from `shared` (derived from the same settings) until the next call; `shared` must outlive
    // that use.
    void applySettings (const Settings& settings, const Shared& shared) noexcept;
    // The same with the shared values derived into the voice's own copy, for a voice driven
    // alone; its LFO inputs stay as they are.
    void applySettings (const Settings& settings) noexcept;

    // Written by the layer: the voice's unison position (detune in semitones, pan 0..1 with 0.5 the
    // centre) and gain, and, once per block, the pitch that notes starting in the block glide from
    // (Hz, 0 for none) with the block's legato flag.
    void setUnisonPosition (float detuneSemitones, float pan) noexcept
    {
        unisonDetune = detuneSemitones;
        unisonPan = pan;
    }
    void setVoiceGain (float gain) noexcept { voiceGain = gain; }
    void setGlideSource (float frequency, bool legato) noexcept
    {
        glideSourceFrequency = frequency;
        legatoNote = legato;
    }

    // Makes the voice's random values (start phases, noise, drift) repeatable.
    void setSeed (juce::int64 seed) noexcept;

    // True while the voice sounds: a note, its release or its hard-stop fade.
    bool isSounding() const noexcept { return active; }
    bool isFading() const noexcept { return fading; }
    // The MIDI channel of the note, 0 when none (the framework keeps its own private).
    int getPlayingChannel() const noexcept { return playingChannel; }
    float getNoteFrequency() const noexcept { return noteFrequency; }
    const DAHDSREnvelope& getAmpEnvelope() const noexcept { return ampEnv; }

    // Note state.
    int noteNumber = 60;
    float velocity = 1.0f;
    float pitchWheel = 0.0f; // -1..+1
    float modWheel = 0.0f;   // 0..1
    float expression = 1.0f; // 0..1
    float aftertouch = 0.0f; // 0..1

private:
    friend struct LayerTestAccess;
    friend class OrvaneSynth; // renders the voices' chunks in steps, the filters together

    static constexpr int chunkSize = 32;

    // What stays fixed over one chunk: the drift and wobble lines, the wheel's destinations, the
    // LFO inputs and the values every sample shares.
    struct ChunkConstants
    {
        float c = 0.0f; // character held to 0..1
        bool slowDrift = false;
        float driftFrom[3]{}, driftStep[3]{};
        bool wobble = false;
        float wobbleFrom = 1.0f, wobbleStep = 0.0f;
        bool wheelSine = false;
        float wheelPitch = 0.0f, wheelCutoff = 0.0f, vibrato = 0.0f, tremolo = 0.0f;
        float staticPitch = 0.0f, driftScale = 0.0f, walkStep = 0.0f, walkDecay = 1.0f;
        bool on1 = false, on2 = false, on3 = false, sync = false;
        float gainBase = 1.0f;
        const float* lfo1 = nullptr; // the layer's LFO buffers, null when none
        const float* lfo2 = nullptr;
        int lastLfo = -1; // their last sample, -1 with no samples
    };

    void endVoice() noexcept;
    void resetVoice() noexcept;

    // renderNextBlock() in steps: the call's set-up (false when the voice renders nothing), then
    // for each chunk of up to 32 samples the filter's input, the filter into chunkY and the add.
    bool beginBlock (int numSamples) noexcept;
    // Renders samples [start, start + n) of the layer block up to the filter, into the chunk
    // arrays; returns how many of them are written out (fewer when the voice ends inside the
    // chunk).
    int renderFilterInput (int start, int n) noexcept;
    // Applies the gain and pan to the filter's output in chunkY and adds the written samples into
    // the buffer at start; ends the voice and returns false when it stopped in the chunk.
    bool addChunk (juce::AudioBuffer<float>& outputBuffer, int start, int written) noexcept;
    // Advances the drift and wobble phases over the chunk and gathers its constants.
    ChunkConstants beginChunk (int n) noexcept;
    // The chunk one sample at a time, every unit in turn: needed while a route reads the
    // oscillators' outputs, which feed back into the same oscillators' next sample.
    int renderChunkSampleBySample (const ChunkConstants& k, int start, int n) noexcept;
    // The chunk in passes: the envelopes and the per-sample controls first, then each oscillator
    // over the whole chunk, then the mix. Gives the same bits as the form above.
    int renderChunkInPasses (const ChunkConstants& k, int start, int n) noexcept;

    // renderChunkInPasses() in three steps, so that the layer can run the oscillators of several
    // voices together: the envelopes and controls into passes, the oscillators of voices that
    // began their chunk, then the mix (returns how many samples are written out).
    void beginPasses (const ChunkConstants& k, int start, int n) noexcept;
    static void renderOscillators (OrvaneVoice* const* voices, int numVoices) noexcept;
    static void renderOscillatorsAlike (OrvaneVoice* const* voices, int numVoices) noexcept;
    int endPasses() noexcept;

    // The per-sample controls both forms step through, one sample each: the LFO values at the
    // block's sample, the glide offset, the drift walk and the wheel's vibrato sine.
    void lfoValuesAt (const ChunkConstants& k, int sample, float& l1, float& l2) const noexcept;
    float nextGlideOffset() noexcept;
    float nextDriftWalk (const ChunkConstants& k) noexcept;
    float nextWheelSine (const ChunkConstants& k) noexcept;

    // The drift walk's step constants (as the chunk constants hold them).
    float walkStep() const noexcept { return 0.8f * sqrtDt; }
    float walkDecay() const noexcept { return 1.0f - 0.3f * invSampleRate; }

    // Makes the next n samples' drift walk and wheel phase of several voices at once, their
    // chains side by side: each voice's sums are its own, in its own order. A voice then takes
    // them in renderChunkInPasses() (which winds them back when the voice ends inside the chunk).
    static void advanceControls (OrvaneVoice* const* voices, int numVoices, int n) noexcept;

    OrvaneOscillator vco1, vco2, vco3;
    SubOscillator sub;
    NoiseSource noise;
    DualFilter filter;
    DAHDSREnvelope filterEnv, ampEnv, modEnv;
    ModMatrix modMatrix;

    // The block's shared values: the layer's, or ownShared for a voice driven alone.
    const Shared* shared = &ownShared;
    Shared ownShared;

    // Written by the layer (see the setters above).
    float unisonDetune = 0.0f; // semitones
    float unisonPan = 0.5f;    // 0..1, 0.5 centre
    float voiceGain = 1.0f;
    float glideSourceFrequency = 0.0f; // Hz, 0 = none
    bool legatoNote = false;

    // The synth's render: whether the voice renders in the current call, the current chunk's
    // written samples.
    bool renderingBlock = false;
    int chunkWritten = 0;

    // Note state.
    float noteFrequency = 440.0f;
    int playingChannel = 0;

    // Running state.
    double sampleRate = 44100.0;
    float invSampleRate = 1.0f / 44100.0f;
    float sqrtDt = 0.0047619f;
    float wheelLfoPhase = 0.0f, wheelLfoIncrement = 0.0f; // radians
    float wobblePhase = 0.0f;
    std::array<float, 3> driftPhases{0.0f, 0.37f, 0.71f};
    float voiceOffset = 0.0f;
    float driftWalk = 0.0f;
    SampleRandom random;
    float lastVco2 = 0.0f, lastVco3 = 0.0f;

    // Lifetime.
    bool active = false;
    bool fading = false;
    float fadeGain = 1.0f;
    float fadeStep = 1.0f / 220.0f;

    // Glide.
    float glideOffset = 0.0f, glideStartOffset = 0.0f;
    std::int32_t glideCounter = 0, glideLength = 0;

    // The current chunk's drift walk and wheel phases made ahead by advanceControls(), the
    // generator as it stood before them, and how many samples they cover (0: none).
    float aheadWalks[chunkSize]{}, aheadPhases[chunkSize]{};
    juce::int64 seedBeforeAhead = 0;
    int controlsAhead = 0;

    // The last sines of the drift and wobble phases and of the pan angle, with the argument each
    // was taken of: a chunk starts at the phase the last one ended at, and the pan mostly stands.
    struct CachedSine
    {
        // True when sine (and cosine, where taken) belong to an argument of these bits.
        bool holds (float x) const noexcept
        {
            std::uint32_t bits;
            std::memcpy (&bits, &x, sizeof bits);
            return valid && bits == argumentBits;
        }

        void hold (float x) noexcept
        {
            std::memcpy (&argumentBits, &x, sizeof argumentBits);
            valid = true;
        }

        bool valid = false;
        std::uint32_t argumentBits = 0;
        float sine = 0.0f, cosine = 0.0f;
    };
    std::array<CachedSine, 3> driftSines{};
    CachedSine wobbleSine, panSine;

    // What a chunk rendered in passes hands from its controls to its oscillators and on to its
    // mix: n samples asked for, count advanced, written out.
    struct Passes
    {
        int n = 0, count = 0, written = 0, idleAt = 0;
        bool fadeEnded = false, on1 = false, on2 = false, on3 = false, sync = false;
        float wheelCutoff = 0.0f;
        float ef[chunkSize]{}, d1Pw[chunkSize]{};
        float pitch1[chunkSize]{}, pitch2[chunkSize]{}, pitch3[chunkSize]{};
        float pw1[chunkSize]{}, pw2[chunkSize]{}, pw3[chunkSize]{};
        float fm21[chunkSize]{}, fm31[chunkSize]{}, fm32[chunkSize]{};
        float cutoffBases[chunkSize]{}, cutoffLfos[chunkSize]{};
        float o1[chunkSize]{}, o2[chunkSize]{}, o3[chunkSize]{};
    };
    Passes passes;

    // Per-chunk work arrays: filter input and controls, then the gain and pan of every sample.
    float chunkX[chunkSize]{}, chunkCutoff[chunkSize]{}, chunkReso[chunkSize]{}, chunkEnv[chunkSize]{};
    float chunkY[chunkSize]{}, chunkGain[chunkSize]{}, chunkPan[chunkSize]{};
};
