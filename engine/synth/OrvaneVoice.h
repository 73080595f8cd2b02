#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// One voice of a layer synthesizer. It tracks its note and the performance state that the
// synthesizer pushes into it; it renders no sound yet, so a note ends as soon as it is released.
class OrvaneVoice : public juce::SynthesiserVoice
{
public:
    bool canPlaySound (juce::SynthesiserSound* sound) override;
    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound* sound,
                    int currentPitchWheelPosition) override;
    void stopNote (float velocity, bool allowTailOff) override;
    void pitchWheelMoved (int newPitchWheelValue) override;
    void controllerMoved (int, int) override {}
    void renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples) override;
    using juce::SynthesiserVoice::renderNextBlock;

    // Note state.
    int noteNumber = 60;
    float velocity = 1.0f;
    float pitchWheel = 0.0f; // -1..+1
    float modWheel = 0.0f;   // 0..1
    float expression = 1.0f; // 0..1
    float aftertouch = 0.0f; // 0..1

    // Written by the layer once per block.
    float unisonDetune = 0.0f; // semitones
    float unisonPan = 0.5f;    // 0..1, 0.5 centre
    float voiceGain = 1.0f;
    float glideSourceFrequency = 0.0f; // Hz, 0 = none
    bool legatoNote = false;
};
