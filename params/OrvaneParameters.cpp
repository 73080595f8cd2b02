/*
 * Builds the plugin's full parameter list from two compile-time tables of rows. kLayerRows
 * describes one layer; a run of family rows is repeated once per member. kMasterRows copies its
 * effect rows from layer rows by stem. appendOrvaneLayerParameters walks the layer table once per
 * layer, keeps global rows only for layer 1 (the empty prefix), and prefixes each layer's IDs and
 * names. appendMasterFxParameters then adds the master rows. The static_asserts tie the row counts
 * to the OrvaneParamLayout constants, and defaultPlainValueOf caches every ID's plain default,
 * built from the same list as the layout.
 */
#include "params/OrvaneParameters.h"

#include "params/ParameterLists.h"

#include <array>
#include <cstdint>
#include <map>

namespace
{
// Selects the JUCE type in makeParameter: Float and RangedFloat give AudioParameterFloat, Int
// gives AudioParameterInt, Bool gives AudioParameterBool and Choice gives AudioParameterChoice;
// the automatable flag is passed on only for RangedFloat and Bool.
enum class Kind : std::uint8_t
{
    Float,       // minimum, maximum, default: range step 0.01, skew 1
    RangedFloat, // an explicit range with its own interval and skew
    Int,
    Bool,
    Choice
};

// Families are runs of rows repeated for each member, all rows of one member before the next.
enum class Family : std::uint8_t
{
    None,
    Oscillator, // "vco1".."vco3"
    Envelope,   // "feg", "aeg", "meg"
    Lfo,        // "lfo1", "lfo2"
    ModSlot,    // "mod1".."mod6"
    Macro       // "macro1".."macro4"
};

// Picks the item list that choiceItems returns for a Choice row; None gives an empty list.
enum class Items : std::uint8_t
{
    None,
    EqLowFreq,
    EqMidFreq,
    EqHighFreq
};

// One table entry: either a single parameter or, inside a family run, a pattern appended once per
// member. Each builder below returns a changed copy, so calls chain inside a constant expression.
struct Row
{
    const char* id;   // the stem, or the piece after the family stem
    const char* name; // UTF-8; the name, or the piece after the family name
    Kind kind;
    float minimum, maximum, interval, skew;
    std::array<float, 3> defaults; // per family member; a single row uses the first
    // The version hint is used only for layer 1's set; other layers and every master row are
    // created with version 3.
    int version;
    Family family = Family::None;
    // A global row is created only in layer 1's set (empty prefix), and countParameters counts it
    // only when asked to include globals.
    bool global = false;
    // makeParameter reads this only for RangedFloat and Bool rows.
    bool automatable = true;
    // Overrides defaults: the value is 1 in layer 1 and 0 in every other layer.
    bool onOnlyInLayer1 = false;
    Items items = Items::None;
    const char* masterName = nullptr; // the master twin's name when it differs
    bool zeroMasterDefault = false;   // the master twin starts at 0

    // Members index defaults by member % 3, so in a six-slot family member 4 reads the second
    // value.
    constexpr Row perMember (float a, float b, float c) const
    {
        auto r = *this;
        r.defaults = {a, b, c};
        return r;
    }
    // Consecutive rows sharing a family form one run, and that run is expanded member by member; a
    // different row in between splits the run.
    constexpr Row in (Family f) const
    {
        auto r = *this;
        r.family = f;
        return r;
    }
    constexpr Row asGlobal() const
    {
        auto r = *this;
        r.global = true;
        return r;
    }
    constexpr Row notAutomatable() const
    {
        auto r = *this;
        r.automatable = false;
        return r;
    }
    constexpr Row namedInMaster (const char* n) const
    {
        auto r = *this;
        r.masterName = n;
        return r;
    }
    constexpr Row zeroInMaster() const
    {
        auto r = *this;
        r.zeroMasterDefault = true;
        return r;
    }
};

// makeParameter builds a Float row from its minimum, maximum and default only.
constexpr Row flt (const char* id, const char* name, float mn, float mx, float def, int v = 1)
{
    return {id, name, Kind::Float, mn, mx, 0.01f, 1.0f, {def, def, def}, v};
}

// The interval and skew go into a NormalisableRange; e.g. filter_cutoff spans 20..20000 with skew
// 0.3.
constexpr Row ranged (const char* id, const char* name, float mn, float mx, float interval, float skew,
                      float def, int v = 1)
{
    return {id, name, Kind::RangedFloat, mn, mx, interval, skew, {def, def, def}, v};
}

// Bounds and default are stored as floats, and makeParameter casts them back to int.
constexpr Row integer (const char* id, const char* name, int mn, int mx, int def, int v = 1)
{
    const auto d = static_cast<float> (def);
    return {id, name, Kind::Int, static_cast<float> (mn), static_cast<float> (mx), 1.0f, 1.0f, {d, d, d}, v};
}

// The default is stored as 1 or 0, and makeParameter reads it as on when it is above 0.5.
constexpr Row toggle (const char* id, const char* name, bool on, int v = 1)
{
    const float d = on ? 1.0f : 0.0f;
    return {id, name, Kind::Bool, 0.0f, 1.0f, 1.0f, 1.0f, {d, d, d}, v};
}

// Minimum and maximum are not read. The default index is 2 for every list, giving 160 Hz, 800 Hz
// and 5.8 kHz for the low, mid and high lists.
constexpr Row choice (const char* id, const char* name, Items items, int v)
{
    Row r{id, name, Kind::Choice, 0.0f, 0.0f, 1.0f, 1.0f, {2.0f, 2.0f, 2.0f}, v};
    r.items = items;
    return r;
}

// The default passed to makeParameter is 1 for layer 1 and 0 for the other layers, whatever this
// row's defaults say.
constexpr Row layerEnable()
{
    auto r = toggle ("layer_enable", "Layer Enable", true, 3);
    r.onOnlyInLayer1 = true;
    return r;
}

// The number of times a run repeats. countParameters and the expansion both use it, so changing a
// size shifts the asserted counts.
constexpr int familySize (Family f)
{
    switch (f)
    {
        case Family::Oscillator:
            return 3;
        case Family::Envelope:
            return 3;
        case Family::Lfo:
            return 2;
        case Family::ModSlot:
            return 6;
        case Family::Macro:
            return 4;
        case Family::None:
            break;
    }
    return 1;
}

constexpr float kEnvTime = 0.1f; // interval of the envelope time rows, ms
// The shared skew of the attack, decay and release ranges.
constexpr float kEnvSkew = 0.3f;

// The rows of one layer set in creation order, layer 1's globals included.
constexpr std::array kLayerRows{
    flt ("character", "Character", 0, 1, 0.5f),
    flt ("master_tune", "Master Tune", -100, 100, 0).asGlobal(),

    flt ("_blend", " Blend", 0, 1, 1).in (Family::Oscillator),
    flt ("_pulse", " Pulse", 0, 1, 0).in (Family::Oscillator),
    flt ("_pw", " PW", 0, 1, 0).in (Family::Oscillator).perMember (0.44f, 0.5f, 0.44f),
    integer ("_oct", " Octave", 0, 5, 0).in (Family::Oscillator).perMember (2, 1, 3),
    flt ("_tune", " Tune", -100, 100, 0).in (Family::Oscillator).perMember (0, -5.25f, 4.97f),
    flt ("_level", " Level", 0, 1, 0).in (Family::Oscillator).perMember (1, 0.5f, 0.81f),
    toggle ("_on", " On", false).in (Family::Oscillator).perMember (1, 0, 0),
    flt ("_shape", " Shape", 0, 1, 0).in (Family::Oscillator).perMember (0.5f, 0.5f, 0.35f),
    integer ("_wave", " Wave", 0, 4, 0).in (Family::Oscillator),

    flt ("fm_2to1", "FM 2→1", 0, 1, 0),
    flt ("fm_3to1", "FM 3→1", 0, 1, 0),
    flt ("fm_3to2", "FM 3→2", 0, 1, 0),
    toggle ("ringmod_on", "Ring Mod", false),
    flt ("ringmod_level", "Ring Mod Level", 0, 1, 0),
    flt ("ringmod_1x2", "Ring 1x2", 0, 1, 1),
    flt ("ringmod_1x3", "Ring 1x3", 0, 1, 0),
    flt ("sub_level", "Sub Level", 0, 1, 0.3f),
    toggle ("sub_on", "Sub On", false),
    flt ("noise_level", "Noise Level", 0, 1, 0),
    toggle ("noise_on", "Noise On", false),
    integer ("noise_type", "Noise Type", 0, 1, 0),
    flt ("noise_pitch", "Noise Pitch", 0, 1, 1, 3),
    flt ("noise_track", "Noise Track", 0, 1, 0, 3),
    ranged ("filter_cutoff", "Filter Cutoff", 20, 20000, 0.1f, 0.3f, 9456.3f),
    flt ("filter_reso", "Filter Resonance", 0, 1, 0),
    flt ("filter_eg_amt", "Filter EG Amount", 0, 1, 0),
    flt ("filter_drive", "Filter Drive", 0, 1, 0),
    flt ("filter_keytrack", "Key Track", 0, 1, 0.5f),
    flt ("filter_vel", "Filter Velocity", 0, 1, 0),
    integer ("filter_routing", "Filter Routing", 0, 2, 0),

    flt ("_delay", " Delay", 0, 5000, 0).in (Family::Envelope),
    ranged ("_attack", " Attack", 0.5f, 10000, kEnvTime, kEnvSkew, 0)
        .in (Family::Envelope)
        .perMember (0.6f, 4.6f, 0.5f),
    flt ("_hold", " Hold", 0, 5000, 0).in (Family::Envelope),
    ranged ("_decay", " Decay", 0.5f, 10000, kEnvTime, kEnvSkew, 0)
        .in (Family::Envelope)
        .perMember (1146.2f, 995.1f, 300),
    flt ("_sustain", " Sustain", 0, 1, 0).in (Family::Envelope).perMember (0.26f, 0, 0),
    ranged ("_release", " Release", 0.5f, 10000, kEnvTime, kEnvSkew, 0)
        .in (Family::Envelope)
        .perMember (27.5f, 0.5f, 190.8f),
    integer ("_loop", " Loop", 0, 3, 0).in (Family::Envelope),

    ranged ("_rate", " Rate", 0.01f, 50, 0.01f, 0.3f, 0).in (Family::Lfo).perMember (23.06f, 11.51f, 0),
    integer ("_wave", " Wave", 0, 6, 0).in (Family::Lfo),
    flt ("_depth", " Depth", 0, 1, 0).in (Family::Lfo),
    flt ("_delay", " Delay", 0, 5000, 0).in (Family::Lfo),
    toggle ("_sync", " Sync", true).in (Family::Lfo),
    toggle ("_bpmsync", " BPM Sync", false).in (Family::Lfo),
    integer ("_note", " Note", 0, 9, 3).in (Family::Lfo),

    integer ("voice_mode", "Voice Mode", 0, 3, 0),
    integer ("unison_voices", "Unison Voices", 1, 16, 4),
    flt ("unison_detune", "Unison Detune", 0, 100, 30),
    flt ("stereo_spread", "Stereo Spread", 0, 1, 0.5f),
    flt ("analog_drift", "Analog Drift", 0, 1, 0.1f),
    toggle ("glide_on", "Glide On", false),
    ranged ("glide_time", "Glide Time", 0, 2000, 0.1f, 0.4f, 62.3f),
    integer ("glide_mode", "Glide Mode", 0, 1, 0),
    toggle ("vel_on", "Velocity On", true, 2),
    toggle ("at_on", "Aftertouch On", false, 2),
    toggle ("osc_sync", "Osc Sync", false, 2),
    flt ("pwm_depth", "PWM Depth", 0, 1, 0, 2),
    integer ("pitch_bend_range", "Pitch Bend Range", 1, 24, 2).asGlobal(),

    flt ("pm_feg_vco1freq", "PM FiltEG→VCO1 Freq", 0, 1, 0),
    flt ("pm_feg_vco1pw", "PM FiltEG→VCO1 PW", 0, 1, 0),
    flt ("pm_feg_filter", "PM FiltEG→Filter", 0, 1, 0),
    flt ("pm_vco2_vco1freq", "PM VCO2→VCO1 Freq", 0, 1, 0),
    flt ("pm_vco2_vco1pw", "PM VCO2→VCO1 PW", 0, 1, 0),
    flt ("pm_vco2_filter", "PM VCO2→Filter", 0, 1, 0),
    flt ("pm_vco3_vco1freq", "PM VCO3→VCO1 Freq", 0, 1, 0),
    flt ("pm_vco3_vco2freq", "PM VCO3→VCO2 Freq", 0, 1, 0),
    flt ("pm_vco3_filter", "PM VCO3→Filter", 0, 1, 0),
    ranged ("global_bpm", "BPM", 40, 300, 0.1f, 1, 120).asGlobal(),
    toggle ("bpm_follow_host", "BPM Follow Host", true, 2).asGlobal(),
    toggle ("arp_on", "Arp On", false),
    integer ("arp_pattern", "Arp Pattern", 0, 6, 0),
    integer ("arp_octaves", "Arp Octaves", 1, 4, 1),
    flt ("arp_gate", "Arp Gate", 0, 1, 0.5f),
    flt ("arp_swing", "Arp Swing", 0, 1, 0),
    toggle ("arp_latch", "Arp Latch", false),
    toggle ("arp_pattern_mode", "Arp Pattern Mode", true, 2),
    ranged ("arp_note_length", "Arp Note Length", 0.01f, 1.5f, 0, 1, 1, 2),
    flt ("arp_length_rand", "Arp Length Random", 0, 1, 0, 2),
    flt ("arp_vel_range", "Arp Velocity Range", 0, 1, 1, 2),
    integer ("arp_vel_base", "Arp Velocity Base", 1, 127, 100, 2),
    integer ("arp_vel_mode", "Arp Velocity Mode", 0, 2, 0, 2),
    flt ("arp_vel_amount", "Arp Velocity Amount", 0, 1, 0, 2),
    integer ("arp_latch_mode", "Arp Latch Mode", 0, 2, 2, 2),
    integer ("arp_rate", "Arp Rate", 0, 13, 5),

    toggle ("chorus_on", "Chorus On", false),
    flt ("chorus_rate", "Chorus Rate", 0.1f, 10, 1.05f),
    flt ("chorus_depth", "Chorus Depth", 0, 1, 0.2f),
    flt ("chorus_mix", "Chorus Mix", 0, 1, 0.5f),
    integer ("chorus_mode", "Chorus Mode", 0, 2, 0, 2),
    flt ("chorus_width", "Chorus Width", 0, 1, 0.5f),
    toggle ("delay_on", "Delay On", false),
    integer ("delay_mode", "Delay Mode", 0, 3, 2),
    flt ("delay_time", "Delay Time", 1, 2000, 300),
    flt ("delay_fb", "Delay Feedback", 0, 1.1f, 0.4f),
    flt ("delay_mix", "Delay Mix", 0, 1, 0.2f),
    toggle ("delay_pingpong", "Delay PingPong", false),
    flt ("delay_mod", "Delay Mod", 0, 1, 0.15f),
    toggle ("delay_bpmsync", "Delay BPM Sync", true),
    integer ("delay_note", "Delay Note", 0, 9, 5),
    ranged ("delay_hicut", "Delay Hi Cut", 1000, 20000, 1, 0.5f, 20000),
    ranged ("delay_locut", "Delay Lo Cut", 20, 1000, 1, 0.5f, 20),

    toggle ("reverb_on", "Reverb On", false),
    integer ("reverb_mode", "Reverb Mode", 0, 5, 0),
    flt ("reverb_predelay", "Reverb Predelay", 0, 500, 50),
    ranged ("reverb_decay", "Reverb Decay", 0.1f, 35, 0.01f, 0.3f, 2),
    ranged ("reverb_damping", "Reverb Hi Cut", 1000, 20000, 1, 0.5f, 12000),
    ranged ("reverb_locut", "Reverb Lo Cut", 20, 1000, 1, 0.5f, 80),
    flt ("reverb_size", "Reverb Size", 0.5f, 2, 1),
    flt ("reverb_mix", "Reverb Mix", 0, 1, 0.3f),
    flt ("reverb_diffusion", "Reverb Diffusion", 0, 0.8f, 0.5f, 2),
    flt ("reverb_character", "Reverb Character", 0, 1, 0.5f, 2),
    flt ("reverb_saturation", "Reverb Saturation", 0, 1, 0.15f, 2),
    ranged ("reverb_mod_rate", "Reverb Width", 0, 2, 0.01f, 0.5f, 1, 2),
    flt ("reverb_mod_depth", "Reverb Mod Depth", 0, 10, 1, 2),
    flt ("reverb_shimmer", "Reverb Shimmer", 0, 1, 0.5f, 2),
    integer ("reverb_shimmer_pitch", "Reverb Shimmer Pitch", 0, 2, 1, 2),
    toggle ("reverb_freeze", "Legacy Reverb Freeze", false).asGlobal().notAutomatable(),
    ranged ("reverb_mod", "Legacy Reverb Mod", 0, 1, 0, 1, 0.3f).asGlobal().notAutomatable(),

    toggle ("dist_on", "Distortion On", false).namedInMaster ("Dist On"),
    flt ("dist_drive", "Distortion Drive", 0, 1, 0.35f).namedInMaster ("Dist Drive"),
    flt ("dist_filter", "Distortion Filter", 200, 20000, 6102.6f).namedInMaster ("Dist Filter"),
    flt ("dist_level", "Distortion Level", 0, 1, 0.15f).namedInMaster ("Dist Level"),
    flt ("dist_mix", "Distortion Mix", 0, 1, 1).namedInMaster ("Dist Mix"),
    toggle ("od_on", "Overdrive On", false).namedInMaster ("OD On"),
    flt ("od_drive", "OD Drive", 0, 1, 0.14f),
    flt ("od_tone", "OD Tone", 0, 1, 0.9f),
    flt ("od_level", "OD Level", 0, 1, 0.3f),
    flt ("od_mix", "OD Mix", 0, 1, 1),
    toggle ("vinyl_on", "Vinyl On", false),
    flt ("vinyl_age", "Vinyl Age", 0, 1, 0),
    flt ("vinyl_warmth", "Vinyl Warmth", 0, 1, 0.5f),
    flt ("vinyl_noise", "Vinyl Noise", 0, 1, 0.04f),
    flt ("vinyl_flutter", "Vinyl Flutter", 0, 1, 1),
    flt ("vinyl_mix", "Vinyl Mix", 0, 1, 1, 2),
    flt ("delay_width", "Delay Width", 0, 1, 0.5f),
    flt ("reverb_width", "Legacy Reverb Width", 0, 1, 0.5f).asGlobal(),
    flt ("delay_level", "Delay Level", 0, 1.5f, 1, 2),
    flt ("delay_duck", "Delay Duck", 0, 1, 0, 2),
    flt ("reverb_duck", "Reverb Duck", 0, 1, 0, 2),

    integer ("_src", " Source", 0, 15, 0, 2).in (Family::ModSlot),
    integer ("_dest", " Dest", 0, 16, 0, 2).in (Family::ModSlot),
    flt ("_amt", " Amount", -1, 1, 0, 2).in (Family::ModSlot),

    integer ("filter_type", "Filter Type", 0, 4, 0, 2),
    toggle ("eq_on", "EQ On", false),
    flt ("eq_locut", "EQ Lo Cut", 20, 1000, 20),
    flt ("eq_hicut", "EQ Hi Cut", 1000, 20000, 20000),
    flt ("eq_lo_gain", "EQ Lo Gain", -15, 15, 1.12f).zeroInMaster(),
    flt ("eq_mid_gain", "EQ Mid Gain", -15, 15, -4.73f).zeroInMaster(),
    flt ("eq_hi_gain", "EQ Hi Gain", -15, 15, 3.66f).zeroInMaster(),
    choice ("eq_lo_freq", "EQ Lo Freq", Items::EqLowFreq, 2),
    choice ("eq_mid_freq", "EQ Mid Freq", Items::EqMidFreq, 2),
    choice ("eq_hi_freq", "EQ Hi Freq", Items::EqHighFreq, 2),
    flt ("master_vol", "Master Volume", 0, 1, 0.49f).asGlobal(),
    integer ("transpose", "Transpose", -12, 12, 0).asGlobal(),
    flt ("", "", 0, 1, 0, 2).in (Family::Macro).asGlobal(),
    integer ("mod_wheel_dest", "Mod Wheel Dest", 0, 3, 0),
    layerEnable(),
    flt ("layer_level", "Layer Level", 0, 1, 1, 3),
    flt ("layer_pan", "Layer Pan", -1, 1, 0, 3),
    flt ("layer_width", "Layer Width", 0, 1, 1, 3),
    flt ("vinyl_wow", "Vinyl Wow", 0, 1, 0, 2),
    ranged ("vinyl_wow_rate", "Vinyl Wow Rate", 0.2f, 4, 0.001f, 0.408f, 0.555f, 2),
    integer ("od_mode", "OD Mode", 0, 1, 0, 2),
};

// A compile-time equality test. It walks both strings until a mismatch or the end of a, then
// compares the stopping characters. For example, "dist_on" against "dist_onx" stops with a at its
// end and b at 'x', so the result is false.
constexpr bool sameText (const char* a, const char* b)
{
    while (*a != 0 && *a == *b)
    {
        ++a;
        ++b;
    }
    return *a == *b;
}

// The master twin of an effect parameter: its layer row under the same stem, with the master's
// own name and default where the layer row gives them. A stem without a layer row, or with a
// global one, fails to compile.
constexpr Row masterTwin (const char* stem)
{
    // Each row is taken by value so its name and defaults can change. Family rows are skipped, so
    // no family stem can have a twin.
    for (auto r : kLayerRows)
    {
        if (r.family != Family::None || !sameText (r.id, stem))
            continue;
        // A throw reached during constant evaluation makes the initializer of kMasterRows
        // ill-formed, so this case stops the build.
        if (r.global)
            throw "a global parameter has no master twin";
        // For example, dist_on's master twin is named "Dist On", which appendMasterFxParameters
        // turns into "Master Dist On".
        if (r.masterName != nullptr)
            r.name = r.masterName;
        // For example, eq_lo_gain starts at 1.12 in each layer but at 0 in the master chain.
        if (r.zeroMasterDefault)
            r.defaults = {0, 0, 0};
        return r;
    }
    throw "no layer row with this stem";
}

// Turns each (name, id) entry of the effect lists into a masterTwin call with a trailing comma,
// filling the array initializer; only the id goes into the call.
#define ORVANE_MASTER_TWIN(name, id) masterTwin (id),

// The master chain's rows in creation order: the effect list with the mono and limiter switches
// before its later group. IDs and names get "m_" and "Master " in front.
// clang-format off
constexpr std::array kMasterRows{
    ORVANE_EFFECT_PARAMETERS_FIRST (ORVANE_MASTER_TWIN)
    toggle ("mono", "Mono", false),
    toggle ("limiter_on", "Limiter", true),
    ORVANE_EFFECT_PARAMETERS_LATER (ORVANE_MASTER_TWIN)
};
// clang-format on

#undef ORVANE_MASTER_TWIN

// Adds familySize for each counted row, so a family row counts once per member; e.g. the nine
// oscillator rows count 27.
template <std::size_t N> constexpr int countParameters (const std::array<Row, N>& rows, bool withGlobals)
{
    int count = 0;
    for (const auto& row : rows)
        if (withGlobals || !row.global)
            count += familySize (row.family);
    return count;
}

// If a row is added or removed without updating the matching OrvaneParamLayout constant, these
// asserts fail the build.
static_assert (countParameters (kLayerRows, true) == OrvaneParamLayout::layer1ParamCount);
static_assert (countParameters (kLayerRows, false) == OrvaneParamLayout::layerParamCount);
static_assert (countParameters (kMasterRows, true) == OrvaneParamLayout::masterFxParamCount);

// choice() defaults every list to index 2, so each list here needs at least three items.
juce::StringArray choiceItems (Items items)
{
    switch (items)
    {
        case Items::EqLowFreq:
            return {"80 Hz", "120 Hz", "160 Hz", "240 Hz", "320 Hz"};
        case Items::EqMidFreq:
            return {"400 Hz", "630 Hz", "800 Hz", "1.2 kHz", "2 kHz", "3.2 kHz"};
        case Items::EqHighFreq:
            return {"3.5 kHz", "4.5 kHz", "5.8 kHz", "8 kHz", "12 kHz"};
        case Items::None:
            break;
    }
    return {};
}

// ID and name stems of family member `member` (0-based).
juce::String familyIdStem (Family family, int member)
{
    // Envelopes take a word instead of a number, indexed by member, so member must stay within
    // 0..2.
    static constexpr const char* envelopeWords[]{"feg", "aeg", "meg"};
    // Members are 0-based, but IDs and names count from 1; member 0 gives "vco1".
    const auto number = juce::String (member + 1);
    switch (family)
    {
        case Family::Oscillator:
            return "vco" + number;
        case Family::Envelope:
            return envelopeWords[member];
        case Family::Lfo:
            return "lfo" + number;
        case Family::ModSlot:
            return "mod" + number;
        case Family::Macro:
            return "macro" + number;
        case Family::None:
            break;
    }
    return {};
}

juce::String familyNameStem (Family family, int member)
{
    const auto number = juce::String (member + 1);
    switch (family)
    {
        case Family::Oscillator:
            return "VCO" + number;
        case Family::Envelope:
            // The envelope name reuses the lowercase ID word, so the amp envelope's attack is
            // named "aeg Attack".
            return familyIdStem (family, member);
        case Family::Lfo:
            return "LFO" + number;
        case Family::ModSlot:
            return "Mod" + number;
        case Family::Macro:
            // The macro row's ID and name are empty, so the stems alone form them: "macro1" and
            // "Macro 1".
            return "Macro " + number;
        case Family::None:
            break;
    }
    return {};
}

// Builds one parameter of the row's kind. The caller supplies the full ID, the name, the version
// hint and the chosen default; range and flags come from the row.
std::unique_ptr<juce::RangedAudioParameter> makeParameter (const Row& row, const juce::String& id,
                                                           const juce::String& name, int version,
                                                           float defaultValue)
{
    const juce::ParameterID pid{id, version};
    switch (row.kind)
    {
        case Kind::Float:
            return std::make_unique<juce::AudioParameterFloat> (pid, name, row.minimum, row.maximum,
                                                                defaultValue);
        case Kind::RangedFloat:
            return std::make_unique<juce::AudioParameterFloat> (
                pid, name, juce::NormalisableRange<float> (row.minimum, row.maximum, row.interval, row.skew),
                defaultValue, juce::AudioParameterFloatAttributes().withAutomatable (row.automatable));
        case Kind::Int:
            return std::make_unique<juce::AudioParameterInt> (pid, name, static_cast<int> (row.minimum),
                                                              static_cast<int> (row.maximum),
                                                              static_cast<int> (defaultValue));
        case Kind::Bool:
            return std::make_unique<juce::AudioParameterBool> (
                pid, name, defaultValue > 0.5f,
                juce::AudioParameterBoolAttributes().withAutomatable (row.automatable));
        case Kind::Choice:
            // For a choice, the default is an index into the item list.
            return std::make_unique<juce::AudioParameterChoice> (pid, name, choiceItems (row.items),
                                                                 static_cast<int> (defaultValue));
    }
    // This line is reached only for a kind value outside the enumerators, and it returns an empty
    // pointer.
    return {};
}
} // namespace

// Layer index 0 gets no prefix; index i gets "l" + (i + 1) + "_", so index 2 gives "l3_". The
// empty prefix is how layer 1 is recognised below.
juce::String layerPrefixFor (int layerIndex)
{
    if (layerIndex <= 0)
        return {};
    return "l" + juce::String (layerIndex + 1) + "_";
}

void appendOrvaneLayerParameters (OrvaneParameterList& params, const juce::String& prefix)
{
    const bool isLayer1 = prefix.isEmpty();
    // Takes the one character after the "l", so prefix "l3_" gives the name prefix "L3 ".
    const auto namePrefix = isLayer1 ? juce::String() : "L" + prefix.substring (1, 2) + " ";

    auto append = [&] (const Row& row, const juce::String& idStem, const juce::String& nameStem, int member)
    {
        // For example, osc "_pw" with member 1 reads 0.5, while layerEnable gives 1 or 0 depending
        // on the layer.
        const auto defaultValue =
            row.onOnlyInLayer1 ? (isLayer1 ? 1.0f : 0.0f) : row.defaults[(size_t)member % 3];
        // Only layer 1 keeps the row's own version hint.
        params.push_back (makeParameter (row, prefix + idStem, namePrefix + nameStem,
                                         isLayer1 ? row.version : 3, defaultValue));
    };

    // i moves forward inside the body, by one for a single row or past a whole family run.
    for (size_t i = 0; i < kLayerRows.size();)
    {
        const auto& first = kLayerRows[i];
        // Globals exist once, in layer 1's set, so the other layers skip them.
        if (first.global && !isLayer1)
        {
            ++i;
            continue;
        }

        if (first.family == Family::None)
        {
            append (first, first.id, juce::String::fromUTF8 (first.name), 0);
            ++i;
            continue;
        }

        // Finds the end of the run of same-family rows; for the oscillator rows, end = i + 9.
        auto end = i;
        while (end < kLayerRows.size() && kLayerRows[end].family == first.family)
            ++end;

        // The order is member-major: every row of vco1 (vco1_blend .. vco1_wave), then every row
        // of vco2, matching the family comment.
        for (int member = 0; member < familySize (first.family); ++member)
            for (auto r = i; r < end; ++r)
                append (kLayerRows[r], familyIdStem (first.family, member) + kLayerRows[r].id,
                        familyNameStem (first.family, member) + juce::String::fromUTF8 (kLayerRows[r].name),
                        member);
        i = end;
    }
}

void appendMasterFxParameters (OrvaneParameterList& params)
{
    // Every master row gets version 3 and the first default, and its name gets "Master " in front.
    for (const auto& row : kMasterRows)
        params.push_back (makeParameter (row, OrvaneParamLayout::masterPrefix + row.id,
                                         "Master " + juce::String::fromUTF8 (row.name), 3, row.defaults[0]));
}

namespace
{
// Builds layers 0..numLayers-1 in order and then the master chain; the reserve matches the total
// that the static_asserts guard.
OrvaneParameterList createAllParameters()
{
    OrvaneParameterList params;
    params.reserve (OrvaneParamLayout::totalParamCount);
    for (int layer = 0; layer < OrvaneParamLayout::numLayers; ++layer)
        appendOrvaneLayerParameters (params, layerPrefixFor (layer));
    appendMasterFxParameters (params);
    return params;
}
} // namespace

// The layout takes ownership of every parameter in the list.
juce::AudioProcessorValueTreeState::ParameterLayout createOrvaneParameterLayout()
{
    auto params = createAllParameters();
    return {params.begin(), params.end()};
}

// The first call builds a complete parameter list and keeps each ID's default, converted from
// normalised 0..1 to its plain range; e.g. filter_cutoff gives about 9456.3. Function-local static
// initialisation runs once even when threads race.
float defaultPlainValueOf (const juce::String& parameterId)
{
    static const auto defaults = []
    {
        std::map<juce::String, float> values;
        // The parameters are temporaries here; only their IDs and plain defaults outlive this
        // loop.
        for (const auto& p : createAllParameters())
            values[p->getParameterID()] = p->convertFrom0to1 (p->getDefaultValue());
        return values;
    }();

    const auto it = defaults.find (parameterId);
    // An ID not in the list reads 0.
    return it != defaults.end() ? it->second : 0.0f;
}
