/*
 * Shows the master effects as seven tabs of controls on an always-on-top overlay. controlTable
 * drives everything: buildControls turns each row into a toggle, a knob or a step picker, binds it
 * to its parameter and files it under its tab, and a static_assert checks every table ID against
 * the effect parameter list at compile time. The controls live on a content component laid out in
 * design units and scaled by a transform. selectTab shows only the current tab's controls, and it
 * hides the shimmer knob and the shimmer pitch box unless the reverb mode equals shimmerMode.
 * While the panel is shown, a timer keeps the EQ band captions and the reverb tab's layout
 * current, and a press outside the frame hides the panel.
 */
#include "ui/controls/panels/MasterFxPanel.h"

#include "params/ParameterLists.h"
#include "ui/controls/OrvaneParamDisplay.h"
#include "ui/controls/look/LookHintKeys.h"
#include "ui/controls/selectors/SelectorParameter.h"

#include <cmath>
#include <iterator>

namespace
{
namespace Keys = LookHintKeys;

// Captions of the tab buttons, indexed by tab; each one also forms a button's component ID, such
// as "MFX_EQ".
constexpr const char* tabNames[MasterFxPanel::numTabs] = {"EQ",    "OD",    "DIST",  "CHORUS",
                                                          "VINYL", "DELAY", "REVERB"};

// Button fill of the selected tab, and below it the fill of every other tab.
constexpr juce::uint32 selectedTabColour = 0xFF4F3E1C;
constexpr juce::uint32 otherTabColour = 0xFF302C28;

// Choice labels, index 0 first; a box offers the values 0 to the number of labels - 1.
constexpr const char* odModes[] = {"BLUE", "RED"};
constexpr const char* chorusModes[] = {"Chorus", "Vibrato", "Phaser"};
constexpr const char* delayModes[] = {"Analog", "Digital", "Tape", "Diffuse"};
// Ten note lengths, so the delay note box offers the values 0 to 9.
constexpr const char* delayNotes[] = {"1/1", "1/2", "1/2T", "1/4", "1/4T", "1/8", "1/8T", "1/16", "1/16T", "1/32"};
constexpr const char* reverbModes[] = {"Hall", "Room", "Plate", "Chamber", "Spring", "Shimmer"};
constexpr const char* shimmerPitches[] = {"+2 Oct", "+1 Oct", "-1 Oct"};

// Chooses which maker builds a row: makeToggle, makeKnob or makeChoice.
enum class Kind
{
    toggle,
    knob,
    choice
};

// A label array together with its length; a count of 0 means the row has no labels.
struct Labels
{
    const char* const* names = nullptr;
    int count = 0;
};

// Takes the count from the array's type, so it cannot drift from the list it describes.
template <std::size_t n> constexpr Labels labelsOf (const char* const (&names)[n])
{
    return {names, static_cast<int> (n)};
}

// tab is the index into tabNames and tabControls; labels is filled only on choice rows.
struct ControlRow
{
    int tab;
    Kind kind;
    const char* caption; // empty for a choice box
    const char* parameterId;
    Labels labels{};
};

// Every control of the panel, tab by tab in creation and layout order.
constexpr ControlRow controlTable[] = {
    {0, Kind::toggle, "ON", "m_eq_on"},
    {0, Kind::knob, "LO CUT", "m_eq_locut"},
    {0, Kind::knob, "LO", "m_eq_lo_gain"},
    {0, Kind::knob, "MID", "m_eq_mid_gain"},
    {0, Kind::knob, "HI", "m_eq_hi_gain"},
    {0, Kind::knob, "HI CUT", "m_eq_hicut"},

    {1, Kind::toggle, "ON", "m_od_on"},
    {1, Kind::choice, "", "m_od_mode", labelsOf (odModes)},
    {1, Kind::knob, "DRIVE", "m_od_drive"},
    {1, Kind::knob, "TONE", "m_od_tone"},
    {1, Kind::knob, "LEVEL", "m_od_level"},
    {1, Kind::knob, "MIX", "m_od_mix"},

    {2, Kind::toggle, "ON", "m_dist_on"},
    {2, Kind::knob, "DRIVE", "m_dist_drive"},
    {2, Kind::knob, "FILTER", "m_dist_filter"},
    {2, Kind::knob, "LEVEL", "m_dist_level"},
    {2, Kind::knob, "MIX", "m_dist_mix"},

    {3, Kind::toggle, "ON", "m_chorus_on"},
    {3, Kind::knob, "RATE", "m_chorus_rate"},
    {3, Kind::knob, "DEPTH", "m_chorus_depth"},
    {3, Kind::knob, "WIDTH", "m_chorus_width"},
    {3, Kind::knob, "MIX", "m_chorus_mix"},
    {3, Kind::choice, "", "m_chorus_mode", labelsOf (chorusModes)},

    {4, Kind::toggle, "ON", "m_vinyl_on"},
    {4, Kind::knob, "CRUSH", "m_vinyl_age"},
    {4, Kind::knob, "WARMTH", "m_vinyl_warmth"},
    {4, Kind::knob, "WOW", "m_vinyl_wow"},
    {4, Kind::knob, "RATE", "m_vinyl_wow_rate"},
    {4, Kind::knob, "FLUTTER", "m_vinyl_flutter"},
    {4, Kind::knob, "NOISE", "m_vinyl_noise"},
    {4, Kind::knob, "MIX", "m_vinyl_mix"},

    {5, Kind::toggle, "ON", "m_delay_on"},
    {5, Kind::choice, "", "m_delay_mode", labelsOf (delayModes)},
    {5, Kind::knob, "TIME", "m_delay_time"},
    {5, Kind::knob, "FB", "m_delay_fb"},
    {5, Kind::knob, "MIX", "m_delay_mix"},
    {5, Kind::knob, "LEVEL", "m_delay_level"},
    {5, Kind::knob, "DUCK", "m_delay_duck"},
    {5, Kind::knob, "MOD", "m_delay_mod"},
    {5, Kind::knob, "WIDTH", "m_delay_width"},
    {5, Kind::knob, "HI CUT", "m_delay_hicut"},
    {5, Kind::knob, "LO CUT", "m_delay_locut"},
    {5, Kind::toggle, "SYNC", "m_delay_bpmsync"},
    {5, Kind::choice, "", "m_delay_note", labelsOf (delayNotes)},
    {5, Kind::toggle, "P-PONG", "m_delay_pingpong"},

    {6, Kind::toggle, "ON", "m_reverb_on"},
    {6, Kind::choice, "", "m_reverb_mode", labelsOf (reverbModes)},
    {6, Kind::knob, "SHIM", "m_reverb_shimmer"},
    {6, Kind::choice, "", "m_reverb_shimmer_pitch", labelsOf (shimmerPitches)},
    {6, Kind::knob, "CHARACTER", "m_reverb_character"},
    {6, Kind::knob, "PREDLY", "m_reverb_predelay"},
    {6, Kind::knob, "DECAY", "m_reverb_decay"},
    {6, Kind::knob, "SIZE", "m_reverb_size"},
    {6, Kind::knob, "DIFF", "m_reverb_diffusion"},
    {6, Kind::knob, "SAT", "m_reverb_saturation"},
    {6, Kind::knob, "WIDTH", "m_reverb_mod_rate"},
    {6, Kind::knob, "DEPTH", "m_reverb_mod_depth"},
    {6, Kind::knob, "LO CUT", "m_reverb_locut"},
    {6, Kind::knob, "HI CUT", "m_reverb_damping"},
    {6, Kind::knob, "MIX", "m_reverb_mix"},
    {6, Kind::knob, "DUCK", "m_reverb_duck"},
};

// A misspelt ID in the table does not compile: each one is the master prefix followed by an ID of
// the effect parameter list.
constexpr const char* effectParameterIds[] = {ORVANE_EFFECT_PARAMETERS (ORVANE_LIST_ID)};

// A constexpr string equality test, usable inside static_assert. Both pointers must be non-null.
// For "ab" against "abc", the loop stops at the terminator of a and compares 0 with 'c', which
// gives false.
constexpr bool sameText (const char* a, const char* b)
{
    while (*a != 0 && *a == *b)
        ++a, ++b;
    return *a == *b;
}

// Requires the "m_" prefix and then an exact match in the effect list; "m_eq_on" is checked as
// "eq_on".
constexpr bool isMasterEffectId (const char* id)
{
    if (id[0] != 'm' || id[1] != '_')
        return false;
    for (const auto* known : effectParameterIds)
        if (sameText (id + 2, known))
            return true;
    return false;
}

// Also rejects a tab outside 0 to 6, and any row where being a choice and having labels disagree,
// such as a choice row without labels.
constexpr bool tableNamesMasterEffects()
{
    for (const auto& row : controlTable)
        if (!isMasterEffectId (row.parameterId) || row.tab < 0 || row.tab >= MasterFxPanel::numTabs
            || (row.kind == Kind::choice) != (row.labels.count > 0))
            return false;
    return true;
}
static_assert (tableNamesMasterEffects(), "the master panel's control table names an unknown parameter");

// Links an EQ gain knob to the frequency choice whose text becomes the knob's caption.
struct BandKnob
{
    const char* gainId;
    const char* choiceId;
    const char* band;
};
constexpr BandKnob bandKnobs[] = {{"m_eq_lo_gain", "m_eq_lo_freq", "LO"},
                                  {"m_eq_mid_gain", "m_eq_mid_freq", "MID"},
                                  {"m_eq_hi_gain", "m_eq_hi_freq", "HI"}};
// The frequency choice IDs do not appear in controlTable, so the table check does not cover them
// and they are checked here.
static_assert (isMasterEffectId (bandKnobs[0].choiceId) && isMasterEffectId (bandKnobs[1].choiceId)
               && isMasterEffectId (bandKnobs[2].choiceId));

// Null when the ID is unknown or when the parameter is not a choice.
juce::AudioParameterChoice* findChoice (juce::AudioProcessorValueTreeState& apvts, const juce::String& id)
{
    return dynamic_cast<juce::AudioParameterChoice*> (apvts.getParameter (id));
}

// "160 Hz" reads 160, "5.8 kHz" reads 5.8k.
juce::String shortFrequency (const juce::String& choiceText)
{
    return choiceText.replace (" kHz", "k").replace (" Hz", "");
}
} // namespace

// selectTab(0) has to come after buildControls, because it shows and hides whatever is filed in
// tabControls. Until the owner writes the geometry, resized does nothing.
MasterFxPanel::MasterFxPanel (juce::AudioProcessorValueTreeState& state, juce::UndoManager* undo)
    : apvts (state)
    , undoManager (undo)
{
    for (int i = 0; i < numTabs; ++i)
    {
        // Each tab button's click selects its own index; the lambda captures that index by value.
        auto* tab = tabButtons.add (new juce::TextButton (tabNames[i]));
        tab->setComponentID (juce::String ("MFX_") + tabNames[i]);
        Keys::dark.set (*tab, true);
        tab->setColour (juce::TextButton::textColourOffId, juce::Colour (0xFFFFFFFF));
        tab->setColour (juce::TextButton::textColourOnId, juce::Colour (0xFFFFFFFF));
        tab->onClick = [this, i] { selectTab (i); };
        content.addAndMakeVisible (tab);
    }

    Keys::dark.set (masterButton, true);
    masterButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xFF45392A));
    masterButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xFFEADFC6));
    // Hides the panel, just as the close button does.
    masterButton.onClick = [this] { setVisible (false); };
    content.addAndMakeVisible (masterButton);

    // The content layer passes presses on itself through to the panel; only its children take them.
    content.setInterceptsMouseClicks (false, true);
    addAndMakeVisible (content);

    // Every control is added hidden; selectTab then decides which ones become visible.
    buildControls();

    closeButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xFF3A3630));
    closeButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xFFD8D2C8));
    closeButton.onClick = [this] { setVisible (false); };
    content.addAndMakeVisible (closeButton);

    selectTab (0);
    setAlwaysOnTop (true);
}

// Stops the tick before the refreshers and controls it uses are destroyed.
MasterFxPanel::~MasterFxPanel()
{
    stopTimer();
}

// Walks the table in order, so the order of the rows is also the order in which the controls are
// laid out from left to right. A few controls are recorded by their parameter ID so that other
// code can reach them later.
void MasterFxPanel::buildControls()
{
    for (const auto& row : controlTable)
    {
        switch (row.kind)
        {
            case Kind::toggle:
                makeToggle (row.tab, row.caption, row.parameterId);
                break;
            case Kind::choice:
            {
                juce::StringArray labels (row.labels.names, row.labels.count);
                makeChoice (row.tab, row.parameterId, row.labels.count - 1, labels);
                // getLast returns the box that makeChoice has just appended.
                if (sameText (row.parameterId, "m_reverb_shimmer_pitch"))
                    shimmerPitchBox = choiceBoxes.getLast();
                break;
            }
            case Kind::knob:
            {
                auto* knob = makeKnob (row.tab, row.caption, row.parameterId);
                // The three EQ gain knobs are recorded here for the band binding below. That
                // binding runs once the "m_eq_hicut" row has been reached, and in the table that
                // row comes after all three gain knobs.
                if (sameText (row.parameterId, bandKnobs[0].gainId))
                    eqLoKnob = knob;
                else if (sameText (row.parameterId, bandKnobs[1].gainId))
                    eqMidKnob = knob;
                else if (sameText (row.parameterId, bandKnobs[2].gainId))
                    eqHiKnob = knob;
                else if (sameText (row.parameterId, "m_reverb_shimmer"))
                    shimmerKnob = knob;
                break;
            }
        }

        // The band labels follow the EQ knobs, before the next tab's controls.
        if (sameText (row.parameterId, "m_eq_hicut"))
        {
            bindBandLabel (eqLoKnob, bandKnobs[0].choiceId, bandKnobs[0].band);
            bindBandLabel (eqMidKnob, bandKnobs[1].choiceId, bandKnobs[1].band);
            bindBandLabel (eqHiKnob, bandKnobs[2].choiceId, bandKnobs[2].band);
        }
    }
}

// The toggle starts hidden. Its attachment is kept in buttonAttachments for as long as the panel
// exists.
void MasterFxPanel::makeToggle (int tab, const char* caption, const char* parameterId)
{
    auto* toggle = toggles.add (new juce::ToggleButton (caption));
    Keys::dark.set (*toggle, true);
    content.addChildComponent (toggle);
    buttonAttachments.push_back (
        std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (apvts, parameterId, *toggle));
    tabControls[(size_t)tab].push_back (toggle);
}

// The slider's component ID is the parameter ID. The look hints place the knob image, its
// indicator and its label for the dark style.
OrvaneKnob* MasterFxPanel::makeKnob (int tab, const char* caption, const char* parameterId)
{
    auto* knob = knobs.add (new OrvaneKnob (caption));
    auto& slider = knob->slider;

    Keys::dark.set (slider, true);
    Keys::renderedDarkKnobImage.set (slider, true);
    Keys::renderedDarkKnobScale.set (slider, 1.0);
    Keys::renderedDarkIndicatorScale.set (slider, 0.76);
    Keys::renderedIndicatorOffsetX.set (slider, 2.0);
    Keys::renderedIndicatorOffsetY.set (slider, -2.0);
    Keys::renderedLabelOffsetX.set (slider, 4.0);

    knob->label.setColour (juce::Label::textColourId, juce::Colour (0xFFFFFFFF));
    slider.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xFFFFFFFF));
    content.addChildComponent (knob);

    sliderAttachments.push_back (
        std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (apvts, parameterId, slider));
    slider.setComponentID (parameterId);
    OrvaneParamDisplay::apply (slider, parameterId); // after the attachment, which installs its own text

    tabControls[(size_t)tab].push_back (knob);
    return knob;
}

// The picker covers the values 0 to maximum, with labels[i] standing for value i, and it receives
// the panel's undo manager.
void MasterFxPanel::makeChoice (int tab, const char* parameterId, int maximum, const juce::StringArray& labels)
{
    auto* box = choiceBoxes.add (
        new StepPickerBox (apvts, parameterId, 0, maximum, {}, labels, true, true, undoManager));
    content.addChildComponent (box);
    tabControls[(size_t)tab].push_back (box);
}

// The knob's caption becomes the band name plus the current frequency choice, written short. For
// example, "5.8 kHz" on the HI knob gives "HI 5.8k", and an index outside the choices gives "HI ".
// The refresher is stored so that it runs again on each show and on each tick.
void MasterFxPanel::bindBandLabel (OrvaneKnob* knob, const juce::String& choiceId, const juce::String& band)
{
    if (knob == nullptr)
        return;

    // The refresher lives in the panel, which owns the knob: plain pointers suffice.
    auto refresher = [this, knob, choiceId, band]
    {
        auto* choice = findChoice (apvts, choiceId);
        if (choice == nullptr)
            return;

        const int index = choice->getIndex();
        const auto text = juce::isPositiveAndBelow (index, choice->choices.size()) ? choice->choices[index]
                                                                                  : juce::String();
        knob->caption = band + " " + shortFrequency (text);

        if (!knob->hovered) // a hovered knob shows its value until the pointer leaves
            knob->label.setText (knob->caption, juce::dontSendNotification);
    };
    // Runs once at once, so the caption is correct before the panel is first shown.
    refresher();
    bandLabelRefreshers.push_back (std::move (refresher));

    knob->label.setMouseCursor (juce::MouseCursor::PointingHandCursor);

    // The label click outlives nothing: the knob owns it. Its menu's result comes on a later
    // message and checks for itself that the panel and the knob still exist.
    knob->onLabelClick = [this, knob, choiceId]
    {
        // When the choice parameter is missing, a click opens no menu at all.
        if (findChoice (apvts, choiceId) == nullptr)
            return;

        makeBandMenu (choiceId, *knob)
            .showMenuAsync (juce::PopupMenu::Options().withTargetComponent (knob),
                            makeBandMenuResultHandler (*knob, choiceId));
    };
}

// Item IDs are the choice index plus 1, because a result of 0 means the menu was dismissed. The
// current choice is shown ticked.
juce::PopupMenu MasterFxPanel::makeBandMenu (const juce::String& choiceId, juce::Component& lookSource)
{
    juce::PopupMenu menu;

    if (auto* choice = findChoice (apvts, choiceId))
    {
        const int current = choice->getIndex();
        for (int i = 0; i < choice->choices.size(); ++i)
            menu.addItem (i + 1, choice->choices[i], true, i == current);
    }

    // A 7.0.5 menu draws with the look-and-feel set on the menu itself, not its target's.
    menu.setLookAndFeel (&lookSource.getLookAndFeel());
    return menu;
}

// Ignores a result of 0, which means dismissal, and also ignores the result once the panel or the
// knob is gone. Otherwise item 3 becomes index 2, which is converted to the parameter's normalised
// value and written as one gesture with the panel's undo manager.
std::function<void (int)> MasterFxPanel::makeBandMenuResultHandler (OrvaneKnob& knob, const juce::String& choiceId)
{
    return [safePanel = juce::Component::SafePointer<MasterFxPanel> (this),
            safeKnob = juce::Component::SafePointer<OrvaneKnob> (&knob), choiceId] (int result)
    {
        if (result < 1 || safePanel == nullptr || safeKnob == nullptr)
            return;

        if (auto* choice = findChoice (safePanel->apvts, choiceId))
            SelectorParameter::writeAsGesture (*choice, choice->convertTo0to1 (static_cast<float> (result - 1)),
                                               safePanel->undoManager);
    };
}

// The raw mode value is truncated to an int before the compare; a missing or non-finite value
// counts as not shimmer.
bool MasterFxPanel::shimmerModeSelected() const
{
    if (auto* mode = apvts.getRawParameterValue ("m_reverb_mode"))
    {
        const float value = mode->load();
        return std::isfinite (value) && static_cast<int> (value) == shimmerMode;
    }
    return false;
}

// Recolours the tabs, shows the chosen tab's controls and stores the shimmer state that the tick
// compares against, then lays out the now visible row.
void MasterFxPanel::selectTab (int tab)
{
    jassert (juce::isPositiveAndBelow (tab, numTabs)); // callers keep it in range
    currentTab = tab;

    for (int i = 0; i < numTabs; ++i)
        tabButtons[i]->setColour (juce::TextButton::buttonColourId,
                                  juce::Colour (i == tab ? selectedTabColour : otherTabColour));

    const bool shimmer = shimmerModeSelected();

    for (int i = 0; i < numTabs; ++i)
        for (auto* control : tabControls[(size_t)i])
        {
            // The shimmer knob and the shimmer pitch box appear only when the reverb mode is
            // shimmer.
            const bool shimmerOnly = control == shimmerKnob || control == shimmerPitchBox;
            control->setVisible (i == tab && (shimmer || !shimmerOnly));
        }

    shimmerShown = shimmer;
    resized();
    repaint();
}

// Works in design units on the content component, and the scale transform maps them to pixels. Tab
// i sits at tabX + i * tabPitch, two units narrower than the pitch so that a gap remains; the
// master button takes the slot after the last tab.
void MasterFxPanel::resized()
{
    if (designWidth < 1)
        return; // the owner has not written the geometry yet

    content.setBounds (0, 0, designWidth, designHeight);
    content.setTransform (juce::AffineTransform::scale (scale));

    for (int i = 0; i < numTabs; ++i)
        tabButtons[i]->setBounds (tabX + i * tabPitch, tabY, tabPitch - 2, tabHeight);
    masterButton.setBounds (tabX + numTabs * tabPitch, tabY, tabPitch - 2, tabHeight);
    closeButton.setBounds (frameX + frameWidth - 26, tabY - 19, 22, 17);

    const bool shimmer = shimmerModeSelected();
    int x = contentX;
    bool first = true;

    // Places the visible controls in one row. A knob is 52 wide on a step of 54, a picker 72 wide
    // on a step of 76, a toggle in first place 36 wide on 42, and any later toggle 56 wide on 60.
    // On the reverb tab with shimmer off, ON sits at contentX, the mode box at contentX + 42 and
    // CHARACTER at contentX + 118.
    for (auto* control : tabControls[(size_t)currentTab])
    {
        if (!shimmer && (control == shimmerKnob || control == shimmerPitchBox))
            continue;

        if (dynamic_cast<OrvaneKnob*> (control) != nullptr)
        {
            control->setBounds (x, contentY + 3, 52, 62);
            x += 54;
        }
        else if (dynamic_cast<StepPickerBox*> (control) != nullptr)
        {
            control->setBounds (x, contentY + 20, 72, tabHeight);
            x += 76;
        }
        else if (first)
        {
            control->setBounds (x, contentY + 20, 36, tabHeight);
            x += 42;
        }
        else
        {
            control->setBounds (x, contentY + 20, 56, tabHeight);
            x += 60;
        }
        first = false;
    }
}

// Paints in pixels, without the content's transform, so each design-unit coordinate is multiplied
// by scale here. The frame spans from 22 units above the tabs to 92 units below tabY.
void MasterFxPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xCC000000));

    const float x = (float)frameX * scale;
    const float y = (float)(tabY - 22) * scale;
    const float w = (float)frameWidth * scale;
    const float h = (float)(contentY - tabY + 92) * scale;

    g.setColour (juce::Colour (0xFF201E1B));
    g.fillRoundedRectangle (x, y, w, h, 6.0f);
    g.setColour (juce::Colour (0xFF55524C));
    g.drawRoundedRectangle (x + 0.5f, y + 0.5f, std::max (0.0f, w - 1.0f), std::max (0.0f, h - 1.0f), 6.0f, 1.0f);

    g.setColour (juce::Colour (0xFFD4A843));
    g.setFont (juce::Font (11.0f * scale, juce::Font::bold));
    g.drawText ("MASTER FX",
                juce::Rectangle<float> (x + 12.0f * scale, y, std::max (0.0f, w - 24.0f * scale),
                                        std::max (0.0f, std::min (h, 20.0f * scale))),
                juce::Justification::centredLeft, true);
}

// The same frame that paint draws, rounded to whole pixels, for the test of a press outside it.
juce::Rectangle<int> MasterFxPanel::frameInPixels() const
{
    const auto pixels = [this] (int designUnits) { return (int)std::lround ((double)designUnits * scale); };
    return {pixels (frameX), pixels (tabY - 22), pixels (frameWidth), pixels (contentY - tabY + 92)};
}

// Presses on the content's empty areas pass through to here, so a press anywhere outside the frame
// hides the panel.
void MasterFxPanel::mouseDown (const juce::MouseEvent& e)
{
    if (!frameInPixels().contains (e.x, e.y))
        setVisible (false);
}

// On show, the captions and the tab layout are rebuilt, because the parameters may have changed
// while the panel was hidden, and the tick starts. On hide, the tick stops. Either way, the parent
// is repainted.
void MasterFxPanel::visibilityChanged()
{
    if (isVisible())
    {
        for (auto& refresh : bandLabelRefreshers)
            refresh();
        selectTab (currentTab);
        startTimer (timerIntervalMs);
    }
    else
    {
        stopTimer();
    }

    if (auto* parent = getParentComponent())
        parent->repaint();
}

// Keeps the band captions in step with their choices. The row is laid out again only when the
// shimmer state has changed while the reverb tab is showing; other tabs pick up that change in
// selectTab when they are next shown.
void MasterFxPanel::timerCallback()
{
    for (auto& refresh : bandLabelRefreshers)
        refresh();

    if (shimmerModeSelected() != shimmerShown && currentTab == reverbTab)
        selectTab (reverbTab);
}
