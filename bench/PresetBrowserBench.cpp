#include "BenchSupport.h"
#include "ui/controls/look/OrvaneLookAndFeel.h"
#include "ui/presets/PresetBrowserComponent.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

// The preset browser with 2,000 records in 20 banks, opened at the design size: one keystroke in
// the search box (the refilter with the bank counts and the detail pane), rebuilding the bank
// buttons, and painting the browser with its visible rows. A keystroke and the paint it causes
// should fit in one frame at 60 Hz (16.7 ms).
namespace
{
constexpr int numRecords = 2000;
constexpr int numBanks = 20;

OrvanePresetInfo makeRecord (int i)
{
    static const char* const words[] = {"Warm", "Glass", "Dust", "Bright", "Low",   "Soft", "Wide",  "Pad",
                                        "Lead", "Bass",  "Keys", "Pluck",  "Drone", "Bell", "Brass", "Air"};
    OrvanePresetInfo r;
    r.bank = i % 7 == 0 ? juce::String ("User") : "Bank " + juce::String (i % numBanks);
    r.name = juce::String (words[i % 16]) + " " + words[(i / 16) % 16] + " " + juce::String (i);
    r.category = words[(i * 7) % 16];
    r.tags = juce::String (words[(i * 3) % 16]).toLowerCase() + ", " +
             juce::String (words[(i * 5) % 16]).toLowerCase();
    r.author = "Sound Team";
    r.description =
        "A " + juce::String (words[(i * 11) % 16]).toLowerCase() + " patch for testing the browser.";
    r.file = juce::File ("/presets/" + r.bank + "/" + r.name + ".orvane");
    r.numLayers = 1 + i % 4;
    r.hasArp = i % 5 == 0;
    r.isFavorite = i % 13 == 0;
    r.modificationTimeMs = 1700000000000LL + (std::int64_t) ((i * 7919) % numRecords) * 60000;
    return r;
}

// A browser opened by its owner's sequence over the generated library.
struct OpenBrowser
{
    OpenBrowser()
    {
        initialiseJuceOnce();
        browser.setLookAndFeel (&look);
        browser.setSize (1064, 798);

        juce::StringArray folders;
        for (int b = 0; b < numBanks; ++b)
        {
            folders.add ("Bank " + juce::String (b));
        }
        for (int i = 0; i < numRecords; ++i)
            browser.presets.add (makeRecord (i));
        browser.bankFolders = folders;
        browser.loadedPresetPath = browser.presets[1234].file.getFullPathName();

        browser.refreshBankButtons();
        browser.rebuildFilter();
        browser.armDelete (false);
        browser.currentBank = "All";
        browser.setSearchText ({}, false);
        browser.suppressAudition = true;
        browser.rebuildFilter();
        browser.suppressAudition = false;
        browser.updateBankButtons();
        browser.setVisible (true);
    }

    ~OpenBrowser() { browser.setLookAndFeel (nullptr); }

    // Alternates between two search texts, as typing and deleting one letter does.
    void keystroke (bool longer)
    {
        browser.setSearchText (longer ? "pad" : "pa", true);
    }

    void paintInto (juce::Image& image)
    {
        juce::Graphics g (image);
        browser.paintEntireComponent (g, false);
    }

    OrvaneLookAndFeel look;
    PresetBrowserComponent browser;
};
} // namespace

static void BM_BrowserSearchKeystroke (benchmark::State& state)
{
    OpenBrowser open;
    bool longer = false;
    for (auto _ : state)
    {
        longer = !longer;
        open.keystroke (longer);
        benchmark::DoNotOptimize (open.browser.filteredPresets.size());
    }
}
BENCHMARK (BM_BrowserSearchKeystroke)->Unit (benchmark::kMillisecond);

static void BM_BrowserRefreshBankButtons (benchmark::State& state)
{
    OpenBrowser open;
    for (auto _ : state)
    {
        open.browser.refreshBankButtons();
        benchmark::DoNotOptimize (open.browser.bankButtons.size());
    }
}
BENCHMARK (BM_BrowserRefreshBankButtons)->Unit (benchmark::kMillisecond);

static void BM_BrowserPaint (benchmark::State& state)
{
    OpenBrowser open;
    juce::Image image (juce::Image::ARGB, 1064, 798, true);
    for (auto _ : state)
        open.paintInto (image);
}
BENCHMARK (BM_BrowserPaint)->Unit (benchmark::kMillisecond);

static void BM_BrowserKeystrokeAndPaint (benchmark::State& state)
{
    OpenBrowser open;
    juce::Image image (juce::Image::ARGB, 1064, 798, true);
    bool longer = false;
    for (auto _ : state)
    {
        longer = !longer;
        open.keystroke (longer);
        open.paintInto (image);
    }
}
BENCHMARK (BM_BrowserKeystrokeAndPaint)->Unit (benchmark::kMillisecond);
