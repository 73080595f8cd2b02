/*
 * Tests the arpeggiator as a stage inside each LayerEngine of a full OrvaneProcessor. Parameters
 * go in by id and MIDI goes in per block. What the stage hands on is read back through
 * LayerTestAccess, together with voice counts, held-note records and idle state. The fixture
 * builds a fresh processor in SetUp, which several tests call again inside a loop so each case
 * starts clean. Its run keeps an absolute clock in now, which tests reset when they restart a
 * layer from time zero. FixedPlayHead reports an optional host tempo so the processor-level path
 * can be checked against the global tempo, and a last test plays a minute of changing settings
 * under RealtimeProbe.
 */
#include "ArpRig.h"
#include "layer/LayerEngine.h"
#include "support/LayerTestAccess.h"
#include "support/RealtimeProbe.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

using namespace testing_support;

namespace
{
constexpr double stageSampleRate = 48000.0;

// A processor at 48 kHz whose layers are driven one at a time through LayerEngine::process,
// collecting what the arpeggiator stage hands on (stagedMidi) with absolute sample times.
class ArpeggiatorStageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // This replaces any earlier processor, so calling SetUp again mid-test gives a clean one.
        processor = std::make_unique<OrvaneProcessor>();
        processor->prepareToPlay (stageSampleRate, blockSize);
    }

    LayerEngine& layer (int index = 0) { return *processor->layers[(size_t)index]; }
    void set (const juce::String& id, float value) { setParam (*processor, id, value); }

    // Drives one layer's process directly, passing 120.0 as its last argument; the step lengths
    // expected in these tests match 120 BPM.
    std::vector<Event> run (int numSamples, const std::vector<Event>& input = {}, int layerIndex = 0)
    {
        std::vector<Event> staged;
        auto& engine = layer (layerIndex);

        for (int done = 0; done < numSamples;)
        {
            const auto length = std::min (blockSize, numSamples - done);
            juce::MidiBuffer midi;

            for (const auto& e : input)
                if (e.position >= now && e.position < now + length)
                    midi.addEvent (juce::MidiMessage (e.status, e.data1, e.data2), e.position - now);

            juce::AudioBuffer<float> buffer (2, length);
            buffer.clear();
            engine.process (buffer, midi, length, 120.0);

            // stagedMidi is read after every block, and its positions are made absolute by adding
            // now.
            for (auto e : eventsOf (LayerTestAccess::stagedMidi (engine)))
            {
                e.position += now;
                staged.push_back (e);
            }

            now += length;
            done += length;
        }

        return staged;
    }

    std::unique_ptr<OrvaneProcessor> processor;
    int now = 0;
};

class FixedPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        // With bpm unset, the position carries no tempo at all, which is the missing-host-tempo
        // case of the tempo test.
        if (bpm.has_value())
            info.setBpm (*bpm);
        return info;
    }

    std::optional<double> bpm;
};
} // namespace

TEST_F (ArpeggiatorStageTest, EveryLayerArpeggiatesWithItsOwnSettings)
{
    const char* prefixes[] = {"", "l2_", "l3_", "l4_"};
    // At 120 BPM, rate indices 8, 5, 11 and 2 give 6000, 12000, 3000 and 24000 samples a step,
    // matching stepLengths.
    const int rates[] = {8, 5, 11, 2};
    const int stepLengths[] = {6000, 12000, 3000, 24000};

    for (int i = 0; i < 4; ++i)
    {
        const juce::String prefix (prefixes[i]);
        set (prefix + "arp_on", 1.0f);
        set (prefix + "arp_pattern_mode", 0.0f);
        set (prefix + "arp_rate", (float)rates[i]);
        set (prefix + "arp_pattern", 1.0f);
    }

    for (int i = 0; i < 4; ++i)
    {
        // Each layer is run from time zero on its own, so the shared clock is reset first. One
        // sample past two steps catches the third note-on.
        now = 0;
        const auto staged = run (2 * stepLengths[i] + 1, {keyDown (0, 60), keyDown (0, 64)}, i);
        // Keys 60 and 64 under pattern 1 come out as 64, 60, 64 on every layer.
        EXPECT_EQ (notesPlayed (staged), (std::vector<int>{64, 60, 64})) << i;
        EXPECT_EQ (gapsBetweenNoteOns (staged), (std::vector<int> (2, stepLengths[i]))) << i;
    }
}

TEST_F (ArpeggiatorStageTest, SwitchingOnTakesOverTheKeysTheVoiceModesHold)
{
    for (const int mode : {0, 1})
    {
        // Gives each voice mode a fresh processor.
        SetUp();
        now = 0;
        set ("voice_mode", (float)mode);
        set ("arp_pattern_mode", 0.0f);
        set ("arp_rate", 8.0f);
        // Both keys reach the voice modes before the arpeggiator is on.
        run (blockSize, {keyDown (0, 64), keyDown (0, 60)});

        // The voice modes recorded the keys pressed above.
        auto& engine = layer();
        if (mode == 0)
            ASSERT_EQ (LayerTestAccess::totalHeldNotes (engine), 2);
        else
            ASSERT_EQ (LayerTestAccess::monoNoteStack (engine), (std::vector<int>{64, 60}));

        set ("arp_on", 1.0f);
        // The arpeggiator is switched on between blocks, so its first note goes out at the next
        // block's first sample, which is absolute position blockSize.
        const auto first = run (blockSize);
        EXPECT_EQ (first, (std::vector<Event>{{blockSize, 0x90, 60, 102}}))
            << mode << ": at once, on channel 1";
        EXPECT_EQ (countActiveVoices (engine.getSynth()), 1) << mode << ": the held voices were stopped";
        // The keys were handed over: only the arpeggiator's own note is recorded now.
        if (mode == 0)
            EXPECT_EQ (LayerTestAccess::totalHeldNotes (engine), 1);
        else
            EXPECT_EQ (LayerTestAccess::monoNoteStack (engine), (std::vector<int>{60}));

        // Their note-offs arrive on their real channel and still end them.
        const auto rest = run (30000, {keyUp (9000, 64, 5), keyUp (20000, 60, 7)});
        // The release times are absolute, after the two blocks already run. Once both keys are up,
        // the arpeggiator stops.
        EXPECT_EQ (notesPlayed (rest), (std::vector<int>{64, 60, 60})) << mode;
        EXPECT_FALSE (LayerTestAccess::arp (engine).running) << mode;
    }
}

TEST_F (ArpeggiatorStageTest, SwitchingOffWhileNotesSoundLeavesNothingHangingAndHandsThePedalBack)
{
    set ("arp_on", 1.0f);
    set ("arp_pattern_mode", 0.0f);
    set ("arp_gate", 1.0f);
    // Gate 1 keeps each note sounding to its step's end, so one voice is live when the arpeggiator
    // is switched off. The pedal goes down at sample 10 and stays down.
    run (3000, {keyDown (0, 60), keyDown (0, 64), controller (10, 64, 127)});
    auto& engine = layer();
    ASSERT_EQ (countActiveVoices (engine.getSynth()), 1);

    set ("arp_on", 0.0f);
    // These key-ups arrive after the switch-off and must leave no voices, chord or pending
    // releases behind.
    run (blockSize, {keyUp (3100, 60), keyUp (3200, 64)});

    EXPECT_EQ (countActiveVoices (engine.getSynth()), 0);
    EXPECT_FALSE (LayerTestAccess::arp (engine).hasChord());
    EXPECT_TRUE (LayerTestAccess::arp (engine).pendingReleases.empty());
    EXPECT_EQ (engine.getStepSequencer().playheadStep.load(), -1);

    // The pedal, still down, now sustains the synthesizer's notes until it is lifted.
    run (blockSize, {keyDown (now, 72), keyUp (now + 10, 72)});
    // Key 72 was pressed and released, yet one voice remains because the pedal is still down.
    EXPECT_EQ (countActiveVoices (engine.getSynth()), 1);
    run (blockSize, {controller (now, 64, 0)});
    EXPECT_EQ (countActiveVoices (engine.getSynth()), 0);
}

TEST_F (ArpeggiatorStageTest, SwitchingLatchOffKeepsOnlyTheKeysStillHeld)
{
    set ("arp_on", 1.0f);
    set ("arp_pattern_mode", 0.0f);
    set ("arp_rate", 8.0f);
    set ("arp_latch", 1.0f);
    // Keys 64 and 67 are released at 100 and stay latched; only 60 is still down.
    run (12000, {keyDown (0, 60), keyDown (0, 64), keyDown (0, 67), keyUp (100, 64), keyUp (100, 67)});

    set ("arp_latch", 0.0f);
    // Steps fall at 12000, 18000 and 24000, and the release at 30000 ends the run of notes, giving
    // three notes of 60.
    const auto held = run (24000, {keyUp (30000, 60)});
    EXPECT_EQ (notesPlayed (held), (std::vector<int>{60, 60, 60})) << "only the held key";
    EXPECT_FALSE (LayerTestAccess::arp (layer()).running);

    // With no key held, switching latch off stops the latched chord at once.
    set ("arp_latch", 1.0f);
    // A short tap on 62 starts a latched chord with no key left down.
    run (blockSize, {keyDown (now, 62), keyUp (now + 10, 62)});
    EXPECT_TRUE (LayerTestAccess::arp (layer()).running);
    set ("arp_latch", 0.0f);
    EXPECT_TRUE (noteOnsOf (run (24000)).empty());
    EXPECT_FALSE (LayerTestAccess::arp (layer()).hasChord());
    EXPECT_EQ (countActiveVoices (layer().getSynth()), 0);
}

TEST_F (ArpeggiatorStageTest, AllSoundOffOnOneChannelSilencesTheNotesPlayedOnOthers)
{
    set ("arp_on", 1.0f);
    // With this step edit, the keys on channels 2 and 3 both sound within 900 samples as two
    // voices.
    layer().getStepSequencer().steps[0].ch = 1;

    run (900, {keyDown (0, 60, 2), keyDown (0, 64, 3)});
    ASSERT_EQ (countActiveVoices (layer().getSynth()), 2);

    // All sound off (controller 120) on channel 1 must also reach the notes on channels 2 and 3.
    run (blockSize, {controller (1000, 120, 0, 1)});
    EXPECT_EQ (countActiveVoices (layer().getSynth()), 0);
}

TEST_F (ArpeggiatorStageTest, ALatchedChordKeepsTheLayerAwakeBetweenItsNotes)
{
    set ("arp_on", 1.0f);
    set ("arp_latch", 1.0f);
    // Rate 0 gives 96000-sample steps, and gate 0 gives a note of 0.05 of that, 4800 samples. Half
    // a second later the layer is therefore between notes.
    set ("arp_rate", 0.0f);
    set ("arp_pattern_mode", 0.0f);
    set ("arp_gate", 0.0f);

    run (blockSize, {keyDown (0, 60), keyUp (10, 60)});
    run ((int)stageSampleRate / 2);
    EXPECT_EQ (countActiveVoices (layer().getSynth()), 0) << "between notes";
    EXPECT_FALSE (layer().isIdle());

    // Controller 123 is all notes off; it drops the latched chord so the layer can go idle within
    // a quarter second plus a block.
    run (blockSize, {controller (now, 123, 0)});
    run ((int)stageSampleRate / 4 + blockSize);
    EXPECT_TRUE (layer().isIdle());
}

TEST_F (ArpeggiatorStageTest, AUsableHostTempoOrElseTheGlobalTempoClocksTheArpeggiator)
{
    struct Case
    {
        std::optional<double> hostBpm;
        int stepSamples;
    };

    // At 60 BPM a beat is 48000 samples and a quarter is 12000. The global 150 BPM gives 19200 a
    // beat and 4800 a quarter, which every unusable host value falls back to.
    const Case cases[] = {
        {60.0, 12000},
        {std::nullopt, 4800},
        {0.0, 4800},
        {-90.0, 4800},
        {std::numeric_limits<double>::infinity(), 4800},
        {std::numeric_limits<double>::quiet_NaN(), 4800},
    };

    for (const auto& c : cases)
    {
        SetUp();
        FixedPlayHead head;
        head.bpm = c.hostBpm;
        processor->setPlayHead (&head);
        set ("global_bpm", 150.0f);
        set ("arp_on", 1.0f);
        set ("arp_pattern_mode", 0.0f);
        set ("arp_rate", 8.0f);

        std::vector<Event> staged;
        // Whole blocks up to three steps are rendered, enough for note-ons at 0, one step and two
        // steps.
        for (int block = 0; (block + 1) * blockSize <= 3 * c.stepSamples; ++block)
        {
            juce::MidiBuffer midi;
            if (block == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8)100), 0);

            // render works on the whole processor rather than one layer, so the play head set
            // above is part of this path.
            render (*processor, midi);
            for (auto e : eventsOf (LayerTestAccess::stagedMidi (layer())))
            {
                e.position += block * blockSize;
                staged.push_back (e);
            }
        }

        EXPECT_EQ (gapsBetweenNoteOns (staged), (std::vector<int> (2, c.stepSamples)))
            << (c.hostBpm ? *c.hostBpm : -1.0);
        // The play head is cleared before head, a local, goes out of scope.
        processor->setPlayHead (nullptr);
    }
}

// A minute of arpeggiated playing while pattern, rate, latch, pattern mode, octaves and velocity
// mode change, with chord and tied steps, the pedal and all-notes-off, allocates nothing.
TEST (ArpeggiatorRealtimeTest, AMinuteOfChangingArpeggiosAllocatesNothing)
{
    auto processor = std::make_unique<OrvaneProcessor>();
    processor->prepareToPlay (stageSampleRate, blockSize);
    setParam (*processor, "arp_on", 1.0f);
    setParam (*processor, "arp_swing", 0.3f);
    setParam (*processor, "arp_length_rand", 0.5f);
    setParam (*processor, "l2_layer_enable", 1.0f);
    setParam (*processor, "l2_arp_on", 1.0f);
    setParam (*processor, "l2_voice_mode", 3.0f);

    auto& steps = processor->layers[0]->getStepSequencer();
    // These step edits let a tied step, a changed step and a 12-step cycle all run under the
    // probe.
    steps.steps[2].ch = 1;
    steps.steps[5].tie = 1;
    steps.steps[7].on = 0;
    steps.cycleLength = 12;

    // The four layers' voice locks are handed to every probe scope, and the test expects no
    // foreign locks at all.
    const juce::CriticalSection* locks[4];
    for (int i = 0; i < 4; ++i)
        locks[i] = &processor->layers[(size_t)i]->getSynth().getVoiceLock();

    juce::MidiBuffer midi;
    // The MIDI buffer is reserved before the loop. Events are added before each probe scope opens,
    // so filling it is not counted either way.
    midi.ensureSize (8192);
    juce::AudioBuffer<float> audio (2, blockSize);
    RealtimeProbe::Counts total;
    long lockedForeign = 0;
    long notesPlayedCount = 0;

    // One minute of samples divided by the block size; any partial last block is dropped.
    const int blocks = (int)(60.0 * stageSampleRate) / blockSize;
    int root = 48;

    for (int block = 0; block < blocks; ++block)
    {
        midi.clear();

        // Every 40 blocks the old chord is released and a new one is pressed. Intervals 0, 4, 7
        // and 11 go to channels 1, 2, 2 and 3 at offsets 3 + interval.
        if (block % 40 == 0)
        {
            for (const int interval : {0, 4, 7, 11})
                midi.addEvent (juce::MidiMessage::noteOff (1, root + interval), 0);

            // root cycles through 36 to 71, so the top key is at most 82.
            root = 36 + (block / 40) % 36;

            for (const int interval : {0, 4, 7, 11})
                midi.addEvent (
                    juce::MidiMessage::noteOn (1 + (interval % 3), root + interval, (juce::uint8)90),
                    3 + interval);
        }

        // The pedal goes down at block 50 and up at block 80 of every 97, and all notes off on
        // channel 2 comes once every 613 blocks.
        if (block % 97 == 50)
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 100);
        if (block % 97 == 80)
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 0), 200);
        if (block % 613 == 600)
            midi.addEvent (juce::MidiMessage::allNotesOff (2), 300);

        // Each parameter steps through its values on its own period, so their changes fall in
        // different blocks.
        setParam (*processor, "arp_pattern", (float)((block / 60) % 7));
        setParam (*processor, "arp_rate", (float)((block / 45) % 14));
        setParam (*processor, "arp_latch", (block / 300) % 2 == 1 ? 1.0f : 0.0f);
        setParam (*processor, "arp_latch_mode", (float)((block / 600) % 3));
        setParam (*processor, "arp_pattern_mode", (block / 450) % 2 == 0 ? 1.0f : 0.0f);
        setParam (*processor, "arp_octaves", (float)((block / 200) % 4 + 1));
        setParam (*processor, "arp_vel_mode", (float)((block / 250) % 3));
        setParam (*processor, "l2_arp_rate", (float)((block / 70) % 14));

        audio.clear();
        // Only processBlock runs inside the scope, and its per-block counts are summed.
        RealtimeProbe::Scope probe ({locks[0], locks[1], locks[2], locks[3]});
        processor->processBlock (audio, midi);
        const auto counts = probe.counts();
        total.allocations += counts.allocations;
        total.frees += counts.frees;
        lockedForeign += counts.foreignLocks;

        for (const auto layerIndex : {0, 1})
            notesPlayedCount +=
                (long)noteOnsOf (
                    eventsOf (LayerTestAccess::stagedMidi (*processor->layers[(size_t)layerIndex])))
                    .size();
    }

    // Makes sure the probe is not passed by a block that plays nothing.
    EXPECT_GT (notesPlayedCount, 500) << "the arpeggiators played";

    EXPECT_EQ (total.allocations, 0);
    EXPECT_EQ (total.frees, 0);
    EXPECT_EQ (lockedForeign, 0);
}
