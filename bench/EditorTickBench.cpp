#include "BenchSupport.h"
#include "processor/OrvaneProcessor.h"
#include "ui/editor/OrvaneEditor.h"
#include "ui/editor/PanelImage.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The editor's 66 ms refresh tick at rest (nothing changed, so the modified check compares every
// parameter, step and order with the baseline) and with 64 voices sounding on layer 1; target at
// most 100 µs at rest. Then what a meter change costs to draw: the editor painted clipped to the
// meter's repaint area at the largest window, 1383 x 1037; target at most 1 ms.

namespace
{
std::unique_ptr<OrvaneEditor> makeEditor (OrvaneProcessor& processor)
{
    return std::unique_ptr<OrvaneEditor> (static_cast<OrvaneEditor*> (processor.createEditor()));
}

int activeVoices (const OrvaneSynth& synth)
{
    int active = 0;
    for (int i = 0; i < synth.getNumVoices(); ++i)
        if (synth.getVoice (i)->isVoiceActive())
            ++active;
    return active;
}
} // namespace

static void BM_EditorTickIdle (benchmark::State& state)
{
    initialiseJuceOnce();
    OrvaneProcessor processor;
    auto editor = makeEditor (processor);
    editor->timerTick(); // the first tick applies the state found
    for (auto _ : state)
        editor->timerTick();
}
BENCHMARK (BM_EditorTickIdle)->Unit (benchmark::kMicrosecond);

static void BM_EditorTick64Voices (benchmark::State& state)
{
    initialiseJuceOnce();
    OrvaneProcessor processor;
    processor.prepareToPlay (44100.0, 512);
    BenchPatches::apply (processor, BenchPatches::defaultHeld);
    juce::MidiBuffer notes;
    for (int note = 24; note < 24 + 64; ++note)
        notes.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), 0);
    juce::AudioBuffer<float> audio (2, 512);
    audio.clear();
    processor.processBlock (audio, notes);
    if (activeVoices (processor.layers[0]->getSynth()) != 64)
    {
        state.SkipWithError ("64 voices do not sound");
        return;
    }

    auto editor = makeEditor (processor);
    editor->timerTick();
    for (auto _ : state)
        editor->timerTick();
}
BENCHMARK (BM_EditorTick64Voices)->Unit (benchmark::kMicrosecond);

// The editor and its children painted into an image clipped to the meter's repaint area, as the
// window paints after the tick's repaint of the meter.
static void BM_EditorMeterRepaint (benchmark::State& state)
{
    initialiseJuceOnce();
    OrvaneProcessor processor;
    auto editor = makeEditor (processor);
    editor->setSize ((int)state.range (0), (int)state.range (1));
    PanelImage::get(); // decoded once per process
    const auto area = editor->outputMeterArea();

    juce::Image target (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
    {
        juce::Graphics g (target); // the panel picture's cache built once, as by the first frame
        editor->paintEntireComponent (g, false);
    }
    for (auto _ : state)
    {
        juce::Graphics g (target);
        g.reduceClipRegion (area);
        editor->paintEntireComponent (g, false);
        benchmark::ClobberMemory();
    }
    state.counters["area_px"] = (double)area.getWidth() * area.getHeight();
}
BENCHMARK (BM_EditorMeterRepaint)->Args ({1383, 1037})->Unit (benchmark::kMicrosecond);
