#include "BenchSupport.h"
#include "processor/OrvaneProcessor.h"
#include "ui/editor/OrvaneEditor.h"
#include "ui/editor/PanelImage.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// A full frame of the editor (its paint and every control over it) and the editor's own paint
// alone, into an image at the smallest, the design and the largest window size. The target is one
// frame at 60 Hz, 16 ms, at 1383 x 1037 on one core.

namespace
{
OrvaneProcessor& sharedProcessor()
{
    static OrvaneProcessor processor;
    return processor;
}

void paintFrames (benchmark::State& state, bool wholeFrame)
{
    initialiseJuceOnce();
    std::unique_ptr<juce::AudioProcessorEditor> editor (sharedProcessor().createEditor());
    editor->setSize ((int)state.range (0), (int)state.range (1));
    PanelImage::get(); // decoded once per process, not per frame

    juce::Image target (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
    for (auto _ : state)
    {
        juce::Graphics g (target);
        if (wholeFrame)
            editor->paintEntireComponent (g, false);
        else
            editor->paint (g);
        benchmark::ClobberMemory();
    }
}
} // namespace

static void BM_PaintEditorFrame (benchmark::State& state)
{
    paintFrames (state, true);
}
BENCHMARK (BM_PaintEditorFrame)
    ->Args ({851, 638})
    ->Args ({1064, 798})
    ->Args ({1383, 1037})
    ->Unit (benchmark::kMillisecond);

// The editor's own paint alone: the background and the panel picture scaled into the window.
static void BM_PaintEditorPicture (benchmark::State& state)
{
    paintFrames (state, false);
}
BENCHMARK (BM_PaintEditorPicture)
    ->Args ({851, 638})
    ->Args ({1064, 798})
    ->Args ({1383, 1037})
    ->Unit (benchmark::kMillisecond);
