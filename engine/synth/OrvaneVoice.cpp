#include "engine/synth/OrvaneVoice.h"

#include "engine/synth/OrvaneSound.h"

bool OrvaneVoice::canPlaySound (juce::SynthesiserSound* sound)
{
    return dynamic_cast<OrvaneSound*> (sound) != nullptr;
}

void OrvaneVoice::startNote (int midiNoteNumber, float newVelocity, juce::SynthesiserSound*,
                             int currentPitchWheelPosition)
{
    noteNumber = midiNoteNumber;
    velocity = newVelocity;
    pitchWheelMoved (currentPitchWheelPosition);
}

void OrvaneVoice::stopNote (float, bool)
{
    // Without a release stage a stopped note ends at once, with or without tail-off.
    clearCurrentNote();
}

void OrvaneVoice::pitchWheelMoved (int newPitchWheelValue)
{
    pitchWheel = (float)(juce::jlimit (0, 16383, newPitchWheelValue) - 8192) / 8192.0f;
}

void OrvaneVoice::renderNextBlock (juce::AudioBuffer<float>&, int, int) {}
