#include "support/ProcessorHarness.h"
#include "support/RealtimeProbe.h"

#include <gtest/gtest.h>

using namespace testing_support;

// Undo and redo run on the message thread and reach the audio thread only through the parameter
// atomics: a block rendered after either, with notes sounding, allocates and frees nothing.
TEST (UndoPlaybackTest, BlocksAfterUndoAndRedoAllocateNothing)
{
    auto processor = makePreparedProcessor();

    juce::MidiBuffer chord;
    for (const int note : {48, 55, 60, 64})
        chord.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8)100), 0);
    render (*processor, chord);

    // One step across layers, voice settings and both effect chains.
    const auto before = processor->snapshotParams();
    setParam (*processor, "l2_layer_enable", 1.0f);
    setParam (*processor, "voice_mode", 2.0f);
    setParam (*processor, "unison_voices", 8.0f);
    setParam (*processor, "filter_cutoff", 400.0f);
    setParam (*processor, "delay_on", 1.0f);
    setParam (*processor, "m_reverb_on", 1.0f);
    setParam (*processor, "m_mono", 1.0f);
    processor->pushSnapshotDiff (before);
    ASSERT_EQ (processor->undoHistory.undoStack.size(), 1u);

    for (int block = 0; block < 4; ++block)
        render (*processor);

    juce::AudioBuffer<float> audio (2, blockSize);
    juce::MidiBuffer none;

    for (const bool undo : {true, false})
    {
        SCOPED_TRACE (undo ? "undo" : "redo");
        ASSERT_TRUE (undo ? processor->undo() : processor->redo());

        RealtimeProbe::Counts counts;
        {
            RealtimeProbe::Scope probe;
            processor->processBlock (audio, none);
            counts = probe.counts();
        }

        EXPECT_EQ (counts.allocations, 0);
        EXPECT_EQ (counts.frees, 0);
    }
}
