/*
 * Tests the editor's own painting: the EDIT cover over the dark area, the background outside the
 * scaled design rectangle, and the shared PanelImage picture with its retry after a failed decode.
 * It also compares the cached and directly scaled picture, and whole-panel screenshots against
 * golden files. The teardown test builds and destroys fifty editors while a second thread runs
 * processBlock. PanelImageRestorer resets the image source, so a broken picture set in one test
 * does not reach later ones.
 */
#include "support/GoldenFile.h"
#include "ui/controls/GoldenImage.h"
#include "ui/editor/EditorScreenshot.h"
#include "ui/editor/EditorTestAccess.h"
#include "ui/editor/PanelImage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// What the editor paints under its children, the whole front panel against committed
// screenshots, and building and destroying editors while the processor plays.

namespace
{
// The colours the probes compare against: the plain background, and the cover painted over the
// dark area while EDIT is on.
const juce::Colour editorBackground{0xFF1C1B1B};
const juce::Colour editCover{0xFF120F0D};

// The editor's own paint only, without its children.
juce::Image paintEditorOnly (OrvaneEditor& editor)
{
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    juce::Graphics g (image);
    // Calls paint directly, so no child component covers the pixels.
    editor.paint (g);
    return image;
}

// A picture that does not decode, for the editor's image store.
const char brokenPanelPicture[] = "not a PNG";

struct PanelImageRestorer
{
    // useSource with null and 0 returns to the default picture, which the end of the decode test
    // relies on.
    ~PanelImageRestorer() { PanelImage::useSource (nullptr, 0); }
};
} // namespace

TEST (OrvaneEditorPaint, EditCoversTheDarkAreaWithItsEdgeLines)
{
    EditorRig rig;
    rig.access.editToggle().setToggleState (true, juce::dontSendNotification);
    rig.editor->resized();
    const auto image = paintEditorOnly (*rig.editor);

    // The edge lines are translucent, so the expected pixel is the line blended over the cover
    // colour.
    const auto onCover = [] (juce::Colour line) { return editCover.overlaidWith (line); };
    struct Probe
    {
        int x, y;
        juce::Colour expected;
    };
    // With EDIT on the dark area spans x 28 to 1036 and y 579 to 798. The cover extends 3 units
    // outward to x 25 and 1038, with the top line from x 29 to 1034 at y 580 and the bottom line
    // at y 797.
    const Probe probes[] = {
        {25, 650, editCover},
        {1038, 650, editCover},
        {29, 580, onCover (juce::Colour (0x0EFFFFFF))},
        {1034, 580, onCover (juce::Colour (0x0EFFFFFF))},
        {28, 580, editCover},
        {1035, 580, editCover},
        {29, 797, onCover (juce::Colour (0x99000000))},
        {1034, 797, onCover (juce::Colour (0x99000000))},
        {500, 579, editCover},
        {500, 700, editCover},
    };
    for (const auto& p : probes)
        EXPECT_TRUE (look_testing::colourNear (image.getPixelAt (p.x, p.y), p.expected, 1))
            << p.x << ", " << p.y;
    EXPECT_NE (image.getPixelAt (24, 650), editCover)
        << "the cover reaches 3 units beyond the dark area only";

    rig.access.editToggle().setToggleState (false, juce::dontSendNotification);
    rig.editor->resized();
    EXPECT_NE (paintEditorOnly (*rig.editor).getPixelAt (500, 700), editCover) << "no cover with EDIT off";
}

TEST (OrvaneEditorPaint, BackgroundShowsBeyondTheDesignRectangle)
{
    EditorRig rig;
    rig.editor->setSize (1200, 798);
    const auto image = paintEditorOnly (*rig.editor);
    // At 1200 by 798 the scale stays 1.0, so the design rectangle ends at x 1064 and everything to
    // its right is plain background.
    EXPECT_EQ (image.getPixelAt (1100, 400), editorBackground);
    EXPECT_EQ (image.getPixelAt (1199, 797), editorBackground);
    EXPECT_NE (image.getPixelAt (500, 400), editorBackground) << "the panel picture";
}

TEST (OrvaneEditorPaint, EditorsShareOneDecodeAndABrokenPictureIsTriedAgain)
{
    PanelImageRestorer restore;
    {
        EditorRig first, second;
        // The two editors together may decode the picture at most once, and not at all if it was
        // already decoded earlier.
        const int decodes = PanelImage::decodeCount();
        paintEditorOnly (*first.editor);
        paintEditorOnly (*second.editor);
        EXPECT_LE (PanelImage::decodeCount() - decodes, 1);
        EXPECT_TRUE (PanelImage::get().isValid());
        // The picture is twice the design size.
        EXPECT_EQ (PanelImage::get().getWidth(), 2128);
        EXPECT_EQ (PanelImage::get().getHeight(), 1596);
    }

    EditorRig rig;
    // A picture that fails to decode leaves only background, and the failure is not remembered, so
    // every paint tries again.
    PanelImage::useSource (brokenPanelPicture, sizeof (brokenPanelPicture));
    const int decodes = PanelImage::decodeCount();
    EXPECT_EQ (paintEditorOnly (*rig.editor).getPixelAt (500, 400), editorBackground);
    EXPECT_EQ (PanelImage::decodeCount(), decodes + 1);
    paintEditorOnly (*rig.editor);
    EXPECT_EQ (PanelImage::decodeCount(), decodes + 2) << "decoded again at the next paint";

    PanelImage::useSource (nullptr, 0);
    EXPECT_NE (paintEditorOnly (*rig.editor).getPixelAt (500, 400), editorBackground);
}

TEST (OrvaneEditorPaint, TheCachedPictureEqualsTheScaledOne)
{
    EditorRig rig;
    struct Case
    {
        int width, height;
    };
    for (const auto c : {Case{1064, 798}, Case{1383, 1037}, Case{851, 638}, Case{1200, 798}})
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        rig.editor->setSize (c.width, c.height);
        // The same size is painted three ways: scaled each time, cached from scratch, and again
        // from that cache; every channel must agree within 1.
        rig.editor->setPanelPictureCached (false);
        const auto scaled = paintEditorOnly (*rig.editor);
        rig.editor->setPanelPictureCached (true);
        const auto cached = paintEditorOnly (*rig.editor);
        const auto again = paintEditorOnly (*rig.editor); // from the cache built by the first paint

        int worst = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                worst = std::max (
                    {worst,
                     look_testing::channelDistance (scaled.getPixelAt (x, y), cached.getPixelAt (x, y)),
                     look_testing::channelDistance (cached.getPixelAt (x, y), again.getPixelAt (x, y))});
        EXPECT_LE (worst, 1);
    }
}

TEST (OrvaneEditorPaint, MatchesTheGoldenScreenshots)
{
    EditorRig rig;
    struct Case
    {
        int width, height;
    };
    for (const auto c : {Case{1064, 798}, Case{1383, 1037}, Case{851, 638}})
    {
        const auto file = "editor-" + juce::String (c.width) + "x" + juce::String (c.height) + ".png";
        SCOPED_TRACE (file);
        rig.editor->setSize (c.width, c.height);
        const auto shown = editor_screenshot::paintAsShown (*rig.editor);
        editor_screenshot::expectInitPanelInks (shown);
        // The version plate's design rectangle is scaled to the screenshot's size before being
        // handed over with the state regions.
        golden_testing::expectMatchesGolden (
            shown, testing_support::goldenFile ("ui/editor/golden/" + file), "OrvaneEditorPaint.*",
            editor_screenshot::stateRegions (
                shown, {golden_testing::designRegion ("version plate", {938, 52, 90, 13},
                                                      editor_screenshot::scaleOf (shown))}));
    }
}

TEST (OrvaneEditorTeardown, BuildsAndDestroysWhileTheProcessorPlays)
{
    OrvaneProcessor processor;
    processor.prepareToPlay (44100.0, 512);
    std::atomic<bool> running{true};
    std::atomic<int> blocks{0};
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;
            // The note-on goes only into the first block; clearing the buffer after each call
            // leaves later blocks without MIDI.
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
            while (running.load())
            {
                processor.processBlock (buffer, midi);
                midi.clear();
                blocks.fetch_add (1);
            }
        });

    for (int round = 0; round < 50; ++round)
    {
        std::unique_ptr<OrvaneEditor> editor (static_cast<OrvaneEditor*> (processor.createEditor()));
        // Alternates +3 and -3, so every editor changes a bound parameter while the audio thread
        // runs.
        EditorTestAccess{*editor}.eqKnob (1).slider.setValue (round % 2 == 0 ? 3.0 : -3.0);
    }

    running = false;
    audio.join();
    // Shows that processBlock ran at least once on the audio thread.
    EXPECT_GT (blocks.load(), 0);
}
