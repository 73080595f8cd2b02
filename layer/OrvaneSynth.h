#pragma once

#include "layer/UnisonSpread.h"
#include "voice/parts/LadderGroup.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

class OrvaneVoice;

// A layer's synthesizer: the framework's voice handling plus the controller state of every MIDI
// channel, which it keeps even while no voice sounds and pushes into the voices that play.
// Every table is indexed by the channel number 1..16; index 0 is unused.
class OrvaneSynth : public juce::Synthesiser
{
public:
    static constexpr int numChannels = 16;

    OrvaneSynth();

    void noteOn (int midiChannel, int midiNoteNumber, float velocity) override;
    void noteOff (int midiChannel, int midiNoteNumber, float velocity, bool allowTailOff) override;
    void handlePitchWheel (int midiChannel, int wheelValue) override;
    void handleController (int midiChannel, int controllerNumber, int controllerValue) override;
    void handleAftertouch (int midiChannel, int midiNoteNumber, int aftertouchValue) override;
    void handleChannelPressure (int midiChannel, int channelPressureValue) override;

    // The voice to take when every voice is busy: the oldest released voice, sparing the lowest
    // and highest held notes and any voice already playing the new note while others are left.
    // Scans in place; allocates nothing (the framework's own policy fills a heap list).
    juce::SynthesiserVoice* findVoiceToSteal (juce::SynthesiserSound* soundToPlay, int midiChannel,
                                              int midiNoteNumber) const override;

    // Refreshes sounding voices from the stored controller state. A channel <= 0 matches every
    // channel, a note < 0 every note.
    void updateActivePerformanceState (int midiChannel, int midiNoteNumber);

    // Every channel back to wheel 8192, expression 1, mod wheel, pressure and aftertouch 0.
    // Voices are not touched; follow with updateActivePerformanceState (0, -1).
    void resetControllerState() noexcept;

    // The voice lock: held by the render for the whole block, taken briefly for voice lookups.
    const juce::CriticalSection& getVoiceLock() const noexcept { return lock; }

    // The unison positions a voice takes when it starts a note; owned by the layer's voice-mode
    // stage, which rebuilds them every block. Until one is given, every note starts centred.
    void followUnisonSpread (const UnisonSpread& spread) noexcept { unison = &spread; }

    bool velocityEnabled = true; // false plays every note-on at velocity 1.0

    std::array<float, numChannels + 1> modWheel{}; // CC1 / 127
    std::array<float, numChannels + 1> channelPressure{};
    std::array<std::array<float, 128>, numChannels + 1> polyAftertouch{};
    std::array<std::int32_t, numChannels + 1> pitchWheel{}; // 0..16383
    std::array<float, numChannels + 1> expression{};        // CC11 / 127, not clamped

protected:
    // Renders the voices chunk by chunk, all voices in turn for each chunk of up to 32 samples, so
    // that the filters of several voices run together (see LadderGroup);
    // each voice's samples, and their sum in voice order, are those of rendering the voices one
    // after the other.
    void renderVoices (juce::AudioBuffer<float>& outputAudio, int startSample, int numSamples) override;
    using juce::Synthesiser::renderVoices;

private:
    // Adds the current chunk of the voices from..to - 1 that render into the buffer.
    void addChunks (juce::AudioBuffer<float>& outputAudio, int start, int from, int to) noexcept;

    LadderGroup ladders;
    const UnisonSpread* unison = nullptr;

    // The voices rendered in passes, whose chunk controls and oscillators run side by side (see
    // OrvaneVoice::advanceControls and OrvaneVoice::renderOscillators).
    std::array<OrvaneVoice*, 64> passVoices{};

    static bool isValidChannel (int midiChannel) noexcept
    {
        return midiChannel >= 1 && midiChannel <= numChannels;
    }
    void pushChannelState (OrvaneVoice& voice, int midiChannel, int midiNoteNumber);
};
