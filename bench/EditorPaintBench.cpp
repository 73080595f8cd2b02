#include "BenchSupport.h"
#include "processor/OrvaneProcessor.h"
#include "ui/editor/OrvaneEditor.h"
#include "ui/editor/PanelImage.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// A full frame of the editor (its paint and every control over it) and the editor's own paint
// alone, with the panel picture from its cache, without the cache, and with the cache rebuilt, into
// an image at the smallest, the design and the largest window size. The target is one frame at
// 60 Hz, 16 ms, at 1383 x 1037 on one core.

namespace
{
OrvaneProcessor& sharedProcessor()
{
    static OrvaneProcessor processor;
    return processor;
}

enum class Mode
{
    wholeFrame,   // the editor and every control over it
    picture,      // the editor's own paint, the picture from its cache
    uncached,     // the editor's own paint, the full picture scaled at every paint
    rebuildCache, // the editor's own paint after the cache was dropped, as after a resize
};

void paintFrames (benchmark::State& state, Mode mode)
{
    initialiseJuceOnce();
    std::unique_ptr<OrvaneEditor> editor (static_cast<OrvaneEditor*> (sharedProcessor().createEditor()));
    editor->setPanelPictureCached (mode != Mode::uncached);
    editor->setSize ((int)state.range (0), (int)state.range (1));
    PanelImage::get(); // decoded once per process, not per frame

    juce::Image target (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
    for (auto _ : state)
    {
        juce::Graphics g (target);
        if (mode == Mode::rebuildCache)
            editor->setPanelPictureCached (true);
        if (mode == Mode::wholeFrame)
            editor->paintEntireComponent (g, false);
        else
            editor->paint (g);
        benchmark::ClobberMemory();
    }
}
} // namespace

static void BM_PaintEditorFrame (benchmark::State& state)
{
    paintFrames (state, Mode::wholeFrame);
}
BENCHMARK (BM_PaintEditorFrame)
    ->Args ({851, 638})
    ->Args ({1064, 798})
    ->Args ({1383, 1037})
    ->Unit (benchmark::kMillisecond);

// The editor's own paint alone: the background and the panel picture, from its cache.
static void BM_PaintEditorPicture (benchmark::State& state)
{
    paintFrames (state, Mode::picture);
}
BENCHMARK (BM_PaintEditorPicture)
    ->Args ({851, 638})
    ->Args ({1064, 798})
    ->Args ({1383, 1037})
    ->Unit (benchmark::kMillisecond);

// The same without the cache: the full picture scaled into the window at every paint.
static void BM_PaintEditorPictureUncached (benchmark::State& state)
{
    paintFrames (state, Mode::uncached);
}
BENCHMARK (BM_PaintEditorPictureUncached)
    ->Args ({851, 638})
    ->Args ({1064, 798})
    ->Args ({1383, 1037})
    ->Unit (benchmark::kMillisecond);

// A paint that rebuilds the cache first, as the first paint after a resize does.
static void BM_PaintEditorPictureRebuild (benchmark::State& state)
{
    paintFrames (state, Mode::rebuildCache);
}
BENCHMARK (BM_PaintEditorPictureRebuild)
    ->Args ({851, 638})
    ->Args ({1064, 798})
    ->Args ({1383, 1037})
    ->Unit (benchmark::kMillisecond);
