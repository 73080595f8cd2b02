#pragma once

#include "processor/OrvaneProcessor.h"

// The tests' one door into the processor's audio-thread parts, read only.
struct ProcessorTestAccess
{
    static const MidiIntake& midiIntake (const OrvaneProcessor& p) { return p.midiIntake; }
    static const LayerMix& layerMix (const OrvaneProcessor& p) { return p.layerMix; }
    static const MasterStage& masterStage (const OrvaneProcessor& p) { return p.masterStage; }
};
