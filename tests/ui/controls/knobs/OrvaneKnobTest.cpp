/*
 * Tests OrvaneKnob in several ways: how its height decides whether the label shows and how tall it
 * is, with the label shifted by the slider's rendered label offset hints; the fallback value text;
 * and the label switching between value and caption on hover. It also checks releases on the label
 * that call onLabelClick. Against a real parameter bound through a SliderAttachment, it checks
 * that a double-click's second press starts no gesture and moves nothing, and that a disabled
 * parent blocks dragging. Gesture counts come from the gestures recorder that ProcessorTest
 * provides.
 */
#include "ui/controls/knobs/OrvaneKnob.h"

#include "ui/controls/ControlsTestSupport.h"
#include "ui/controls/OrvaneParamDisplay.h"
#include "ui/controls/look/LookHintKeys.h"

#include <gtest/gtest.h>

using namespace controls_testing;

TEST (OrvaneKnobTest, LayoutByHeightWithTheLabelOffsetOfTheSlider)
{
    struct Case
    {
        int height;
        double offsetX, offsetY;
        bool labelShown;
        juce::Rectangle<int> label, slider;
    };
    // Below 24 pixels the label is hidden with zero height and the slider fills the knob. From 24
    // up to 59 the label is 10 tall, and at 60 it is 12. Offsets are rounded to whole pixels: 1.6
    // gives 2, -1.4 gives -1, and 2.5 and -2.5 give 3 and -3.
    const Case cases[] = {
        {23, 0.0, 0.0, false, {0, 0, 40, 0}, {0, 0, 40, 23}},
        {24, 0.0, 0.0, true, {0, 0, 40, 10}, {0, 10, 40, 14}},
        {59, 1.6, -1.4, true, {2, -1, 40, 10}, {0, 10, 40, 49}},
        {60, 2.5, -2.5, true, {3, -3, 40, 12}, {0, 12, 40, 48}}, // halves away from zero
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.height);
        OrvaneKnob knob ("CUTOFF");
        LookHintKeys::renderedLabelOffsetX.set (knob.slider, c.offsetX);
        LookHintKeys::renderedLabelOffsetY.set (knob.slider, c.offsetY);
        LookHintKeys::renderedLabelOffsetX.set (knob, 9.0); // the knob's own property is not read
        // The text box set here is removed again by the layout: every case expects NoTextBox after
        // setSize.
        knob.slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 50, 16);
        knob.setSize (40, c.height);

        EXPECT_EQ (knob.label.isVisible(), c.labelShown);
        EXPECT_EQ (knob.label.getBounds(), c.label);
        EXPECT_EQ (knob.slider.getBounds(), c.slider);
        EXPECT_EQ (knob.slider.getTextBoxPosition(), juce::Slider::NoTextBox);
    }
}

TEST (OrvaneKnobTest, ValueTextFallsBackToTwoDecimalsOrTheInteger)
{
    struct Case
    {
        double value;
        bool withTextFunction;
        const char* text;
    };
    // With an empty text function, the value shows with two decimals, or as an integer when those
    // decimals round to zero. So 2.004 gives 2, 2.006 gives 2.01, -0.003 gives 0 with no minus
    // sign, and -2.5 keeps -2.50. A non-empty result from the function is used as it stands.
    const Case cases[] = {
        {2.004, false, "2"},    {2.006, false, "2.01"}, {-0.003, false, "0"},
        {-2.5, false, "-2.50"}, {12.0, false, "12"},    {0.38, true, "value 0.38"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        OrvaneKnob knob ("K");
        knob.slider.setRange (-20.0, 20.0);
        // The lambda captures the case by reference. That reference stays valid because each knob
        // is destroyed within its own loop iteration.
        knob.slider.textFromValueFunction = [&c] (double v)
        { return c.withTextFunction ? "value " + juce::String (v, 2) : juce::String(); };
        knob.slider.setValue (c.value, juce::dontSendNotification);
        EXPECT_EQ (knob.valueText(), c.text);
    }
}

TEST (OrvaneKnobTest, LabelShowsTheValueWhileHoveredAndTheCaptionAfter)
{
    OrvaneKnob knob ("DRIVE");
    knob.setSize (50, 60);
    knob.slider.setRange (0.0, 10.0);
    knob.slider.textFromValueFunction = [] (double v) { return juce::String (v, 1) + " dB"; };
    knob.slider.setValue (3.0, juce::dontSendNotification);

    knob.mouseEnter (mouseEvent (knob.slider, {10, 10}));
    EXPECT_TRUE (knob.hovered);
    EXPECT_EQ (knob.label.getText(), "3.0 dB");

    knob.slider.setValue (4.0, juce::dontSendNotification); // from elsewhere: no refresh
    EXPECT_EQ (knob.label.getText(), "3.0 dB");

    // Only a mouse event refreshes the label, so the drag picks up the value 4 set above.
    knob.mouseDrag (dragEvent (knob.slider, {10, 10}, {10, 5}));
    EXPECT_EQ (knob.label.getText(), "4.0 dB");

    knob.mouseExit (mouseEvent (knob.slider, {10, 10}));
    EXPECT_FALSE (knob.hovered);
    EXPECT_EQ (knob.label.getText(), "DRIVE");
}

TEST (OrvaneKnobTest, LabelClicksCallTheActionOnlyWithoutDrag)
{
    OrvaneKnob knob ("LO");
    knob.setSize (50, 60);
    int calls = 0, editorsOpened = 0;
    knob.onLabelClick = [&] { ++calls; };
    knob.slider.onDoubleClick = [&] { ++editorsOpened; };
    const juce::Point<float> at (20, 5);

    // Events reach the knob's mouseUp with either the label or the slider as their source. Only a
    // release from the label that did not drag counts as a click.
    knob.mouseUp (mouseEvent (knob.label, at));
    EXPECT_EQ (calls, 1);

    knob.mouseUp (dragEvent (knob.label, at, {30, 5}));
    EXPECT_EQ (calls, 1) << "a click that drags calls nothing";

    knob.mouseUp (mouseEvent (knob.slider, at));
    EXPECT_EQ (calls, 1) << "a release on the slider is no label click";

    // A double-click on the label: two releases, then the double-click, which opens no editor.
    calls = 0;
    knob.mouseUp (mouseEvent (knob.label, at, juce::ModifierKeys::leftButtonModifier, 1));
    knob.mouseUp (mouseEvent (knob.label, at, juce::ModifierKeys::leftButtonModifier, 2));
    knob.mouseDoubleClick (mouseEvent (knob.label, at, juce::ModifierKeys::leftButtonModifier, 2));
    // Each of the two releases counts as a click, so the double-click calls the action twice.
    EXPECT_EQ (calls, 2);
    EXPECT_EQ (knob.valueEditorBox, nullptr);
}

// The fixture binds the knob's slider to the filter_reso parameter of the ProcessorTest processor.
// It sets the component ID, attaches the slider, then applies the display settings, in the same
// order as bind() in the value editor tests.
class OrvaneKnobGestureTest : public ProcessorTest
{
protected:
    void SetUp() override
    {
        knob.setSize (60, 60);
        knob.slider.setComponentID ("filter_reso");
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
            processor.apvts, "filter_reso", knob.slider);
        OrvaneParamDisplay::apply (knob.slider, "filter_reso");
    }

    OrvaneKnob knob{"RESO"};
    // The attachment is declared after the knob, so it is destroyed first and detaches before the
    // slider goes.
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
};

TEST_F (OrvaneKnobGestureTest, SecondPressStartsNoGestureAndItsDragMovesNothing)
{
    auto& slider = knob.slider;
    auto& reso = parameter ("filter_reso");
    int editorsOpened = 0;
    slider.onDoubleClick = [&] { ++editorsOpened; };
    const juce::Point<float> at (30, 30);
    setPlainValue ("filter_reso", 0.4f); // away from the default, which is 0

    // First click nudges the knob by 25 pixels (a tenth of the 250-pixel range).
    slider.mouseDown (mouseEvent (slider, at));
    slider.mouseDrag (dragEvent (slider, at, {30, 5}));
    slider.mouseUp (dragEvent (slider, at, {30, 5}));
    // 0.4 plus a tenth of the range gives 0.5, which shows that the parameter's range spans 1.
    EXPECT_NEAR (plainValue ("filter_reso"), 0.5f, 1e-3f);
    EXPECT_EQ (gestures.beginsOf (&reso), 1);
    EXPECT_EQ (gestures.endsOf (&reso), 1);

    // The second press of the double-click, dragged: nothing moves, no gesture opens.
    const auto second = mouseEvent (slider, at, juce::ModifierKeys::leftButtonModifier, 2);
    slider.mouseDown (second);
    // ignoreSecondClick is set by the second press and cleared by its release. While it is set,
    // the drag 30 pixels up leaves the value at 0.5.
    EXPECT_TRUE (slider.ignoreSecondClick);
    slider.mouseDrag (mouseEvent (slider, {30, 0}, juce::ModifierKeys::leftButtonModifier, 2, at, true));
    EXPECT_NEAR (plainValue ("filter_reso"), 0.5f, 1e-3f);
    slider.mouseUp (second);
    EXPECT_FALSE (slider.ignoreSecondClick);
    EXPECT_EQ (gestures.totalBegins(), 1);
    EXPECT_EQ (gestures.totalEnds(), 1);

    // The double-click puts back the value from before the first click, without a gesture,
    // then asks for the editor.
    slider.mouseDoubleClick (second);
    EXPECT_FLOAT_EQ (plainValue ("filter_reso"), 0.4f);
    EXPECT_EQ (editorsOpened, 1);
    EXPECT_EQ (gestures.totalBegins(), 1);
}

TEST_F (OrvaneKnobGestureTest, DragsOnlyWhileEveryParentIsEnabled)
{
    juce::Component parent;
    parent.addAndMakeVisible (knob);
    // Only the parent is disabled and the slider itself stays enabled, yet the drag leaves the
    // value at its default of 0.
    parent.setEnabled (false);

    auto& slider = knob.slider;
    const juce::Point<float> at (30, 30);
    slider.mouseDown (mouseEvent (slider, at));
    slider.mouseDrag (dragEvent (slider, at, {30, 5}));
    slider.mouseUp (dragEvent (slider, at, {30, 5}));

    EXPECT_FLOAT_EQ (plainValue ("filter_reso"), 0.0f);
}
