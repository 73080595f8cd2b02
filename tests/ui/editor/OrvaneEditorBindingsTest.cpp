/*
 * Checks, through EditorRig and its access object, how the editor wires its controls to processor
 * parameters. It covers that every slider and button binding has an attachment and names a real
 * parameter, which sliders carry their ID as component ID, and how layer-relative IDs gain their
 * prefix. It also checks what the value boxes show and parse, and that a knob drag lands in the
 * undo history as a single step. Each test builds its own rig, so an active layer or parameter
 * value set in one test does not carry into the next.
 */
#include "ui/controls/ControlsTestSupport.h"
#include "ui/editor/EditorTestAccess.h"

#include <gtest/gtest.h>

#include <set>

// The editor's bindings: which controls drive which parameters, the ID of the edited layer, and
// the text functions installed after each attachment.

namespace
{
// The five IDs that stay unprefixed whatever layer is edited. The first test requires each to be
// bound and exempts them from the per-layer lookups, and LayerParamIdKeepsTheFiveGlobals expects
// layerParamId to return them unchanged.
const juce::StringArray editorPanelGlobals{"master_vol", "master_tune", "transpose", "pitch_bend_range",
                                           "global_bpm"};
} // namespace

TEST (OrvaneEditorBindings, EveryBindingNamesAParameterOnEveryLayer)
{
    EditorRig rig;
    const auto& sliders = rig.access.sliderBindings();
    const auto& buttons = rig.access.buttonBindings();
    // The counts are exact, so adding or removing a bound control means changing these numbers,
    // and every binding must have made exactly one attachment.
    ASSERT_EQ (sliders.size(), 111u);
    ASSERT_EQ (buttons.size(), 22u);
    EXPECT_EQ (rig.access.sliderAttachmentCount(), 111u);
    EXPECT_EQ (rig.access.buttonAttachmentCount(), 22u);

    juce::StringArray ids;
    // Controls are collected by address, so a slider or button bound under two IDs fails insert's
    // second flag.
    std::set<const void*> controls;
    for (const auto& b : sliders)
    {
        ids.add (b.paramId);
        EXPECT_TRUE (controls.insert (b.slider).second) << "bound twice: " << b.paramId;
    }
    for (const auto& [button, id] : buttons)
    {
        ids.add (id);
        EXPECT_TRUE (controls.insert (button).second) << "bound twice: " << id;
    }

    // A misspelt ID would bind nothing, silently; a layer ID must exist on all four layers.
    for (const auto& id : ids)
    {
        EXPECT_NE (rig.processor.apvts.getParameter (id), nullptr) << id;
        // Globals exist only once, so they skip the l2_ to l4_ lookups; the unprefixed ID is the
        // first layer's.
        if (editorPanelGlobals.contains (id))
            continue;
        for (const auto* prefix : {"l2_", "l3_", "l4_"})
            EXPECT_NE (rig.processor.apvts.getParameter (prefix + id), nullptr) << prefix << id;
    }
    // The reverse check: each global must actually be bound by some control, not just be exempted
    // above.
    for (const auto& global : editorPanelGlobals)
        EXPECT_TRUE (ids.contains (global)) << global;
}

TEST (OrvaneEditorBindings, OnlyKnobSlidersCarryTheirParameterId)
{
    EditorRig rig;
    for (const auto& b : rig.access.sliderBindings())
    {
        // The bound slider sits inside a wrapper component, and the wrapper's type decides whether
        // the slider's component ID must equal the parameter ID or stay empty.
        const bool knob = dynamic_cast<OrvaneKnob*> (b.slider->getParentComponent()) != nullptr;
        const bool octave = dynamic_cast<OctaveKnob*> (b.slider->getParentComponent()) != nullptr;
        if (knob || octave) // the octave knobs get theirs from their section
            EXPECT_EQ (b.slider->getComponentID(), b.paramId);
        else
            EXPECT_TRUE (b.slider->getComponentID().isEmpty()) << b.paramId;
    }
}

TEST (OrvaneEditorBindings, LayerParamIdKeepsTheFiveGlobals)
{
    EditorRig rig;
    struct Case
    {
        int layer;
        const char* id;
        const char* expected;
    };
    // Layer indexes are zero-based: layer 2 gives the l3_ prefix and layer 0 no prefix, while the
    // five globals pass through unchanged on any layer.
    const Case cases[] = {
        {0, "filter_cutoff", "filter_cutoff"}, {2, "filter_cutoff", "l3_filter_cutoff"},
        {3, "meg_attack", "l4_meg_attack"},    {1, "eq_on", "l2_eq_on"},
        {2, "master_vol", "master_vol"},       {2, "master_tune", "master_tune"},
        {2, "transpose", "transpose"},         {2, "pitch_bend_range", "pitch_bend_range"},
        {2, "global_bpm", "global_bpm"},
    };
    for (const auto& c : cases)
    {
        rig.access.setActiveLayer (c.layer);
        EXPECT_EQ (rig.editor->layerParamId (c.id), c.expected) << c.layer << " " << c.id;
    }
    rig.access.setActiveLayer (2);
    EXPECT_EQ (rig.editor->layerPrefix(), "l3_");
    rig.access.setActiveLayer (0);
    EXPECT_EQ (rig.editor->layerPrefix(), "");
}

TEST (OrvaneEditorBindings, ValueBoxesShowAndReadWholePercent)
{
    // Values are fractions shown as whole percent, with halves rounded away from zero: 0.125 is
    // 12.5 and shows 13, and -0.125 shows -13.
    const std::pair<double, const char*> shown[] = {
        {1.0, "100"}, {0.5, "50"}, {0.125, "13"}, {-0.125, "-13"}, {0.0, "0"}};
    for (auto [value, text] : shown)
        EXPECT_EQ (OrvaneEditor::panelValueBoxText (value), text) << value;

    EditorRig rig;
    auto& box = rig.access.noisePitchBox();
    auto& pitch = rig.parameter ("noise_pitch");
    // Normalised 1.0 is the parameter's top value, which panelValueBoxText turns into 100.
    pitch.setValueNotifyingHost (1.0f);
    EXPECT_EQ (box.getTextFromValue (box.getValue()), "100") << "the installed text, not the parameter's";

    // Parsing is the inverse of the display: typed percent is divided by 100, fractions survive
    // (12.5 gives 0.125), and unparsable text reads as zero.
    const std::pair<const char*, double> typed[] = {{"37", 0.37}, {"abc", 0.0}, {"12.5", 0.125}};
    for (auto [text, value] : typed)
        EXPECT_NEAR (box.getValueFromText (text), value, 1e-9) << text;
}

TEST (OrvaneEditorBindings, HeaderAndVoiceBoxesShowTheirOwnText)
{
    EXPECT_EQ (OrvaneEditor::bendRangeText (2.0), "2");
    EXPECT_EQ (OrvaneEditor::transposeText (0.0), "0");
    EXPECT_EQ (OrvaneEditor::transposeText (5.0), "+5");
    EXPECT_EQ (OrvaneEditor::transposeText (-12.0), "-12");

    EditorRig rig;
    EXPECT_EQ (rig.access.bendRangeBox().getTextFromValue (2.0), "2");
    EXPECT_EQ (rig.access.transposeBox().getTextFromValue (7.0), "+7");

    struct Case
    {
        int mode;
        double voices;
        const char* text;
    };
    // In voice mode 3 the count maps onto 2, 4 or 8: 3 shows 2, 4 and 6 show 4, and 7 and 16 show
    // 8. Mode 2 shows at least 2, and modes 0 and 1 show the count as given.
    const Case cases[] = {{3, 3, "2"}, {3, 4, "4"}, {3, 6, "4"}, {3, 7, "8"}, {3, 16, "8"},
                          {2, 1, "2"}, {2, 5, "5"}, {0, 1, "1"}, {1, 9, "9"}};
    auto& mode = rig.parameter ("voice_mode");
    for (const auto& c : cases)
    {
        // The choice index is converted to a normalised value first. unisonVoicesText takes only
        // the voice count, so the mode reaches it through the parameter.
        mode.setValueNotifyingHost (mode.convertTo0to1 ((float)c.mode));
        EXPECT_EQ (rig.editor->unisonVoicesText (c.voices), c.text) << c.mode << " " << c.voices;
    }
}

TEST (OrvaneEditorBindings, TurningABoundKnobIsOneUndoStep)
{
    EditorRig rig;
    auto& slider = rig.access.eqKnob (4).slider; // HI CUT
    // Gives the slider an area so that the press point 26, 25 is its centre.
    slider.setBounds (0, 0, 52, 50);
    auto& parameter = rig.parameter ("eq_hicut");
    const auto before = parameter.getValue();
    const auto steps = rig.processor.undoHistory.undoStack.size();

    using controls_testing::dragEvent;
    juce::Component& target = slider;
    const juce::Point<float> press (26.0f, 25.0f);
    // Press, drag 40 pixels down and release: one gesture, which must change the value and leave
    // exactly one new undo transaction holding one change.
    target.mouseDown (dragEvent (slider, press, press));
    target.mouseDrag (dragEvent (slider, press, press + juce::Point<float> (0.0f, 40.0f)));
    target.mouseUp (dragEvent (slider, press, press + juce::Point<float> (0.0f, 40.0f)));

    EXPECT_NE (parameter.getValue(), before);
    ASSERT_EQ (rig.processor.undoHistory.undoStack.size(), steps + 1);
    EXPECT_EQ (rig.processor.undoHistory.undoStack.back().changes.size(), 1u);
}
