#include "params/OrvaneParameters.h"
#include "ui/UserGestures.h"
#include "ui/controls/ControlsTestSupport.h"
#include "ui/controls/OrvaneParamDisplay.h"
#include "ui/editor/EditorTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>

// Every control of the front panel worked as a user works it, on each layer chosen by its tab:
// dragged, wheeled, clicked, chosen from its menu or typed into, through the window's own event
// path under the X server. After each gesture (and the refresh tick that follows it) exactly the
// parameters the control edits have changed, on the edited layer or globally, and the control
// shows the new value in its own text.

namespace front_panel_table
{
using user_gestures::Hands;

// The global parameters the panel edits, the same on every layer.
const juce::StringArray kGlobalIds{"master_vol",       "master_tune", "transpose",
                                   "pitch_bend_range", "global_bpm",  "bpm_follow_host"};

enum class Act
{
    drag,        // a stroke over a knob, fader or value box towards the farther end of its travel
    wheel,       // a wheel turn towards the farther end (a picker: a step up, one more on each layer)
    click,       // a click in the middle
    clickButton, // a click on the selector's button captioned `arg`
    menu,        // a click on the picker, then its item `arg`
    captionMenu, // a click on the knob's caption, then its item `arg`
    type,        // a click into the slider's text box, `arg` typed, Return
    look         // no gesture: what the control shows now
};

struct FrontPanel;
using Shows = std::function<juce::String (FrontPanel&)>;

struct PanelRow
{
    juce::String control; // EditorTestAccess::panelControls name
    Act act;
    // The button's caption, the menu item, the typed text; alternatives "a|b|c|d" give each layer
    // its own (so that a control showing another layer's value shows another text).
    juce::String arg = {};
    std::vector<juce::String> changes = {}; // layer-1 IDs of the parameters that must change
    juce::String text = {};                 // what the control must show, when the row says it ("a|b")
    Shows shows = {};                       // or how it follows from the parameters
    bool steps = false;                     // the edited layer's step pattern changes (no parameter)
};

struct FrontPanel
{
    EditorRig rig;
    std::map<juce::String, juce::Component*> controls = rig.access.panelControls();
    std::unique_ptr<Hands> hands;
    juce::Point<float> restingPoint; // on the canvas, over no control
    int layer = 0;

    FrontPanel()
    {
        rig.editor->setTopLeftPosition (0, 0);
        rig.editor->addToDesktop (0);
        rig.editor->setVisible (true);
        user_gestures::parkRealPointer();
        hands = std::make_unique<Hands> (*rig.editor);

        auto& canvas = rig.access.canvas();
        for (int y = 5; y < canvas.getHeight() && restingPoint.isOrigin(); y += 7)
            for (int x = 5; x < canvas.getWidth(); x += 7)
                if (canvas.getComponentAt (x, y) == &canvas)
                {
                    restingPoint = {(float)x, (float)y};
                    break;
                }
    }

    ~FrontPanel()
    {
        juce::PopupMenu::dismissAllActiveMenus();
        test_support::dispatchPendingMessages();
    }

    juce::Component& control (const juce::String& name)
    {
        auto* c = controls[name];
        if (c == nullptr)
            throw std::runtime_error (("no control " + name).toStdString());
        return *c;
    }

    juce::String id (const juce::String& layerOneId) const
    {
        return kGlobalIds.contains (layerOneId) ? layerOneId : layerPrefixFor (layer) + layerOneId;
    }
    juce::RangedAudioParameter& parameter (const juce::String& layerOneId)
    {
        return rig.parameter (id (layerOneId));
    }
    float plain (const juce::String& layerOneId)
    {
        return rig.processor.apvts.getRawParameterValue (id (layerOneId))->load();
    }

    void rest() { hands->moveTo (rig.access.canvas(), restingPoint); }

    // The edited layer's one of the alternatives "a|b|c|d".
    juce::String forLayer (const juce::String& alternatives) const
    {
        const auto options = juce::StringArray::fromTokens (alternatives, "|", {});
        return options.isEmpty() ? juce::String() : options[layer % options.size()];
    }
};

// ---- Reading what a control shows -------------------------------------------------------------

juce::Label* textLabelOf (juce::Component& c)
{
    for (auto* child : c.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label;
    return nullptr;
}

juce::Slider* sliderOf (juce::Component& c)
{
    if (auto* slider = dynamic_cast<juce::Slider*> (&c))
        return slider;
    for (auto* child : c.getChildren())
        if (auto* slider = dynamic_cast<juce::Slider*> (child))
            return slider;
    return nullptr;
}

juce::Button* buttonCaptioned (juce::Component& selector, const juce::String& caption)
{
    for (auto* child : selector.getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child);
            button != nullptr && button->getButtonText() == caption)
            return button;
    return nullptr;
}

// The text the control shows. A knob, fader or octave knob shows its value in its caption while
// the pointer rests on it: the pointer leaves and comes back (a caption row only leaves).
juce::String shownText (FrontPanel& p, juce::Component& c, bool caption)
{
    if (auto* picker = dynamic_cast<StepPickerBox*> (&c))
        return picker->displayFor (
            (int)p.rig.processor.apvts.getRawParameterValue (picker->getParamId())->load());
    if (auto* toggle = dynamic_cast<juce::ToggleButton*> (&c))
        return toggle->getToggleState() ? "on" : "off";
    if (auto* label = dynamic_cast<juce::Label*> (&c))
        return label->getText();
    if (dynamic_cast<RadioSelector*> (&c) != nullptr || dynamic_cast<WaveSelector*> (&c) != nullptr)
    {
        for (auto* child : c.getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child);
                button != nullptr && button->getToggleState())
                return button->getButtonText();
        return "(none lit)";
    }
    if (auto* slider = dynamic_cast<juce::Slider*> (&c))
    {
        if (auto* box = textLabelOf (*slider))
            return box->getText();
        return slider->getTextFromValue (slider->getValue()); // drawn by the look-and-feel
    }
    p.rest();
    if (!caption)
        p.hands->moveTo (*sliderOf (c));
    auto* label = textLabelOf (c);
    return label != nullptr ? label->getText() : "(no label)";
}

// The value text a knob or fader must show for the parameter, from the value display itself on a
// slider of its own.
juce::String displayText (FrontPanel& p, const juce::String& layerOneId)
{
    juce::Slider reference;
    juce::AudioProcessorValueTreeState::SliderAttachment attachment (p.rig.processor.apvts, p.id (layerOneId),
                                                                     reference);
    OrvaneParamDisplay::apply (reference, p.id (layerOneId));
    return reference.getTextFromValue (reference.getValue());
}

juce::String expectedText (FrontPanel& p, const PanelRow& row, juce::Component& c)
{
    if (row.shows)
        return row.shows (p);
    if (row.text.isNotEmpty())
        return p.forLayer (row.text);
    const auto& id = row.changes.front();
    if (dynamic_cast<juce::ToggleButton*> (&c) != nullptr)
        return p.plain (id) > 0.5f ? "on" : "off";
    if (dynamic_cast<OctaveKnob*> (&c) != nullptr)
    {
        const char* feet[] = {"16'", "8'", "4'", "2'", "1'", "Lo"};
        return feet[juce::jlimit (0, 5, (int)p.plain (id))];
    }
    if (row.act == Act::clickButton || row.act == Act::menu)
        return p.forLayer (row.arg);
    return displayText (p, id);
}

// ---- Acting -----------------------------------------------------------------------------------

// A stroke that moves the slider towards the farther end of its travel: up over knobs, faders and
// the number boxes (which take upward movement as rightward), right over the plain bars.
void stroke (FrontPanel& p, juce::Slider& s)
{
    const bool increase = s.valueToProportionOfLength (s.getValue()) < 0.5;
    const bool horizontal =
        s.getSliderStyle() == juce::Slider::LinearBar && dynamic_cast<NumberBoxSlider*> (&s) == nullptr;
    const bool vertical = s.getSliderStyle() == juce::Slider::LinearVertical;
    const float reach = horizontal ? (float)s.getWidth() / 4.0f
                        : vertical ? (float)s.getHeight() / 3.0f
                                   : 60.0f;
    const float sign = (increase ? 1.0f : -1.0f) * (1.0f + 0.25f * (float)p.layer); // longer on each layer
    p.hands->drag (s, horizontal ? juce::Point<float> (sign * reach, 0.0f)
                                 : juce::Point<float> (0.0f, -sign * reach));
}

void act (FrontPanel& p, const PanelRow& row, juce::Component& c)
{
    auto& hands = *p.hands;
    switch (row.act)
    {
        case Act::drag:
            stroke (p, *sliderOf (c));
            break;
        case Act::wheel:
            if (dynamic_cast<StepPickerBox*> (&c) != nullptr)
                for (int turn = 0; turn <= p.layer; ++turn)
                    hands.wheel (c, 0.2f); // one step a turn, nothing left over
            else
            {
                auto& s = *sliderOf (c);
                const float amount = 0.4f + 0.2f * (float)p.layer;
                hands.wheel (s, s.valueToProportionOfLength (s.getValue()) < 0.5 ? amount : -amount);
            }
            break;
        case Act::click:
            hands.click (c);
            break;
        case Act::clickButton:
            ASSERT_NE (buttonCaptioned (c, p.forLayer (row.arg)), nullptr) << row.arg;
            hands.click (*buttonCaptioned (c, p.forLayer (row.arg)));
            break;
        case Act::menu:
        case Act::captionMenu:
            hands.click (row.act == Act::menu
                             ? c
                             : static_cast<juce::Component&> (dynamic_cast<OrvaneKnob&> (c).label));
            ASSERT_TRUE (user_gestures::chooseMenuItem (p.forLayer (row.arg))) << "no item " << row.arg;
            break;
        case Act::type:
        {
            auto& box = *textLabelOf (c);
            hands.click (box);
            auto* editor = box.getCurrentTextEditor();
            ASSERT_NE (editor, nullptr) << "the text box opens on a click";
            ASSERT_TRUE (hands.focus (*editor));
            hands.type (p.forLayer (row.arg));
            break;
        }
        case Act::look:
            break;
    }
}

// ---- Checking ---------------------------------------------------------------------------------

std::vector<float> parameterValues (FrontPanel& p)
{
    std::vector<float> values;
    for (auto* parameter : p.rig.processor.getParameters())
        values.push_back (parameter->getValue());
    return values;
}

std::vector<std::array<int, 6 * 32 + 1>> stepPatterns (FrontPanel& p)
{
    std::vector<std::array<int, 6 * 32 + 1>> patterns;
    for (auto& layer : p.rig.processor.layers)
    {
        auto& s = layer->getStepSequencer();
        std::array<int, 6 * 32 + 1> pattern{};
        pattern[0] = s.cycleLength.load();
        for (size_t i = 0; i < 32; ++i)
        {
            const auto& step = s.steps[i];
            const int fields[] = {step.on.load(),  step.vel.load(), step.len.load(),
                                  step.tie.load(), step.ch.load(),  0};
            std::copy (std::begin (fields), std::end (fields), pattern.begin() + 1 + 6 * (long)i);
        }
        patterns.push_back (pattern);
    }
    return patterns;
}

void runRow (FrontPanel& p, const PanelRow& row)
{
    auto& c = p.control (row.control);
    const char* acts[] = {"drag", "wheel", "click", "click", "menu", "caption menu", "type", "look"};
    SCOPED_TRACE (juce::String ("layer ") + "ABCD"[p.layer] + ": " + acts[(int)row.act] + " " + row.control +
                  " " + p.forLayer (row.arg));
    const auto before = parameterValues (p);
    const auto stepsBefore = stepPatterns (p);

    act (p, row, c);
    p.rig.editor->timerTick();

    juce::StringArray changed, expected;
    const auto after = parameterValues (p);
    const auto& parameters = p.rig.processor.getParameters();
    for (size_t i = 0; i < after.size(); ++i)
        if (after[i] != before[i])
            changed.add (dynamic_cast<juce::RangedAudioParameter*> (parameters[(int)i])->getParameterID());
    for (const auto& id : row.changes)
        expected.add (p.id (id));
    changed.sort (false);
    expected.sort (false);
    EXPECT_EQ (changed.joinIntoString (" "), expected.joinIntoString (" "));

    const auto stepsAfter = stepPatterns (p);
    for (size_t l = 0; l < stepsAfter.size(); ++l)
        EXPECT_EQ (stepsAfter[l] != stepsBefore[l], row.steps && (int)l == p.layer)
            << "steps of layer " << l + 1;

    const bool showsValue =
        dynamic_cast<juce::TextButton*> (&c) == nullptr; // tabs and step buttons show none
    if (showsValue && (!row.changes.empty() || row.text.isNotEmpty() || row.shows))
    {
        EXPECT_EQ (shownText (p, c, row.act == Act::captionMenu), expectedText (p, row, c));
    }
}

// ---- The table --------------------------------------------------------------------------------

juce::String percentBoxText (float v)
{
    return juce::String ((juce::int64)std::round (v * 100.0f));
}

// The VOICES box: with P-UNI only 2, 4 or 8; with UNISON at least 2; otherwise the count.
juce::String voicesText (FrontPanel& p)
{
    const int mode = (int)p.plain ("voice_mode"), n = (int)p.plain ("unison_voices");
    if (mode == 3)
        return n <= 3 ? "2" : n <= 6 ? "4" : "8";
    return juce::String (mode == 2 ? std::max (n, 2) : n);
}

// The choices of the selectors that a layer switch re-aims, one value for each layer. None is
// what the layer before it shows when it is left (its rows leave TRI, PLS or S+P lit on the
// waves, POLY and LEG), so a selector still showing that layer's choice is seen; nor is any what
// the layer's own rows click first, so each click still changes its parameter.
struct LayerChoices
{
    const char* control;
    const char* id;
    std::array<int, 4> values;
    const char* shown; // the lit button's caption on layers A to D
};

const LayerChoices kLayerChoices[] = {
    {"vco1.wave", "vco1_wave", {0, 4, 1, 0}, "SAW+|SSAW|TRI|SAW+"},
    {"vco2.wave", "vco2_wave", {4, 3, 4, 4}, "SSAW|S+P|SSAW|SSAW"},
    {"vco3.wave", "vco3_wave", {3, 0, 0, 1}, "S+P|SAW+|SAW+|TRI"},
    {"voiceModeSelector", "voice_mode", {3, 2, 3, 2}, "P-UNI|UNISON|P-UNI|UNISON"},
    {"glideModeSelector", "glide_mode", {0, 0, 0, 0}, "ALL"},
};

void holdDifferentChoicesOnEachLayer (FrontPanel& p)
{
    for (const auto& choice : kLayerChoices)
        for (int layer = 0; layer < 4; ++layer)
        {
            auto& parameter = p.rig.parameter (layerPrefixFor (layer) + choice.id);
            parameter.setValueNotifyingHost (parameter.convertTo0to1 ((float)choice.values[(size_t)layer]));
        }
}

std::vector<PanelRow> panelSections()
{
    std::vector<PanelRow> rows;
    const auto add = [&rows] (PanelRow row) { rows.push_back (std::move (row)); };

    // Right after the layer's tab, before any click: the selectors show the layer's own choices.
    for (const auto& choice : kLayerChoices)
        add ({choice.control, Act::look, {}, {}, choice.shown});

    for (int n = 1; n <= 3; ++n)
    {
        const juce::String vco = "vco" + juce::String (n), member = vco + ".";
        add ({member + "wave", Act::clickButton, "TRI|PLS|S+P|PLS", {vco + "_wave"}});
        add ({member + "pw", Act::drag, {}, {vco + "_pw"}});
        add ({member + "tune", Act::wheel, {}, {vco + "_tune"}});
        add ({member + "level", Act::drag, {}, {vco + "_level"}});
        add ({member + "shape", Act::drag, {}, {vco + "_shape"}});
        add ({member + "oct", Act::drag, {}, {vco + "_oct"}});
        add ({member + "on", Act::click, {}, {vco + "_on"}});
    }
    add ({"subOnButton", Act::click, {}, {"sub_on"}});
    add ({"subLevelKnob", Act::drag, {}, {"sub_level"}});
    add ({"noiseLevelKnob", Act::drag, {}, {"noise_level"}});
    add ({"noisePitchBox", Act::drag, {}, {"noise_pitch"}, {}, [] (FrontPanel& p) {
              return percentBoxText (p.plain ("noise_pitch"));
          }});
    add ({"noiseTrackBox", Act::drag, {}, {"noise_track"}, {}, [] (FrontPanel& p) {
              return percentBoxText (p.plain ("noise_track"));
          }});
    add ({"noiseTypePicker", Act::menu, "Pink", {"noise_type"}});
    add ({"fm2to1Knob", Act::drag, {}, {"fm_2to1"}});
    add ({"fm3to1Knob", Act::drag, {}, {"fm_3to1"}});
    add ({"fm3to2Knob", Act::drag, {}, {"fm_3to2"}});
    add ({"ringOnButton", Act::click, {}, {"ringmod_on"}});
    add ({"ringLevelKnob", Act::drag, {}, {"ringmod_level"}});
    add ({"characterKnob", Act::drag, {}, {"character"}});
    add ({"cutoffKnob", Act::drag, {}, {"filter_cutoff"}});
    add ({"cutoffKnob",
          Act::captionMenu,
          "HP|BP|VOWEL|LP12",
          {"filter_type"},
          "CUTOFF HP|CUTOFF BP|CUTOFF VOWEL|CUTOFF LP12"});
    add ({"resoKnob", Act::wheel, {}, {"filter_reso"}});
    add ({"egAmountKnob", Act::drag, {}, {"filter_eg_amt"}});
    add ({"driveKnob", Act::drag, {}, {"filter_drive"}});
    add ({"filterVelKnob", Act::drag, {}, {"filter_vel"}});
    add ({"oscSyncButton", Act::click, {}, {"osc_sync"}});
    add ({"pwmKnob", Act::drag, {}, {"pwm_depth"}});
    add ({"egToFreqKnob", Act::drag, {}, {"pm_feg_vco1freq"}});
    add ({"egToPwKnob", Act::drag, {}, {"pm_feg_vco1pw"}});
    add ({"osc2ToFreqKnob", Act::drag, {}, {"pm_vco2_vco1freq"}});

    const char* envelopes[] = {"feg", "aeg", "meg"};
    for (int k = 0; k < 3; ++k)
        for (const char* stage : {"attack", "decay", "sustain", "release"})
            add ({"env" + juce::String (k + 1) + "." + stage,
                  Act::drag,
                  {},
                  {envelopes[k] + juce::String ("_") + stage}});

    for (int n = 1; n <= 2; ++n)
    {
        const juce::String lfo = "lfo" + juce::String (n), member = lfo + ".";
        add ({member + "rate", Act::drag, {}, {lfo + "_rate"}});
        add ({member + "depth", Act::wheel, {}, {lfo + "_depth"}});
        add ({member + "delay", Act::drag, {}, {lfo + "_delay"}});
        add ({member + "wave", Act::wheel, {}, {lfo + "_wave"}, "Tri|SawUp|SawDn|Sq"});
        add ({member + "sync", Act::click, {}, {lfo + "_bpmsync"}});
        add ({member + "note", Act::menu, "1/8|1/16|1/2|1/32", {lfo + "_note"}});
    }

    // The voice row in each voice mode: the VOICES box shows its count the mode's way at once.
    for (const char* mode : {"MONO", "UNISON", "P-UNI", "POLY"})
    {
        add ({"voiceModeSelector", Act::clickButton, mode, {"voice_mode"}});
        add ({"unisonVoicesBox", Act::look, {}, {}, {}, voicesText});
        add ({"unisonVoicesBox", Act::drag, {}, {"unison_voices"}, {}, voicesText});
    }
    add ({"detuneKnob", Act::drag, {}, {"unison_detune"}});
    add ({"spreadKnob", Act::drag, {}, {"stereo_spread"}});
    add ({"glideToggle", Act::click, {}, {"glide_on"}});
    add ({"glideTimeKnob", Act::drag, {}, {"glide_time"}});
    add ({"glideModeSelector", Act::clickButton, "LEG", {"glide_mode"}});
    add ({"velocityToggle", Act::click, {}, {"vel_on"}});
    add ({"aftertouchToggle", Act::click, {}, {"at_on"}});

    // The arpeggiator row.
    add ({"arpOnToggle", Act::click, {}, {"arp_on"}});
    add ({"arpPatternPicker", Act::menu, "D>U|Rand|Down|O>I", {"arp_pattern"}});
    add ({"arpRatePicker", Act::menu, "1/16T|1/4|1/32D|1/2", {"arp_rate"}});
    add ({"arpOctavePicker", Act::menu, "3|2|4|3", {"arp_octaves"}, "OCT 3|OCT 2|OCT 4|OCT 3"});
    add ({"arpLatchToggle", Act::click, {}, {"arp_latch"}});

    // The top bar and the tempo: global, whichever layer is edited; MOD is the layer's.
    add ({"volKnob", Act::drag, {}, {"master_vol"}});
    add ({"tuneKnob", Act::wheel, {}, {"master_tune"}});
    add ({"bendRangeBox", Act::drag, {}, {"pitch_bend_range"}, {}, [] (FrontPanel& p) {
              return juce::String ((int)p.plain ("pitch_bend_range"));
          }});
    add ({"transposeBox",
          Act::drag,
          {},
          {"transpose"},
          {},
          [] (FrontPanel& p)
          {
              const int n = (int)p.plain ("transpose");
              return (n > 0 ? "+" : "") + juce::String (n);
          }});
    add ({"modDestPicker", Act::menu, "Filter|LFO Dep|Tremolo|Filter", {"mod_wheel_dest"}});
    add ({"bpmBox",
          Act::drag,
          {},
          {"global_bpm"},
          {},
          [] (FrontPanel& p)
          {
              auto& bpm = p.parameter ("global_bpm");
              return bpm.getText (bpm.getValue(), 0);
          }});
    add ({"bpmLabel", Act::click, {}, {"bpm_follow_host"}, {}, [] (FrontPanel& p) {
              return juce::String (p.plain ("bpm_follow_host") > 0.5f ? "HOST" : "BPM");
          }});
    return rows;
}

// An effect page: its tab, then for each of its modes (chosen from the mode box) every control.
struct EffectPage
{
    int tab;
    juce::String modeBox, modeId;
    std::vector<juce::String> modes; // in the order chosen, ending on the default
    std::vector<PanelRow> controls;
    juce::String onlyInMode = {}; // the mode in which the `late` controls show
    std::vector<PanelRow> late = {};
};

std::vector<PanelRow> effectPages()
{
    const auto knob = [] (const char* control, const char* id, Act a = Act::drag) {
        return PanelRow{control, a, {}, {id}};
    };
    const auto toggle = [] (const char* control, const char* id) {
        return PanelRow{control, Act::click, {}, {id}};
    };

    const std::vector<EffectPage> pages = {
        {0,
         {},
         {},
         {""},
         {toggle ("eqOnButton", "eq_on"),
          knob ("eqLoCutKnob", "eq_locut"),
          knob ("eqLoKnob", "eq_lo_gain"),
          knob ("eqMidKnob", "eq_mid_gain", Act::wheel),
          knob ("eqHiKnob", "eq_hi_gain"),
          knob ("eqHiCutKnob", "eq_hicut"),
          {"eqLoKnob",
           Act::captionMenu,
           "240 Hz|80 Hz|320 Hz|120 Hz",
           {"eq_lo_freq"},
           "LO 240|LO 80|LO 320|LO 120"},
          {"eqMidKnob",
           Act::captionMenu,
           "1.2 kHz|400 Hz|3.2 kHz|630 Hz",
           {"eq_mid_freq"},
           "MID 1.2k|MID 400|MID 3.2k|MID 630"},
          {"eqHiKnob",
           Act::captionMenu,
           "12 kHz|3.5 kHz|8 kHz|4.5 kHz",
           {"eq_hi_freq"},
           "HI 12k|HI 3.5k|HI 8k|HI 4.5k"}}},
        {1,
         "odModeBox",
         "od_mode",
         {"RED", "BLUE"},
         {toggle ("odOnButton", "od_on"), knob ("odDriveKnob", "od_drive"), knob ("odToneKnob", "od_tone"),
          knob ("odLevelKnob", "od_level", Act::wheel), knob ("odMixKnob", "od_mix")}},
        {2,
         {},
         {},
         {""},
         {toggle ("distOnButton", "dist_on"), knob ("distDriveKnob", "dist_drive"),
          knob ("distFilterKnob", "dist_filter"), knob ("distLevelKnob", "dist_level"),
          knob ("distMixKnob", "dist_mix", Act::wheel)}},
        {3,
         "chorusModeBox",
         "chorus_mode",
         {"Vibrato", "Phaser", "Chorus"},
         {toggle ("chorusOnButton", "chorus_on"), knob ("chorusRateKnob", "chorus_rate"),
          knob ("chorusDepthKnob", "chorus_depth"), knob ("chorusMixKnob", "chorus_mix", Act::wheel),
          knob ("chorusWidthKnob", "chorus_width")}},
        {4,
         {},
         {},
         {""},
         {toggle ("vinylOnButton", "vinyl_on"), knob ("vinylCrushKnob", "vinyl_age"),
          knob ("vinylWowKnob", "vinyl_wow"), knob ("vinylWowRateKnob", "vinyl_wow_rate"),
          knob ("vinylFlutterKnob", "vinyl_flutter", Act::wheel), knob ("vinylWarmthKnob", "vinyl_warmth"),
          knob ("vinylNoiseKnob", "vinyl_noise"), knob ("vinylMixKnob", "vinyl_mix")}},
        {5,
         "delayModeBox",
         "delay_mode",
         {"Analog", "Digital", "Diffuse", "Tape"},
         {toggle ("delayOnButton", "delay_on"), knob ("delayTimeKnob", "delay_time"),
          knob ("delayFeedbackKnob", "delay_fb"), knob ("delayMixKnob", "delay_mix"),
          knob ("delayLevelKnob", "delay_level", Act::wheel), knob ("delayDuckKnob", "delay_duck"),
          knob ("delayModKnob", "delay_mod"), knob ("delayWidthKnob", "delay_width"),
          knob ("delayHiCutKnob", "delay_hicut"), knob ("delayLoCutKnob", "delay_locut"),
          toggle ("delayPingPongButton", "delay_pingpong"), toggle ("delaySyncButton", "delay_bpmsync")}},
        {6,
         "reverbModeBox",
         "reverb_mode",
         {"Room", "Plate", "Chamber", "Spring", "Shimmer", "Hall"},
         {toggle ("reverbOnButton", "reverb_on"), knob ("reverbPredelayKnob", "reverb_predelay"),
          knob ("reverbDecayKnob", "reverb_decay"), knob ("reverbHiCutKnob", "reverb_damping"),
          knob ("reverbLoCutKnob", "reverb_locut"), knob ("reverbSizeKnob", "reverb_size", Act::wheel),
          knob ("reverbMixKnob", "reverb_mix"), knob ("reverbDuckKnob", "reverb_duck"),
          knob ("reverbDiffusionKnob", "reverb_diffusion"), knob ("reverbCharacterKnob", "reverb_character"),
          knob ("reverbSaturationKnob", "reverb_saturation"), knob ("reverbWidthKnob", "reverb_mod_rate"),
          knob ("reverbDepthKnob", "reverb_mod_depth")},
         "Shimmer",
         {knob ("reverbShimmerKnob", "reverb_shimmer"),
          {"shimmerPitchBox", Act::menu, "-1 Oct|+2 Oct", {"reverb_shimmer_pitch"}}}},
    };
    // The delay's note box, a new note in each mode (the default is 1/8).
    const char* delayNotes[] = {"1/1", "1/4", "1/16", "1/32"};

    std::vector<PanelRow> rows;
    for (const auto& page : pages)
    {
        rows.push_back ({"fxTab" + juce::String (page.tab), Act::click});
        for (size_t m = 0; m < page.modes.size(); ++m)
        {
            if (page.modeBox.isNotEmpty())
                rows.push_back ({page.modeBox, Act::menu, page.modes[m], {page.modeId}});
            rows.insert (rows.end(), page.controls.begin(), page.controls.end());
            if (page.tab == 5)
                rows.push_back ({"delayNoteBox", Act::menu, delayNotes[m], {"delay_note"}});
            if (page.modes[m] == page.onlyInMode)
                rows.insert (rows.end(), page.late.begin(), page.late.end());
        }
    }
    return rows;
}

std::vector<PanelRow> stepScreen()
{
    return {
        {"arpEditToggle", Act::click},
        {"arpNoteLengthKnob", Act::drag, {}, {"arp_note_length"}},
        {"arpLengthRandomKnob", Act::drag, {}, {"arp_length_rand"}},
        {"arpVelocityRangeKnob", Act::drag, {}, {"arp_vel_range"}},
        {"arpVelocityBaseKnob", Act::wheel, {}, {"arp_vel_base"}},
        {"arpVelocityAmountKnob", Act::drag, {}, {"arp_vel_amount"}},
        {"arpVelocityModePicker", Act::menu, "Crescendo|Decrescendo", {"arp_vel_mode"}},
        {"arpLatchModePicker", Act::menu, "Reset|Transpose", {"arp_latch_mode"}},
        // Typed lengths are limited to 1..32 and snapped to whole steps.
        {"cycleSlider", Act::type, "12.6|40|0|7", {}, "13|32|1|7", {}, true},
        {"randomizeStepsButton", Act::click, {}, {}, {}, {}, true},
        {"clearStepsButton", Act::click, {}, {}, {}, {}, true},
        {"arpEditToggle", Act::click},
    };
}
} // namespace front_panel_table

TEST (FrontPanelGestures, EveryControlEditsItsOwnParameterOnTheEditedLayerAndShowsIt)
{
    using namespace front_panel_table;
    ASSERT_TRUE (controls_testing::haveDisplay());
    FrontPanel panel;
    ASSERT_FALSE (panel.restingPoint.isOrigin());

    std::vector<PanelRow> table = panelSections();
    for (auto part : {effectPages(), stepScreen()})
        table.insert (table.end(), part.begin(), part.end());
    holdDifferentChoicesOnEachLayer (panel);

    for (int layer = 0; layer < 4; ++layer)
    {
        // The layer's tab: a layer that is off is switched on.
        panel.layer = layer;
        runRow (panel,
                {"layerTab" + juce::String (layer),
                 Act::click,
                 {},
                 layer == 0 ? std::vector<juce::String>{} : std::vector<juce::String>{"layer_enable"}});
        ASSERT_EQ (panel.rig.access.activeLayer(), layer);

        for (const auto& row : table)
            runRow (panel, row);
    }
}
