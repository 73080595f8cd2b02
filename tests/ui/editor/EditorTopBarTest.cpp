// The top bar: its look once the editor is built, UNDO and REDO walking the processor's history,
// PANIC, and the current preset chosen at construction.

#include "processor/presets/PresetTestFolder.h"
#include "support/RepaintRecorder.h"
#include "ui/controls/ControlsTestSupport.h"
#include "ui/controls/look/LookHintKeys.h"
#include "ui/editor/EditorTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace topbar_testing
{
// A knob turned by a drag of dy pixels on its slider: one change gesture.
void turnKnob (OrvaneKnob& knob, float dy)
{
    using controls_testing::dragEvent;
    // The drag starts at the slider's centre and moves dy pixels vertically, with press, drag and
    // release all given the same press position. That makes one begin-change/end-change gesture,
    // which the undo history records as one step.
    auto& slider = knob.slider;
    juce::Component& target = slider;
    const auto press = slider.getLocalBounds().getCentre().toFloat();
    const auto to = press + juce::Point<float> (0.0f, dy);
    target.mouseDown (dragEvent (slider, press, press));
    target.mouseDrag (dragEvent (slider, press, to));
    target.mouseUp (dragEvent (slider, press, to));
}

// The processor's whole sound as the saved state holds it: parameters, step patterns, orders.
juce::String savedSound (OrvaneProcessor& processor)
{
    // The whole saved tree as XML text, so comparing two strings compares every parameter, pattern
    // and order at once.
    return processor.stateStore.createSavedTree().toXmlString();
}
} // namespace topbar_testing

TEST (EditorTopBarTest, ButtonsLabelsAndMasterKnobsKeepTheirLookAfterConstruction)
{
    EditorRig rig;
    auto& a = rig.access;
    // Most buttons share this face and white text; PANIC alone has its own colours.
    const juce::Colour face{0xFF302C28}, white{0xFFFFFFFF};

    struct ButtonLook
    {
        juce::String caption;
        juce::Colour face, textOff;
        std::optional<juce::Colour> textOn;
        juce::String componentId;
    };
    // The rows must be in the same order as topBarButtons returns them. PANIC's text-on colour is
    // left unchecked, and an empty componentId means the button has none.
    const ButtonLook looks[] = {
        {"UNDO", face, white, white, {}},
        {"REDO", face, white, white, {}},
        {"PANIC", juce::Colour (0xFF4A2020), juce::Colour (0xFFFF6666), std::nullopt, {}},
        {"SAVE", face, white, white, "SAVE_PRESET"},
        {"LOAD", face, white, white, {}},
        {juce::String::fromUTF8 ("\xe2\x97\x80"), face, white, white, "PREV_PRESET"},
        {juce::String::fromUTF8 ("\xe2\x96\xb6"), face, white, white, "NEXT_PRESET"},
        {"INIT", face, white, white, {}},
    };
    const auto buttons = a.topBarButtons();
    // The count check comes first, so the index loop cannot read past either list.
    ASSERT_EQ (buttons.size(), std::size (looks));
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        const auto& b = *buttons[i];
        const auto& look = looks[i];
        SCOPED_TRACE (look.caption);
        EXPECT_EQ (b.getButtonText(), look.caption);
        EXPECT_EQ (b.findColour (juce::TextButton::buttonColourId), look.face);
        EXPECT_EQ (b.findColour (juce::TextButton::textColourOffId), look.textOff);
        if (look.textOn)
        {
            EXPECT_EQ (b.findColour (juce::TextButton::textColourOnId), *look.textOn);
        }
        EXPECT_EQ (b.getComponentID(), look.componentId);
        EXPECT_TRUE (b.onClick != nullptr);
        EXPECT_EQ (b.getParentComponent(), &a.canvas());
        EXPECT_TRUE (b.isVisible());
    }

    struct LabelLook
    {
        juce::Label* label;
        float height;
        juce::Justification justification;
        float minimumScale;
    };
    // A minimum scale of -1 means that label's horizontal scale is not checked.
    for (const auto& look : {LabelLook{&a.presetNameLabel(), 11.0f, juce::Justification::centred, 0.72f},
                             LabelLook{&a.voicesLabel(), 10.5f, juce::Justification::centredLeft, -1.0f}})
    {
        SCOPED_TRACE (look.height);
        EXPECT_FLOAT_EQ (look.label->getFont().getHeight(), look.height);
        EXPECT_FALSE (look.label->getFont().isBold());
        EXPECT_EQ (look.label->findColour (juce::Label::textColourId), white);
        EXPECT_EQ (look.label->getJustificationType(), look.justification);
        if (look.minimumScale > 0.0f)
        {
            EXPECT_FLOAT_EQ (look.label->getMinimumHorizontalScale(), look.minimumScale);
        }
    }

    // -150 to +150 degrees, a turn further on: JUCE 7 asserts on a negative start.
    const float pi = juce::MathConstants<float>::pi;
    for (auto [knob, indicatorX] : {std::pair{&a.volKnob(), 4.3f}, std::pair{&a.tuneKnob(), 4.0f}})
    {
        SCOPED_TRACE (knob->slider.getName());
        const auto arc = knob->slider.getRotaryParameters();
        // 7π/6 is 210° and 17π/6 is 510°, a 300° sweep, with both angles positive.
        EXPECT_NEAR (arc.startAngleRadians, 7.0f * pi / 6.0f, 1e-5f);
        EXPECT_NEAR (arc.endAngleRadians, 17.0f * pi / 6.0f, 1e-5f);
        EXPECT_TRUE (arc.stopAtEnd);
        EXPECT_EQ (knob->slider.findColour (juce::Slider::textBoxTextColourId), white);
        EXPECT_EQ (knob->label.findColour (juce::Label::textColourId), white);
        EXPECT_FLOAT_EQ (knob->label.getFont().getHeight(), 7.2f);
        EXPECT_FLOAT_EQ (LookHintKeys::renderedIndicatorOffsetX.of (knob->slider), indicatorX);
        EXPECT_FLOAT_EQ (LookHintKeys::renderedIndicatorOffsetY.of (knob->slider), 6.7f);
    }
}

TEST (EditorTopBarTest, UndoAndRedoWalkTheHistoryOfKnobGesturesOneStepAClick)
{
    EditorRig rig;
    auto& a = rig.access;
    auto& p = rig.processor;
    const auto baseSteps = p.undoHistory.undoStack.size();
    // It is set outside any gesture, so it adds no undo step, as the count of exactly three after
    // the turns confirms.
    rig.parameter ("eq_hicut").setValueNotifyingHost (0.5f);

    // Three gestures on three knobs, one of them a global control.
    struct Turn
    {
        OrvaneKnob* knob;
        const char* id;
        float dy;
    };
    const Turn turns[] = {{&a.cutoffKnob(), "filter_cutoff", -40.0f},
                          {&a.characterKnob(), "character", 40.0f},
                          {&a.volKnob(), "master_vol", -30.0f}};
    std::vector<float> before, after;
    for (const auto& t : turns)
    {
        // Each control starts from a known 0.5, and the drag must then move it; a drag that
        // changed nothing would record no step.
        rig.parameter (t.id).setValueNotifyingHost (0.5f); // outside a gesture: no step
        before.push_back (rig.parameter (t.id).getValue());
        topbar_testing::turnKnob (*t.knob, t.dy);
        after.push_back (rig.parameter (t.id).getValue());
        ASSERT_NE (after.back(), before.back()) << t.id;
    }
    // Each gesture adds exactly one step.
    ASSERT_EQ (p.undoHistory.undoStack.size(), baseSteps + 3);

    const auto values = [&]
    {
        std::vector<float> v;
        for (const auto& t : turns)
            v.push_back (rig.parameter (t.id).getValue());
        return v;
    };

    // UNDO restores the last gesture's start value, REDO its end value; the knob follows.
    a.undoButton().onClick();
    // UNDO reverts only the last gesture, master_vol, and leaves the other two at their turned
    // values.
    EXPECT_EQ (values(), (std::vector<float>{after[0], after[1], before[2]}));
    // The slider holds the plain value, so it is converted back to 0..1 before being compared with
    // the recorded start.
    EXPECT_NEAR (rig.parameter ("master_vol").convertTo0to1 ((float)a.volKnob().slider.getValue()), before[2],
                 1e-5f);
    a.redoButton().onClick();
    EXPECT_EQ (values(), after);
    // REDO moves the step back, leaving the undo stack at its earlier size and the redo stack
    // empty.
    EXPECT_EQ (p.undoHistory.undoStack.size(), baseSteps + 3);
    EXPECT_TRUE (p.undoHistory.redoStack.empty());

    // Three clicks walk back over the three steps, one each, and record no step of their own.
    a.undoButton().onClick();
    EXPECT_EQ (values(), (std::vector<float>{after[0], after[1], before[2]}));
    a.undoButton().onClick();
    EXPECT_EQ (values(), (std::vector<float>{after[0], before[1], before[2]}));
    a.undoButton().onClick();
    EXPECT_EQ (values(), before);
    EXPECT_EQ (p.undoHistory.undoStack.size(), baseSteps);
    EXPECT_EQ (p.undoHistory.redoStack.size(), 3u);
    // applyingUndoRedo is back to false after the clicks, so later edits record normally.
    EXPECT_FALSE (p.undoHistory.applyingUndoRedo);

    // A new edit after an UNDO empties the redo stack: REDO then changes nothing.
    a.redoButton().onClick();
    // REDO re-applied the oldest undone gesture, the cutoff, and left the other two at their start
    // values.
    EXPECT_EQ (values(), (std::vector<float>{after[0], before[1], before[2]}));
    // A fresh gesture on the EQ knob clears the redo stack.
    topbar_testing::turnKnob (a.eqKnob (4), 30.0f);
    EXPECT_TRUE (p.undoHistory.redoStack.empty());
    const auto edited = values();
    const auto steps = p.undoHistory.undoStack.size();
    // With nothing to redo, the click changes no value and adds no undo step.
    a.redoButton().onClick();
    EXPECT_EQ (values(), edited);
    EXPECT_EQ (p.undoHistory.undoStack.size(), steps);
}

TEST (EditorTopBarTest, EmptyStacksOnlyRepaintAndEntriesOutsideTheParameterListAreSkipped)
{
    EditorRig rig;
    auto& a = rig.access;
    auto& p = rig.processor;
    p.undoHistory.undoStack.clear();
    p.undoHistory.redoStack.clear();
    rig.editor->setVisible (true); // the framework drops a hidden component's repaints
    RepaintRecorder repaints (*rig.editor);

    const auto sound = topbar_testing::savedSound (p);
    for (auto* button : {&a.undoButton(), &a.redoButton()})
    {
        repaints.clear();
        button->onClick();
        EXPECT_EQ (topbar_testing::savedSound (p), sound) << button->getButtonText();
        EXPECT_TRUE (p.undoHistory.undoStack.empty() && p.undoHistory.redoStack.empty());
        // Even with both stacks empty, each click invalidates the whole editor.
        EXPECT_EQ (repaints.unionOfAreas(), rig.editor->getLocalBounds()) << button->getButtonText();
    }

    // A step whose entries name no parameter around one that does: only that one moves.
    auto& character = rig.parameter ("character");
    const int count = p.getParameters().size();
    character.setValueNotifyingHost (0.8f);
    UndoStep step;
    // Entries hold a parameter index, the value undo applies and the value redo applies. Index -1
    // and one past the last parameter fall outside the list and are skipped.
    step.changes = {{-1, 0.1f, 0.9f}, {character.getParameterIndex(), 0.25f, 0.8f}, {count, 0.1f, 0.9f}};
    p.undoHistory.undoStack.push_back (step);

    a.undoButton().onClick();
    // UNDO applied the entry's undo value, 0.25, only to character.
    EXPECT_FLOAT_EQ (character.getValue(), 0.25f);
    ASSERT_EQ (p.undoHistory.redoStack.size(), 1u);
    // The step moves to the redo stack whole, its skipped entries included.
    EXPECT_EQ (p.undoHistory.redoStack.back().changes.size(), 3u);
    a.redoButton().onClick();
    EXPECT_FLOAT_EQ (character.getValue(), 0.8f);
    EXPECT_EQ (p.undoHistory.undoStack.size(), 1u);
    EXPECT_TRUE (p.undoHistory.redoStack.empty());
}

TEST (EditorTopBarTest, PanicSetsTheProcessorsRequestAndNothingElse)
{
    EditorRig rig;
    auto& a = rig.access;
    auto& p = rig.processor;
    rig.parameter ("filter_cutoff").setValueNotifyingHost (0.5f);
    // A gesture first leaves a step on the undo stack, so the check that PANIC leaves the stack
    // sizes alone compares non-empty history.
    topbar_testing::turnKnob (a.cutoffKnob(), -40.0f);
    const auto sound = topbar_testing::savedSound (p);
    const auto undoSteps = p.undoHistory.undoStack.size(), redoSteps = p.undoHistory.redoStack.size();
    const auto name = a.presetNameLabel().getText();
    ASSERT_FALSE (p.panicRequested.load());

    a.panicButton().onClick();

    EXPECT_TRUE (p.panicRequested.load());
    EXPECT_EQ (topbar_testing::savedSound (p), sound);
    EXPECT_EQ (p.undoHistory.undoStack.size(), undoSteps);
    EXPECT_EQ (p.undoHistory.redoStack.size(), redoSteps);
    EXPECT_EQ (a.presetNameLabel().getText(), name);
    // The baseline name is untouched as well as the shown name.
    EXPECT_EQ (a.baselineName(), name);
}

TEST (EditorTopBarTest, TheCurrentPresetIsTheFirstRowNamedAsTheProcessorsPresetIgnoringCase)
{
    preset_testing::ScopedHome home;
    const auto presets = OrvaneProcessor::getPresetsDirectory();
    // Creates the bank folder if needed and writes a preset whose presetName property is the given
    // name.
    const auto write = [&] (const juce::String& path, const char* name)
    {
        auto file = presets.getChildFile (path);
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (file.replaceWithText (preset_testing::presetText ({{"presetName", name}})));
        return file;
    };
    // In list order: the built-in Init, Factory's "Lead", User's "lead", User's "Pad".
    write ("User/lead.orvane", "lead");
    const auto factoryLead = write ("Factory/Lead.orvane", "Lead");
    write ("User/Pad.orvane", "Pad");

    {
        // A processor still on the Init patch matches the built-in Init row, which has no file.
        EditorRig rig;
        // Index 0 is the built-in Init row, which has an empty File.
        EXPECT_EQ (rig.access.currentPresetIndex(), 0);
        EXPECT_EQ (rig.access.currentPresetFile(), juce::File());
        EXPECT_TRUE (rig.access.presets()[0].isInit);
    }

    OrvaneProcessor processor;
    // "LEAD" matches both Factory's "Lead" and User's "lead" when case is ignored. The first row
    // in list order, Factory's at index 1, wins.
    processor.apvts.state.setProperty ("presetName", "LEAD", nullptr);
    std::unique_ptr<OrvaneEditor> editor (static_cast<OrvaneEditor*> (processor.createEditor()));
    EditorTestAccess a{*editor};

    ASSERT_EQ (a.presets().size(), 4);
    EXPECT_EQ (a.currentPresetIndex(), 1);
    EXPECT_EQ (a.currentPresetFile(), factoryLead);
    // The label shows the processor's stored name as written, not the matched row's spelling.
    EXPECT_EQ (a.presetNameLabel().getText(), "LEAD");

    // The browser is primed with the list and the loaded file.
    auto& browser = a.presetBrowser();
    EXPECT_EQ (browser.loadedPresetPath, factoryLead.getFullPathName());
    ASSERT_EQ (browser.presets.size(), a.presets().size());
    for (int i = 0; i < browser.presets.size(); ++i)
        EXPECT_EQ (browser.presets[i].file, a.presets()[i].file);
    EXPECT_TRUE (browser.bankFolders.contains ("Factory") && browser.bankFolders.contains ("User"));

    // A refresh alone keeps the file and the row, even when a new row takes that place.
    write ("Factory/Bass.orvane", "Bass");
    // Bass sorts ahead of Lead in Factory and takes index 1. The index stays 1, now naming Bass,
    // while the file still points at Lead.
    a.refreshPresetList();
    ASSERT_EQ (a.presets().size(), 5);
    EXPECT_EQ (a.presets()[1].name, "Bass");
    EXPECT_EQ (a.currentPresetIndex(), 1);
    EXPECT_EQ (a.currentPresetFile(), factoryLead);
    // The refresh does not re-prime the browser, which still holds the four rows it was given at
    // construction.
    EXPECT_EQ (browser.presets.size(), 4); // the browser keeps its own copy
}
