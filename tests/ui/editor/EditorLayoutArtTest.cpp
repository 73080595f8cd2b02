#include "ui/controls/knobs/OrvaneKnob.h"
#include "ui/controls/look/LookHintKeys.h"
#include "ui/controls/look/LookTestSupport.h"
#include "ui/editor/EditorLayout.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

// The panel art puts each knob body where the look-and-feel turns that knob's indicator: the
// layout table's pivot against the drawn indicator, for each kind of panel-art knob.

TEST (EditorLayoutArt, KnobBodiesSitWhereTheIndicatorsTurn)
{
    namespace L = EditorLayout;
    struct Case
    {
        const char* name;
        L::ArtKnob knob;
    };
    const Case cases[] = {
        {"VCO 1 PW", {L::inRow (L::vcoPw, L::vcoRowY[0]), L::KnobKind::panel, L::vcoIndicatorX[0][0], 0.0f}},
        {"3>2", {L::fmKnob (2), L::KnobKind::column, L::fmRowIndicatorX[2], 0.0f}},
        {"EG>FRQ", {L::egKnob (0), L::KnobKind::column, L::egRowIndicatorX[0], 0.0f}},
        {"LFO 2 DELAY", {L::lfoKnob (1, 2), L::KnobKind::panel, L::lfoIndicatorX[1][2], 0.0f}},
        {"TUNE", {L::tuneKnob, L::KnobKind::top, L::tuneIndicatorX, L::topIndicatorY}},
    };
    constexpr float zoom = 4.0f;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        OrvaneLookAndFeel look;
        OrvaneKnob knob ("X");
        knob.setLookAndFeel (&look);
        knob.setBounds (c.knob.bounds.rect());
        if (c.knob.kind == L::KnobKind::top)
            knob.slider.setBounds (L::topKnobSlider.rect());
        knob.slider.setRange (0.0, 1.0);
        knob.slider.setValue (0.5); // the indicator points straight up
        LookHintKeys::renderedIndicatorOffsetX.set (knob.slider, c.knob.indicatorX);
        LookHintKeys::renderedIndicatorOffsetY.set (knob.slider, c.knob.indicatorY);

        const auto image = look_testing::paintComponent (knob.slider, zoom);
        const auto coverage = look_testing::measureCoverage (image);
        ASSERT_GT (coverage.total, 0.0);

        const auto pivot = L::knobPivot (c.knob);
        const auto sliderOrigin =
            knob.slider.getBounds().getPosition().toFloat() + c.knob.bounds.rectF().getPosition();
        EXPECT_NEAR (coverage.centroid.x / zoom + sliderOrigin.x, pivot.x, 0.15);
        EXPECT_LT (coverage.centroid.y / zoom + sliderOrigin.y, pivot.y) << "above the pivot";
        EXPECT_GT (coverage.centroid.y / zoom + sliderOrigin.y, pivot.y - pivot.radius) << "within the body";
        knob.setLookAndFeel (nullptr);
    }
}

// VOL and TUNE carry their captions just under the knob, inside the sweep of the scale: the art
// prints no scale mark where the caption's text stands, only the dark top bar.
TEST (EditorLayoutArt, NoScaleMarkUnderTheTopKnobCaptions)
{
    namespace L = EditorLayout;
    const auto art = juce::ImageFileFormat::loadFrom (BinaryData::orvane_design_png,
                                                      (size_t)BinaryData::orvane_design_pngSize);
    ASSERT_TRUE (art.isValid());

    for (const auto& knob : {L::tuneKnob, L::volKnob})
    {
        // The caption's box below the knob's rim (2 units), narrowed to the width of "TUNE" at its
        // size; in image pixels, 2 per unit.
        const auto caption = juce::Rectangle<int> (knob.x + L::topKnobLabel.x, knob.y + L::topKnobLabel.y + 2,
                                                   L::topKnobLabel.w, L::topKnobLabel.h - 2)
                                 .withSizeKeepingCentre (26, L::topKnobLabel.h - 2);
        int brightest = 0;
        for (int y = caption.getY() * 2; y < caption.getBottom() * 2; ++y)
            for (int x = caption.getX() * 2; x < caption.getRight() * 2; ++x)
                brightest = juce::jmax (brightest, (int)(art.getPixelAt (x, y).getBrightness() * 255.0f));
        EXPECT_LT (brightest, 48) << "a mark under the caption at x " << knob.x;
    }
}
