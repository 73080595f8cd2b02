/*
 * Measures paint time for the master effects and modulation matrix overlays, with all their
 * children, at three window widths. Each benchmark makes a plain Component as the parent with a
 * local OrvaneLookAndFeel, adds the panel as its child at full size, and lets paintLoop draw a
 * flat fill and then the panel. The master panel also has its layout fields set, then is laid out
 * again and switched to the reverb tab before timing.
 */
#include "BenchSupport.h"
#include "processor/OrvaneProcessor.h"
#include "ui/controls/look/OrvaneLookAndFeel.h"
#include "ui/controls/panels/MasterFxPanel.h"
#include "ui/controls/panels/ModMatrixPanel.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>

// Paint time of the master effects and modulation matrix overlays with all their children, at
// the smallest, the design and the largest window size (argument: window width; the height keeps
// the 4:3 panel). The master panel shows its longest row, the reverb tab in the Shimmer mode.

namespace
{
// One processor serves both overlays. The reverb mode set by the master benchmark stays set for
// every later run in the process.
OrvaneProcessor& panelProcessor()
{
    static OrvaneProcessor processor;
    return processor;
}

// Maps the three registered widths to their heights, for example 851 to 638. Any other width falls
// through to 1037.
int heightFor (int width)
{
    return width == 851 ? 638 : (width == 1064 ? 798 : 1037);
}

void paintLoop (benchmark::State& state, juce::Component& overlay)
{
    // The target matches the overlay's size and no transform is added, since the panel is already
    // laid out at window size.
    juce::Image target (juce::Image::ARGB, overlay.getWidth(), overlay.getHeight(), true);

    for (auto _ : state)
    {
        juce::Graphics g (target);
        // Filling at the start of each pass also overwrites the previous frame, so every pass
        // paints over the same pixels.
        g.fillAll (juce::Colour (0xFFE6DDCD)); // stands in for the editor beneath
        overlay.paintEntireComponent (g, false);
        benchmark::ClobberMemory();
    }
}
} // namespace

static void BM_PaintMasterFxPanel (benchmark::State& state)
{
    initialiseJuceOnce();
    auto& processor = panelProcessor();
    BenchPatches::set (processor, "m_reverb_mode", 5.0f);

    const int width = (int)state.range (0), height = heightFor (width);
    OrvaneLookAndFeel lookAndFeel;
    juce::Component editor;
    editor.setLookAndFeel (&lookAndFeel);
    editor.setSize (width, height);
    {
        // The panel lives in this inner block, so it is destroyed and leaves its parent before the
        // look-and-feel is cleared.
        MasterFxPanel panel (processor.apvts, nullptr);
        // Added hidden and shown only after layout. With no look-and-feel of its own, the child
        // draws with the parent's.
        editor.addChildComponent (panel);
        panel.setBounds (editor.getLocalBounds());
        // Fits the 1064 x 798 design into the window. For example, 851 x 638 gives min (0.7998,
        // 0.7995) = 0.7995.
        panel.scale = std::min ((float)width / 1064.0f, (float)height / 798.0f);
        panel.designWidth = 1064;
        panel.designHeight = 798;
        panel.tabX = 39;
        panel.tabPitch = 123;
        panel.tabY = 629;
        panel.tabHeight = 20;
        panel.contentX = 39;
        panel.contentY = 656;
        panel.frameX = 31;
        panel.frameWidth = 1002;
        // The setBounds call above laid the panel out before these fields were assigned, so layout
        // runs again with them in place.
        panel.resized();
        panel.setVisible (true);
        panel.selectTab (MasterFxPanel::reverbTab);

        paintLoop (state, panel);
    }
    editor.setLookAndFeel (nullptr);
}
BENCHMARK (BM_PaintMasterFxPanel)->Arg (851)->Arg (1064)->Arg (1383)->Unit (benchmark::kMillisecond);

static void BM_PaintModMatrixPanel (benchmark::State& state)
{
    initialiseJuceOnce();
    auto& processor = panelProcessor();

    const int width = (int)state.range (0), height = heightFor (width);
    OrvaneLookAndFeel lookAndFeel;
    juce::Component editor;
    editor.setLookAndFeel (&lookAndFeel);
    editor.setSize (width, height);
    {
        // This panel gets only its bounds; no layout fields are set before painting.
        ModMatrixPanel panel (processor.apvts, nullptr);
        editor.addChildComponent (panel);
        panel.setBounds (editor.getLocalBounds());
        panel.setVisible (true);

        paintLoop (state, panel);
    }
    editor.setLookAndFeel (nullptr);
}
BENCHMARK (BM_PaintModMatrixPanel)->Arg (851)->Arg (1064)->Arg (1383)->Unit (benchmark::kMillisecond);
