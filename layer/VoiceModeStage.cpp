/*
 * Turns the block's staged MIDI into the synthesizer's MIDI by voice mode. followModeChange stores
 * the mode and voices per note that run reads, and cuts the voices and clears the note state when
 * either changes. run rebuilds synthMidi from scratch: in POLY and P-UNI it keeps held-note
 * counts, and in MONO and UNISON it keeps a last-note-priority stack whose releases the pedal can
 * defer. run also records legato and the glide source, which handOverGlide then passes to every
 * voice, while spreadUnison places each sounding voice by its channel.
 */
#include "layer/VoiceModeStage.h"

#include <algorithm>
#include <cmath>

namespace
{
float noteHz (int note) noexcept
{
    // Equal temperament around A4: note 69 gives 440 Hz, note 81 gives 880 Hz, note 57 gives 220
    // Hz.
    return (float)(440.0 * std::pow (2.0, (note - 69) / 12.0));
}

bool isNoteOn (const juce::uint8* data, int numBytes) noexcept
{
    return numBytes >= 3 && (data[0] & 0xf0) == 0x90 && data[2] > 0;
}

bool isNoteOff (const juce::uint8* data, int numBytes) noexcept
{
    return numBytes >= 3 && ((data[0] & 0xf0) == 0x80 || ((data[0] & 0xf0) == 0x90 && data[2] == 0));
}

// The controller number of a control change, else -1.
int controllerOf (const juce::uint8* data, int numBytes) noexcept
{
    return numBytes >= 3 && (data[0] & 0xf0) == 0xb0 ? data[1] : -1;
}
} // namespace

void VoiceModeStage::SustainPedal::forget() noexcept
{
    down = false;
    std::fill (std::begin (heldBack), std::end (heldBack), (std::uint16_t)0);
}

VoiceModeStage::VoiceModeStage (OrvaneSynth& layerSynth, const std::vector<OrvaneVoice*>& layerVoices)
    : synth (layerSynth)
    , voices (layerVoices)
{
    synth.followUnisonSpread (unison);
}

void VoiceModeStage::prepare (int blockSize)
{
    monoNoteStack.reserve (128);
    // At least 256 bytes per sample of the block and never under 65536, reserved here so adding
    // events in run does not normally allocate.
    synthMidi.ensureSize ((size_t)std::max (256 * blockSize, 65536));
}

void VoiceModeStage::spreadUnison (VoiceMode mode, int perNote, float detuneAmount, float spread) noexcept
{
    unison.set (voicemode::isUnison (mode), perNote, detuneAmount, spread);

    for (auto* voice : voices)
    {
        voice->setVoiceGain (unison.getGain());
        const auto position = unison.positionOf (voice->isVoiceActive() ? voice->getPlayingChannel() : 0);
        voice->setUnisonPosition (position.detune, position.pan);
    }
}

void VoiceModeStage::followModeChange (VoiceMode mode, int perNote)
{
    bool cutVoices = false;

    if (mode != lastMode)
    {
        cutVoices = true;
        lastMode = mode;
    }

    if (perNote != lastVoicesPerNote)
    {
        // In POLY the voice count only marks a change, so a new count there keeps the voices; in
        // every other mode it cuts them.
        cutVoices = cutVoices || mode != VoiceMode::poly;
        lastVoicesPerNote = perNote;
    }

    if (cutVoices)
    {
        stopAllVoicesHard();
        forgetNotes();
        forgetGlideSource();
    }
}

void VoiceModeStage::stopAllVoicesHard()
{
    for (int i = 0; i < synth.getNumVoices(); ++i)
        if (auto* voice = synth.getVoice (i))
            voice->stopNote (0.0f, false);
}

void VoiceModeStage::forgetNotes() noexcept
{
    std::fill (std::begin (heldNoteCount), std::end (heldNoteCount), 0);
    totalHeldNotes = 0;
    monoNoteStack.clear();
    currentMonoNote = -1;
}

void VoiceModeStage::setSynthSustain (bool down)
{
    // The qualified call reaches the base Synthesiser handler directly, so any handleController
    // override in OrvaneSynth is skipped.
    for (int channel = 1; channel <= OrvaneSynth::numChannels; ++channel)
        synth.juce::Synthesiser::handleController (channel, 64, down ? 127 : 0);
}

void VoiceModeStage::collectHeldNotes (std::vector<int>& notes) const
{
    notes.clear();

    if (voicemode::stacksNotes (lastMode))
    {
        notes.assign (monoNoteStack.begin(), monoNoteStack.end());
    }
    else
    {
        for (int note = 0; note < 128; ++note)
            if (heldNoteCount[note] > 0)
                notes.push_back (note);
    }

    std::sort (notes.begin(), notes.end());
    notes.erase (std::unique (notes.begin(), notes.end()), notes.end());
}

void VoiceModeStage::addChannelMessage (int status, int channelIndex, int data1, int data2,
                                        int samplePosition)
{
    // Index k goes out on MIDI channel k + 1; indexes above 15 fold onto channel 16, so the status
    // byte keeps its type nibble.
    const juce::uint8 bytes[3] = {(juce::uint8) (status | std::min (channelIndex, 15)), (juce::uint8)data1,
                                  (juce::uint8)data2};
    synthMidi.addEvent (bytes, 3, samplePosition);
}

void VoiceModeStage::addToChannels (const juce::uint8* data, int numBytes, int samplePosition, int channels)
{
    if (numBytes < 1)
        return;

    // System messages and messages longer than three bytes are not rewritten; each is added
    // unchanged once per copy.
    if (data[0] >= 0xf0 || numBytes > 3)
    {
        for (int k = 0; k < channels; ++k)
            synthMidi.addEvent (data, numBytes, samplePosition);

        return;
    }

    juce::uint8 bytes[3]{};
    std::copy (data, data + numBytes, bytes);

    for (int k = 0; k < channels; ++k)
    {
        bytes[0] = (juce::uint8) ((data[0] & 0xf0) | std::min (k, 15));
        synthMidi.addEvent (bytes, numBytes, samplePosition);
    }
}

void VoiceModeStage::releaseMonoNote (int note, int samplePosition, int channels)
{
    // The note leaves the stack wherever it sits; only releasing the sounding note changes what
    // plays.
    monoNoteStack.erase (std::remove (monoNoteStack.begin(), monoNoteStack.end(), note), monoNoteStack.end());

    if (note != currentMonoNote)
        return;

    // Nothing is left to fall back to: every copy gets a note-off and the glide source is cleared,
    // so the next note starts without a slide.
    if (monoNoteStack.empty())
    {
        for (int k = 0; k < channels; ++k)
            addChannelMessage (0x80, k, note, 0, samplePosition);

        currentMonoNote = -1;
        glideSourceFrequency = 0.0f;
        return;
    }

    // All-sound-off on each copy's channel cuts the released note before the newest remaining key
    // retriggers, legato and gliding from the released note's pitch.
    for (int k = 0; k < channels; ++k)
        addChannelMessage (0xb0, k, 120, 0, samplePosition);

    legato = true;
    glideSourceFrequency = noteHz (note);
    currentMonoNote = monoNoteStack.back();

    int velocityByte = monoNoteVelocity[currentMonoNote];
    // A stored velocity of 0 means no note-on was seen for that key, so the retrigger uses 100.
    velocityByte = velocityByte == 0 ? 100 : std::min (velocityByte, 127);

    for (int k = 0; k < channels; ++k)
        addChannelMessage (0x90, k, currentMonoNote, velocityByte, samplePosition);
}

// POLY and P-UNI: the held-note counts and the pedal follow the events.
void VoiceModeStage::countNotes (const juce::uint8* data, int numBytes, bool noteOn, bool noteOff,
                                 int controller)
{
    const int note = numBytes >= 2 ? (data[1] & 0x7f) : 0;

    if (noteOn)
    {
        // Legato is set when a key goes down while another is already held, and stays set for the
        // rest of the block.
        legato = legato || totalHeldNotes > 0;
        ++heldNoteCount[note];
        ++totalHeldNotes;
    }
    else if (noteOff)
    {
        if (heldNoteCount[note] >= 1)
        {
            --heldNoteCount[note];
            --totalHeldNotes;
        }
    }
    else if (controller == 64)
    {
        pedal.down = data[2] >= 64;
    }
    else if (controller == 120 || controller == 123)
    {
        forgetNotes();
        pedal.down = false;
    }
}

void VoiceModeStage::run (const juce::MidiBuffer& staged, bool arpeggiating)
{
    synthMidi.clear();
    legato = false;
    const auto mode = lastMode;
    const bool stacked = voicemode::stacksNotes (mode);
    // POLY and MONO write to one channel, UNISON and P-UNI to as many channels as there are voices
    // per note; e.g. UNISON with 5 voices uses channels 1 to 5.
    const int channels = mode == VoiceMode::poly || mode == VoiceMode::mono ? 1 : lastVoicesPerNote;

    for (const auto event : staged)
    {
        const auto* data = event.data;
        const int numBytes = event.numBytes;
        const int p = event.samplePosition;
        const bool noteOn = isNoteOn (data, numBytes);
        const bool noteOff = isNoteOff (data, numBytes);
        const int controller = controllerOf (data, numBytes);
        const int note = numBytes >= 2 ? (data[1] & 0x7f) : 0;

        if (!stacked)
        {
            countNotes (data, numBytes, noteOn, noteOff, controller);

            // POLY passes every event untouched; P-UNI rewrites note-ons and note-offs onto each
            // copy's channel and copies everything else through addToChannels.
            if (mode == VoiceMode::poly)
                synthMidi.addEvent (data, numBytes, p);
            else if (noteOn)
                for (int k = 0; k < channels; ++k)
                    addChannelMessage (0x90, k, note, std::min ((int)data[2], 127), p);
            else if (noteOff)
                for (int k = 0; k < channels; ++k)
                    addChannelMessage (0x80, k, note, 0, p);
            else
                addToChannels (data, numBytes, p, channels);

            continue;
        }

        if (noteOn)
        {
            // The previous note's pitch becomes the glide source, and legato holds when a note was
            // already sounding.
            if (currentMonoNote >= 0)
                glideSourceFrequency = noteHz (currentMonoNote);

            legato = currentMonoNote >= 0;

            // All-sound-off on every channel cuts the old note, so each new key retriggers rather
            // than overlapping.
            for (int k = 0; k < channels; ++k)
                addChannelMessage (0xb0, k, 120, 0, p);

            monoNoteStack.erase (std::remove (monoNoteStack.begin(), monoNoteStack.end(), note),
                                 monoNoteStack.end());
            monoNoteStack.push_back (note);

            // Pressing a key clears its pending pedal release; with the arpeggiator on, that
            // record is left to the arpeggiator, which shares it.
            if (!arpeggiating)
                pedal.heldBack[note] = 0;

            currentMonoNote = note;
            monoNoteVelocity[note] = data[2];

            for (int k = 0; k < channels; ++k)
                addChannelMessage (0x90, k, note, std::min ((int)data[2], 127), p);

            continue;
        }

        if (noteOff)
        {
            // With the pedal down the note-off is deferred by marking bit c - 1 for channel c, and
            // the key stays on the stack.
            if (!arpeggiating && pedal.down)
                pedal.heldBack[note] |= (std::uint16_t) (1u << (data[0] & 0x0f));
            else
                releaseMonoNote (note, p, channels);

            continue;
        }

        if (controller == 64 && data[2] >= 64)
        {
            pedal.down = true;
        }
        else if (controller == 64)
        {
            pedal.down = false;

            if (!arpeggiating)
            {
                // Notes other than the sounding one are released first, which only removes them
                // from the stack; the sounding note goes last, so its retrigger picks from keys
                // still held.
                for (int y = 0; y < 128; ++y)
                {
                    if (y != currentMonoNote && pedal.heldBack[y] != 0)
                    {
                        pedal.heldBack[y] = 0;
                        releaseMonoNote (y, p, channels);
                    }
                }

                if (currentMonoNote >= 0 && pedal.heldBack[currentMonoNote] != 0)
                {
                    pedal.heldBack[currentMonoNote] = 0;
                    releaseMonoNote (currentMonoNote, p, channels);
                }
            }
        }
        else if (controller == 120 || controller == 123)
        {
            // All-notes-off and all-sound-off clear the stack, the glide source and the pedal's
            // record before being passed on.
            monoNoteStack.clear();
            currentMonoNote = -1;
            glideSourceFrequency = 0.0f;
            legato = false;
            pedal.forget();
        }

        addToChannels (data, numBytes, p, channels);
    }

    if (!stacked)
    {
        // Outside MONO and UNISON the stack is kept empty, so switching back starts with no stale
        // notes.
        monoNoteStack.clear();
        currentMonoNote = -1;
    }
}

void VoiceModeStage::handOverGlide() noexcept
{
    // Voices get the glide source as it stands after run; in POLY and P-UNI that is still the
    // previous block's last note.
    for (auto* voice : voices)
        voice->setGlideSource (glideSourceFrequency, legato);

    if (lastMode != VoiceMode::poly && lastMode != VoiceMode::polyUnison)
        return;

    int lastNote = -1;

    // The last note-on in the rendered MIDI wins; P-UNI's copies share a note number, so any copy
    // gives the same pitch.
    for (const auto event : synthMidi)
        if (isNoteOn (event.data, event.numBytes))
            lastNote = event.data[1];

    if (lastNote >= 0)
        glideSourceFrequency = noteHz (lastNote);
}
