#include "BenchSupport.h"
#include "processor/OrvaneProcessor.h"
#include "ui/controls/look/OrvaneLookAndFeel.h"
#include "ui/controls/panels/LayerMixerPanel.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

// The layer mixer overlay: a whole paint with its controls at the three window sizes (the
// overlay covers the window, its box stays 848 x 600 in the middle), and one visible meter tick.

namespace
{
OrvaneProcessor& mixerProcessor()
{
    static OrvaneProcessor processor;
    return processor;
}

// A mixer with moving meters, some units on and the look-and-feel installed.
struct MixerRig
{
    explicit MixerRig (int width, int height)
    {
        initialiseJuceOnce();
        BenchPatches::allEffectsOn (mixerProcessor());
        panel.setLookAndFeel (&lookAndFeel);
        panel.setSize (width, height);
        panel.setVisible (true);
        panel.applyMeterFeed ("-6;-12,-3;-20;clip;0");
        for (int i = 0; i < 3; ++i)
            panel.timerCallback();
    }
    ~MixerRig() { panel.setLookAndFeel (nullptr); }

    OrvaneLookAndFeel lookAndFeel;
    LayerMixerPanel panel{mixerProcessor(), nullptr};
};
} // namespace

static void BM_PaintLayerMixer (benchmark::State& state)
{
    const int width = (int)state.range (0), height = (int)state.range (1);
    MixerRig rig (width, height);
    juce::Image target (juce::Image::ARGB, width, height, true);

    for (auto _ : state)
    {
        juce::Graphics g (target);
        g.fillAll (rig.lookAndFeel.windowBackground); // the editor beneath the translucent cover
        rig.panel.paintEntireComponent (g, false);
        benchmark::ClobberMemory();
    }
}
BENCHMARK (BM_PaintLayerMixer)->Args ({851, 638})->Args ({1064, 798})->Args ({1383, 1037})->Unit (benchmark::kMillisecond);

static void BM_LayerMixerTick (benchmark::State& state)
{
    MixerRig rig (1064, 798);
    auto& processor = mixerProcessor();
    float reading = 0.0f;
    rig.panel.meterDebug = false; // readings from the processor, as in use

    for (auto _ : state)
    {
        reading = reading > 0.9f ? 0.1f : reading + 0.01f;
        processor.layerPeak[0][0].store (reading, std::memory_order_relaxed);
        processor.masterPeak[1].store (reading, std::memory_order_relaxed);
        rig.panel.timerCallback();
        benchmark::ClobberMemory();
    }
}
BENCHMARK (BM_LayerMixerTick)->Unit (benchmark::kMicrosecond);
