#pragma once

#include "layer/VoiceMode.h"
#include "layer/OrvaneSynth.h"
#include "voice/OrvaneVoice.h"
#include "layer/UnisonSpread.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <vector>

// The layer's voice modes: turns the block's staged MIDI (the arpeggiator's notes, or the input)
// into the MIDI the synthesizer renders. POLY passes it on; P-UNI copies every event to the
// channels 1..N of its N voices per note; MONO and UNISON keep a note stack with last-note
// priority and retrigger on every new key, UNISON on N channels. Also places the unison copies
// and hands the voices their glide source once per block. Audio thread, apart from prepare.
class VoiceModeStage
{
public:
    // The sustain pedal as the layer sees it, and per note the channels (bit c - 1 for channel c)
    // whose note-off the pedal holds back. Shared with the arpeggiator while it is on.
    struct SustainPedal
    {
        bool down = false;
        std::uint16_t heldBack[128]{};

        void forget() noexcept;
    };

    // The stage drives the layer's synthesizer and its voices (non-owning, creation order).
    VoiceModeStage (OrvaneSynth& synth, const std::vector<OrvaneVoice*>& voices);

    VoiceModeStage (const VoiceModeStage&) = delete;
    VoiceModeStage& operator= (const VoiceModeStage&) = delete;

    // Message thread, no block running: reserves the note stack and the MIDI for blocks of up to
    // blockSize samples.
    void prepare (int blockSize);

    // Block step: the unison positions and the voices' gain for the block, handed to every voice;
    // a sounding voice takes the position of its copy, a silent one the centre.
    void spreadUnison (VoiceMode mode, int perNote, float detuneAmount, float spread) noexcept;

    // Block step: a new voice mode, or new voices per note outside POLY, hard-stops every voice
    // and forgets the notes and the glide source.
    void followModeChange (VoiceMode mode, int perNote);

    // Block step: fills the synthesizer's MIDI from `staged` by the voice mode of the block.
    // `arpeggiating`: the arpeggiator is on, and holds back note-offs itself.
    void run (const juce::MidiBuffer& staged, bool arpeggiating);

    // Block step: every voice gets the glide source and the block's legato flag; then, in POLY
    // and P-UNI, the last note-on of the block becomes the source of the next block's notes.
    void handOverGlide() noexcept;

    // The events the synthesizer renders in this block.
    const juce::MidiBuffer& getSynthMidi() const noexcept { return synthMidi; }

    SustainPedal& sustainPedal() noexcept { return pedal; }

    // The notes held now (MONO and UNISON: the note stack; otherwise every note with a count),
    // ascending and each once, into `notes` (cleared first).
    void collectHeldNotes (std::vector<int>& notes) const;

    // Hard stop of every voice: a 5 ms fade, no release.
    void stopAllVoicesHard();
    // Forgets the held notes and the mono note; the glide source and the pedal stay.
    void forgetNotes() noexcept;
    void forgetGlideSource() noexcept { glideSourceFrequency = 0.0f; }
    // The framework's own sustain pedal, up or down on every channel.
    void setSynthSustain (bool down);

private:
    friend struct LayerTestAccess;

    void releaseMonoNote (int note, int samplePosition, int channels);
    void addToChannels (const juce::uint8* data, int numBytes, int samplePosition, int channels);
    void addChannelMessage (int status, int channelIndex, int data1, int data2, int samplePosition);
    void countNotes (const juce::uint8* data, int numBytes, bool noteOn, bool noteOff, int controller);

    OrvaneSynth& synth;
    const std::vector<OrvaneVoice*>& voices;

    UnisonSpread unison;
    VoiceMode lastMode = VoiceMode::poly; // the voice mode of the latest block
    int lastVoicesPerNote = -1;

    std::vector<int> monoNoteStack; // MONO and UNISON: held notes, oldest first
    std::uint8_t monoNoteVelocity[128]{};
    std::int32_t currentMonoNote = -1;
    std::int32_t heldNoteCount[128]{}; // POLY and P-UNI: note-ons minus note-offs
    std::int32_t totalHeldNotes = 0;
    SustainPedal pedal;

    float glideSourceFrequency = 0.0f; // Hz, 0 = none
    bool legato = false;               // this block's
    juce::MidiBuffer synthMidi;
};
