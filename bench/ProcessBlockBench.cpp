/*
 * Times one processor rendering the same 512-sample stereo block repeatedly, with layer 2 enabled
 * and four notes held.
 */
#include "BenchSupport.h"
#include "processor/OrvaneProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

// One steady-state audio block: 512 samples at 44.1 kHz, a chord held in two layers.
static void BM_ProcessBlockSteadyState (benchmark::State& state)
{
    initialiseJuceOnce();

    OrvaneProcessor processor;
    processor.apvts.getParameter ("l2_layer_enable")->setValueNotifyingHost (1.0f);
    processor.prepareToPlay (44100.0, 512);

    juce::AudioBuffer<float> audio (2, 512);
    juce::MidiBuffer midi;

    for (const int note : {48, 55, 60, 64})
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8)100), 0);

    // The notes go in through one untimed block. Clearing the MIDI afterwards leaves them held,
    // with no note-off ever sent, and keeps every timed block free of events.
    processor.processBlock (audio, midi);
    midi.clear();

    for (auto _ : state)
    {
        processor.processBlock (audio, midi);
        benchmark::DoNotOptimize (audio.getReadPointer (0));
    }

    // Counting samples as items makes the benchmark report throughput in samples per second.
    state.SetItemsProcessed (state.iterations() * 512);
}
BENCHMARK (BM_ProcessBlockSteadyState)->Unit (benchmark::kMicrosecond);
