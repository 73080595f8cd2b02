#include "layer/LayerEngine.h"
#include "layer/arp/Arpeggiator.h"

#include <benchmark/benchmark.h>

// The arpeggiator stage alone over one 512-sample block at 48 kHz: an eight-note chord over four
// octaves in "U>D", "1/32" steps with swing and random length, pattern mode with a chord step.
static void BM_ArpeggiatorBlock (benchmark::State& state)
{
    StepSequencer steps;
    steps.steps[3].ch = 1;
    steps.steps[6].tie = 1;

    Arpeggiator arp;
    arp.prepare (48000.0, &steps);
    arp.setSeed (1);

    Arpeggiator::Settings settings;
    settings.enabled = true;
    settings.pattern = Arpeggiator::upDown;
    settings.octaves = 4;
    settings.swing = 0.4f;
    settings.lengthRandom = 0.3f;
    settings.rateBeats = LayerSettings::arpNoteDivisions[11];
    arp.applySettings (settings);

    bool sustainDown = false;
    std::uint16_t sustainedNoteMask[128]{};
    juce::MidiBuffer input, output;
    output.ensureSize (65536);

    for (const int note : {48, 52, 55, 59, 60, 64, 67, 71})
        input.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8)100), 0);

    arp.process (input, 512, output, sustainDown, sustainedNoteMask);
    input.clear();

    for (auto _ : state)
    {
        output.clear();
        arp.process (input, 512, output, sustainDown, sustainedNoteMask);
        benchmark::DoNotOptimize (output.data.getRawDataPointer());
    }

    state.SetItemsProcessed (state.iterations() * 512);
}
BENCHMARK (BM_ArpeggiatorBlock)->Unit (benchmark::kMicrosecond);
