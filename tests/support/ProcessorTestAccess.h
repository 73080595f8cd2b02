#pragma once

#include "processor/OrvaneProcessor.h"

// The tests' one door into the processor's audio-thread parts: read only, except for seeding the
// master chain's random sources, keeping the master chain from resting and setting the number of
// layer helper threads. The layers have
// their own door (LayerTestAccess.h).
struct ProcessorTestAccess
{
    static const MidiIntake& midiIntake (const OrvaneProcessor& p) { return p.midiIntake; }
    static const LayerMix& layerMix (const OrvaneProcessor& p) { return p.layerMix; }
    static const MasterStage& masterStage (const OrvaneProcessor& p) { return p.masterStage; }
    static void letMasterChainRest (OrvaneProcessor& p, bool mayRest)
    {
        p.masterStage.setChainMayRest (mayRest);
    }
    static LayerWorkers& layerWorkers (OrvaneProcessor& p) { return p.layerWorkers; }
    static void seedMasterChain (OrvaneProcessor& p, std::int64_t seed)
    {
        p.masterStage.setRandomSeed (seed);
    }
};
