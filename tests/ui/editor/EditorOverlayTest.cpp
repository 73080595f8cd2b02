#include "support/RepaintRecorder.h"
#include "ui/controls/look/LookTestSupport.h"
#include "ui/editor/EditorTestAccess.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

#include <functional>

// The rendered overlay's pixels at the design size (the meter, the wave displays, the held keys,
// the fader caps), and the repaints of what it shows: each change repaints its own area only.

namespace
{
juce::Image overlayPixels (EditorRig& rig)
{
    juce::Image image (juce::Image::ARGB, rig.editor->getWidth(), rig.editor->getHeight(), true);
    juce::Graphics g (image);
    rig.access.overlay().paint (g);
    return image;
}

void overlaySetParam (EditorRig& rig, const juce::String& id, float value)
{
    auto& p = rig.parameter (id);
    p.setValueNotifyingHost (p.convertTo0to1 (value));
}

// The pixels of `image` inside `area` with any alpha, as the smallest rectangle holding them.
juce::Rectangle<int> overlayPaintedBounds (const juce::Image& image, juce::Rectangle<int> area)
{
    juce::Rectangle<int> painted;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                painted =
                    painted.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : painted.getUnion ({x, y, 1, 1});
    return painted;
}

// The three wave displays beside the OCT knobs (knob at x 283, 52 wide; rows 80, 208, 337).
juce::Rectangle<float> overlayWaveBox (int vco)
{
    const int rows[] = {80, 208, 337};
    return {283.0f + 52.0f + 16.0f, (float)rows[vco] + 25.0f + 17.0f + 7.0f, 36.0f, 28.0f};
}
} // namespace

TEST (EditorOverlay, MeterLightsLevelSegmentsAboveTheirTenthAndTheClipLampWhileHeld)
{
    EditorRig rig;
    const juce::Colour green{0xFF7FC356}, amber{0xFFE8C245}, red{0xFFE05840};
    struct Case
    {
        float level;
        int clipHold;
        int litLevelSegments; // segments 0 .. n-1 lit
    };
    const Case cases[] = {{0.0f, 0, 0}, {0.05f, 0, 1}, {0.1f, 0, 1}, {0.85f, 0, 9},
                          {1.0f, 0, 9}, {0.0f, 15, 0}, {0.85f, 1, 9}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.level) + " with clip hold " + juce::String (c.clipHold));
        rig.access.outputLevel() = c.level;
        rig.access.clipHoldTicks() = c.clipHold;
        const auto image = overlayPixels (rig);
        for (int i = 0; i < 10; ++i)
        {
            const bool lit = i == 9 ? c.clipHold > 0 : i < c.litLevelSegments;
            const auto colour = i == 9 ? red : (i < 7 ? green : amber);
            // A pixel wholly inside segment i, which spans 676.5 + 3.6 i to 2.6 further.
            const auto pixel = image.getPixelAt ((int)(677.8f + 3.6f * (float)i), 21);
            if (lit)
                EXPECT_TRUE (look_testing::colourNear (pixel, colour, 1)) << "segment " << i;
            else
                EXPECT_TRUE (look_testing::colourNear (pixel, colour.withAlpha ((juce::uint8)0x21), 8))
                    << "segment " << i;
        }
    }
}

TEST (EditorOverlay, DrawsAtTheSmallerQuotientOfTheWindowSize)
{
    EditorRig rig;
    rig.access.outputLevel() = 0.05f;
    struct Size
    {
        int width, height;
        float scale;
    };
    for (const auto size : {Size{1383, 1037, 1037.0f / 798.0f}, Size{1200, 798, 1.0f}})
    {
        SCOPED_TRACE (size.width);
        rig.editor->setSize (size.width, size.height);
        const auto image = overlayPixels (rig);
        // The middles of meter segments 0 (lit) and 1 (unlit).
        const auto at = [&] (float x, float y)
        { return image.getPixelAt ((int)(x * size.scale), (int)(y * size.scale)).getAlpha(); };
        EXPECT_EQ (at (677.8f, 21.5f), 0xFF);
        EXPECT_NEAR (at (681.4f, 21.5f), 0x21, 2);
    }
}

TEST (EditorOverlay, WaveDisplaysDrawTheSelectedWaveOfTheEditedLayer)
{
    EditorRig rig;
    const auto box = overlayWaveBox (0).getSmallestIntegerContainer();
    const auto displayFor = [&] (float wave)
    {
        overlaySetParam (rig, "vco1_wave", wave);
        return overlayPixels (rig).getClippedImage (box).createCopy();
    };

    const auto ramp = displayFor (0.0f);
    EXPECT_TRUE (look_testing::sameImage (displayFor (4.0f), ramp)) << "the alternate saw shows the ramp";
    EXPECT_FALSE (look_testing::sameImage (displayFor (1.0f), ramp));

    // The ramp falls: its trace (the bluest pixel of a column) starts high and ends low.
    const auto traceRow = [&ramp] (int x)
    {
        int best = 0;
        for (int y = 1; y < ramp.getHeight(); ++y)
            if (ramp.getPixelAt (x, y).getBlue() > ramp.getPixelAt (x, best).getBlue())
                best = y;
        return best;
    };
    EXPECT_LT (traceRow (5), 14 - 6);
    EXPECT_GT (traceRow (31), 14 + 6);

    // On layer 2 the display shows "l2_vco1_wave".
    overlaySetParam (rig, "l2_vco1_wave", 1.0f);
    overlaySetParam (rig, "vco1_wave", 0.0f);
    rig.access.switchLayer (1, false);
    EXPECT_FALSE (look_testing::sameImage (overlayPixels (rig).getClippedImage (box).createCopy(), ramp));
}

TEST (EditorOverlay, HeldNotesShadeTheirKeysOfTheArtAndNothingElse)
{
    EditorRig rig;
    auto& state = rig.processor.keyboardState;
    const juce::Rectangle<int> keyRows (0, 720, 1064, 78);
    ASSERT_TRUE (overlayPaintedBounds (overlayPixels (rig), keyRows).isEmpty());

    struct Case
    {
        int note;
        juce::Rectangle<int> band, lower;         // the pixels the key may touch above and below y 764
        juce::Rectangle<int> bandFull, lowerFull; // the pixels it covers wholly
    };
    // Note 60, white key 21 (573.5 to 595.25): below the black keys its full width, above them only
    // up to black key 15 at 586. Note 61: black key 15, 586 to 601, down to 764.
    const Case cases[] = {
        {60, {573, 725, 13, 39}, {573, 764, 23, 34}, {574, 725, 12, 39}, {574, 764, 21, 34}},
        {61, {586, 725, 15, 39}, {}, {586, 725, 15, 39}, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.note);
        state.noteOn (3, c.note, 1.0f); // any channel
        const auto image = overlayPixels (rig);
        state.noteOff (3, c.note, 0.0f);

        for (int y = keyRows.getY(); y < keyRows.getBottom(); ++y)
            for (int x = 0; x < 1064; ++x)
            {
                const bool painted = image.getPixelAt (x, y).getAlpha() != 0;
                const bool mayPaint = c.band.contains (x, y) || c.lower.contains (x, y);
                const bool mustPaint = c.bandFull.contains (x, y) || c.lowerFull.contains (x, y);
                if ((painted && !mayPaint) || (!painted && mustPaint))
                {
                    ADD_FAILURE() << (painted ? "shaded at " : "not shaded at ") << x << ", " << y;
                    return;
                }
            }
        // Darker at the top of the key than at its bottom.
        const auto bottomY = c.lower.isEmpty() ? 763 : 797;
        EXPECT_NEAR (image.getPixelAt (c.bandFull.getX(), 725).getAlpha(), 0x6B, 3);
        EXPECT_NEAR (image.getPixelAt (c.bandFull.getX(), bottomY).getAlpha(), 0x1F, 3);
    }

    // Outside 24 to 95 nothing; with EDIT on nothing at all.
    state.noteOn (1, 23, 1.0f);
    state.noteOn (1, 96, 1.0f);
    EXPECT_TRUE (overlayPaintedBounds (overlayPixels (rig), keyRows).isEmpty());
    state.noteOn (1, 60, 1.0f);
    rig.access.editToggle().setToggleState (true, juce::dontSendNotification);
    EXPECT_TRUE (overlayPaintedBounds (overlayPixels (rig), keyRows).isEmpty());
    state.allNotesOff (0);
}

TEST (EditorOverlay, FaderCapsTravelFortyEightUnitsAndThePictureIsDecodedOnce)
{
    const int decodesBefore = EditorTestAccess::faderCapDecodeCount();
    EditorRig rig;
    auto& slider = rig.access.envFader (0, 0).slider; // FILTER EG A: slider at 820, 102, 34 wide

    // The cap picture's visible part lies within pixels 52 to 131 across and 73 to 146 down, the
    // area the fader's repaint relies on.
    const auto picture = juce::ImageFileFormat::loadFrom (BinaryData::env_fader_cap_png,
                                                          (size_t)BinaryData::env_fader_cap_pngSize);
    ASSERT_EQ (picture.getBounds(), juce::Rectangle<int> (0, 0, 200, 200));
    const auto visible = overlayPaintedBounds (picture, picture.getBounds());
    EXPECT_TRUE (juce::Rectangle<int> (52, 73, 80, 74).contains (visible)) << visible.toString();

    // The column of that fader, below the section caption and above the next envelope's caps.
    const juce::Rectangle<int> column (790, 70, 68, 150);
    slider.setValue (slider.getMinimum());
    const auto atBottom = overlayPaintedBounds (overlayPixels (rig), column);
    slider.setValue (slider.getMaximum());
    const auto atTop = overlayPaintedBounds (overlayPixels (rig), column);

    // The picture at half size with its corner at x = 820 + 17 - 51.75 and y = 102 + 20.875 at the
    // bottom, 102 - 27.375 at the top, each rounded; the shadow under it, not rounded.
    for (auto [bounds, capY] : {std::pair{atBottom, 122.875f}, std::pair{atTop, 74.625f}})
    {
        SCOPED_TRACE (capY);
        const float capX = 785.25f;
        const auto expected = (visible.toFloat() * 0.5f)
                                  .translated (std::round (capX), std::round (capY))
                                  .getUnion ({capX + 38.65f, capY + 36.35f, 27.2f, 15.8f})
                                  .getSmallestIntegerContainer();
        EXPECT_NEAR (bounds.getX(), expected.getX(), 1);
        EXPECT_NEAR (bounds.getRight(), expected.getRight(), 1);
        EXPECT_NEAR (bounds.getY(), expected.getY(), 1);
        EXPECT_NEAR (bounds.getBottom(), expected.getBottom(), 1);
    }

    EditorRig second;
    overlayPixels (second);
    EXPECT_LE (EditorTestAccess::faderCapDecodeCount() - decodesBefore, 1) << "one picture for every editor";
}

TEST (EditorOverlay, EachChangeRepaintsItsOwnAreaOnly)
{
    struct Size
    {
        int width, height;
    };
    for (const auto size : {Size{1064, 798}, Size{1383, 1037}})
    {
        SCOPED_TRACE (juce::String (size.width) + " x " + juce::String (size.height));
        EditorRig rig;
        rig.editor->setSize (size.width, size.height);
        rig.editor->setVisible (true);
        const float s = std::min ((float)size.width / 1064.0f, (float)size.height / 798.0f);
        RepaintRecorder recorder (*rig.editor);

        // Every recorded area must lie inside one of `allowed` and the areas together must cover
        // each of `covered` (all in design units).
        const auto check = [&] (const char* what, std::vector<juce::Rectangle<float>> allowed,
                                std::vector<juce::Rectangle<float>> covered)
        {
            SCOPED_TRACE (what);
            ASSERT_FALSE (recorder.areas().empty());
            for (const auto& area : recorder.areas())
            {
                const bool inside =
                    std::any_of (allowed.begin(), allowed.end(),
                                 [&] (auto a) { return (a * s).expanded (2.0f).contains (area.toFloat()); });
                EXPECT_TRUE (inside) << area.toString();
            }
            juce::RectangleList<int> all;
            for (const auto& area : recorder.areas())
                all.add (area);
            for (const auto& c : covered)
                EXPECT_TRUE (all.containsRectangle (
                    (c * s).getSmallestIntegerContainer().getIntersection (rig.editor->getLocalBounds())))
                    << c.toString();
            recorder.clear();
        };

        // A fader: itself and its cap from the bottom to the top of the travel (cap corner x 785.25,
        // y 122.875 at the bottom and 74.625 at the top; the visible part 26..66 and 36.5..73.5).
        auto& fader = rig.access.envFader (0, 0);
        fader.slider.setValue (fader.slider.getMinimum(), juce::sendNotificationSync);
        recorder.clear();
        fader.slider.setValue (fader.slider.proportionOfLengthToValue (0.5), juce::sendNotificationSync);
        const auto travel = juce::Rectangle<float>::leftTopRightBottom (785.25f + 26.0f, 74.625f + 36.35f,
                                                                        785.25f + 66.0f, 122.875f + 73.5f);
        check ("fader", {fader.getBounds().toFloat(), travel.expanded (1.5f)}, {travel});

        // A wave selector: its buttons and its own display.
        overlaySetParam (rig, "vco2_wave", 2.0f);
        check ("wave",
               {rig.access.waveSelector (1).getBounds().toFloat(), overlayWaveBox (1).expanded (2.0f)},
               {overlayWaveBox (1)});

        // CHARACTER: the knob and the three displays, whose traces it colours.
        rig.access.characterKnob().slider.setValue (0.8, juce::sendNotificationSync);
        check ("CHARACTER",
               {rig.access.characterKnob().getBounds().toFloat(), overlayWaveBox (0).expanded (2.0f),
                overlayWaveBox (1).expanded (2.0f), overlayWaveBox (2).expanded (2.0f)},
               {overlayWaveBox (0), overlayWaveBox (1), overlayWaveBox (2)});

        // A key pressed and released on the keyboard (the framework plays the note, then the
        // keyboard calls back), then a note from elsewhere seen at a tick: the keyboard's area each
        // time; nothing while the held notes stay the same.
        auto& keyboard = rig.access.keyboard();
        auto& state = rig.processor.keyboardState;
        const juce::Rectangle<float> keys (108.0f, 725.0f, 928.0f, 73.0f);
        state.noteOn (1, 60, 1.0f);
        keyboard.onInteraction();
        check ("key press", {keys}, {keys});
        state.noteOff (1, 60, 0.0f);
        keyboard.onInteraction();
        check ("key release", {keys}, {keys});
        keyboard.onInteraction();
        EXPECT_TRUE (recorder.areas().empty()) << "a drag within the key";

        rig.access.refreshHeldKeys();
        EXPECT_TRUE (recorder.areas().empty()) << "held notes unchanged";
        state.noteOn (2, 72, 1.0f);
        rig.access.refreshHeldKeys();
        check ("note from MIDI", {keys}, {keys});
        state.allNotesOff (0);
    }
}
