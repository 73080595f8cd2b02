#pragma once

#include "layer/LayerEngine.h"

#include <cstdint>
#include <vector>

// The tests' one door into the layer engine's parts: the engine with its synthesizer, voices,
// LFOs, arpeggiator and effect chain (to seed them and to drive the synthesizer directly), the
// voice-mode stage's bookkeeping, the silence tracker's counters, and the voice's sample-by-sample
// rendering, which the faster rendering in passes is compared with.
struct LayerTestAccess
{
    // The engine's parts.
    static OrvaneSynth& synth (LayerEngine& e) { return e.synth; }
    static const std::vector<OrvaneVoice*>& voices (const LayerEngine& e) { return e.voices; }
    static const LayerSettings& settings (const LayerEngine& e) { return e.settings; }
    static Arpeggiator& arp (LayerEngine& e) { return e.arp; }
    static EffectChain& fxChain (LayerEngine& e) { return e.fxChain; }
    static OrvaneLFO& lfo1 (LayerEngine& e) { return e.lfo1; }
    static OrvaneLFO& lfo2 (LayerEngine& e) { return e.lfo2; }
    static const juce::MidiBuffer& stagedMidi (const LayerEngine& e) { return e.stagedMidi; }

    // The voice-mode stage.
    static const juce::MidiBuffer& synthMidi (const LayerEngine& e) { return e.voiceModes.synthMidi; }
    static VoiceMode voiceMode (const LayerEngine& e) { return e.voiceModes.lastMode; }
    static int currentMonoNote (const LayerEngine& e) { return e.voiceModes.currentMonoNote; }
    static const std::vector<int>& monoNoteStack (const LayerEngine& e) { return e.voiceModes.monoNoteStack; }
    static int totalHeldNotes (const LayerEngine& e) { return e.voiceModes.totalHeldNotes; }
    static bool sustainDown (const LayerEngine& e) { return e.voiceModes.pedal.down; }
    static float& glideSourceFrequency (LayerEngine& e) { return e.voiceModes.glideSourceFrequency; }

    // The silence tracker.
    static bool& idle (LayerEngine& e) { return e.silence.idle; }
    static bool& draining (LayerEngine& e) { return e.silence.draining; }
    static std::int32_t& quietSamples (LayerEngine& e) { return e.silence.quietSamples; }
    static std::int32_t& drainSamples (LayerEngine& e) { return e.silence.drainSamples; }

    // The voice.
    static bool legatoNote (const OrvaneVoice& v) { return v.legatoNote; }
    static float unisonDetune (const OrvaneVoice& v) { return v.unisonDetune; }
    static float unisonPan (const OrvaneVoice& v) { return v.unisonPan; }
    static float voiceGain (const OrvaneVoice& v) { return v.voiceGain; }

    // OrvaneVoice::renderNextBlock with every chunk rendered sample by sample, the form that
    // routes reading VCO2's or VCO3's output need.
    static void renderSampleBySample (OrvaneVoice& v, juce::AudioBuffer<float>& out, int startSample,
                                      int numSamples)
    {
        if (!v.beginBlock (numSamples))
            return;

        for (int done = 0; done < numSamples; done += OrvaneVoice::chunkSize)
        {
            const int n = std::min (OrvaneVoice::chunkSize, numSamples - done);
            const int start = startSample + done;
            const auto k = v.beginChunk (n);
            const int written = v.renderChunkSampleBySample (k, start, n);
            v.filter.process (v.chunkX, v.chunkCutoff, v.chunkReso, v.chunkEnv, v.chunkY, written);

            if (!v.addChunk (out, start, written))
                return;
        }
    }
};
