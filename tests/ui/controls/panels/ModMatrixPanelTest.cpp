/*
 * Checks the modulation matrix panel on a live processor's parameters. A host puts the panel in a
 * window-sized component; the tests check the amount knob's percent text both ways, rows rebinding
 * to another layer's IDs, the placement of the centred box and hiding on outside presses, and one
 * golden rendering. Unlike the master effects panel, no geometry is written from outside: the box
 * is placed from the panel's own size.
 */
#include "ui/controls/panels/ModMatrixPanel.h"

#include "support/GoldenFile.h"
#include "ui/controls/ControlsTestSupport.h"
#include "ui/controls/GoldenImage.h"
#include "ui/controls/look/OrvaneLookAndFeel.h"

#include <gtest/gtest.h>

using namespace controls_testing;

namespace
{
// The editor's part: a component of the window's size with the look-and-feel, the panel a
// hidden child over all of it.
struct ModMatrixHost
{
    ModMatrixHost (juce::AudioProcessorValueTreeState& apvts, int width, int height)
        : panel (apvts, nullptr)
    {
        // The look-and-feel and the editor's size are set before the panel is added and given the
        // full bounds.
        editor.setLookAndFeel (&lookAndFeel);
        editor.setSize (width, height);
        editor.addChildComponent (panel);
        panel.setBounds (editor.getLocalBounds());
    }

    // Detaches the look-and-feel before the members are destroyed, so no component still refers to
    // it.
    ~ModMatrixHost() { editor.setLookAndFeel (nullptr); }

    // A layer switch as the editor makes it, for every row.
    void pointRowsAt (const juce::String& prefix)
    {
        for (int k = 0; k < ModMatrixPanel::numRows; ++k)
        {
            auto& row = panel.rows[(size_t)k];
            const auto n = juce::String (k + 1);
            // The old attachment is released before the new one is made, so the slider is never
            // bound to two parameters at once.
            row.amountAttachment.reset();
            // IDs are the prefix, "mod", the 1-based row number and a suffix; with prefix "l3_",
            // row index 1 gives "l3_mod2_src".
            row.source->setParamId (prefix + "mod" + n + "_src");
            row.destination->setParamId (prefix + "mod" + n + "_dest");
            row.amountAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
                panel.apvts, prefix + "mod" + n + "_amt", row.amount->slider);
            // A JUCE slider attachment installs the parameter's own text conversions on the
            // slider, so the percent functions are applied again after it.
            ModMatrixPanel::applyAmtTextFunctions (row.amount->slider);
            // Redraws the shown text with the reapplied format.
            row.amount->slider.updateText();
        }
    }

    OrvaneLookAndFeel lookAndFeel;
    juce::Component editor;
    ModMatrixPanel panel;
};

using ModMatrixPanelTest = ProcessorTest;
} // namespace

TEST_F (ModMatrixPanelTest, AmountReadsAndTakesPercent)
{
    ModMatrixHost host (processor.apvts, 1064, 798);
    auto& slider = host.panel.rows[0].amount->slider;

    struct ToText
    {
        double value;
        const char* text;
    };
    // Rounds to whole percent, so -0.125 gives "-13%", and -0.001 reads "0%" rather than "-0%".
    for (const auto& c : {ToText{-0.125, "-13%"}, ToText{0.125, "13%"}, ToText{0.5, "50%"}, ToText{0.0, "0%"},
                          ToText{-0.001, "0%"}, ToText{1.0, "100%"}})
        EXPECT_EQ (slider.getTextFromValue (c.value), c.text) << c.value;

    struct FromText
    {
        const char* text;
        double value;
    };
    // A sign and a trailing "%" are optional, "250" parses to 2.5 without clamping, and unreadable
    // text gives 0.
    for (const auto& c : {FromText{"+20", 0.2}, FromText{"20%", 0.2}, FromText{"-12.5", -0.125}, FromText{"250", 2.5},
                          FromText{"abc", 0.0}})
        EXPECT_DOUBLE_EQ (slider.getValueFromText (c.text), c.value) << c.text;

    // The clamp happens only when the value is set: 2.5 becomes 1.0, which reads "100%".
    slider.setValue (slider.getValueFromText ("250"), juce::sendNotificationSync);
    EXPECT_EQ (plainValue ("mod1_amt"), 1.0f) << "the slider clamps to its range";
    EXPECT_EQ (host.panel.rows[0].amount->valueText(), "100%");
}

TEST_F (ModMatrixPanelTest, RowsFollowTheLayerTheEditorPointsThemAt)
{
    ModMatrixHost host (processor.apvts, 1064, 798);
    auto& row = host.panel.rows[1];
    EXPECT_EQ (row.source->getParamId(), "mod2_src");
    // displayFor turns a choice index into its shown name.
    EXPECT_EQ (row.source->displayFor (6), "AFTERTOUCH");
    EXPECT_EQ (row.destination->displayFor (16), "LFO2 DEPTH");

    host.pointRowsAt ("l3_");

    // After the rebind, commits and slider moves reach only the "l3_" parameters; the layer-one
    // IDs below keep 0.
    row.source->commitUserValue (0, 7);
    row.destination->commitUserValue (0, 8);
    row.amount->slider.setValue (-0.25, juce::sendNotificationSync);

    EXPECT_EQ (plainValue ("l3_mod2_src"), 7.0f);
    EXPECT_EQ (plainValue ("l3_mod2_dest"), 8.0f);
    EXPECT_FLOAT_EQ (plainValue ("l3_mod2_amt"), -0.25f);
    for (const auto* layerOne : {"mod2_src", "mod2_dest", "mod2_amt"})
        EXPECT_EQ (plainValue (layerOne), 0.0f) << layerOne;
    EXPECT_EQ (row.amount->valueText(), "-25%");
    // The commit wraps its write in a gesture on the rebound parameter.
    EXPECT_EQ (gestures.beginsOf (&parameter ("l3_mod2_src")), 1);
}

TEST_F (ModMatrixPanelTest, FixedBoxSitsInTheMiddleAndPressesOutsideItHide)
{
    ModMatrixHost host (processor.apvts, 851, 638);
    auto& panel = host.panel;
    // The box spans 492 x 348 pixels: ((851 - 492) / 2, (638 - 348) / 2) = (179.5, 145), and the
    // half pixel is dropped.
    EXPECT_EQ (panel.boxOrigin(), juce::Point<int> (179, 145));
    EXPECT_EQ (panel.closeButton.getBounds(), juce::Rectangle<int> (179 + 462, 145 + 8, 22, 18));
    EXPECT_EQ (panel.rows[0].source->getBounds(), juce::Rectangle<int> (195, 194, 142, 20));
    EXPECT_EQ (panel.rows[5].destination->getBounds(), juce::Rectangle<int> (367, 414, 150, 20));
    EXPECT_EQ (panel.rows[5].amount->getBounds(), juce::Rectangle<int> (579, 402, 60, 46));
    EXPECT_TRUE (panel.isAlwaysOnTop());

    host.editor.setSize (852, 639); // odd remainders drop the half pixel
    panel.setBounds (host.editor.getLocalBounds());
    // At 852 x 639 the same sums give (180, 145.5), which becomes (180, 145).
    EXPECT_EQ (panel.boxOrigin(), juce::Point<int> (180, 145));
    host.editor.setSize (851, 638);
    panel.setBounds (host.editor.getLocalBounds());

    struct Case
    {
        const char* where;
        juce::Point<float> at;
        bool staysOpen;
    };
    // The edges are inclusive: 179 to 670 across and 145 to 492 down stay open, and one pixel
    // beyond either edge hides the panel.
    const Case cases[] = {
        {"box background", {300.0f, 160.0f}, true},       {"box top-left pixel", {179.0f, 145.0f}, true},
        {"box bottom-right pixel", {670.0f, 492.0f}, true}, {"left of the box", {178.0f, 300.0f}, false},
        {"right of the box", {671.0f, 300.0f}, false},      {"below the box", {300.0f, 493.0f}, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.where);
        // The panel is reopened before each case, because an outside press leaves it hidden.
        panel.setVisible (true);
        panel.mouseDown (mouseEvent (panel, c.at));
        EXPECT_EQ (panel.isVisible(), c.staysOpen);
    }

    panel.setVisible (true);
    clickButton (panel.closeButton);
    EXPECT_FALSE (panel.isVisible());
}

TEST_F (ModMatrixPanelTest, MatchesTheGoldenScreenshot)
{
    // Only rows one to three are set, so the other rows keep their defaults in the shot.
    setPlainValue ("mod1_src", 1.0f);
    setPlainValue ("mod1_dest", 8.0f);
    setPlainValue ("mod1_amt", 0.45f);
    setPlainValue ("mod2_src", 7.0f);
    setPlainValue ("mod2_dest", 15.0f);
    setPlainValue ("mod2_amt", -0.8f);
    setPlainValue ("mod3_src", 14.0f);
    setPlainValue ("mod3_dest", 2.0f);
    setPlainValue ("mod3_amt", 1.0f);

    ModMatrixHost host (processor.apvts, 1064, 798);
    host.panel.setVisible (true);

    juce::Image image (juce::Image::ARGB, 1064, 798, true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xFFE6DDCD)); // the front panel's light art, as a stand-in
        host.panel.paintEntireComponent (g, false);
    }
    // At 1064 x 798 the regions are already pixels, so they are passed directly rather than scaled
    // from design space.
    golden_testing::expectMatchesGolden (image,
                                         testing_support::goldenFile ("ui/controls/panels/golden/ModMatrixPanel-1064.png"),
                                         "ModMatrixPanelTest.MatchesTheGoldenScreenshot",
                                         {{"the set rows' source and destination captions", {302, 274, 322, 108}},
                                          {"the set rows' amount knobs", {686, 262, 60, 140}}});
}
