#include "support/ProcessorHarness.h"
#include "ui/editor/EditorWindowRig.h"
#include "ui/editor/MatrixChoiceNames.h"

#include <gtest/gtest.h>

// The front panel in a real window, driven by presses, drags and keys as the user gives them:
// every overlay's close and cancel buttons, Escape in the overlays that answer it, the wheels'
// MIDI, effect tabs dragged on a layer, and every value menu landing on the value its item names.

namespace
{
using OpenClose = std::function<juce::Component&(EditorWindowRig&, EditorTestAccess&)>;

juce::Component& mtxButton (EditorWindowRig&, EditorTestAccess& a)
{
    return a.mtxButton();
}
juce::Component& layersButton (EditorWindowRig&, EditorTestAccess& a)
{
    return a.layersButton();
}
juce::Component& masterButton (EditorWindowRig&, EditorTestAccess& a)
{
    return a.masterTextButton();
}
juce::Component& loadButton (EditorWindowRig&, EditorTestAccess& a)
{
    return a.loadButton();
}
juce::Component& saveButton (EditorWindowRig&, EditorTestAccess& a)
{
    return a.savePresetButton();
}
juce::Component& initButton (EditorWindowRig&, EditorTestAccess& a)
{
    return a.initButton();
}
juce::Component& updateHitArea (EditorWindowRig&, EditorTestAccess& a)
{
    return a.updateHitArea();
}

int presetFileCount()
{
    return OrvaneProcessor::getPresetsDirectory().getNumberOfChildFiles (juce::File::findFiles, "*.orvane");
}

struct Overlay
{
    const char* name;
    OpenClose opener;
    std::function<juce::Component&(EditorTestAccess&)> panel;
};

const Overlay kMatrix{"MTX", mtxButton,
                      [] (EditorTestAccess& a) -> juce::Component& { return *a.matrixPanel(); }};
const Overlay kMixer{"LAYERS", layersButton,
                     [] (EditorTestAccess& a) -> juce::Component& { return *a.mixerPanel(); }};
const Overlay kMaster{"MASTER", masterButton,
                      [] (EditorTestAccess& a) -> juce::Component& { return *a.masterPanel(); }};
const Overlay kBrowser{"LOAD", loadButton,
                       [] (EditorTestAccess& a) -> juce::Component& { return a.presetBrowser(); }};
const Overlay kSave{"SAVE", saveButton,
                    [] (EditorTestAccess& a) -> juce::Component& { return *a.savePanel(); }};
const Overlay kInit{"INIT", initButton,
                    [] (EditorTestAccess& a) -> juce::Component& { return *a.initConfirmPanel(); }};
const Overlay kUpdate{"update", updateHitArea,
                      [] (EditorTestAccess& a) -> juce::Component& { return *a.updateCheckPanel(); }};
// The step screen has no close button of its own: EDIT shows it and hides it again.
const Overlay kStepScreen{
    "EDIT", [] (EditorWindowRig&, EditorTestAccess& a) -> juce::Component& { return a.editToggle(); },
    [] (EditorTestAccess& a) -> juce::Component& { return *a.stepGrid(); }};

// An overlay that was open: closed when it is hidden or gone (the save panel lives only while open).
using OpenPanel = juce::Component::SafePointer<juce::Component>;
bool closed (const OpenPanel& panel)
{
    return panel == nullptr || !panel->isVisible();
}

// A sound edit the overlay must not undo or keep: made before it opens (or while it is open, as
// an audition would), and compared when it has closed.
void editCutoff (OrvaneProcessor& processor, float value)
{
    testing_support::setParam (processor, "filter_cutoff", value);
}
float cutoff (OrvaneProcessor& processor)
{
    return testing_support::plainValue (processor, "filter_cutoff");
}
} // namespace

TEST (EditorUserInput, CloseAndCancelButtonsCloseTheirOverlay)
{
    ASSERT_TRUE (controls_testing::haveDisplay());

    struct Case
    {
        Overlay overlay;
        const char* button;
        std::function<juce::Component&(EditorTestAccess&)> close;
        bool revertsAudition = false; // an edit made while open is undone by this button
    };
    const Case cases[] = {
        {kMatrix, "X", [] (EditorTestAccess& a) -> juce::Component& { return a.matrixPanel()->closeButton; }},
        {kMixer, "X", [] (EditorTestAccess& a) -> juce::Component& { return a.mixerPanel()->closeButton; }},
        {kMaster, "X", [] (EditorTestAccess& a) -> juce::Component& { return a.masterPanel()->closeButton; }},
        {kMaster, "MASTER",
         [] (EditorTestAccess& a) -> juce::Component& { return a.masterPanel()->masterButton; }},
        {kBrowser, "X",
         [] (EditorTestAccess& a) -> juce::Component& { return a.presetBrowser().closeButton; }},
        {kBrowser, "CANCEL",
         [] (EditorTestAccess& a) -> juce::Component& { return a.presetBrowser().cancelButton; }, true},
        {kSave, "CANCEL",
         [] (EditorTestAccess& a) -> juce::Component& { return a.savePanel()->cancelButton; }},
        {kInit, "CANCEL",
         [] (EditorTestAccess& a) -> juce::Component& { return a.initConfirmPanel()->cancelButton; }},
        {kUpdate, "CLOSE",
         [] (EditorTestAccess& a) -> juce::Component& { return a.updateCheckPanel()->closeButton; }},
        {kStepScreen, "EDIT", [] (EditorTestAccess& a) -> juce::Component& { return a.editToggle(); }},
    };

    EditorWindowRig rig;
    ASSERT_TRUE (rig.ready());
    auto a = rig.access();
    const int filesBefore = presetFileCount();

    // At the smallest, the design and the largest window size: the panels scale or centre.
    for (int width : {851, 1064, 1383})
        for (const auto& c : cases)
        {
            rig.editor->setSize (width, width * 3 / 4);
            SCOPED_TRACE (juce::String (c.overlay.name) + " " + c.button + " at " + juce::String (width));
            editCutoff (rig.processor, 3000.0f);
            const auto before = rig.processor.snapshotParams();

            rig.click (c.overlay.opener (rig, a));
            const OpenPanel panel (&c.overlay.panel (a));
            ASSERT_TRUE (panel->isShowing());

            if (c.revertsAudition)
                editCutoff (rig.processor, 500.0f);
            rig.click (c.close (a));

            EXPECT_TRUE (closed (panel));
            EXPECT_EQ (rig.processor.snapshotParams(), before);
            EXPECT_EQ (presetFileCount(), filesBefore);
        }
}

TEST (EditorUserInput, EscapeClosesEachOverlayRightAfterItOpens)
{
    ASSERT_TRUE (controls_testing::haveDisplay());

    struct Case
    {
        Overlay overlay;
        bool revertsAudition;
        bool modifiedEscapeIgnored; // the save panel's fields take Escape with any modifier
    };
    const Case cases[] = {
        {kBrowser, true, true}, {kSave, false, false}, {kInit, false, true}, {kUpdate, false, true}};

    EditorWindowRig rig;
    ASSERT_TRUE (rig.ready());
    auto a = rig.access();
    const int filesBefore = presetFileCount();

    // At once, and after the window has handled its pending focus events.
    for (bool afterFocusEvents : {false, true})
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.overlay.name) +
                          (afterFocusEvents ? " after the focus events" : ""));
            editCutoff (rig.processor, 3000.0f);

            rig.click (c.overlay.opener (rig, a));
            const OpenPanel panel (&c.overlay.panel (a));
            ASSERT_TRUE (panel->isShowing());
            if (c.revertsAudition)
                editCutoff (rig.processor, 500.0f);

            if (c.modifiedEscapeIgnored)
            {
                rig.type (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0));
                EXPECT_TRUE (panel->isVisible());
            }
            if (afterFocusEvents)
            {
                // The window's own focus events, handled before the user's next key, leave the
                // keyboard focus in the overlay.
                test_support::dispatchUntil ([] { return false; }, 200);
                EXPECT_TRUE (panel->hasKeyboardFocus (true));
            }
            EXPECT_TRUE (rig.type (juce::KeyPress (juce::KeyPress::escapeKey)));
            test_support::dispatchPendingMessages();

            EXPECT_TRUE (closed (panel));
            EXPECT_EQ (cutoff (rig.processor), 3000.0f);
            EXPECT_EQ (presetFileCount(), filesBefore);
        }
}

TEST (EditorUserInput, WheelsDraggedSendTheirMidi)
{
    ASSERT_TRUE (controls_testing::haveDisplay());
    using testing_support::Event;

    struct Case
    {
        const char* name;
        bool pitch;
        std::vector<float> path; // the press, the drags, the release: y in the wheel, 0 at its top
        std::vector<Event> midi;
        float valueAfter;
    };
    // A 50-unit wheel: the pitch wheel's centre is y 25 and full deflection 19.32 away; the mod
    // wheel runs from 1 at y 2 to 0 at y 48.
    const Case cases[] = {
        {"pitch: centre, top, bottom, springs back",
         true,
         {25.0f, 0.0f, 50.0f, 50.0f},
         {{0, 0xe0, 0x00, 0x40}, {0, 0xe0, 0x7f, 0x7f}, {0, 0xe0, 0x01, 0x00}, {0, 0xe0, 0x00, 0x40}},
         0.0f},
        {"mod: top, bottom, middle, kept",
         false,
         {2.0f, 48.0f, 25.0f, 25.0f},
         {{0, 0xb0, 1, 127}, {0, 0xb0, 1, 0}, {0, 0xb0, 1, 63}},
         0.5f},
    };

    EditorWindowRig rig;
    ASSERT_TRUE (rig.ready());
    auto a = rig.access();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        testing_support::render (rig.processor);
        auto& wheel = c.pitch ? a.pitchWheelControl() : a.modWheelControl();
        const auto at = [&] (float y) { return rig.pointOf (wheel, {wheel.getWidth() / 2.0f, y}); };

        rig.press (at (c.path.front()));
        for (size_t i = 1; i + 1 < c.path.size(); ++i)
            rig.moveTo (at (c.path[i]));
        rig.release (at (c.path.back()));
        testing_support::render (rig.processor);

        std::vector<Event> sent;
        for (const auto& e :
             testing_support::eventsOf (LayerTestAccess::stagedMidi (*rig.processor.layers[0])))
            if (e.status == 0xe0 || e.status == 0xb0)
                sent.push_back (e);
        EXPECT_EQ (sent, c.midi);
        EXPECT_FLOAT_EQ (wheel.value, c.valueAfter);
    }
}

TEST (EditorUserInput, AnEffectTabDraggedReordersTheEditedLayerOnly)
{
    ASSERT_TRUE (controls_testing::haveDisplay());

    struct Case
    {
        int layer, unit;
        float dx;
        std::array<int, 7> order;
    };
    const Case cases[] = {
        {1, 0, 150.0f, {1, 0, 2, 3, 4, 5, 6}},    // B: EQ one slot right
        {2, 6, -10000.0f, {6, 0, 1, 2, 3, 4, 5}}, // C: REVERB to the front
        {3, 2, 190.0f, {0, 1, 3, 4, 2, 5, 6}},    // D: DIST two slots right
    };

    EditorWindowRig rig;
    ASSERT_TRUE (rig.ready());
    auto a = rig.access();
    const std::array<int, 7> identity{0, 1, 2, 3, 4, 5, 6};

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("layer " + juce::String (c.layer + 1));
        rig.click (a.layerTab (c.layer));
        ASSERT_EQ (a.activeLayer(), c.layer);

        auto& tab = a.fxTab (c.unit);
        const auto from = rig.centreOf (tab);
        const float scale = rig.pointOf (tab, {1.0f, 0.0f}).x - rig.pointOf (tab, {0.0f, 0.0f}).x;
        rig.press (from);
        for (int step = 1; step <= 10; ++step)
            rig.moveTo (from + juce::Point<float> (c.dx * scale * (float)step / 10.0f, 0.0f));
        rig.release (from + juce::Point<float> (c.dx * scale, 0.0f));

        for (int layer = 0; layer < 4; ++layer)
            EXPECT_EQ (rig.processor.getLayerFxOrder (layer), layer == c.layer ? c.order : identity)
                << "layer " << layer + 1;
        EXPECT_EQ (a.selectedFxTab(), 0) << "a drag selects nothing";

        rig.processor.setLayerFxOrder (c.layer, identity);
    }
}

namespace
{
const juce::StringArray kNoteValues{"1/1", "1/2",  "1/2T", "1/4",   "1/4T",
                                    "1/8", "1/8T", "1/16", "1/16T", "1/32"};

// A value menu and the names of the values it offers, from the lowest value up.
struct MenuCase
{
    juce::String name;
    juce::String parameterId; // the edited layer's (prefixed) or a master one
    juce::StringArray values;
    int lowest;
    std::function<void (EditorWindowRig&, EditorTestAccess&)> show; // makes the opener clickable
    std::function<juce::Component&(EditorTestAccess&)> opener;      // clicked to open the menu
    bool everyItem = true; // else its list and its last item only (a row built like the one before)
};

juce::Component& labelOf (OrvaneKnob& knob)
{
    return knob.label;
}

void showPage (EditorWindowRig& rig, EditorTestAccess& a, int page, bool edit)
{
    if (a.editToggle().getToggleState() != edit)
        rig.click (a.editToggle());
    if (page >= 0)
        rig.click (a.fxTab (page));
}

std::vector<MenuCase> menuCases (const juce::String& prefix)
{
    std::vector<MenuCase> cases;
    const auto front = [&] (const juce::String& name, const juce::String& id, juce::StringArray values,
                            int lowest, int page, bool edit,
                            std::function<juce::Component&(EditorTestAccess&)> opener)
    {
        cases.push_back ({name, prefix + id, values, lowest,
                          [page, edit] (EditorWindowRig& rig, EditorTestAccess& a)
                          { showPage (rig, a, page, edit); },
                          opener});
    };
    const auto picker =
        [&] (size_t index, const juce::String& id, juce::StringArray values, int lowest, int page, bool edit)
    {
        front (id, id, values, lowest, page, edit,
               [index] (EditorTestAccess& a) -> juce::Component& { return *a.layerPicker (index); });
    };

    front ("filter type", "filter_type", {"LP24", "LP12", "HP", "BP", "VOWEL"}, 0, -1, false,
           [] (EditorTestAccess& a) -> juce::Component& { return labelOf (a.cutoffKnob()); });
    const juce::StringArray bands[] = {{"80 Hz", "120 Hz", "160 Hz", "240 Hz", "320 Hz"},
                                       {"400 Hz", "630 Hz", "800 Hz", "1.2 kHz", "2 kHz", "3.2 kHz"},
                                       {"3.5 kHz", "4.5 kHz", "5.8 kHz", "8 kHz", "12 kHz"}};
    const char* bandIds[] = {"eq_lo_freq", "eq_mid_freq", "eq_hi_freq"};
    for (int b = 0; b < 3; ++b)
        front (bandIds[b], bandIds[b], bands[b], 0, 0, false,
               [b] (EditorTestAccess& a) -> juce::Component& { return labelOf (a.eqKnob (b + 1)); });

    const juce::StringArray lfoWaves{"Sin", "Tri", "SawUp", "SawDn", "Sq", "S&H", "Rand"};
    picker (0, "lfo1_wave", lfoWaves, 0, -1, false);
    picker (1, "lfo1_note", kNoteValues, 0, -1, false);
    picker (2, "lfo2_wave", lfoWaves, 0, -1, false);
    picker (3, "lfo2_note", kNoteValues, 0, -1, false);
    picker (4, "noise_type", {"White", "Pink"}, 0, -1, false);
    picker (5, "od_mode", {"BLUE", "RED"}, 0, 1, false);
    picker (6, "chorus_mode", {"Chorus", "Vibrato", "Phaser"}, 0, 3, false);
    picker (7, "delay_mode", {"Analog", "Digital", "Tape", "Diffuse"}, 0, 5, false);
    picker (8, "delay_note", kNoteValues, 0, 5, false);
    picker (9, "reverb_mode", {"Hall", "Room", "Plate", "Chamber", "Spring", "Shimmer"}, 0, 6, false);
    picker (10, "reverb_shimmer_pitch", {"+2 Oct", "+1 Oct", "-1 Oct"}, 0, 6, false);
    picker (11, "arp_vel_mode", {"Random", "Crescendo", "Decrescendo"}, 0, -1, true);
    picker (12, "arp_latch_mode", {"Reset", "Transpose", "Add"}, 0, -1, true);
    picker (13, "arp_pattern", {"Up", "Down", "U>D", "D>U", "Rand", "Order", "O>I"}, 0, -1, false);
    picker (14, "arp_rate",
            {"1/1", "1/2", "1/4", "1/4T", "1/4D", "1/8", "1/8T", "1/8D", "1/16", "1/16T", "1/16D", "1/32",
             "1/32T", "1/32D"},
            0, -1, false);
    picker (15, "arp_octaves", {"1", "2", "3", "4"}, 1, -1, false);
    picker (16, "mod_wheel_dest", {"Vibrato", "Filter", "LFO Dep", "Tremolo"}, 0, -1, false);

    // The matrix, open over the front panel.
    const auto& sources = matrix_choice_names::sources;
    const auto& destinations = matrix_choice_names::destinations;
    const auto openMatrix = [] (EditorWindowRig& rig, EditorTestAccess& a)
    {
        if (!a.matrixPanel()->isVisible())
            rig.click (a.mtxButton());
    };
    for (size_t row = 0; row < 6; ++row)
        for (bool source : {true, false})
        {
            const auto id = "mod" + juce::String (row + 1) + (source ? "_src" : "_dest");
            cases.push_back ({id, prefix + id, source ? sources : destinations, 0, openMatrix,
                              [row, source] (EditorTestAccess& a) -> juce::Component&
                              {
                                  auto& r = a.matrixPanel()->rows[row];
                                  return source ? *r.source : *r.destination;
                              },
                              row == 0});
        }

    // The master panel, open on the tab of the control.
    const auto master = [&] (const juce::String& id, juce::StringArray values, int tab,
                             std::function<juce::Component&(MasterFxPanel&)> opener)
    {
        cases.push_back ({id, id, values, 0,
                          [tab] (EditorWindowRig& rig, EditorTestAccess& a)
                          {
                              if (a.matrixPanel()->isVisible())
                                  rig.click (a.matrixPanel()->closeButton);
                              if (!a.masterPanel()->isVisible())
                                  rig.click (a.masterTextButton());
                              rig.click (*a.masterPanel()->tabButtons[tab]);
                          },
                          [opener] (EditorTestAccess& a) -> juce::Component&
                          { return opener (*a.masterPanel()); }});
    };
    const auto box = [] (const juce::String& id)
    {
        return [id] (MasterFxPanel& p) -> juce::Component&
        {
            for (auto* b : p.choiceBoxes)
                if (b->getParamId() == id)
                    return *b;
            throw std::runtime_error (("no box " + id).toStdString());
        };
    };
    master ("m_eq_lo_freq", bands[0], 0,
            [] (MasterFxPanel& p) -> juce::Component& { return p.eqLoKnob->label; });
    master ("m_eq_mid_freq", bands[1], 0,
            [] (MasterFxPanel& p) -> juce::Component& { return p.eqMidKnob->label; });
    master ("m_eq_hi_freq", bands[2], 0,
            [] (MasterFxPanel& p) -> juce::Component& { return p.eqHiKnob->label; });
    master ("m_od_mode", {"BLUE", "RED"}, 1, box ("m_od_mode"));
    master ("m_chorus_mode", {"Chorus", "Vibrato", "Phaser"}, 3, box ("m_chorus_mode"));
    master ("m_delay_mode", {"Analog", "Digital", "Tape", "Diffuse"}, 5, box ("m_delay_mode"));
    master ("m_delay_note", kNoteValues, 5, box ("m_delay_note"));
    master ("m_reverb_mode", {"Hall", "Room", "Plate", "Chamber", "Spring", "Shimmer"}, 6,
            box ("m_reverb_mode"));
    master ("m_reverb_shimmer_pitch", {"+2 Oct", "+1 Oct", "-1 Oct"}, 6, box ("m_reverb_shimmer_pitch"));
    return cases;
}
} // namespace

// Each menu is opened by the click that opens it and its items chosen one by one with the keys;
// the edited layer is C, so a choice that lands on another layer shows too.
TEST (EditorUserInput, EveryMenuChoiceLandsOnTheValueItNames)
{
    ASSERT_TRUE (controls_testing::haveDisplay());
    EditorWindowRig rig;
    ASSERT_TRUE (rig.ready());
    auto a = rig.access();
    rig.click (a.layerTab (2));
    ASSERT_EQ (a.activeLayer(), 2);
    // The shimmer row shows only in the Shimmer mode, on the layer and on the master.
    testing_support::setParam (rig.processor, "l3_reverb_mode", 5.0f);
    testing_support::setParam (rig.processor, "m_reverb_mode", 5.0f);
    a.refreshShimmerRow();
    const auto layerOneBefore = rig.processor.snapshotParams();

    for (const auto& c : menuCases ("l3_"))
    {
        SCOPED_TRACE (c.name);
        for (int k = c.everyItem ? 0 : c.values.size() - 1; k < c.values.size(); ++k)
        {
            SCOPED_TRACE (c.values[k]);
            // Under a heavily loaded X server the framework may close a menu by itself when the
            // window's focus events come late; such an attempt chose nothing and is made again.
            bool chosen = false;
            for (int attempt = 0; attempt < 3 && !chosen; ++attempt)
            {
                c.show (rig, a);
                auto& opener = c.opener (a);
                ASSERT_TRUE (opener.isShowing());
                rig.click (opener);
                if (openMenu() == nullptr)
                    continue;
                if (k == 0 || !c.everyItem)
                {
                    EXPECT_EQ (openMenuItems(), c.values);
                }
                // Out of the menu's way, so that only the keys pick.
                juce::Desktop::setMousePosition ({1279, 1023});

                for (int down = 0; down <= k; ++down)
                    rig.type (juce::KeyPress (juce::KeyPress::downKey));
                chosen = openMenu() != nullptr;
                if (chosen)
                    rig.type (juce::KeyPress (juce::KeyPress::returnKey));
            }
            ASSERT_TRUE (chosen);
            ASSERT_EQ (openMenu(), nullptr);

            EXPECT_EQ (testing_support::plainValue (rig.processor, c.parameterId), (float)(c.lowest + k));
        }
        // Put back, so that the mode menus leave the layout as it was.
        if (c.parameterId.endsWith ("reverb_mode"))
            testing_support::setParam (rig.processor, c.parameterId, 5.0f);
    }

    // Layers A, B and D kept every value.
    const auto after = rig.processor.snapshotParams();
    auto& params = rig.processor.getParameters();
    for (int i = 0; i < params.size(); ++i)
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (params[i])->getParameterID();
        if (!id.startsWith ("l3_") && !id.startsWith ("m_"))
        {
            EXPECT_EQ (after[(size_t)i], layerOneBefore[(size_t)i]) << id;
        }
    }
}
