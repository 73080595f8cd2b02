/*
 * Turns held keys into a stepped stream of MIDI notes, one sample at a time. noteOn and noteOff
 * keep the held keys and the chord, which latch can keep after release, and each change rebuilds
 * the played sequence from the chord by pattern and octave range. process walks the block sample
 * by sample. At each sample, incoming events first go to handleEvent; then any queued releases go
 * out, or else tick advances the step clock and starts or ends notes; and writeOutgoing turns the
 * result into note messages at that sample. Most lists are reserved in prepare, and appends
 * through appendBounded and expandByOctaves stop at that capacity rather than grow.
 */
#include "layer/arp/Arpeggiator.h"

#include "dsp/SafeSetting.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int numMidiChannels = 16;

int clampNote (int note) noexcept
{
    return std::clamp (note, 0, 127);
}
int clampChannel (int channel) noexcept
{
    return std::clamp (channel, 1, numMidiChannels);
}

// Appends `notes` to `target` once per octave, octave by octave, leaving out notes above 127.
void expandByOctaves (const std::vector<Arpeggiator::Note>& notes, int octaves,
                      std::vector<Arpeggiator::Note>& target) noexcept
{
    // Capacity bounds the result; e.g. sorted 60, 64 over two octaves gives 60, 64, 72, 76, and a
    // note 110 over four octaves yields only 110 and 122.
    for (int octave = 0; octave < octaves; ++octave)
        for (const auto& n : notes)
            if (n.note + 12 * octave <= 127 && target.size() < target.capacity())
                target.push_back ({n.note + 12 * octave, n.channel});
}
} // namespace

Arpeggiator::Arpeggiator()
{
    random.setSeedRandomly();
}

void Arpeggiator::prepare (double newSampleRate, StepSequencer* steps)
{
    sampleRate = newSampleRate;
    stepData = steps;

    // Reserved here so the audio-path appends, which check capacity, have room without allocating.
    chord.reserve (maxHeldKeys);
    heldKeys.reserve (maxHeldKeys);
    sortScratch.reserve (maxHeldKeys);
    expanded.reserve (expandedCapacity);
    sequence.reserve (sequenceCapacity);
    chordScratch.reserve (sequenceCapacity);
    pendingReleases.reserve (pendingCapacity);
    soundingNotes.reserve ((size_t)maxNotesPerSample + 4);
}

void Arpeggiator::applySettings (const Settings& s) noexcept
{
    enabled = s.enabled;
    pattern = s.pattern;
    octaves = std::clamp (s.octaves, 1, 4);
    gate = safesetting::held (s.gate, 0.0f, 1.0f, 0.5f);
    swing = safesetting::held (s.swing, 0.0f, 1.0f, 0.0f);
    latch = s.latch;
    patternMode = s.patternMode;
    noteLength = safesetting::held (s.noteLength, 0.01f, 1.5f, 1.0f);
    lengthRandom = safesetting::held (s.lengthRandom, 0.0f, 1.0f, 0.0f);
    velocityRange = safesetting::held (s.velocityRange, 0.0f, 1.0f, 1.0f);
    velocityBase = std::clamp (s.velocityBase, 1, 127);
    velocityMode = std::clamp (s.velocityMode, 0, 2);
    velocityAmount = safesetting::held (s.velocityAmount, 0.0f, 1.0f, 0.0f);
    latchMode = std::clamp (s.latchMode, 0, 2);

    // While the clock runs, a new rate waits in pendingRateBeats until the current step ends, so a
    // step already counting keeps its length.
    if (running)
    {
        pendingRateBeats = safesetting::held (s.rateBeats, 0.01f, 16.0f, 0.5f);
        ratePending = true;
    }
    else
    {
        rateBeats = safesetting::held (s.rateBeats, 0.01f, 16.0f, 0.5f);
        ratePending = false;
    }
}

void Arpeggiator::applyPendingRate() noexcept
{
    if (ratePending)
    {
        rateBeats = pendingRateBeats;
        ratePending = false;
    }
}

void Arpeggiator::reset() noexcept
{
    chord.clear();
    heldKeys.clear();
    sequence.clear();
    soundingNotes.clear();
    pendingReleases.clear();
    running = false;
    noteSounding = false;
    tieHold = false;
    stepIndex = 0;
    noteIndex = 0;
    swingParity = 0;
    sampleCounter = 0;
    applyPendingRate();

    if (stepData != nullptr)
        stepData->publishPlayhead (-1);
}

//==============================================================================
void Arpeggiator::appendBounded (std::vector<Note>& list, const Note& n) noexcept
{
    if (list.size() < list.capacity())
        list.push_back (n);
}

bool Arpeggiator::removeAll (std::vector<Note>& list, const Note& n) noexcept
{
    const auto newEnd = std::remove (list.begin(), list.end(), n);
    const bool removed = newEnd != list.end();
    list.erase (newEnd, list.end());
    return removed;
}

void Arpeggiator::stopSounding() noexcept
{
    // The sounding notes become queued releases; process sends queued releases before it ticks
    // again, so their note-offs go out before the clock plays on.
    if (noteSounding)
    {
        for (const auto& n : soundingNotes)
            appendBounded (pendingReleases, n);

        soundingNotes.clear();
    }

    noteSounding = false;
    tieHold = false;
}

void Arpeggiator::startClock() noexcept
{
    // Restarting at step 0, sample 0 makes the next tick start a note at once.
    stopSounding();
    running = true;
    stepIndex = 0;
    noteIndex = 0;
    swingParity = 0;
    sampleCounter = 0;
}

void Arpeggiator::noteOn (int note, int channel) noexcept
{
    const Note key{clampNote (note), clampChannel (channel)};
    const bool firstKey = heldKeys.empty();

    // A key already held is not added twice; when the list is full a new key is ignored entirely,
    // leaving the chord and the clock untouched.
    if (std::find (heldKeys.begin(), heldKeys.end(), key) == heldKeys.end())
    {
        if (heldKeys.size() >= maxHeldKeys)
            return;

        heldKeys.push_back (key);
    }

    const auto inChord = [this, &key] { return std::find (chord.begin(), chord.end(), key) != chord.end(); };

    // With latch in reset mode, the first key after all keys were released replaces the latched
    // chord and restarts the pattern from its start.
    if (latch && firstKey && latchMode == latchReset)
    {
        chord.clear();
        chord.push_back (key);
        stepIndex = 0;
        noteIndex = 0;
        swingParity = 0;
    }
    else if (latch && firstKey && latchMode == latchTranspose && !chord.empty())
    {
        // Transpose mode shifts the latched chord so its lowest Note lands on the new key and
        // moves every note to that key's channel; e.g. 60, 64, 67 with key 62 becomes 62, 66, 69,
        // with results past 0 or 127 clamped.
        const auto lowest = *std::min_element (chord.begin(), chord.end());
        const auto shift = key.note - lowest.note;

        for (auto& n : chord)
        {
            n.note = clampNote (n.note + shift);
            n.channel = key.channel;
        }
    }
    else if (!inChord())
    {
        appendBounded (chord, key);
    }

    buildSequence();

    if (!running)
        startClock();
}

void Arpeggiator::noteOff (int note, int channel) noexcept
{
    const Note key{clampNote (note), clampChannel (channel)};
    const Note handedOver{key.note, 1}; // keys taken over at switch-on play on channel 1

    const bool wasHeld = removeAll (heldKeys, key);

    // A release the held list does not know is tried again as a channel-1 key, the channel that
    // taken-over keys play on.
    if (!wasHeld)
        removeAll (heldKeys, handedOver);

    if (latch)
        return;

    const bool wasInChord = removeAll (chord, key);

    if (!wasHeld && !wasInChord)
        removeAll (chord, handedOver);

    if (chord.empty())
    {
        stopSounding();
        running = false;
    }
    else
    {
        buildSequence();
    }
}

void Arpeggiator::latchSwitchedOff() noexcept
{
    if (heldKeys.empty())
    {
        stopSounding();
        chord.clear();
        running = false;
        return;
    }

    // Latch off with keys still down: the chord becomes exactly the keys held now.
    chord.assign (heldKeys.begin(), heldKeys.end());
    buildSequence();
}

void Arpeggiator::buildSequence() noexcept
{
    sequence.clear();

    if (chord.empty())
        return;

    // Every pattern except playedOrder works on a sorted copy, so the chord itself keeps its
    // played order.
    sortScratch.assign (chord.begin(), chord.end());
    std::sort (sortScratch.begin(), sortScratch.end());

    expanded.clear();
    expandByOctaves (sortScratch, octaves, expanded);

    const auto size = (int)expanded.size();

    switch (pattern)
    {
        case down:
            sequence.assign (expanded.rbegin(), expanded.rend());
            break;

        case upDown:
            sequence.assign (expanded.begin(), expanded.end());
            // Up then back down without repeating the ends; e.g. 60, 64, 67 gives 60, 64, 67, 64,
            // and two notes give just 60, 64.
            for (int i = size - 2; size >= 3 && i >= 1; --i)
                sequence.push_back (expanded[(size_t)i]);
            break;

        case downUp:
            sequence.assign (expanded.rbegin(), expanded.rend());
            // Mirror of upDown: 60, 64, 67 gives 67, 64, 60, 64.
            for (int i = 1; size >= 3 && i <= size - 2; ++i)
                sequence.push_back (expanded[(size_t)i]);
            break;

        case randomOrder:
            sequence.assign (expanded.begin(), expanded.end());
            // A Fisher-Yates shuffle, drawn again at every rebuild, so each key change reorders
            // the notes.
            for (int i = size; size >= 2 && i >= 2; --i)
                std::swap (sequence[(size_t)i - 1], sequence[(size_t)random.nextInt (i)]);
            break;

        case playedOrder:
            // Uses the unsorted chord, so notes play in the order the keys were added, octave by
            // octave.
            expandByOctaves (chord, octaves, sequence);
            break;

        case outsideIn:
            // Alternates from the ends inwards, top first; e.g. 60, 64, 67, 72 gives 72, 60, 67,
            // 64, and an odd middle note appears once.
            for (int low = 0, high = size - 1; low <= high; ++low, --high)
            {
                sequence.push_back (expanded[(size_t)high]);
                if (low != high)
                    sequence.push_back (expanded[(size_t)low]);
            }
            break;

        default:
            sequence.assign (expanded.begin(), expanded.end());
            break;
    }
}

//==============================================================================
void Arpeggiator::process (const juce::MidiBuffer& input, int numSamples, juce::MidiBuffer& output,
                           bool& sustainDown, std::uint16_t (&sustainedNoteMask)[128]) noexcept
{
    if (!enabled)
    {
        // Disabled: events inside the block pass through unchanged and the clock state is left as
        // it is.
        for (const auto event : input)
            if (event.samplePosition >= 0 && event.samplePosition < numSamples)
                output.addEvent (event.data, event.numBytes, event.samplePosition);
        return;
    }

    auto next = input.cbegin();
    const auto end = input.cend();

    for (int s = 0; s < numSamples; ++s)
    {
        // Events at or before sample s are handled before that sample's tick, so a key pressed at
        // s can start a note at s.
        for (; next != end && (*next).samplePosition <= s; ++next)
            handleEvent (*next, s, output, sustainDown, sustainedNoteMask);

        outgoing.clear();

        if (!pendingReleases.empty())
        {
            // At most maxNotesPerSample releases go out per sample; while any remain, tick does
            // not run, so the step clock pauses for those samples.
            const auto count = std::min (pendingReleases.size(), (size_t)maxNotesPerSample);

            for (size_t i = 0; i < count; ++i)
                outgoing.add (pendingReleases[i]);

            pendingReleases.erase (pendingReleases.begin(), pendingReleases.begin() + (std::ptrdiff_t)count);
        }
        else if (running && !sequence.empty() && bpm >= 1.0)
        {
            tick (outgoing);
        }

        writeOutgoing (outgoing, output, s);
    }
}

void Arpeggiator::handleEvent (const juce::MidiMessageMetadata& event, int position, juce::MidiBuffer& output,
                               bool& sustainDown, std::uint16_t (&sustainedNoteMask)[128]) noexcept
{
    if (event.numBytes <= 0)
        return;

    const auto* data = event.data;
    const int status = data[0];
    const int type = status & 0xF0;
    // Channel-voice messages give channel 1..16 from the low nibble; anything else counts as
    // channel 1.
    const int channel = status >= 0x80 && status < 0xF0 ? (status & 0x0F) + 1 : 1;
    const bool full = event.numBytes >= 3;
    const auto channelBit = (std::uint16_t) (1u << (channel - 1));

    if (status >= 0x80 && full && (type == 0x90 || type == 0x80))
    {
        const int note = clampNote (data[1]);

        if (type == 0x90 && data[2] > 0)
        {
            // A fresh note-on clears that channel's pending pedal release, so a later pedal-up
            // does not end the new key.
            sustainedNoteMask[note] = (std::uint16_t) (sustainedNoteMask[note] & ~channelBit);
            noteOn (note, channel);
        }
        else if (sustainDown)
        {
            // Pedal down: the release is recorded in the channel's bit and applied at pedal-up.
            sustainedNoteMask[note] = (std::uint16_t) (sustainedNoteMask[note] | channelBit);
        }
        else
        {
            noteOff (note, channel);
        }

        // Key events are consumed here; only the arpeggiator's own notes reach the output.
        return;
    }

    if (status >= 0x80 && full && type == 0xB0)
    {
        const int controller = data[1];

        if (controller == 64)
        {
            sustainDown = data[2] >= 64;

            // Pedal up releases every recorded key, highest channel bit first; e.g. mask 5 for
            // note 60 calls noteOff for channel 3 and then for channel 1.
            if (!sustainDown)
                for (int note = 0; note < 128; ++note)
                    while (sustainedNoteMask[note] != 0)
                    {
                        int bit = 15;
                        while ((sustainedNoteMask[note] & (1u << bit)) == 0)
                            --bit;

                        sustainedNoteMask[note] = (std::uint16_t) (sustainedNoteMask[note] & ~(1u << bit));
                        noteOff (note, bit + 1);
                    }

            return;
        }

        if (controller == 120 || controller == 123)
        {
            // Every note the arpeggiator left on ends here, whatever its channel: the controller
            // itself only reaches the voices of its own channel.
            releaseEverything (output, position);
            // reset also drops the queued releases, which is why releaseEverything writes them
            // first.
            reset();
            sustainDown = false;
            std::fill (std::begin (sustainedNoteMask), std::end (sustainedNoteMask), (std::uint16_t)0);
        }
    }

    // Everything else, the all-off controllers included, passes through at its own position.
    output.addEvent (data, event.numBytes, position);
}

void Arpeggiator::releaseEverything (juce::MidiBuffer& output, int position) noexcept
{
    Outgoing offs;

    // Sounding notes and queued releases both get a note-off, flushed each time the batch reaches
    // maxNotesPerSample.
    for (const auto* list : {&soundingNotes, &pendingReleases})
        for (const auto& n : *list)
        {
            offs.add (n);

            if (offs.count == maxNotesPerSample)
            {
                writeOutgoing (offs, output, position);
                offs.clear();
            }
        }

    writeOutgoing (offs, output, position);
}

void Arpeggiator::tick (Outgoing& out) noexcept
{
    const bool stepMode = patternMode && stepData != nullptr;

    int count = 0;
    bool on = true, chordStep = false, tie = false;
    float fraction = gate, stepVelocity = 0.8f;

    if (stepMode)
    {
        count = stepData->getCycleLength();

        // A free-running index may lie past the last cell when pattern mode comes on.
        if (stepIndex >= StepSequencer::numSteps)
            stepIndex %= count;

        const auto& cell = stepData->steps[(size_t)stepIndex];
        on = cell.on.load() != 0;
        chordStep = cell.ch.load() != 0;
        fraction = StepSequencer::lengthFraction (cell.len.load());
        tie = on && cell.tie.load() != 0;
        stepVelocity = (float)cell.vel.load() / 127.0f;
    }
    else
    {
        count = (int)sequence.size();
    }

    // e.g. a step length fraction of 0.5, noteLength 1.0 and lengthFactor 1.0 give 0.5 of the
    // step.
    const auto length = fraction * noteLength * lengthFactor;

    // Step length in samples: e.g. 0.5 beats at 120 bpm and 48000 Hz is 0.5 × 24000 = 12000.
    auto stepSamples = (double)rateBeats * (sampleRate * 60.0 / bpm);
    const auto shift = (double)swing * stepSamples * 0.33;
    // Swing lengthens even-parity steps and shortens odd ones; swing 0.5 on 12000 shifts by 1980,
    // giving 13980 then 10020, so each pair still spans 24000.
    stepSamples += swingParity == 1 ? -shift : shift;

    // A tied step keeps its note into the next step only when that step is on; before an off
    // step it ends as an untied step of its own length would.
    const bool holdsIntoNext = tie && stepData->steps[(size_t)((stepIndex + 1) % count)].on.load() != 0;

    double noteSamples = stepSamples;

    if (!holdsIntoNext)
    {
        // The length is clamped to 0.05..1.5 of the step, and the note lasts at least one sample
        // and ends at least one sample before the step does; e.g. 0.5 of 12000 gives 6000 and 1.5
        // gives 11999.
        const auto k = std::min (length < 0.05f ? 0.05f : length, 1.5f);
        noteSamples = std::max (1.0, std::min (stepSamples - 1.0, (double)k * stepSamples));
    }

    // A note starts only on a step's first sample, on an on step, with nothing sounding and no tie
    // carrying the previous note.
    if (sampleCounter == 0 && !noteSounding && on && !tieHold)
    {
        const auto n = count >= 2 ? count : 1;
        float direction = 0.0f;

        switch (velocityMode)
        {
            case crescendo:
                // Crescendo rises from -1 at step 0 towards +1; e.g. with 4 steps, step 2 gives 0.
                // Decrescendo mirrors it, and any other mode draws at random in -1..1.
                direction = 2.0f * (float)stepIndex / (float)n - 1.0f;
                break;
            case decrescendo:
                direction = 1.0f - 2.0f * (float)stepIndex / (float)n;
                break;
            default:
                direction = 2.0f * (random.nextFloat() - 0.5f);
                break;
        }

        const auto offset = direction * velocityAmount * 0.5f;
        const auto base = std::clamp ((float)velocityBase / 127.0f, 0.0f, 1.0f);
        // Range blends from the base toward the step velocity, and the offset moves the result by
        // at most half of velocityAmount; e.g. base 64/127 ≈ 0.504, step velocity 0.8 and range
        // 0.5 give 0.652 before the offset.
        auto velocity = std::min (base + (stepVelocity - base) * velocityRange + offset, 1.0f);

        // The negated test also catches a NaN, flooring it and any tiny value at 1/127.
        if (!(velocity >= 1.0f / 127.0f))
            velocity = 1.0f / 127.0f;

        soundingNotes.clear();
        out.clear();
        out.noteOn = true;
        out.velocity = velocity;

        if (chordStep)
        {
            // A chord step sounds each distinct note of the sequence at once, lowest first, capped
            // at maxNotesPerSample.
            chordScratch.assign (sequence.begin(), sequence.end());
            std::sort (chordScratch.begin(), chordScratch.end());
            chordScratch.erase (std::unique (chordScratch.begin(), chordScratch.end()), chordScratch.end());

            for (size_t i = 0; i < chordScratch.size() && i < (size_t)maxNotesPerSample; ++i)
            {
                out.add (chordScratch[i]);
                soundingNotes.push_back (chordScratch[i]);
            }
        }
        else
        {
            // In step mode noteIndex walks the sequence and moves only on steps that played a
            // note; otherwise the step index picks the note. Both wrap by the sequence size.
            const auto position = stepMode ? noteIndex : stepIndex;
            const auto& n1 = sequence[(size_t)position % sequence.size()];
            out.add (n1);
            soundingNotes.push_back (n1);
        }

        noteSounding = true;
    }

    // The note-off comes once the counter reaches the truncated note length; since that length is
    // at least 1, it never falls on the sample where the note started.
    if (noteSounding && !holdsIntoNext && std::trunc (noteSamples) <= (double)sampleCounter)
    {
        out.clear();

        for (const auto& n : soundingNotes)
            out.add (n);

        soundingNotes.clear();
        noteSounding = false;
    }

    ++sampleCounter;

    // A step ends once its length is reached; ">=" also ends a step that a faster tempo has
    // made shorter than the samples already counted.
    if ((double)sampleCounter >= std::trunc (stepSamples))
    {
        // Taken before tieHold is updated, so a step carried by a tie does not advance noteIndex,
        // and a tied note uses one slot of the sequence however many steps it spans.
        const bool advance = stepMode && on && !tieHold;

        sampleCounter = 0;
        stepIndex = stepIndex + 1 >= count ? 0 : stepIndex + 1;
        swingParity ^= 1;

        if (advance)
            noteIndex = (std::int32_t) ((size_t)(noteIndex + 1) % sequence.size());

        // A tied step whose next step is on carries its note into that step, which then starts
        // nothing new.
        tieHold = stepMode && tie ? stepData->steps[(size_t)stepIndex].on.load() != 0 : false;

        lengthFactor = 1.0f;

        // Each step draws a factor of 1 ± lengthRandom, clamped to 0.1..1.5, which scales the next
        // step's note length.
        if (lengthRandom > 0.0f)
            lengthFactor = std::clamp (1.0f + lengthRandom * (2.0f * random.nextFloat() - 1.0f), 0.1f, 1.5f);

        applyPendingRate();

        if (stepData != nullptr)
            stepData->publishPlayhead (stepIndex);
    }
}

void Arpeggiator::writeOutgoing (const Outgoing& out, juce::MidiBuffer& output, int position) noexcept
{
    // e.g. a velocity of 0.652 × 127 = 82.8 rounds to 83.
    const auto velocityByte = (std::uint8_t)std::clamp ((int)std::nearbyint (out.velocity * 127.0f), 0, 127);

    for (int i = 0; i < out.count; ++i)
    {
        const auto& n = out.notes[(size_t)i];

        if (n.note < 0 || n.note > 127)
            continue;

        // The channel is clamped to 1..16 and sent as nibble 0..15; note-offs go out with velocity
        // 0.
        const auto channelNibble = (std::uint8_t) (clampChannel (n.channel) - 1);
        const std::uint8_t bytes[3] = {(std::uint8_t) ((out.noteOn ? 0x90 : 0x80) | channelNibble),
                                       (std::uint8_t)n.note, out.noteOn ? velocityByte : (std::uint8_t)0};
        output.addEvent (bytes, 3, position);
    }
}
