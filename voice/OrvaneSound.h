#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The one sound of a layer synthesizer: every voice plays every note on every channel.
class OrvaneSound : public juce::SynthesiserSound
{
public:
    bool appliesToNote (int) override { return true; }
    bool appliesToChannel (int) override { return true; }
};
