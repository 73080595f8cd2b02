#include "BenchSupport.h"
#include "ui/controls/panels/StepGrid.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

// Paint time of the step grid at the front panel's size (986 x 108) with a full random pattern and
// the playhead lit, at scale 1 and at the largest window's scale: it repaints every 33 ms.

static void BM_PaintStepGrid (benchmark::State& state)
{
    initialiseJuceOnce();
    const float scale = (float)state.range (0) / 10.0f;

    StepSequencer steps;
    juce::Random seeded (43);
    steps.randomize (seeded);
    steps.cycleLength = 24;
    steps.playheadStep = 4;

    StepGrid grid (steps);
    grid.stopTimer();
    grid.setSize (986, 108);
    grid.arpEnabled = true;

    juce::Image target (juce::Image::ARGB, juce::roundToInt (986.0f * scale) + 1,
                        juce::roundToInt (108.0f * scale) + 1, true);

    for (auto _ : state)
    {
        target.clear (target.getBounds());
        juce::Graphics g (target);
        g.addTransform (juce::AffineTransform::scale (scale));
        grid.paintEntireComponent (g, false);
        benchmark::ClobberMemory();
    }
}
BENCHMARK (BM_PaintStepGrid)->Arg (10)->Arg (13)->Unit (benchmark::kMicrosecond);
