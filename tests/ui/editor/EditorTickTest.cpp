/*
 * Each test builds an EditorRig, or a processor with an editor from createEditor. It writes the
 * state the audio side would publish: parameters, atomics such as currentBpm, outputPeak and
 * outputClipped, and step patterns. It then calls timerTick directly and reads the result through
 * EditorTestAccess. RepaintRecorder collects the areas each tick invalidates, so the tests can
 * check what was redrawn as well as what is shown. The helpers below wrap parameter writes, colour
 * lookups, access to a layer's step sequencer, and the scaling of the meter's design rectangle
 * into window pixels.
 */
#include "support/LayerTestAccess.h"
#include "support/ProcessorHarness.h"
#include "support/RepaintRecorder.h"
#include "ui/controls/look/OrvaneColors.h"
#include "ui/editor/EditorTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

// The editor's refresh tick, driven by hand: what it copies from the processor into the panel,
// the modified marker against the preset baseline, and that it repaints only what changed.

namespace editor_tick
{
// The value is normalised from 0 to 1. Callers holding a plain value convert it first with the
// parameter's convertTo0to1, as the tempo case does with 100 BPM.
void setNormalised (EditorRig& rig, const juce::String& id, float value)
{
    rig.parameter (id).setValueNotifyingHost (value);
}

juce::Colour colourOf (juce::Component& c, int colourId)
{
    return c.findColour (colourId);
}

// Indexes the processor's layers directly with no bound check, so the layer number must be a valid
// index.
StepSequencer& stepsOf (OrvaneProcessor& processor, int layer)
{
    return processor.layers[(size_t)layer]->getStepSequencer();
}

// The meter's ten segments in design units (676.5 + 3.6 i, 15, 2.6 x 13), in window pixels.
juce::Rectangle<float> meterSegments (const juce::Component& editor)
{
    // The scale is the window width over the design width of 1064. At 1383 wide it is about 1.3,
    // and at 851 it is about 0.8, so the rectangle shrinks or grows with the window.
    const float s = (float)editor.getWidth() / 1064.0f;
    // Nine segment pitches of 3.6 plus the last segment's 2.6 give one span 35 design units wide,
    // covering all ten segments.
    return juce::Rectangle<float> (676.5f, 15.0f, 3.6f * 9.0f + 2.6f, 13.0f) * s;
}
} // namespace editor_tick

TEST (EditorTick, CountsTheSoundingVoicesOfEveryLayer)
{
    auto processor = testing_support::makePreparedProcessor();
    testing_support::setParam (*processor, "aeg_sustain", 1.0f);
    testing_support::setParam (*processor, "l2_layer_enable", 1.0f);
    // The editor is declared after the processor, so it is destroyed first.
    std::unique_ptr<OrvaneEditor> editor{static_cast<OrvaneEditor*> (processor->createEditor())};
    EditorTestAccess a{*editor};

    editor->timerTick();
    EXPECT_EQ (a.voicesLabel().getText(), "Voices: 0");

    juce::MidiBuffer midi;
    for (int note : {60, 64, 67})
        midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), 0);
    testing_support::render (*processor, midi);

    // The expected count is summed from every layer's synth rather than fixed at three, because
    // each enabled layer sounds the chord with its own voices.
    int sounding = 0;
    for (auto& layer : processor->layers)
        sounding += testing_support::countActiveVoices (LayerTestAccess::synth (*layer));
    // Layer index 1 must have voices too; this confirms that enabling l2 adds a second source to
    // the total.
    ASSERT_GT (testing_support::countActiveVoices (LayerTestAccess::synth (*processor->layers[1])), 0);
    editor->timerTick();
    EXPECT_EQ (a.voicesLabel().getText(), "Voices: " + juce::String (sounding));
}

TEST (EditorTick, TempoCaptionAndBoxFollowWhereTheTempoComesFrom)
{
    struct Case
    {
        bool follow, fromHost;
        const char* text;
        float fontHeight;
        juce::Colour colour;
        float alpha;
        bool boxEnabled;
    };
    // The four cases cover the follow switch against whether the tempo currently comes from the
    // host. The box is disabled whenever the host supplies the tempo, but it is dimmed to 0.35
    // only when following is also on.
    const juce::Colour gold (0xFFD4A843), grey = OrvaneColors::TEXT_SECONDARY;
    const Case cases[] = {
        {false, false, "BPM", 9.0f, grey, 1.0f, true},
        {false, true, "BPM", 9.0f, grey, 1.0f, false},
        {true, false, "HOST", 7.6f, gold, 1.0f, true},
        {true, true, "HOST", 7.6f, gold, 0.35f, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.text) + (c.fromHost ? " from host" : " own tempo"));
        EditorRig rig;
        auto& a = rig.access;
        editor_tick::setNormalised (rig, "global_bpm", rig.parameter ("global_bpm").convertTo0to1 (100.0f));
        editor_tick::setNormalised (rig, "bpm_follow_host", c.follow ? 1.0f : 0.0f);
        // The host tempo is 133.5 and the own tempo is 100, so the box value shows which source
        // the tick chose.
        rig.processor.currentBpm.store (133.5);
        rig.processor.bpmFromHost.store (c.fromHost);
        rig.editor->timerTick();

        EXPECT_EQ (a.bpmLabel().getText(), c.text);
        EXPECT_FLOAT_EQ (a.bpmLabel().getFont().getHeight(), c.fontHeight);
        EXPECT_EQ (editor_tick::colourOf (a.bpmLabel(), juce::Label::textColourId), c.colour);
        // A byte step is 1/255, about 0.0039, so 0.35 comes back within the 0.005 tolerance.
        EXPECT_NEAR (a.bpmBox().getAlpha(), c.alpha, 0.005f); // kept as a byte
        EXPECT_NEAR (a.tapButton().getAlpha(), c.alpha, 0.005f);
        EXPECT_EQ (a.bpmBox().isEnabled(), c.boxEnabled);
        EXPECT_DOUBLE_EQ (a.bpmBox().getValue(), c.fromHost ? 133.5 : 100.0);
        // Showing the host tempo in the box never writes it back into global_bpm.
        EXPECT_NEAR (testing_support::plainValue (rig.processor, "global_bpm"), 100.0f, 1e-3f);

        // The host stops supplying the tempo: the box returns to global_bpm once, enabled.
        rig.processor.bpmFromHost.store (false);
        rig.editor->timerTick();
        EXPECT_TRUE (a.bpmBox().isEnabled());
        // Even the cases that showed 133.5 return to the stored 100.
        EXPECT_DOUBLE_EQ (a.bpmBox().getValue(), 100.0);
        EXPECT_FLOAT_EQ (a.bpmBox().getAlpha(), 1.0f);
    }
}

TEST (EditorTick, EffectTabsTakeAnOrderChangedElsewhereButNotDuringADrag)
{
    EditorRig rig;
    auto& a = rig.access;
    const std::array<int, 7> reversed{6, 5, 4, 3, 2, 1, 0}, identity{0, 1, 2, 3, 4, 5, 6};
    rig.processor.setLayerFxOrder (0, reversed);

    // While a drag is in progress, the tick leaves the tabs as they are, so the processor's
    // reversed order is not shown yet.
    a.fxDragActive() = true;
    rig.editor->timerTick();
    EXPECT_EQ (a.fxTabOrderShown(), identity);

    a.fxDragActive() = false;
    rig.editor->timerTick();
    EXPECT_EQ (a.fxTabOrderShown(), reversed);
}

TEST (EditorTick, LayerSwitchesRecolourTheTabsAndMasterSwitchesLightMaster)
{
    EditorRig rig;
    auto& a = rig.access;
    auto& tabB = a.layerTab (1);
    rig.editor->timerTick();
    EXPECT_EQ (editor_tick::colourOf (tabB, juce::TextButton::buttonColourId), juce::Colour (0xFF262320));

    editor_tick::setNormalised (rig, "l2_layer_enable", 1.0f);
    rig.editor->timerTick();
    EXPECT_EQ (editor_tick::colourOf (tabB, juce::TextButton::buttonColourId), juce::Colour (0xFF45392A));
    EXPECT_EQ (editor_tick::colourOf (tabB, juce::TextButton::textColourOffId), juce::Colour (0xFFEADFC6));
    editor_tick::setNormalised (rig, "l2_layer_enable", 0.0f);
    rig.editor->timerTick();
    EXPECT_EQ (editor_tick::colourOf (tabB, juce::TextButton::buttonColourId), juce::Colour (0xFF262320));

    // All seven master switches are cleared first, so each loop pass has exactly one switch on.
    const char* switches[] = {"m_eq_on",    "m_od_on",    "m_dist_on",  "m_chorus_on",
                              "m_vinyl_on", "m_delay_on", "m_reverb_on"};
    for (auto* id : switches)
        editor_tick::setNormalised (rig, id, 0.0f);
    rig.editor->timerTick();
    auto& master = a.masterButton();
    for (auto* id : switches)
    {
        SCOPED_TRACE (id);
        // A layout between (a page or EDIT change) restyles the dark row; MASTER keeps its light.
        editor_tick::setNormalised (rig, id, 1.0f);
        rig.editor->timerTick();
        // resized runs between the tick and the check, so the layout's restyling of the row must
        // not undo MASTER's lit colours.
        rig.editor->resized();
        EXPECT_EQ (editor_tick::colourOf (master, juce::TextButton::buttonColourId),
                   juce::Colour (0xFF45392A));
        EXPECT_EQ (editor_tick::colourOf (master, juce::TextButton::textColourOffId),
                   juce::Colour (0xFFEADFC6));
        editor_tick::setNormalised (rig, id, 0.0f);
        rig.editor->timerTick();
        rig.editor->resized();
        EXPECT_EQ (editor_tick::colourOf (master, juce::TextButton::buttonColourId),
                   juce::Colour (0xFF302C28));
        EXPECT_EQ (editor_tick::colourOf (master, juce::TextButton::textColourOffId),
                   juce::Colour (0xFFD4A843));
    }
}

TEST (EditorTick, AClipHoldsFifteenTicksAndASecondReportRestartsTheHold)
{
    EditorRig rig;
    auto& a = rig.access;
    rig.processor.outputClipped.store (true);
    rig.editor->timerTick();
    // A clip sets the hold to 15 and clears the processor's flag. Each following tick takes one
    // off, so five ticks leave 10.
    EXPECT_EQ (a.clipHoldTicks(), 15);
    EXPECT_FALSE (rig.processor.outputClipped.load()); // the report is taken once

    for (int i = 0; i < 5; ++i)
        rig.editor->timerTick();
    EXPECT_EQ (a.clipHoldTicks(), 10);

    rig.processor.outputClipped.store (true);
    rig.editor->timerTick();
    // A new report restarts the hold at 15 rather than adding to the 10 that remain.
    EXPECT_EQ (a.clipHoldTicks(), 15);
    for (int i = 0; i < 14; ++i)
        rig.editor->timerTick();
    // Fourteen ticks take 15 down to 1. The two further ticks show the hold stops at 0 instead of
    // going negative.
    EXPECT_EQ (a.clipHoldTicks(), 1);
    rig.editor->timerTick();
    rig.editor->timerTick();
    EXPECT_EQ (a.clipHoldTicks(), 0);
}

TEST (EditorTick, APeakThatIsNoNumberCountsAsSilence)
{
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<float>::infinity()})
    {
        SCOPED_TRACE (bad);
        EditorRig rig;
        auto& a = rig.access;
        rig.processor.outputPeak.store (1.0f);
        rig.editor->timerTick();
        // The expectations follow level = 0.8 × previous + 0.2 × peak. Starting from 0 with a peak
        // of 1 gives 0.2.
        EXPECT_FLOAT_EQ (a.outputLevel(), 0.2f);

        rig.processor.outputPeak.store (bad);
        rig.editor->timerTick();
        // The bad peak is treated as 0, so 0.8 × 0.2 = 0.16.
        EXPECT_FLOAT_EQ (a.outputLevel(), 0.16f);

        // The meter goes on moving with the next finite peaks.
        rig.processor.outputPeak.store (1.0f);
        rig.editor->timerTick();
        // The next peak of 1 gives 0.8 × 0.16 + 0.2 = 0.328; the bad value left nothing stuck in
        // the level.
        EXPECT_FLOAT_EQ (a.outputLevel(), 0.8f * 0.16f + 0.2f);
    }
}

TEST (EditorTick, AfterTheSoundEndsTheLevelReachesSilenceAndTheMeterGoesDark)
{
    EditorRig rig;
    auto& a = rig.access;
    // At the design size, the meter's window area matches the design coordinates one to one.
    rig.editor->setSize (1064, 798);
    rig.editor->setVisible (true);
    rig.processor.outputPeak.store (1.0f);
    rig.editor->timerTick();
    rig.processor.outputPeak.store (0.0f);

    // 0.2 decays by 0.8 a tick: below -100 dBFS after 45 ticks, about three seconds.
    RepaintRecorder recorder (*rig.editor);
    int ticks = 0;
    // The cap of 100 ticks makes a level that never reaches zero fail instead of looping forever.
    while (a.outputLevel() > 0.0f && ticks < 100)
    {
        // The recorder is cleared before each tick, so after the loop it holds only the repaints
        // of the tick that reached zero.
        recorder.clear();
        rig.editor->timerTick();
        ++ticks;
    }
    EXPECT_EQ (a.outputLevel(), 0.0f);
    // 0.2 × 0.8^45 is about 8.7e-6, under 1e-5, so the level must snap to zero there. The bound of
    // 50 leaves a few ticks of margin.
    EXPECT_LE (ticks, 50);
    // The tick that reaches silence repaints the meter, which now shows no segment.
    EXPECT_TRUE (recorder.unionOfAreas().contains (rig.editor->outputMeterArea()));
    recorder.clear();
    rig.editor->timerTick();
    // Once the meter is dark, a further silent tick invalidates nothing.
    EXPECT_TRUE (recorder.areas().empty());
}

TEST (EditorTick, WheelsFollowTheProcessorBeyondAHundredthAndSendNoMidi)
{
    auto processor = testing_support::makePreparedProcessor();
    std::unique_ptr<OrvaneEditor> editor{static_cast<OrvaneEditor*> (processor->createEditor())};
    EditorTestAccess a{*editor};

    struct Case
    {
        float pitchFromProcessor, modFromProcessor;
        float pitchShown, modShown;
    };
    // 0.509 is within 0.01 of the shown 0.5, so 0.5 is kept, while 0.52 differs by 0.02 and is
    // taken. Pitch is limited to -1..1 and mod to 0..1, so -1.5 becomes -1, -0.2 becomes 0 and 1.4
    // becomes 1.
    const Case steps[] = {
        {0.5f, 0.3f, 0.5f, 0.3f},     {0.509f, 0.309f, 0.5f, 0.3f}, // within 0.01: kept
        {0.52f, 0.32f, 0.52f, 0.32f}, {-1.5f, -0.2f, -1.0f, 0.0f},  // limited to the wheel's range
        {-1.0f, 1.4f, -1.0f, 1.0f},
    };
    for (const auto& step : steps)
    {
        processor->pitchWheelValue.store (step.pitchFromProcessor);
        processor->modWheelValue.store (step.modFromProcessor);
        editor->timerTick();
        EXPECT_FLOAT_EQ (a.pitchWheelControl().value, step.pitchShown) << step.pitchFromProcessor;
        EXPECT_FLOAT_EQ (a.modWheelControl().value, step.modShown) << step.modFromProcessor;
    }

    testing_support::render (*processor);
    // Layer 0's synth MIDI must hold no pitch bend (status 0xE0) and no controller (0xB0). Moving
    // the wheels from the tick produces no MIDI of its own.
    for (const auto& ev : testing_support::eventsOf (LayerTestAccess::synthMidi (*processor->layers[0])))
        EXPECT_TRUE ((ev.status & 0xF0) != 0xE0 && (ev.status & 0xF0) != 0xB0) << ev;
}

TEST (EditorTick, CycleFollowsTheEditedLayersPatternWithoutWritingIt)
{
    EditorRig rig;
    auto& a = rig.access;
    editor_tick::stepsOf (rig.processor, 0).cycleLength.store (7);
    rig.editor->timerTick();
    EXPECT_DOUBLE_EQ (a.cycleSlider().getValue(), 7.0);

    a.switchLayer (2, false);
    editor_tick::stepsOf (rig.processor, 2).cycleLength.store (5);
    rig.editor->timerTick();
    EXPECT_DOUBLE_EQ (a.cycleSlider().getValue(), 5.0);
    // Showing layer 2's cycle length did not write it into layer 0's sequencer.
    EXPECT_EQ (editor_tick::stepsOf (rig.processor, 0).cycleLength.load(), 7);
    EXPECT_EQ (editor_tick::stepsOf (rig.processor, 2).cycleLength.load(), 5);
}

TEST (EditorTick, ModifiedMarkerAgainstTheBaseline)
{
    EditorRig rig;
    auto& a = rig.access;
    auto& noteLength = rig.parameter ("arp_note_length"); // continuous: no step to snap to
    const float start = noteLength.getValue();
    // Each nudge moves the parameter by a tiny amount. It then asserts that the stored offset
    // really is that amount within 1e-7, so float rounding cannot silently turn a case into no
    // change.
    const auto nudge = [&noteLength, start] (float by)
    {
        return [&noteLength, start, by] (EditorRig&)
        {
            noteLength.setValueNotifyingHost (start + by);
            ASSERT_NEAR (noteLength.getValue() - start, by, 1e-7f);
        };
    };
    const auto editStep = [] (int layer, int step, int field)
    {
        return [=] (EditorRig& r)
        {
            auto& cell = editor_tick::stepsOf (r.processor, layer).steps[(size_t)step];
            std::atomic<std::uint8_t>* fields[] = {&cell.on, &cell.vel, &cell.len, &cell.tie, &cell.ch};
            auto& f = *fields[field];
            // Velocity is lowered by one, so 0 wraps to 255 in the byte. The other fields flip
            // their lowest bit.
            f.store (field == 1 ? (std::uint8_t) (f.load() - 1) : (std::uint8_t) (f.load() ^ 1));
        };
    };

    struct Case
    {
        const char* what;
        std::function<void (EditorRig&)> prepare, change;
        bool modified;
    };
    const std::function<void (EditorRig&)> nothing = [] (EditorRig&) {};
    // The two nudges show that the comparison's tolerance lies between 5e-7 and 2e-6. Switching to
    // a layer already enabled does not mark the preset, but switching to layer 3 with true turns
    // that layer on, which does.
    const Case cases[] = {
        {"a value moved by 5e-7", nothing, nudge (5e-7f), false},
        {"a value moved by 2e-6", nothing, nudge (2e-6f), true},
        {"step on", nothing, editStep (1, 3, 0), true},
        {"step velocity", nothing, editStep (0, 0, 1), true},
        {"step length", nothing, editStep (2, 31, 2), true},
        {"step tie", nothing, editStep (3, 7, 3), true},
        {"step chord", nothing, editStep (0, 12, 4), true},
        {"cycle length", nothing,
         [] (EditorRig& r) { editor_tick::stepsOf (r.processor, 3).cycleLength.store (9); }, true},
        {"a layer's order", nothing,
         [] (EditorRig& r) {
             r.processor.setLayerFxOrder (2, {1, 0, 2, 3, 4, 5, 6});
         },
         true},
        {"the master order", nothing,
         [] (EditorRig& r) {
             r.processor.masterFxOrder.store (PackedFxOrder::encode ({6, 0, 1, 2, 3, 4, 5}));
         },
         true},
        {"a switch to a layer that is on",
         [] (EditorRig& r) { editor_tick::setNormalised (r, "l2_layer_enable", 1.0f); },
         [] (EditorRig& r) { r.access.switchLayer (1, true); }, false},
        {"a switch that turns a layer on", nothing, [] (EditorRig& r) { r.access.switchLayer (3, true); },
         true},
    };
    // All cases share one rig. Re-capturing the baseline after each case's preparation keeps
    // earlier cases' edits from counting as modifications.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.prepare (rig);
        a.capturePresetBaseline ("Pad");
        rig.editor->timerTick();
        ASSERT_FALSE (a.presetModified());
        ASSERT_EQ (a.presetNameLabel().getText(), "Pad");

        c.change (rig);
        rig.editor->timerTick();
        EXPECT_EQ (a.presetModified(), c.modified);
        // A modification appends " *" to the baseline name.
        EXPECT_EQ (a.presetNameLabel().getText(), c.modified ? "Pad *" : "Pad");
    }

    // A value set back exactly clears the marker.
    a.capturePresetBaseline ("Pad");
    const float before = noteLength.getValue();
    noteLength.setValueNotifyingHost (before + 0.1f);
    rig.editor->timerTick();
    EXPECT_EQ (a.presetNameLabel().getText(), "Pad *");
    noteLength.setValueNotifyingHost (before);
    rig.editor->timerTick();
    EXPECT_EQ (a.presetNameLabel().getText(), "Pad");
}

TEST (EditorTick, NameLabelShowsUntitledAndTheFilePathAsTooltipWhileTheFileExists)
{
    EditorRig rig;
    auto& a = rig.access;
    auto& label = a.presetNameLabel();

    // An empty name is shown as Untitled.
    a.capturePresetBaseline ({});
    EXPECT_EQ (label.getText(), "Untitled");

    // An empty File stands for the built-in Init, so the tooltip falls back to the name.
    a.currentPresetFile() = juce::File(); // the built-in Init
    a.capturePresetBaseline ("Init");
    EXPECT_EQ (label.getTooltip(), "Init");

    juce::TemporaryFile temporary (".orvane");
    const auto file = temporary.getFile();
    ASSERT_TRUE (file.replaceWithText ("<ORVANE_PARAMS/>"));
    a.currentPresetFile() = file;
    a.capturePresetBaseline ("Lead");
    EXPECT_EQ (label.getTooltip(), file.getFullPathName());

    ASSERT_TRUE (file.deleteFile());
    // The file's existence is checked when the baseline is captured. Once the file is deleted, the
    // tooltip reverts to the name.
    a.capturePresetBaseline ("Lead");
    EXPECT_EQ (label.getTooltip(), "Lead");

    // A path to a folder is not taken as a preset file, so the name is shown.
    a.currentPresetFile() = juce::File::getSpecialLocation (juce::File::tempDirectory); // a folder
    a.capturePresetBaseline ("Lead");
    EXPECT_EQ (label.getTooltip(), "Lead");
}

TEST (EditorTick, AnIdleTickRepaintsNothingAndTheMeterRepaintsOnlyItsOwnArea)
{
    // The three sizes are the design size and roughly 1.3 and 0.8 times it, so the meter area is
    // checked at scales above and below one.
    for (auto [width, height] : {std::pair{1064, 798}, std::pair{1383, 1037}, std::pair{851, 638}})
    {
        SCOPED_TRACE (width);
        EditorRig rig;
        rig.editor->setSize (width, height);
        rig.editor->setVisible (true);
        rig.editor->timerTick(); // the first tick applies the state found
        rig.editor->timerTick();
        RepaintRecorder recorder (*rig.editor);

        for (int i = 0; i < 3; ++i)
            rig.editor->timerTick();
        // On failure, the union of whatever was invalidated is printed.
        EXPECT_TRUE (recorder.areas().empty()) << recorder.unionOfAreas().toString();

        const auto meter = editor_tick::meterSegments (*rig.editor);
        const auto expectOnlyTheMeter = [&]
        {
            ASSERT_FALSE (recorder.areas().empty());
            const auto all = recorder.unionOfAreas().toFloat();
            EXPECT_TRUE (all.contains (meter)) << all.toString() << " " << meter.toString();
            // The repainted union must contain the meter and stay within it grown by 3 pixels on
            // each side.
            EXPECT_TRUE (meter.expanded (3.0f).contains (all)) << all.toString() << " " << meter.toString();
            recorder.clear();
        };

        rig.processor.outputPeak.store (1.0f);
        rig.editor->timerTick();
        expectOnlyTheMeter();

        // Feeding the current level L back as the peak gives 0.8L + 0.2L = L, so only the clip
        // lamp changes, and it too must repaint inside the meter area.
        rig.processor.outputPeak.store (rig.access.outputLevel()); // the level holds still
        rig.processor.outputClipped.store (true);
        rig.editor->timerTick();
        expectOnlyTheMeter();
    }
}
