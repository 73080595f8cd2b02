/*
 * Each test builds an editor over a processor, drives one control through EditorTestAccess, and
 * reads the result back from the processor's parameter tree or from the MIDI it renders. Values
 * are set and read in each parameter's own range, not the normalised 0..1 range. Several tests end
 * by undoing everything and counting the steps, which shows how many undoable transactions a
 * gesture made.
 */
#include "support/LayerTestAccess.h"
#include "support/ProcessorHarness.h"
#include "ui/controls/ControlsTestSupport.h"
#include "ui/editor/EditorTestAccess.h"

#include <gtest/gtest.h>

// The section pickers and selectors the editor builds, and the performance controls: TAP on a
// clock the test sets, the wheels' MIDI, the tempo caption's click, the keyboard's range.

namespace
{
// Reads the raw atomic value, which is in the parameter's own range, so a wave index compares
// against 4.0f rather than its normalised position.
float sectionsParamValue (EditorRig& rig, const juce::String& id)
{
    return rig.processor.apvts.getRawParameterValue (id)->load();
}

// Takes a value in the parameter's own range. convertTo0to1 maps it to the normalised value that
// setValueNotifyingHost expects, so 100.0f for global_bpm lands on 100 BPM.
void sectionsSetParam (EditorRig& rig, const juce::String& id, float value)
{
    auto& p = rig.parameter (id);
    p.setValueNotifyingHost (p.convertTo0to1 (value));
}

// Calls undo until it returns false and counts the successes, so 2 means exactly two transactions
// were in the history. Afterwards nothing is left to undo, so count only once, at the end of a
// check.
int sectionsUndoSteps (OrvaneProcessor& processor)
{
    int steps = 0;
    while (processor.undo())
        ++steps;
    return steps;
}
} // namespace

TEST (OrvaneEditorSections, PickersAndSelectorsShowTheirParameters)
{
    EditorRig rig;
    auto& a = rig.access;
    EXPECT_EQ (a.noiseTypePicker().displayFor (0), "White");
    EXPECT_EQ (a.noiseTypePicker().displayFor (1), "Pink");
    // n is 0-based but the parameter IDs are 1-based: n = 0 checks "lfo1_wave".
    for (int n = 0; n < 2; ++n)
    {
        EXPECT_EQ (a.lfoWavePicker (n).getParamId(), "lfo" + juce::String (n + 1) + "_wave");
        EXPECT_EQ (a.lfoWavePicker (n).displayFor (0), "Sin");
        EXPECT_EQ (a.lfoWavePicker (n).displayFor (6), "Rand");
        EXPECT_EQ (a.lfoNotePicker (n).displayFor (3), "1/4");
        EXPECT_EQ (a.lfoNotePicker (n).displayFor (8), "1/16T");
        EXPECT_EQ (a.lfoNotePicker (n).displayFor (9), "1/32");
    }
    EXPECT_EQ (a.modDestPicker().displayFor (2), "LFO Dep");
    EXPECT_TRUE (a.modDestPicker().headerStyle);
    EXPECT_EQ (a.voiceModeSelector().buttons[3].getButtonText(), "P-UNI");
    EXPECT_TRUE (a.voiceModeSelector().dark);
    EXPECT_EQ (a.glideModeSelector().buttons[1].getButtonText(), "LEG");
    EXPECT_EQ (a.waveSelector (2).paramId, "vco3_wave");
}

TEST (OrvaneEditorSections, WaveSelectorFirstButtonAlternatesTheSawsOneUndoStepPerClick)
{
    EditorRig rig;
    auto& wave = rig.access.waveSelector (1);
    auto& first = wave.buttons[0];
    // The press reaches the selector's own mouseDown first and the button's click second, in that
    // order, as a real press would.
    const auto pressFirst = [&]
    {
        juce::Component& selector = wave;
        selector.mouseDown (
            controls_testing::mouseEvent (first, first.getLocalBounds().getCentre().toFloat()));
        controls_testing::clickButton (first);
    };

    sectionsSetParam (rig, "vco2_wave", 4.0f);
    EXPECT_EQ (first.getButtonText(), "SSAW");
    EXPECT_TRUE (first.getToggleState());
    pressFirst();
    EXPECT_EQ (sectionsParamValue (rig, "vco2_wave"), 0.0f);
    EXPECT_EQ (first.getButtonText(), "SAW+");
    pressFirst();
    EXPECT_EQ (sectionsParamValue (rig, "vco2_wave"), 4.0f);
    EXPECT_EQ (first.getButtonText(), "SSAW");
    // Two presses leave exactly two undoable steps, one per press.
    EXPECT_EQ (sectionsUndoSteps (rig.processor), 2);

    // From any of the indices 1..3, a press of the first button selects index 0, not 4.
    for (float from : {1.0f, 2.0f, 3.0f})
    {
        sectionsSetParam (rig, "vco2_wave", from);
        pressFirst();
        EXPECT_EQ (sectionsParamValue (rig, "vco2_wave"), 0.0f) << from;
    }
}

TEST (OrvaneEditorSections, TapTempoFollowsTheMeanOfTheLastFourIntervals)
{
    struct Case
    {
        std::vector<double> gaps; // between taps, after the first tap
        float bpm;
        int undoSteps;
    };
    // Worked through the expectations: {500} gives 60000 / 500 = 120; 60000 / 100 = 600 is
    // expected as 300 and 60000 / 1999 ≈ 30 as 40, so the tapped tempo is held within 40..300.
    const Case cases[] = {
        {{500}, 120.0f, 1},
        {{500, 500, 500, 500, 400}, 126.3f, 2}, // 60000 / 475, snapped to the 0.1 grid
        {{250}, 240.0f, 1},
        {{100}, 300.0f, 1},
        {{1999}, 40.0f, 1},
        {{2000}, 100.0f, 0},           // a new series: the tempo stays
        {{500, 2000, 1000}, 60.0f, 2}, // the long gap drops the earlier interval
    };
    for (const auto& c : cases)
    {
        EditorRig rig;
        // Starts at 100 BPM so the {2000} case can show the tempo left untouched.
        sectionsSetParam (rig, "global_bpm", 100.0f);
        // The test's clock replaces the real one, so every tap time is exact. The first tap at
        // 1000 ms only opens a series.
        double now = 1000.0;
        rig.access.tapClock() = [&now] { return now; };
        rig.access.tapButton().onClick();
        for (auto gap : c.gaps)
        {
            now += gap;
            rig.access.tapButton().onClick();
        }
        // The gap count and the last gap are streamed so a failure names its case.
        EXPECT_NEAR (sectionsParamValue (rig, "global_bpm"), c.bpm, 1.0e-3f)
            << c.gaps.size() << " " << c.gaps.back();
        EXPECT_EQ (sectionsUndoSteps (rig.processor), c.undoSteps) << c.gaps.size() << " " << c.gaps.back();
    }
}

TEST (OrvaneEditorSections, WheelsSendPitchBendAndModulationOnChannelOne)
{
    auto processor = testing_support::makePreparedProcessor();
    // createEditor returns the base editor type, so it is cast. Declared after the processor, the
    // editor is destroyed before it.
    std::unique_ptr<OrvaneEditor> editor{static_cast<OrvaneEditor*> (processor->createEditor())};
    EditorTestAccess access{*editor};
    using testing_support::Event;
    // Renders one block and keeps only pitch-bend (0xE_) and controller (0xB_) messages from the
    // first layer's synth MIDI. The channel nibble is masked off for the filter, and the exact
    // statuses are checked below.
    const auto received = [&]
    {
        testing_support::render (*processor);
        std::vector<Event> wheelEvents;
        for (const auto& ev : testing_support::eventsOf (LayerTestAccess::synthMidi (*processor->layers[0])))
            if ((ev.status & 0xF0) == 0xE0 || (ev.status & 0xF0) == 0xB0)
                wheelEvents.push_back (ev);
        return wheelEvents;
    };

    access.sendPitchWheel (-1.0f);
    access.sendPitchWheel (0.0f);
    access.sendPitchWheel (1.0f);
    access.sendModWheel (0.5f);
    // The pitch bend's 14-bit value is data1 + 128 × data2: -1 gives 1, 0 gives the centre 8192
    // (0, 64), and 1 gives 16383 (127, 127). A status low nibble of 0 is channel one, and the mod
    // wheel at 0.5 sends controller 1 = 63.
    EXPECT_EQ (received(), (std::vector<Event>{
                               {0, 0xE0, 1, 0}, {0, 0xE0, 0, 64}, {0, 0xE0, 127, 127}, {0, 0xB0, 1, 63}}));

    // Released anywhere, the pitch wheel springs back and sends the centre; the mod wheel stays.
    auto& pitch = access.pitchWheelControl();
    auto& mod = access.modWheelControl();
    // At least 5 px tall, so the top-edge point lies well away from the wheel's rest position.
    ASSERT_GE (pitch.getHeight(), 5);
    ASSERT_GE (mod.getHeight(), 5);
    const juce::Point<float> top{(float)pitch.getWidth() / 2.0f, 0.0f};
    juce::Component& pitchComponent = pitch;
    pitchComponent.mouseDown (controls_testing::mouseEvent (pitch, top));
    pitchComponent.mouseUp (controls_testing::mouseEvent (pitch, top));
    const auto afterPitch = received();
    ASSERT_FALSE (afterPitch.empty());
    EXPECT_EQ (afterPitch.back(), (Event{0, 0xE0, 0, 64}));

    juce::Component& modComponent = mod;
    modComponent.mouseDown (controls_testing::mouseEvent (mod, top));
    (void)received();
    modComponent.mouseUp (controls_testing::mouseEvent (mod, top));
    EXPECT_TRUE (received().empty());
}

TEST (OrvaneEditorSections, ClickOnTheTempoCaptionTogglesTheSourceADragDoesNot)
{
    EditorRig rig;
    auto& label = rig.access.bpmLabel();
    juce::Component& editor = *rig.editor;
    // The point is in the label's own coordinates, and the editor judges the event by its event
    // component.
    const juce::Point<float> centre{5.0f, 5.0f};
    const auto follow = [&] { return sectionsParamValue (rig, "bpm_follow_host") > 0.5f; };

    const bool before = follow();
    editor.mouseUp (controls_testing::mouseEvent (label, centre));
    EXPECT_NE (follow(), before);
    editor.mouseUp (controls_testing::mouseEvent (label, centre));
    EXPECT_EQ (follow(), before);

    // The release lands 30 px right of where the press began and is flagged as a drag, so it must
    // not toggle.
    editor.mouseUp (controls_testing::mouseEvent (label, centre + juce::Point<float> (30.0f, 0.0f),
                                                  juce::ModifierKeys::leftButtonModifier, 1, centre, true));
    EXPECT_EQ (follow(), before);
    // The same release on the TAP button leaves the source alone: only the caption toggles it.
    editor.mouseUp (controls_testing::mouseEvent (rig.access.tapButton(), centre));
    EXPECT_EQ (follow(), before);
}

TEST (OrvaneEditorSections, KeyboardPlaysTwentyFourToNinetyFiveOnChannelOne)
{
    EditorRig rig;
    auto& keyboard = rig.access.keyboard();
    EXPECT_EQ (keyboard.getRangeStart(), 24);
    // 24..95 is 72 keys, six octaves.
    EXPECT_EQ (keyboard.getRangeEnd(), 95);
    EXPECT_EQ (keyboard.getMidiChannel(), 1);
    EXPECT_EQ (keyboard.getOctaveForMiddleC(), 4);
    EXPECT_TRUE (static_cast<bool> (keyboard.onInteraction));
}
