#pragma once

#include "params/BoundParameter.h"
#include "processor/MidiMessageRing.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>

// The processor's MIDI intake: the ring from the editor to the audio thread, the ring of host
// notes from the audio thread to the on-screen keyboard, and the transposition of each block's
// notes through a map that makes every note-off release the note its note-on started.
class MidiIntake
{
public:
    static constexpr int editorRingSize = 128;
    static constexpr int hostNoteRingSize = 512;

    MidiIntake();

    // Message thread, while the processor is built: binds "transpose".
    void bind (juce::AudioProcessorValueTreeState& apvts);

    // Message thread, no block running: reserves the block buffer for blocks of up to
    // samplesPerBlock samples and drops what the editor queued meanwhile.
    void prepare (int samplesPerBlock);

    // Message thread: queues one message for the next block. A message that does not fit is
    // dropped and remembered; the next block then sends All Notes Off on every channel.
    void injectFromEditor (const juce::MidiMessage& message);

    // Audio thread, in block order.
    // A panic: every open note is forgotten and the keyboard is cleared at the next replay.
    void panic() noexcept;
    // Copies the host's notes, CC120 and CC123 to the keyboard ring, before transposition.
    void queueHostNotes (const juce::MidiBuffer& midi);
    // Fills the processed buffer: the block's MIDI with the editor's messages joined at position 0
    // (then All Notes Off on every channel if one was lost), notes transposed by "transpose".
    const juce::MidiBuffer& transpose (const juce::MidiBuffer& midi);
    // Stores the block's last pitch-wheel and modulation-wheel positions for the editor.
    void storeWheelPositions (std::atomic<float>& pitchWheel, std::atomic<float>& modWheel) const;

    // The block's MIDI after transposition, as the layers receive it.
    const juce::MidiBuffer& getProcessedMidi() const noexcept { return processedMidi; }

    // Message thread, from the processor's timer: replays the waiting host notes into `keyboard`,
    // or releases every key and drops them after a lost message or a panic. False when there was
    // nothing to do: no note waited and no reset was asked for.
    bool replayHostNotes (juce::MidiKeyboardState& keyboard);

    // Observers for tests and diagnostics.
    int getNumEditorMessagesWaiting() const noexcept { return editorRing.getNumReady(); }
    int getNumHostNotesWaiting() const noexcept { return hostNoteRing.getNumReady(); }
    bool hasEditorOverflow() const noexcept { return editorOverflow.load(); }
    bool isKeyboardResetPending() const noexcept { return keyboardResetPending.load(); }

private:
    void forgetOpenNotes() noexcept;
    void forgetOpenNotes (int channel) noexcept;
    void transposeEvent (const juce::MidiMessage& message, int samplePosition, int semitones);

    BoundParameter transposeAmount;
    std::int32_t transposedNoteMap[16][128]; // per channel and key: the note sent, -1 = none
    juce::MidiBuffer processedMidi;
    MidiMessageRing<editorRingSize> editorRing;
    std::atomic<bool> editorOverflow{false};
    MidiMessageRing<hostNoteRingSize> hostNoteRing;
    std::atomic<bool> keyboardResetPending{false};
};
