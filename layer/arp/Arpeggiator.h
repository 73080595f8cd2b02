#pragma once

#include "layer/arp/StepSequencer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>
#include <vector>

// A layer's arpeggiator: keeps the held chord, orders it into a sequence and plays it with a
// sample-accurate clock, either freely (gate and rate) or along the layer's step pattern. It turns
// the block's incoming MIDI into the notes it plays; everything but notes and the sustain pedal
// passes through. Audio thread only; prepare reserves every list, so playing never allocates.
class Arpeggiator
{
public:
    struct Note
    {
        std::int32_t note = 0;
        std::int32_t channel = 1;

        bool operator== (const Note& other) const noexcept
        {
            return note == other.note && channel == other.channel;
        }
        bool operator!= (const Note& other) const noexcept { return !(*this == other); }
        bool operator<(const Note& other) const noexcept
        {
            return note != other.note ? note < other.note : channel < other.channel;
        }
    };

    enum Pattern : std::int32_t
    {
        up,
        down,
        upDown,
        downUp,
        randomOrder,
        playedOrder,
        outsideIn
    };

    enum VelocityMode : std::int32_t
    {
        randomVelocity,
        crescendo,
        decrescendo
    };

    enum LatchMode : std::int32_t
    {
        latchReset,
        latchTranspose,
        latchAdd
    };

    // The arp_ parameter values of one block, as read (integers truncated, not yet clamped).
    // applySettings holds the fractions, the note length and the step length to their ranges; one
    // that is not finite reads as the default below.
    struct Settings
    {
        bool enabled = false;
        int pattern = up;
        int octaves = 1;
        float gate = 0.5f;
        float swing = 0.0f;
        bool latch = false;
        bool patternMode = true;
        float noteLength = 1.0f;
        float lengthRandom = 0.0f;
        float velocityRange = 1.0f;
        int velocityBase = 100;
        int velocityMode = randomVelocity;
        float velocityAmount = 0.0f;
        int latchMode = latchAdd;
        float rateBeats = 0.5f; // the step length from the rate table
    };

    // List capacities reserved by prepare; heldKeys never grows past its own.
    static constexpr size_t maxHeldKeys = 2048;
    static constexpr size_t expandedCapacity = maxHeldKeys * 4;
    static constexpr size_t sequenceCapacity = expandedCapacity * 2;
    static constexpr size_t pendingCapacity = 128;
    static constexpr int maxNotesPerSample = 16;

    Arpeggiator();

    // Message thread, no block running: the sample rate, the lists reserved, the step data attached.
    void prepare (double newSampleRate, StepSequencer* steps);

    // Reseeds the generator behind "Rand", random velocity and random length (tests).
    void setSeed (std::int64_t seed) noexcept { random.setSeed (seed); }

    // Once per block, before the stage. A new rate while the clock runs waits for the next step.
    // Below 1 bpm the clock stands; a tempo that is not a number or lies above 10000 bpm reads as
    // 0 and stands it too.
    void setTempo (double newBpm) noexcept { bpm = newBpm <= 1.0e4 ? newBpm : 0.0; }
    void applySettings (const Settings& settings) noexcept;

    // Forgets every note and stops the clock; the playhead reads -1. Sends nothing.
    void reset() noexcept;

    // A key pressed or released (note clamped to 0..127, channel to 1..16).
    void noteOn (int note, int channel) noexcept;
    void noteOff (int note, int channel) noexcept;

    // Latch was switched off while the arpeggiator is on: only the keys still held play on.
    void latchSwitchedOff() noexcept;

    // The stage: writes into `output` (not cleared here) the notes played over numSamples samples,
    // the incoming non-note events at their positions while enabled, or the incoming events in
    // 0..numSamples-1 unchanged while not. The pedal state is the layer's.
    void process (const juce::MidiBuffer& input, int numSamples, juce::MidiBuffer& output, bool& sustainDown,
                  std::uint16_t (&sustainedNoteMask)[128]) noexcept;

    bool isEnabled() const noexcept { return enabled; }
    bool hasChord() const noexcept { return !chord.empty(); }

    double sampleRate = 44100.0;
    double bpm = 120.0;
    float rateBeats = 0.5f;
    float pendingRateBeats = 0.5f;
    bool ratePending = false;
    float gate = 0.5f;
    float swing = 0.0f;
    bool enabled = false;
    bool latch = false;
    bool running = false;
    bool noteSounding = false;
    std::int32_t pattern = up;
    std::int32_t octaves = 1;
    std::int32_t stepIndex = 0;
    std::int32_t noteIndex = 0;
    std::int32_t swingParity = 0;
    std::int32_t sampleCounter = 0;
    bool patternMode = true;
    bool tieHold = false;
    StepSequencer* stepData = nullptr;
    std::vector<Note> soundingNotes;
    std::vector<Note> pendingReleases;
    std::vector<Note> chordScratch;
    std::vector<Note> expanded;
    std::vector<Note> sortScratch;
    float noteLength = 1.0f;
    float lengthRandom = 0.0f;
    float velocityRange = 1.0f;
    std::int32_t velocityBase = 100;
    std::int32_t velocityMode = randomVelocity;
    float velocityAmount = 0.0f;
    std::int32_t latchMode = latchAdd;
    float lengthFactor = 1.0f;
    std::vector<Note> chord;
    std::vector<Note> heldKeys;
    std::vector<Note> sequence;
    juce::Random random;

private:
    // The notes leaving in one sample: all note-ons or all note-offs, one velocity.
    struct Outgoing
    {
        std::array<Note, maxNotesPerSample> notes{};
        int count = 0;
        bool noteOn = false;
        float velocity = 0.0f;

        void clear() noexcept
        {
            count = 0;
            noteOn = false;
            velocity = 0.0f;
        }
        void add (const Note& n) noexcept
        {
            if (count < maxNotesPerSample)
                notes[(size_t)count++] = n;
        }
    };

    void buildSequence() noexcept;
    void startClock() noexcept;
    void stopSounding() noexcept;
    void applyPendingRate() noexcept;
    void handleEvent (const juce::MidiMessageMetadata& event, int position, juce::MidiBuffer& output,
                      bool& sustainDown, std::uint16_t (&sustainedNoteMask)[128]) noexcept;
    void releaseEverything (juce::MidiBuffer& output, int position) noexcept;
    void tick (Outgoing& out) noexcept;
    void writeOutgoing (const Outgoing& out, juce::MidiBuffer& output, int position) noexcept;
    static void appendBounded (std::vector<Note>& list, const Note& n) noexcept;
    static bool removeAll (std::vector<Note>& list, const Note& n) noexcept;

    Outgoing outgoing;
};
