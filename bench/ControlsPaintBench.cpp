/*
 * Measures paint time for three controls. Each benchmark builds one control, sizes it and hands it
 * to paintLoop, which repaints it into an offscreen image scaled by windowScale once per
 * iteration. The wave selector and the picker box attach to parameters of the single processor
 * from sharedProcessor, and both borrow a local look-and-feel that they release after the loop.
 */
#include "BenchSupport.h"
#include "processor/OrvaneProcessor.h"
#include "ui/controls/look/OrvaneLookAndFeel.h"
#include "ui/controls/plain/ProphetWheel.h"
#include "ui/controls/selectors/StepPickerBox.h"
#include "ui/controls/selectors/WaveSelector.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

// Paint time of the wheel, a wave selector with one lit lamp and a picker box at the largest
// window's scale: the wheels repaint at every pointer event, the selector and box at every change.

namespace
{
// Scale applied to every paint. For example, the 16 x 50 wheel gets a target of roundToInt (20.8)
// + 1 = 22 by roundToInt (65) + 1 = 66 pixels.
constexpr float windowScale = 1.3f;

void ensureGui()
{
    initialiseJuceOnce();
}

// Built on first call and kept until exit, so both parameter-bound benchmarks share one set of
// parameters instead of constructing a processor each.
OrvaneProcessor& sharedProcessor()
{
    static OrvaneProcessor processor;
    return processor;
}

void paintLoop (benchmark::State& state, juce::Component& component)
{
    juce::Image target (juce::Image::ARGB, juce::roundToInt ((float)component.getWidth() * windowScale) + 1,
                        juce::roundToInt ((float)component.getHeight() * windowScale) + 1, true);

    for (auto _ : state)
    {
        // Each pass starts from transparent pixels, so the time does not depend on what the
        // previous pass left.
        target.clear (target.getBounds());
        juce::Graphics g (target);
        g.addTransform (juce::AffineTransform::scale (windowScale));
        component.paintEntireComponent (g, false);
        // Keeps the writes into target from being optimised away as unused.
        benchmark::ClobberMemory();
    }
}
} // namespace

static void BM_PaintWheel (benchmark::State& state)
{
    ensureGui();
    ProphetWheel wheel (true);
    wheel.setSize (16, 50);
    wheel.setValue (0.37f);
    paintLoop (state, wheel);
}
BENCHMARK (BM_PaintWheel)->Unit (benchmark::kMicrosecond);

static void BM_PaintWaveSelectorOneLamp (benchmark::State& state)
{
    ensureGui();
    OrvaneLookAndFeel lookAndFeel;
    WaveSelector selector (sharedProcessor().apvts, "vco1_wave", nullptr);
    selector.setLookAndFeel (&lookAndFeel);
    selector.setSize (200, 22);
    paintLoop (state, selector);
    // Clears the selector's reference to the local look-and-feel before the function's locals are
    // destroyed.
    selector.setLookAndFeel (nullptr);
}
BENCHMARK (BM_PaintWaveSelectorOneLamp)->Unit (benchmark::kMicrosecond);

static void BM_PaintPickerBox (benchmark::State& state)
{
    ensureGui();
    OrvaneLookAndFeel lookAndFeel;
    StepPickerBox box (sharedProcessor().apvts, "arp_octaves", 1, 4, "OCT", {}, true, true, nullptr);
    box.setLookAndFeel (&lookAndFeel);
    box.setSize (80, 20);
    paintLoop (state, box);
    box.setLookAndFeel (nullptr);
}
BENCHMARK (BM_PaintPickerBox)->Unit (benchmark::kMicrosecond);
