/*
 * Turns each block's incoming MIDI into the buffer the layers play, and carries notes between the
 * editor, the audio thread and the on-screen keyboard. Editor messages wait in one ring until
 * transpose merges them, and host notes wait in another until replayHostNotes applies them on the
 * message thread. transposedNoteMap persists across blocks, so a note-off releases the pitch its
 * note-on sent even after the transpose setting moved. Per block, queueHostNotes runs before
 * transpose, and storeWheelPositions reads the buffer transpose just filled.
 */
#include "processor/MidiIntake.h"

#include "dsp/SafeSetting.h"

#include <algorithm>

MidiIntake::MidiIntake()
{
    // The map member has no initialiser, so every slot is set to -1 here before any note is looked
    // up.
    forgetOpenNotes();
}

void MidiIntake::bind (juce::AudioProcessorValueTreeState& apvts)
{
    transposeAmount.bind (apvts, "transpose");
}

void MidiIntake::prepare (int samplesPerBlock)
{
    // The argument is in bytes: at least 65536, or 256 per sample, e.g. 512 samples reserves
    // 131072.
    processedMidi.ensureSize ((size_t)std::max (65536, 256 * samplesPerBlock));
    editorRing.discardAll();
}

void MidiIntake::injectFromEditor (const juce::MidiMessage& message)
{
    // One slot always stays free, so the push fails once 127 messages are already waiting.
    if (!editorRing.push (message))
        editorOverflow.store (true);
}

void MidiIntake::panic() noexcept
{
    keyboardResetPending.store (true);
    // The keyboard state belongs to the message thread, so only a flag is set here and the reset
    // happens at the next replay.
    forgetOpenNotes();
}

void MidiIntake::forgetOpenNotes() noexcept
{
    for (auto& channel : transposedNoteMap)
        std::fill (std::begin (channel), std::end (channel), -1);
}

void MidiIntake::forgetOpenNotes (int channel) noexcept
{
    // Channels run 1..16 and rows 0..15; callers pass the channel of a channel message.
    auto& notes = transposedNoteMap[channel - 1];
    std::fill (std::begin (notes), std::end (notes), -1);
}

void MidiIntake::queueHostNotes (const juce::MidiBuffer& midi)
{
    for (const auto event : midi)
    {
        // Messages shorter than two bytes are skipped before data[1] is read.
        if (event.numBytes < 2)
            continue;

        const auto kind = event.data[0] & 0xf0;
        const bool isNote = kind == 0x80 || kind == 0x90;
        const bool isAllOff = kind == 0xb0 && (event.data[1] == 123 || event.data[1] == 120);

        if (!(isNote || isAllOff))
            continue;

        // A dropped note would leave a key stuck on screen, so the whole keyboard is cleared at
        // the next replay instead.
        if (!hostNoteRing.push (juce::MidiMessage (event.data, event.numBytes, (double)event.samplePosition)))
            keyboardResetPending.store (true);
    }
}

// The editor's messages join the block at position 0, after the incoming events at that position.
// They are merged here rather than added to the host's buffer, which was not sized for them.
const juce::MidiBuffer& MidiIntake::transpose (const juce::MidiBuffer& midi)
{
    processedMidi.clear();

    const auto semitones = safesetting::heldIndex (transposeAmount.load(), -12, 12, 0);
    // Counted once, so messages the editor pushes during this block wait for the next one.
    const auto numWaiting = editorRing.getNumReady();
    bool editorMidiAdded = false;

    auto addEditorMidi = [&]
    {
        editorRing.read (numWaiting, [this, semitones] (const juce::MidiMessage& message)
                         { transposeEvent (message, 0, semitones); });

        if (editorOverflow.exchange (false))
            for (int channel = 1; channel <= 16; ++channel)
                transposeEvent (juce::MidiMessage::allNotesOff (channel), 0, semitones);

        editorMidiAdded = true;
    };

    for (const auto event : midi)
    {
        // The first event past position 0 triggers the merge. Events at 0, 0 and 37 give: both
        // position-0 events, then the editor's messages, then the event at 37.
        if (!editorMidiAdded && event.samplePosition > 0)
            addEditorMidi();

        transposeEvent (event.getMessage(), event.samplePosition, semitones);
    }

    // Covers an empty block and one whose events all sit at position 0.
    if (!editorMidiAdded)
        addEditorMidi();

    return processedMidi;
}

void MidiIntake::transposeEvent (const juce::MidiMessage& message, int samplePosition, int semitones)
{
    if (message.isNoteOn() || message.isNoteOff())
    {
        const auto channel = message.getChannel();
        // Masked so the index stays inside the 128 keys of the map.
        const auto note = message.getNoteNumber() & 127;
        auto& openNote = transposedNoteMap[channel - 1][note];

        if (message.isNoteOn())
        {
            const auto sent = juce::jlimit (0, 127, note + semitones);

            // A repeated note-on for a key still held releases its earlier pitch first. At +2, key
            // 60 sends 62; after a change to +5 the same key sends off 62, then on 65.
            if (openNote >= 0)
                processedMidi.addEvent (juce::MidiMessage::noteOff (channel, openNote, (juce::uint8)0),
                                        samplePosition);

            openNote = sent;
            processedMidi.addEvent (juce::MidiMessage::noteOn (channel, sent, message.getVelocity()),
                                    samplePosition);
        }
        else
        {
            // Without a recorded note-on, e.g. after a panic, the current transpose is used: key
            // 60 at -12 releases 48, and 120 at +12 clamps to 127.
            const auto sent = openNote >= 0 ? openNote : juce::jlimit (0, 127, note + semitones);
            openNote = -1;
            processedMidi.addEvent (juce::MidiMessage::noteOff (channel, sent, (juce::uint8)0),
                                    samplePosition);
        }

        return;
    }

    // The message is still passed on; forgetting the channel makes its later note-offs use the
    // current transpose.
    if (message.isAllNotesOff() || message.isAllSoundOff())
        forgetOpenNotes (message.getChannel());

    processedMidi.addEvent (message, samplePosition);
}

void MidiIntake::storeWheelPositions (std::atomic<float>& pitchWheel, std::atomic<float>& modWheel) const
{
    for (const auto event : processedMidi)
    {
        if (event.numBytes < 3)
            continue;

        const auto kind = event.data[0] & 0xf0;

        // Each matching event overwrites the value, so the last one in the block wins.
        if (kind == 0xe0)
        {
            // 14-bit value centred on 8192: bytes 0 and 64 give 0.0, bytes 0 and 0 give -1.0.
            const auto position = event.data[2] * 128 + event.data[1];
            pitchWheel.store ((float)(position - 8192) / 8192.0f);
        }
        else if (kind == 0xb0 && event.data[1] == 1)
        {
            modWheel.store ((float)event.data[2] / 127.0f);
        }
        else if (kind == 0xb0 && event.data[1] == 121)
        {
            pitchWheel.store (0.0f);
            modWheel.store (0.0f);
        }
    }
}

bool MidiIntake::replayHostNotes (juce::MidiKeyboardState& keyboard)
{
    // Exchanged so each request causes exactly one reset.
    const bool reset = keyboardResetPending.exchange (false);

    if (reset)
        keyboard.reset();

    // Counted once; notes the audio thread pushes during the replay wait for the next tick.
    const int waiting = hostNoteRing.getNumReady();
    // After a reset the waiting notes are still read, so the ring empties, but none is applied to
    // the cleared keyboard.
    hostNoteRing.read (waiting,
                       [&keyboard, reset] (const juce::MidiMessage& message)
                       {
                           if (!reset)
                               keyboard.processNextMidiEvent (message);
                       });
    return reset || waiting > 0;
}
