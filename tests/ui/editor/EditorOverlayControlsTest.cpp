#include "ui/controls/ControlsTestSupport.h"
#include "ui/controls/OrvaneParamDisplay.h"
#include "ui/editor/EditorTestAccess.h"
#include "ui/editor/MatrixChoiceNames.h"
#include "ui/editor/OverlayHands.h"

#include <gtest/gtest.h>

#include <cmath>

// Every bound control of the three overlay panels, used as a user uses it: the panel opened with
// its button on the front panel, the control found where the user sees it (its column, its place
// in the row, its caption), moved by a drag, a wheel notch, a tap, a choice from its menu or text
// typed into its value editor. Each move must change exactly the parameter the control stands for,
// on the layer it belongs to, and nothing else of the 911; the control then shows that
// parameter's value as its own text.

namespace
{
using overlay_hands::chooseFromMenu;

// An editor on the screen and a hand on it.
struct OverlayRig : EditorRig
{
    OverlayRig()
    {
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (0);
        editor->setVisible (true);
        // Presses reach the window once the X server shows it.
        test_support::dispatchUntil ([this]
                                     { return editor->contains (editor->getLocalBounds().getCentre()); });
    }

    ~OverlayRig()
    {
        juce::PopupMenu::dismissAllActiveMenus();
        test_support::dispatchPendingMessages();
    }

    float plain (const juce::String& id) { return processor.apvts.getRawParameterValue (id)->load(); }

    // The IDs of the parameters that `act` changed.
    juce::StringArray changedBy (const std::function<void()>& act)
    {
        const auto before = overlay_hands::parameterValues (processor);
        act();
        return overlay_hands::changedSince (processor, before);
    }

    overlay_hands::Hand hand{*editor};
};

// How a knob reads: the text of a value, and the value that typing a text must give.
struct ValueText
{
    std::function<juce::String (double)> of;
    std::function<double (const juce::String&)> from;
};

// The mixer's and the matrix's value text: the value in hundredths, halves away from zero; typed
// text's number divided by 100.
ValueText hundredths (bool withPercent)
{
    return {[withPercent] (double value)
            { return juce::String ((juce::int64)std::round (value * 100.0)) + (withPercent ? "%" : ""); },
            [] (const juce::String& text) { return text.getDoubleValue() / 100.0; }};
}

// The master knobs read like their layer twins: the value display's text for the parameter, on a
// slider of the parameter's range that is bound to nothing.
ValueText displayOf (juce::RangedAudioParameter& p, const juce::String& id)
{
    auto slider = std::make_shared<juce::Slider>();
    slider->setNormalisableRange (
        {p.getNormalisableRange().start, p.getNormalisableRange().end,
         [&p] (double, double, double v) { return (double)p.convertFrom0to1 ((float)v); },
         [&p] (double, double, double v) { return (double)p.convertTo0to1 ((float)v); },
         [&p] (double, double, double v)
         { return (double)p.getNormalisableRange().snapToLegalValue ((float)v); }});
    OrvaneParamDisplay::apply (*slider, id);
    return {[slider] (double value) { return slider->getTextFromValue (value); },
            [slider] (const juce::String& text)
            {
                slider->setValue (slider->getValueFromText (text), juce::dontSendNotification);
                return slider->getValue();
            }};
}

// Up while the parameter sits in the lower half of its travel, down in the upper half, so that a
// drag of 40 pixels (a sixth of a rotary knob's travel) always moves it.
float dragTowardsTheMiddle (juce::RangedAudioParameter& p)
{
    return p.getValue() > 0.5f ? 40.0f : -40.0f;
}

// Opens the knob's value editor with a double tap, types `text` over what it shows and presses
// Return; true once the editor has closed.
::testing::AssertionResult typeIntoKnob (OverlayRig& rig, OrvaneKnob& knob, const juce::String& text)
{
    rig.hand.doubleTap (knob.slider);
    juce::TextEditor* editor = nullptr;
    test_support::dispatchUntil (
        [&]
        {
            editor = nullptr;
            if (auto* box = knob.valueEditorBox.getComponent())
                for (auto* child : box->getChildren())
                    if (auto* e = dynamic_cast<juce::TextEditor*> (child))
                        editor = e;
            return editor != nullptr && editor->hasKeyboardFocus (false);
        });
    if (editor == nullptr || !editor->hasKeyboardFocus (false))
        return ::testing::AssertionFailure() << "no value editor with the keyboard focus";

    rig.hand.type (text);
    rig.hand.key (juce::KeyPress (juce::KeyPress::returnKey));
    if (!test_support::dispatchUntil ([&] { return knob.valueEditorBox == nullptr; }))
        return ::testing::AssertionFailure() << "the value editor stayed open";
    return ::testing::AssertionSuccess();
}

// Drags the knob, then types into its value editor the text of a value in the other half of the
// range. Each must change `id` alone, and the knob must show the parameter's value as `text`
// writes it.
void dragAndType (OverlayRig& rig, OrvaneKnob& knob, const juce::String& id, const ValueText& text)
{
    auto& p = rig.parameter (id);
    const juce::StringArray justThat (id);

    juce::String shownWhileDragging;
    EXPECT_EQ (rig.changedBy (
                   [&]
                   {
                       rig.hand.drag (knob.slider, dragTowardsTheMiddle (p),
                                      [&] { shownWhileDragging = knob.label.getText(); });
                   }),
               justThat)
        << "drag";
    EXPECT_EQ (shownWhileDragging, text.of (rig.plain (id))) << "while dragging";

    const auto typed = text.of (p.convertFrom0to1 (p.getValue() > 0.5f ? 0.25f : 0.75f));
    EXPECT_EQ (rig.changedBy ([&] { EXPECT_TRUE (typeIntoKnob (rig, knob, typed)); }), justThat)
        << "typed " << typed;
    const auto& range = p.getNormalisableRange();
    EXPECT_NEAR (rig.plain (id), text.from (typed), 1e-5 * (range.end - range.start)) << "typed " << typed;
    EXPECT_EQ (knob.valueText(), text.of (rig.plain (id)));
}

// Chooses every item of the box's menu in turn, the one ticked at first last, then turns the wheel
// a notch each way. Each choice and notch must change `id` alone, to the value of the chosen label,
// and the box must show that label. `afterEach` runs after every change (the layout may follow it).
void chooseEveryItem (OverlayRig& rig, StepPickerBox& box, const juce::String& id,
                      const juce::StringArray& labels, const std::function<void()>& afterEach = {})
{
    const juce::StringArray justThat (id);
    const int first = (int)rig.plain (id);
    const auto expectShows = [&] (int value)
    {
        EXPECT_EQ ((int)rig.plain (id), value);
        EXPECT_EQ (box.shownText(), labels[value]);
        if (afterEach)
            afterEach();
    };

    for (int k = 1; k <= labels.size(); ++k)
    {
        const int value = (first + k) % labels.size();
        SCOPED_TRACE (labels[value]);
        overlay_hands::MenuItems offered;
        EXPECT_EQ (rig.changedBy (
                       [&]
                       {
                           rig.hand.tap (box);
                           EXPECT_TRUE (chooseFromMenu (rig.hand, labels[value], &offered));
                       }),
                   justThat);
        EXPECT_EQ (offered.titles, labels);
        EXPECT_EQ (offered.ticked, labels[(first + k - 1) % labels.size()]);
        expectShows (value);
    }

    const float way = first < labels.size() - 1 ? 0.2f : -0.2f;
    for (const float notch : {way, -way})
    {
        SCOPED_TRACE ("wheel " + juce::String (notch));
        const int before = (int)rig.plain (id);
        EXPECT_EQ (rig.changedBy ([&] { rig.hand.wheel (box, notch); }), justThat);
        expectShows (before + (notch > 0.0f ? 1 : -1));
    }
}

// The children of `parent` inside `area` that are `Kind`, visible, and pass `is`.
template <typename Kind>
Kind* findIn (juce::Component& parent, juce::Rectangle<int> area, const std::function<bool (Kind&)>& is)
{
    Kind* found = nullptr;
    for (auto* child : parent.getChildren())
        if (auto* c = dynamic_cast<Kind*> (child))
            if (c->isVisible() && area.contains (c->getBounds()) && is (*c))
            {
                if (found != nullptr)
                    throw std::runtime_error ("two controls answer the same description");
                found = c;
            }
    if (found == nullptr)
        throw std::runtime_error ("no such control where the user looks for it");
    return found;
}
} // namespace

TEST (EditorOverlayControls, MixerStripsEditTheirOwnLayerAndTheMasterStripTheMasterStage)
{
    ASSERT_TRUE (controls_testing::haveDisplay());
    OverlayRig rig;
    ASSERT_EQ (rig.processor.getParameters().size(), 911);

    rig.hand.tap (rig.access.layersButton());
    auto& mixer = *rig.access.mixerPanel();
    ASSERT_TRUE (mixer.isVisible());

    enum class Kind
    {
        knob,   // drag, then typed text
        fader,  // drag, then a wheel notch
        toggle, // tap
        solo,   // tap: the solo mask, no parameter
        fxRow,  // tap on the unit's row of the effect list
    };
    struct Control
    {
        Kind kind;
        const char* caption; // knob and fader caption, button text, or the effect row's name
        const char* stem;    // the parameter after the layer prefix (the full ID on the master strip)
        bool percent = false;
        int row = 0; // effect list row, in the default order
    };
    const std::vector<Control> strip = {
        {Kind::knob, "PAN", "layer_pan", true},
        {Kind::knob, "WIDTH", "layer_width"},
        {Kind::fader, "LEVEL", "layer_level"},
        {Kind::toggle, "ON", "layer_enable"},
        {Kind::solo, "S", ""},
    };
    const std::vector<Control> masterStrip = {
        {Kind::fader, "LEVEL", "master_vol"},
        {Kind::toggle, "MONO", "m_mono"},
        {Kind::toggle, "LIMIT", "m_limiter_on"},
    };
    const std::vector<Control> effectRows = {
        {Kind::fxRow, "EQ", "eq_on", false, 0},      {Kind::fxRow, "OD", "od_on", false, 1},
        {Kind::fxRow, "DST", "dist_on", false, 2},   {Kind::fxRow, "CHO", "chorus_on", false, 3},
        {Kind::fxRow, "VIN", "vinyl_on", false, 4},  {Kind::fxRow, "DLY", "delay_on", false, 5},
        {Kind::fxRow, "REV", "reverb_on", false, 6},
    };
    const char* const prefixes[] = {"", "l2_", "l3_", "l4_", "m_"}; // columns A to D, then MASTER

    for (int column = 0; column < 5; ++column)
    {
        const bool master = column == 4;
        const auto area = master ? mixer.masterColumn() : mixer.layerColumn (column);
        auto controls = master ? masterStrip : strip;
        controls.insert (controls.end(), effectRows.begin(), effectRows.end());

        for (const auto& c : controls)
        {
            const juce::String id = master && c.kind != Kind::fxRow
                                        ? juce::String (c.stem)
                                        : prefixes[column] + juce::String (c.stem);
            SCOPED_TRACE (juce::String ("column ") +
                          (master ? "MASTER" : juce::String::charToString ('A' + column)) + ", " + c.caption +
                          " -> " + id);
            const juce::StringArray justThat (id);

            switch (c.kind)
            {
                case Kind::knob:
                    dragAndType (rig,
                                 *findIn<OrvaneKnob> (mixer, area,
                                                      [&] (OrvaneKnob& k) { return k.caption == c.caption; }),
                                 id, hundredths (c.percent));
                    break;
                case Kind::fader:
                {
                    auto& fader = *findIn<OrvaneFader> (
                        mixer, area, [&] (OrvaneFader& f) { return f.slider.getName() == c.caption; });
                    auto& p = rig.parameter (id);
                    EXPECT_EQ (
                        rig.changedBy ([&] { rig.hand.drag (fader.slider, dragTowardsTheMiddle (p)); }),
                        justThat);
                    EXPECT_EQ (fader.label.getText(), hundredths (false).of (rig.plain (id)))
                        << "under the pointer";

                    const float before = p.getValue();
                    const float notch = before > 0.5f ? -0.5f : 0.5f;
                    EXPECT_EQ (rig.changedBy ([&] { rig.hand.wheel (fader.slider, notch); }), justThat);
                    EXPECT_EQ (p.getValue() > before, notch > 0.0f) << "the wheel's way";
                    EXPECT_EQ (OrvaneKnob::valueTextOf (fader.slider),
                               hundredths (false).of (rig.plain (id)));
                    break;
                }
                case Kind::toggle:
                {
                    auto& button = *findIn<juce::ToggleButton> (
                        mixer, area, [&] (juce::ToggleButton& b) { return b.getButtonText() == c.caption; });
                    const bool wasOn = rig.plain (id) > 0.5f;
                    EXPECT_EQ (rig.changedBy ([&] { rig.hand.tap (button); }), justThat);
                    EXPECT_EQ (rig.plain (id) > 0.5f, !wasOn);
                    EXPECT_EQ (button.getToggleState(), !wasOn);
                    break;
                }
                case Kind::solo:
                {
                    auto& button = *findIn<juce::TextButton> (
                        mixer, area, [&] (juce::TextButton& b) { return b.getButtonText() == c.caption; });
                    const auto bit = 1u << column;
                    ASSERT_EQ (rig.processor.soloMask.load() & bit, 0u);
                    EXPECT_TRUE (rig.changedBy ([&] { rig.hand.tap (button); }).isEmpty());
                    EXPECT_EQ (rig.processor.soloMask.load(), bit) << "this layer alone";
                    EXPECT_EQ (button.findColour (juce::TextButton::buttonColourId),
                               juce::Colour (0xff4f3e1c));
                    rig.hand.tap (button);
                    EXPECT_EQ (rig.processor.soloMask.load(), 0u);
                    break;
                }
                case Kind::fxRow:
                {
                    auto& list = *findIn<LayerMixerPanel::FxList> (mixer, area, [] (auto&) { return true; });
                    const bool wasOn = rig.plain (id) > 0.5f;
                    const auto at = rig.editor->getLocalPoint (
                        &list, juce::Point<float> (69.0f, 26.0f * (float)c.row + 13.0f));
                    EXPECT_EQ (rig.changedBy ([&] { rig.hand.tapAt (at); }), justThat);
                    EXPECT_EQ (rig.plain (id) > 0.5f, !wasOn);
                    break;
                }
            }
        }
    }
    EXPECT_TRUE (mixer.isVisible()) << "no press fell outside the box";
}

TEST (EditorOverlayControls, MasterPanelControlsEditTheirMasterParameterInEveryTabAndMode)
{
    ASSERT_TRUE (controls_testing::haveDisplay());
    OverlayRig rig;
    rig.hand.tap (rig.access.masterTextButton());
    auto& panel = *rig.access.masterPanel();
    ASSERT_TRUE (panel.isVisible());

    enum class Kind
    {
        toggle, // tap
        knob,   // drag, then typed text
        choice, // every item of its menu, then the wheel
    };
    struct Band
    {
        const char* id;
        juce::StringArray items, captions; // the menu's texts, the caption each gives the knob
    };
    struct Control
    {
        Kind kind;
        const char* caption; // as the user reads it; a choice box shows its value instead
        const char* id;
        juce::StringArray labels{}; // a choice box's values, 0 first
        bool shimmerOnly = false;   // shown in the Shimmer reverb mode only
        const Band* band = nullptr; // a band knob's frequency menu on its caption
    };
    const Band lo{"m_eq_lo_freq",
                  {"80 Hz", "120 Hz", "160 Hz", "240 Hz", "320 Hz"},
                  {"LO 80", "LO 120", "LO 160", "LO 240", "LO 320"}};
    const Band mid{"m_eq_mid_freq",
                   {"400 Hz", "630 Hz", "800 Hz", "1.2 kHz", "2 kHz", "3.2 kHz"},
                   {"MID 400", "MID 630", "MID 800", "MID 1.2k", "MID 2k", "MID 3.2k"}};
    const Band hi{"m_eq_hi_freq",
                  {"3.5 kHz", "4.5 kHz", "5.8 kHz", "8 kHz", "12 kHz"},
                  {"HI 3.5k", "HI 4.5k", "HI 5.8k", "HI 8k", "HI 12k"}};
    const juce::StringArray reverbModes{"Hall", "Room", "Plate", "Chamber", "Spring", "Shimmer"};

    // Tab by tab, left to right as the user sees them.
    const char* const tabs[] = {"EQ", "OD", "DIST", "CHORUS", "VINYL", "DELAY", "REVERB"};
    const std::vector<std::vector<Control>> controls = {
        {{Kind::toggle, "ON", "m_eq_on"},
         {Kind::knob, "LO CUT", "m_eq_locut"},
         {Kind::knob, "LO 160", "m_eq_lo_gain", {}, false, &lo},
         {Kind::knob, "MID 800", "m_eq_mid_gain", {}, false, &mid},
         {Kind::knob, "HI 5.8k", "m_eq_hi_gain", {}, false, &hi},
         {Kind::knob, "HI CUT", "m_eq_hicut"}},
        {{Kind::toggle, "ON", "m_od_on"},
         {Kind::choice, "", "m_od_mode", {"BLUE", "RED"}},
         {Kind::knob, "DRIVE", "m_od_drive"},
         {Kind::knob, "TONE", "m_od_tone"},
         {Kind::knob, "LEVEL", "m_od_level"},
         {Kind::knob, "MIX", "m_od_mix"}},
        {{Kind::toggle, "ON", "m_dist_on"},
         {Kind::knob, "DRIVE", "m_dist_drive"},
         {Kind::knob, "FILTER", "m_dist_filter"},
         {Kind::knob, "LEVEL", "m_dist_level"},
         {Kind::knob, "MIX", "m_dist_mix"}},
        {{Kind::toggle, "ON", "m_chorus_on"},
         {Kind::knob, "RATE", "m_chorus_rate"},
         {Kind::knob, "DEPTH", "m_chorus_depth"},
         {Kind::knob, "WIDTH", "m_chorus_width"},
         {Kind::knob, "MIX", "m_chorus_mix"},
         {Kind::choice, "", "m_chorus_mode", {"Chorus", "Vibrato", "Phaser"}}},
        {{Kind::toggle, "ON", "m_vinyl_on"},
         {Kind::knob, "CRUSH", "m_vinyl_age"},
         {Kind::knob, "WARMTH", "m_vinyl_warmth"},
         {Kind::knob, "WOW", "m_vinyl_wow"},
         {Kind::knob, "RATE", "m_vinyl_wow_rate"},
         {Kind::knob, "FLUTTER", "m_vinyl_flutter"},
         {Kind::knob, "NOISE", "m_vinyl_noise"},
         {Kind::knob, "MIX", "m_vinyl_mix"}},
        {{Kind::toggle, "ON", "m_delay_on"},
         {Kind::choice, "", "m_delay_mode", {"Analog", "Digital", "Tape", "Diffuse"}},
         {Kind::knob, "TIME", "m_delay_time"},
         {Kind::knob, "FB", "m_delay_fb"},
         {Kind::knob, "MIX", "m_delay_mix"},
         {Kind::knob, "LEVEL", "m_delay_level"},
         {Kind::knob, "DUCK", "m_delay_duck"},
         {Kind::knob, "MOD", "m_delay_mod"},
         {Kind::knob, "WIDTH", "m_delay_width"},
         {Kind::knob, "HI CUT", "m_delay_hicut"},
         {Kind::knob, "LO CUT", "m_delay_locut"},
         {Kind::toggle, "SYNC", "m_delay_bpmsync"},
         {Kind::choice,
          "",
          "m_delay_note",
          {"1/1", "1/2", "1/2T", "1/4", "1/4T", "1/8", "1/8T", "1/16", "1/16T", "1/32"}},
         {Kind::toggle, "P-PONG", "m_delay_pingpong"}},
        {{Kind::toggle, "ON", "m_reverb_on"},
         {Kind::choice, "", "m_reverb_mode", reverbModes},
         {Kind::knob, "SHIM", "m_reverb_shimmer", {}, true},
         {Kind::choice, "", "m_reverb_shimmer_pitch", {"+2 Oct", "+1 Oct", "-1 Oct"}, true},
         {Kind::knob, "CHARACTER", "m_reverb_character"},
         {Kind::knob, "PREDLY", "m_reverb_predelay"},
         {Kind::knob, "DECAY", "m_reverb_decay"},
         {Kind::knob, "SIZE", "m_reverb_size"},
         {Kind::knob, "DIFF", "m_reverb_diffusion"},
         {Kind::knob, "SAT", "m_reverb_saturation"},
         {Kind::knob, "WIDTH", "m_reverb_mod_rate"},
         {Kind::knob, "DEPTH", "m_reverb_mod_depth"},
         {Kind::knob, "LO CUT", "m_reverb_locut"},
         {Kind::knob, "HI CUT", "m_reverb_damping"},
         {Kind::knob, "MIX", "m_reverb_mix"},
         {Kind::knob, "DUCK", "m_reverb_duck"}},
    };

    const auto shimmer = [&] { return (int)rig.plain ("m_reverb_mode") == 5; };
    // The controls the tab shows now, left to right, once they are the ones the table expects
    // (the reverb row follows a change of mode within a tick of the panel's timer).
    const auto shownControls = [&] (const std::vector<Control>& expected)
    {
        std::vector<juce::Component*> shown;
        const auto matches = [&]
        {
            shown.clear();
            for (auto* child : panel.content.getChildren())
                if (child->isVisible() && (dynamic_cast<OrvaneKnob*> (child) != nullptr ||
                                           dynamic_cast<StepPickerBox*> (child) != nullptr ||
                                           dynamic_cast<juce::ToggleButton*> (child) != nullptr))
                    shown.push_back (child);
            std::sort (shown.begin(), shown.end(), [] (auto* a, auto* b) { return a->getX() < b->getX(); });

            std::vector<const Control*> wanted;
            for (const auto& c : expected)
                if (!c.shimmerOnly || shimmer())
                    wanted.push_back (&c);
            if (shown.size() != wanted.size())
                return false;
            for (size_t i = 0; i < shown.size(); ++i)
            {
                const auto& c = *wanted[i];
                auto* knob = dynamic_cast<OrvaneKnob*> (shown[i]);
                auto* toggle = dynamic_cast<juce::ToggleButton*> (shown[i]);
                const bool same = c.kind == Kind::knob ? knob != nullptr && knob->caption == c.caption
                                  : c.kind == Kind::toggle
                                      ? toggle != nullptr && toggle->getButtonText() == c.caption
                                      : dynamic_cast<StepPickerBox*> (shown[i]) != nullptr;
                if (!same)
                    return false;
            }
            return true;
        };
        EXPECT_TRUE (test_support::dispatchUntil (matches)) << "the tab shows other controls than the table";
        return shown;
    };
    const auto controlFor = [&] (const std::vector<Control>& tab, const Control& c) -> juce::Component*
    {
        auto shown = shownControls (tab);
        int index = 0;
        for (const auto& other : tab)
        {
            if (&other == &c)
                return index < (int)shown.size() ? shown[(size_t)index] : nullptr;
            if (!other.shimmerOnly || shimmer())
                ++index;
        }
        return nullptr;
    };
    const auto away = rig.editor->getLocalPoint (&panel.content, juce::Point<float> (1020.0f, 700.0f));

    for (size_t t = 0; t < std::size (tabs); ++t)
    {
        SCOPED_TRACE (tabs[t]);
        const auto& tab = controls[t];
        auto& tabButton =
            *findIn<juce::TextButton> (panel.content, panel.content.getLocalBounds(),
                                       [&] (juce::TextButton& b) { return b.getButtonText() == tabs[t]; });
        EXPECT_TRUE (rig.changedBy ([&] { rig.hand.tap (tabButton); }).isEmpty());

        for (const auto& c : tab)
        {
            SCOPED_TRACE (juce::String (c.caption) + " -> " + c.id);
            if (c.shimmerOnly && !shimmer())
            {
                // Shown once the user picks the Shimmer reverb.
                auto* modeBox = dynamic_cast<StepPickerBox*> (controlFor (tab, tab[1]));
                ASSERT_NE (modeBox, nullptr);
                rig.hand.tap (*modeBox);
                ASSERT_TRUE (chooseFromMenu (rig.hand, "Shimmer"));
            }

            auto* control = controlFor (tab, c);
            ASSERT_NE (control, nullptr);
            switch (c.kind)
            {
                case Kind::toggle:
                {
                    auto& button = dynamic_cast<juce::ToggleButton&> (*control);
                    const bool wasOn = rig.plain (c.id) > 0.5f;
                    EXPECT_EQ (rig.changedBy ([&] { rig.hand.tap (button); }), juce::StringArray (c.id));
                    EXPECT_EQ (rig.plain (c.id) > 0.5f, !wasOn);
                    EXPECT_EQ (button.getToggleState(), !wasOn);
                    break;
                }
                case Kind::knob:
                {
                    auto& knob = dynamic_cast<OrvaneKnob&> (*control);
                    dragAndType (rig, knob, c.id, displayOf (rig.parameter (c.id), c.id));
                    if (c.band == nullptr)
                        break;

                    // The caption's menu picks the band's frequency; the caption reads it once the
                    // pointer has left the knob.
                    const auto& band = *c.band;
                    for (int k = 1; k <= band.items.size(); ++k)
                    {
                        const int index = ((int)rig.plain (band.id) + 1) % band.items.size();
                        SCOPED_TRACE (band.items[index]);
                        overlay_hands::MenuItems offered;
                        EXPECT_EQ (rig.changedBy (
                                       [&]
                                       {
                                           rig.hand.tap (knob.label);
                                           EXPECT_TRUE (
                                               chooseFromMenu (rig.hand, band.items[index], &offered));
                                       }),
                                   juce::StringArray (band.id));
                        EXPECT_EQ (offered.titles, band.items);
                        EXPECT_EQ ((int)rig.plain (band.id), index);
                        rig.hand.hover (away);
                        EXPECT_TRUE (test_support::dispatchUntil (
                            [&] { return knob.label.getText() == band.captions[index]; }))
                            << knob.label.getText();
                    }
                    break;
                }
                case Kind::choice:
                    chooseEveryItem (rig, dynamic_cast<StepPickerBox&> (*control), c.id, c.labels,
                                     [&] { shownControls (tab); });
                    break;
            }
        }
    }
    EXPECT_TRUE (panel.isVisible()) << "no press fell outside the frame";
}

TEST (EditorOverlayControls, MatrixRowsEditTheSelectedLayerWithEverySourceAndDestination)
{
    ASSERT_TRUE (controls_testing::haveDisplay());
    OverlayRig rig;
    auto& matrix = *rig.access.matrixPanel();

    const auto& sources = matrix_choice_names::sources;
    const auto& destinations = matrix_choice_names::destinations;
    const char* const prefixes[] = {"", "l2_", "l3_", "l4_"};

    for (int layer = 0; layer < 4; ++layer)
    {
        SCOPED_TRACE (juce::String ("layer ") + juce::String::charToString ('A' + layer));
        // The layer is chosen on its tab; the matrix opens over the front panel on MTX.
        if (matrix.isVisible())
            rig.hand.tap (matrix.closeButton);
        ASSERT_FALSE (matrix.isVisible());
        rig.hand.tap (rig.access.layerTab (layer));
        ASSERT_EQ (rig.access.activeLayer(), layer);
        rig.hand.tap (rig.access.mtxButton());
        ASSERT_TRUE (matrix.isVisible());

        // Row by row from the top: source and destination pickers left to right, the amount knob.
        std::vector<StepPickerBox*> pickers;
        std::vector<OrvaneKnob*> amounts;
        for (auto* child : matrix.getChildren())
        {
            if (auto* box = dynamic_cast<StepPickerBox*> (child))
                pickers.push_back (box);
            if (auto* knob = dynamic_cast<OrvaneKnob*> (child))
                amounts.push_back (knob);
        }
        std::sort (pickers.begin(), pickers.end(),
                   [] (auto* a, auto* b)
                   { return std::make_pair (a->getY(), a->getX()) < std::make_pair (b->getY(), b->getX()); });
        std::sort (amounts.begin(), amounts.end(), [] (auto* a, auto* b) { return a->getY() < b->getY(); });
        ASSERT_EQ (pickers.size(), 12u);
        ASSERT_EQ (amounts.size(), 6u);

        for (int row = 0; row < 6; ++row)
        {
            const auto stem = prefixes[layer] + juce::String ("mod") + juce::String (row + 1);
            SCOPED_TRACE (stem);
            chooseEveryItem (rig, *pickers[(size_t)row * 2], stem + "_src", sources);
            chooseEveryItem (rig, *pickers[(size_t)row * 2 + 1], stem + "_dest", destinations);
            EXPECT_EQ (amounts[(size_t)row]->caption, "AMT");
            dragAndType (rig, *amounts[(size_t)row], stem + "_amt", hundredths (true));
        }
    }
}
