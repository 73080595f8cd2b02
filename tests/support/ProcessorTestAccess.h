#pragma once

#include "processor/OrvaneProcessor.h"

// The tests' one door into the processor's audio-thread parts: read only, except for seeding the
// master chain's random sources and the switches to the voice's sample-by-sample rendering and to
// the synth's voice-by-voice rendering, which the faster renderings are compared with.
struct ProcessorTestAccess
{
    static void renderSampleBySample (OrvaneVoice& voice) { voice.sampleBySample = true; }
    static void renderVoiceByVoice (OrvaneSynth& synth) { synth.groupLadders = false; }

    static const MidiIntake& midiIntake (const OrvaneProcessor& p) { return p.midiIntake; }
    static const LayerMix& layerMix (const OrvaneProcessor& p) { return p.layerMix; }
    static const MasterStage& masterStage (const OrvaneProcessor& p) { return p.masterStage; }
    static void seedMasterChain (OrvaneProcessor& p, std::int64_t seed)
    {
        p.masterStage.setRandomSeed (seed);
    }
};
