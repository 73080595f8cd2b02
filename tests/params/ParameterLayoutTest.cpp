/*
 * Checks the parameter list built by appendOrvaneLayerParameters and appendMasterFxParameters. It
 * covers counts, index positions, per-layer mirroring, defaults, ranges, choices, version hints,
 * automation flags and display names. ParameterSet builds the whole list once: layer 1 without a
 * prefix, then layers 2 to 4 with theirs, then the master effects. It also maps each ID to its
 * index. The helpers param, find and index all look parameters up through that one shared set.
 * param throws for an unknown ID, so a renamed parameter fails its own test instead of being
 * dereferenced as null.
 */
#include "params/OrvaneParameters.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
// The whole set, built once in processor index order.
struct ParameterSet
{
    OrvaneParameterList params;
    // ID to position in params. Its size equals params' size only when every ID is unique, which
    // CountsAndIndexAnchors relies on.
    std::map<juce::String, int> indexOf;

    ParameterSet()
    {
        // layerPrefixFor (0) is empty, so layer 1's IDs carry no prefix while later layers get
        // l2_, l3_ and l4_.
        for (int layer = 0; layer < OrvaneParamLayout::numLayers; ++layer)
            appendOrvaneLayerParameters (params, layerPrefixFor (layer));
        appendMasterFxParameters (params);
        for (int i = 0; i < (int)params.size(); ++i)
            indexOf[params[(size_t)i]->getParameterID()] = i;
    }

    static const ParameterSet& get()
    {
        // Function-local static: built on first use and shared by every test in this file, which
        // only read it.
        static const ParameterSet set;
        return set;
    }

    juce::RangedAudioParameter* find (const juce::String& id) const
    {
        auto it = indexOf.find (id);
        // Gives null for an unknown ID rather than throwing; callers that need the parameter
        // itself go through param.
        return it == indexOf.end() ? nullptr : params[(size_t)it->second].get();
    }

    int index (const juce::String& id) const
    {
        auto it = indexOf.find (id);
        // -1 marks an unknown ID, which any anchor comparison reports as a mismatch carrying the
        // ID.
        return it == indexOf.end() ? -1 : it->second;
    }
};

const ParameterSet& set()
{
    return ParameterSet::get();
}

juce::RangedAudioParameter& param (const char* id)
{
    auto* p = set().find (id);
    // GoogleTest catches the exception and fails the calling test, with the unknown ID in the
    // message.
    if (p == nullptr)
        throw std::runtime_error (std::string ("no parameter ") + id);
    return *p;
}

float plainDefault (const juce::RangedAudioParameter& p)
{
    // getDefaultValue is normalised, so this converts into the range's plain units. For example,
    // pitch_bend_range's normalised default of 1/23 reads as 2, as the two default tests below
    // expect.
    return p.convertFrom0to1 (p.getDefaultValue());
}

bool isGlobalStem (const juce::String& id)
{
    // A layer-1 ID with no l2_ twin is global: it exists once for all layers rather than once per
    // layer.
    return set().find ("l2_" + id) == nullptr;
}

OrvaneParameterList buildLayer (const juce::String& prefix)
{
    OrvaneParameterList list;
    // Builds only the rows that a single prefix produces, without the other layers or the master
    // effects.
    appendOrvaneLayerParameters (list, prefix);
    return list;
}
} // namespace

TEST (ParameterLayout, LayerPrefixes)
{
    const std::pair<int, const char*> cases[]{{0, ""},    {1, "l2_"}, {2, "l3_"},
                                              {3, "l4_"}, {-1, ""},   {4, "l5_"}};
    // -1 falls back to no prefix, while 4 still produces l5_, so only indices below 1 map to the
    // unprefixed layer.
    for (auto [index, prefix] : cases)
        EXPECT_EQ (layerPrefixFor (index), juce::String (prefix)) << index;
}

TEST (ParameterLayout, CountsAndIndexAnchors)
{
    ASSERT_EQ ((int)set().params.size(), OrvaneParamLayout::totalParamCount);
    // A duplicate ID would collapse into one map entry and lower this count below the list's size.
    EXPECT_EQ ((int)set().indexOf.size(), 911) << "IDs must be unique";

    const std::pair<const char*, int> anchors[]{
        {"character", 0},         {"master_tune", 1},
        {"vco1_blend", 2},        {"vco1_wave", 10},
        {"vco2_blend", 11},       {"vco3_wave", 28},
        {"fm_2to1", 29},          {"filter_cutoff", 43},
        {"filter_routing", 49},   {"feg_delay", 50},
        {"aeg_delay", 57},        {"meg_loop", 70},
        {"lfo1_rate", 71},        {"lfo2_rate", 78},
        {"lfo2_note", 84},        {"voice_mode", 85},
        {"pitch_bend_range", 97}, {"pm_feg_vco1freq", 98},
        {"global_bpm", 107},      {"bpm_follow_host", 108},
        {"arp_on", 109},          {"arp_rate", 123},
        {"chorus_on", 124},       {"delay_locut", 140},
        {"reverb_on", 141},       {"reverb_shimmer_pitch", 155},
        {"reverb_freeze", 156},   {"reverb_mod", 157},
        {"dist_on", 158},         {"delay_width", 174},
        {"reverb_width", 175},    {"delay_level", 176},
        {"mod1_src", 179},        {"mod1_amt", 181},
        {"mod2_src", 182},        {"mod6_amt", 196},
        {"filter_type", 197},     {"eq_hi_freq", 206},
        {"master_vol", 207},      {"transpose", 208},
        {"macro1", 209},          {"macro4", 212},
        {"mod_wheel_dest", 213},  {"layer_enable", 214},
        {"od_mode", 220},         {"l2_character", 221},
        {"l2_vco1_blend", 222},   {"l2_pm_feg_vco1freq", 317},
        {"l2_arp_on", 326},       {"l2_chorus_on", 341},
        {"l2_reverb_on", 358},    {"l2_reverb_shimmer_pitch", 372},
        {"l2_dist_on", 373},      {"l2_filter_type", 411},
        {"l2_od_mode", 428},      {"l3_character", 429},
        {"l3_chorus_on", 549},    {"l4_chorus_on", 757},
        {"l4_delay_locut", 773},  {"l4_od_mode", 844},
        {"m_chorus_on", 845},     {"m_reverb_on", 865},
        {"m_eq_on", 897},         {"m_mono", 906},
        {"m_limiter_on", 907},    {"m_od_mode", 910},
    };
    // Fixed positions pin the whole order. Layer 1 holds 0 to 220, layers 2 to 4 follow in blocks
    // of 208 starting at 221, 429 and 637, and the master effects run from 845 to 910. In the loop
    // below, three rows per matrix slot give, for example, l3_mod2_amt at 221 + 208 + 174 + 3 =
    // 606.
    for (auto [id, index] : anchors)
        EXPECT_EQ (set().index (id), index) << id;

    // The amount row of matrix slot n in layer m.
    for (int m = 2; m <= 4; ++m)
        for (int n = 1; n <= 6; ++n)
            EXPECT_EQ (set().index ("l" + juce::String (m) + "_mod" + juce::String (n) + "_amt"),
                       221 + 208 * (m - 2) + 174 + 3 * (n - 1));
}

TEST (ParameterLayout, LayersTwoToFourMirrorLayerOneWithoutGlobals)
{
    std::vector<juce::String> layer1Stems;
    int globals = 0;
    // Sorts layer 1's rows into globals, which have no l2_ twin, and per-layer stems kept in their
    // order. The stems must number exactly layerParamCount, the size of each later block.
    for (int i = 0; i < OrvaneParamLayout::layer1ParamCount; ++i)
    {
        const auto id = set().params[(size_t)i]->getParameterID();
        if (isGlobalStem (id))
            ++globals;
        else
            layer1Stems.push_back (id);
    }
    EXPECT_EQ (globals, OrvaneParamLayout::numGlobalParams);
    ASSERT_EQ ((int)layer1Stems.size(), OrvaneParamLayout::layerParamCount);

    for (int layer = 1; layer < 4; ++layer)
    {
        const auto prefix = layerPrefixFor (layer);
        for (int off = 0; off < OrvaneParamLayout::layerParamCount; ++off)
        {
            // layerParamIndex (layer, off) must land on the prefix plus the off-th stem, so each
            // later block keeps layer 1's order with the globals removed.
            const auto* p = set().params[(size_t)OrvaneParamLayout::layerParamIndex (layer, off)].get();
            ASSERT_EQ (p->getParameterID(), prefix + layer1Stems[(size_t)off]);
            // Every row of layers 2 to 4 carries version hint 3, whatever hint its layer-1 twin
            // has.
            EXPECT_EQ (p->getVersionHint(), 3) << p->getParameterID();
            EXPECT_TRUE (p->name.startsWith ("L" + juce::String (layer + 1) + " ")) << p->name;

            auto& twin = param (layer1Stems[(size_t)off].toRawUTF8());
            // Names are "L" plus the layer digit and a space before the twin's name, three
            // characters for layers 2 to 4, hence substring (3).
            EXPECT_EQ (p->name.substring (3), twin.name);
            // layer_enable is skipped because its default depends on the prefix.
            if (layer1Stems[(size_t)off] != "layer_enable")
            {
                EXPECT_EQ (p->getDefaultValue(), twin.getDefaultValue()) << p->getParameterID();
            }
        }
    }
    // Global stems such as master_tune and macro1 get no per-layer copies.
    EXPECT_EQ (set().find ("l2_master_tune"), nullptr);
    EXPECT_EQ (set().find ("l3_macro1"), nullptr);
}

TEST (ParameterLayout, BuilderPerPrefix)
{
    const auto layer1 = buildLayer ({});
    // 221 rows unprefixed against 208 prefixed, so the unprefixed build adds 13 rows that no other
    // layer gets.
    ASSERT_EQ (layer1.size(), 221u);
    EXPECT_EQ (layer1.front()->getParameterID(), "character");
    EXPECT_EQ (layer1.front()->name, "Character");
    // The same stem carries version hint 1 unprefixed but 3 under a layer prefix.
    EXPECT_EQ (layer1.front()->getVersionHint(), 1);

    const auto layer2 = buildLayer ("l2_");
    ASSERT_EQ (layer2.size(), 208u);
    EXPECT_EQ (layer2.front()->getParameterID(), "l2_character");
    EXPECT_EQ (layer2.front()->name, "L2 Character");
    EXPECT_EQ (layer2.front()->getVersionHint(), 3);

    // A prefix of another form still yields a whole set under that prefix.
    const auto odd = buildLayer ("l9_");
    // The display prefix L9 follows from the ID prefix l9_, even outside the four layers the
    // processor uses.
    ASSERT_EQ (odd.size(), 208u);
    for (auto& p : odd)
    {
        EXPECT_TRUE (p->getParameterID().startsWith ("l9_"));
        EXPECT_TRUE (p->name.startsWith ("L9 "));
    }
}

TEST (ParameterLayout, LayerEnableIsTheOnlyPrefixDependentDefault)
{
    // Layer 1 is enabled by default; each prefixed copy defaults to off.
    EXPECT_EQ (plainDefault (param ("layer_enable")), 1.0f);
    for (auto id : {"l2_layer_enable", "l3_layer_enable", "l4_layer_enable"})
        EXPECT_EQ (plainDefault (param (id)), 0.0f) << id;
}

TEST (ParameterLayout, DefaultsInPlainUnits)
{
    const std::pair<const char*, float> cases[]{
        {"vco1_on", 1},
        {"vco2_on", 0},
        {"vco3_on", 0},
        {"vco1_oct", 2},
        {"vco2_oct", 1},
        {"vco3_oct", 3},
        {"vco1_pw", 0.44f},
        {"vco2_pw", 0.5f},
        {"vco3_pw", 0.44f},
        {"vco1_tune", 0},
        {"vco2_tune", -5.25f},
        {"vco3_tune", 4.97f},
        {"vco1_level", 1},
        {"vco2_level", 0.5f},
        {"vco3_level", 0.81f},
        {"vco3_shape", 0.35f},
        {"vco2_wave", 0},
        {"filter_cutoff", 9456.3f},
        {"feg_attack", 0.6f},
        {"aeg_attack", 4.6f},
        {"meg_attack", 0.5f},
        {"feg_decay", 1146.2f},
        {"aeg_decay", 995.1f},
        {"meg_decay", 300},
        {"feg_sustain", 0.26f},
        {"aeg_sustain", 0},
        {"feg_release", 27.5f},
        {"aeg_release", 0.5f},
        {"meg_release", 190.8f},
        {"meg_loop", 0},
        {"lfo1_rate", 23.06f},
        {"lfo2_rate", 11.51f},
        {"lfo1_sync", 1},
        {"lfo2_bpmsync", 0},
        {"lfo2_note", 3},
        {"unison_voices", 4},
        {"glide_time", 62.3f},
        {"vel_on", 1},
        {"pitch_bend_range", 2},
        {"global_bpm", 120},
        {"bpm_follow_host", 1},
        {"arp_pattern_mode", 1},
        {"arp_vel_base", 100},
        {"arp_latch_mode", 2},
        {"arp_rate", 5},
        {"delay_mode", 2},
        {"delay_bpmsync", 1},
        {"delay_note", 5},
        {"delay_hicut", 20000},
        {"delay_locut", 20},
        {"reverb_shimmer_pitch", 1},
        {"reverb_mod", 0.3f},
        {"dist_filter", 6102.6f},
        {"delay_level", 1},
        {"eq_lo_gain", 1.12f},
        {"eq_mid_gain", -4.73f},
        {"eq_hi_gain", 3.66f},
        {"master_vol", 0.49f},
        {"vinyl_wow_rate", 0.555f},
        {"m_limiter_on", 1},
        {"m_mono", 0},
        {"m_delay_bpmsync", 1},
        {"m_eq_lo_gain", 0},
    };
    // Expected values are in each range's plain units rather than normalised, with one absolute
    // tolerance of 1e-3 for all rows.
    for (auto [id, expected] : cases)
        EXPECT_NEAR (plainDefault (param (id)), expected, 1.0e-3f) << id;
}

TEST (ParameterLayout, RangesSnapAndSkewAsDeclared)
{
    struct Case
    {
        const char* id;
        float normalised;
        float plain;
        float tolerance;
    };
    const Case toPlain[]{
        {"feg_attack", 0.5f, 992.6f, 0.1f},          {"aeg_release", 0.5f, 992.6f, 0.1f},
        {"lfo1_rate", 0.5f, 4.97f, 0.005f},          {"glide_time", 0.5f, 353.6f, 0.1f},
        {"glide_time", 0.25f, 62.5f, 0.1f},          {"reverb_decay", 0.25f, 0.44f, 0.005f},
        {"reverb_decay", 0.5f, 3.56f, 0.005f},       {"reverb_decay", 0.75f, 13.48f, 0.005f},
        {"reverb_damping", 0.5f, 5750, 0.5f},        {"reverb_locut", 0.5f, 265, 0.5f},
        {"delay_hicut", 0.5f, 5750, 0.5f},           {"delay_locut", 0.5f, 265, 0.5f},
        {"reverb_mod_rate", 0.5f, 0.5f, 0.001f},     {"vinyl_wow_rate", 0.5f, 0.895f, 0.0005f},
        {"m_vinyl_wow_rate", 0.5f, 0.895f, 0.0005f},
    };
    // Quarter and mid points of skewed ranges. For example, glide_time maps 0.25 to 62.5 but 0.5
    // to 353.6, far from a straight line, which pins each range's skew and ends.
    for (auto c : toPlain)
        EXPECT_NEAR (param (c.id).convertFrom0to1 (c.normalised), c.plain, c.tolerance)
            << c.id << " at " << c.normalised;

    // In these cases only normalised is used: it is the expected normalised default, and plain
    // stays 0, unused.
    const Case defaultsAt[]{
        {"filter_cutoff", 0.798f, 0, 0.001f},
        {"reverb_decay", 0.42f, 0, 0.01f},
        {"reverb_damping", 0.76f, 0, 0.01f},
        {"reverb_locut", 0.25f, 0, 0.01f},
        {"reverb_mod_rate", 0.71f, 0, 0.01f},
        {"reverb_diffusion", 0.625f, 0, 1e-6f},
        {"vinyl_wow_rate", 0.380f, 0, 0.0005f},
        {"unison_voices", 0.2f, 0, 1e-6f},
        {"pitch_bend_range", 1.0f / 23, 0, 1e-6f},
        {"transpose", 0.5f, 0, 1e-6f},
        {"layer_pan", 0.5f, 0, 1e-6f},
        {"delay_fb", 4.0f / 11, 0, 1e-6f},
        {"delay_mode", 2.0f / 3, 0, 1e-6f},
        {"delay_note", 5.0f / 9, 0, 1e-6f},
        {"chorus_mode", 0, 0, 1e-6f},
        {"delay_level", 2.0f / 3, 0, 1e-6f},
        {"delay_hicut", 1, 0, 1e-6f},
        {"delay_locut", 0, 0, 1e-6f},
        {"aeg_release", 0, 0, 1e-6f},
        {"meg_attack", 0, 0, 1e-6f},
    };
    for (auto c : defaultsAt)
        EXPECT_NEAR (param (c.id).getDefaultValue(), c.normalised, c.tolerance) << c.id;

    // Values snap to each range's own step; a continuous range keeps them.
    const std::pair<const char*, std::pair<float, float>> snaps[]{
        {"reverb_mod", {0.333f, 0.333f}},    {"reverb_mix", {0.333f, 0.33f}},
        {"reverb_size", {1.234f, 1.23f}},    {"arp_note_length", {0.333f, 0.333f}},
        {"arp_gate", {0.333f, 0.33f}},       {"global_bpm", {123.456f, 123.5f}},
        {"vco1_pw", {0.444f, 0.44f}},        {"m_delay_time", {123.456f, 123.46f}},
        {"delay_hicut", {5750.4f, 5750.0f}}, {"vinyl_wow_rate", {0.5554f, 0.555f}},
    };
    for (auto [id, values] : snaps)
    {
        auto& p = param (id);
        // A round trip through convertTo0to1 and convertFrom0to1 snaps to the range's interval.
        // For example, global_bpm's 123.456 becomes 123.5, while reverb_mod keeps 0.333 because
        // its range has no step.
        EXPECT_NEAR (p.convertFrom0to1 (p.convertTo0to1 (values.first)), values.second, 1.0e-4f) << id;
    }
}

TEST (ParameterLayout, ChoicesStartOnTheirThirdItem)
{
    const std::pair<const char*, const char*> cases[]{
        {"eq_lo_freq", "160 Hz"},     {"eq_mid_freq", "800 Hz"},  {"eq_hi_freq", "5.8 kHz"},
        {"l3_eq_mid_freq", "800 Hz"}, {"m_eq_lo_freq", "160 Hz"}, {"m_eq_hi_freq", "5.8 kHz"},
    };
    for (auto [id, item] : cases)
    {
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&param (id));
        // dynamic_cast gives null when the row is not a choice, and ASSERT_NE reports that before
        // the index is read.
        ASSERT_NE (choice, nullptr) << id;
        EXPECT_EQ (choice->getIndex(), 2) << id;
        EXPECT_EQ (choice->getCurrentChoiceName(), item) << id;
    }
    // eq_mid_freq has six items, so its default third item is not an end of the list.
    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice&> (param ("eq_mid_freq")).choices.size(), 6);

    int choices = 0;
    for (auto& p : set().params)
        if (auto* c = dynamic_cast<juce::AudioParameterChoice*> (p.get()))
        {
            ++choices;
            EXPECT_EQ (c->getIndex(), 2) << c->getParameterID();
        }
    // Counts every choice parameter in the whole set: 15 in all, written as 4 * 3 + 3, each
    // defaulting to index 2.
    EXPECT_EQ (choices, 4 * 3 + 3);
}

TEST (ParameterLayout, VersionHints)
{
    const std::pair<const char*, int> cases[]{
        {"character", 1},       {"noise_pitch", 3},      {"noise_track", 3},
        {"noise_level", 1},     {"vel_on", 2},           {"pwm_depth", 2},
        {"voice_mode", 1},      {"pitch_bend_range", 1}, {"global_bpm", 1},
        {"bpm_follow_host", 2}, {"arp_pattern_mode", 2}, {"arp_latch_mode", 2},
        {"arp_rate", 1},        {"chorus_mode", 2},      {"chorus_rate", 1},
        {"reverb_mix", 1},      {"reverb_diffusion", 2}, {"reverb_shimmer_pitch", 2},
        {"reverb_freeze", 1},   {"reverb_mod", 1},       {"reverb_width", 1},
        {"vinyl_mix", 2},       {"vinyl_flutter", 1},    {"delay_level", 2},
        {"mod1_src", 2},        {"mod6_amt", 2},         {"filter_type", 2},
        {"eq_lo_freq", 2},      {"master_vol", 1},       {"transpose", 1},
        {"macro3", 2},          {"mod_wheel_dest", 1},   {"layer_enable", 3},
        {"layer_width", 3},     {"vinyl_wow_rate", 2},   {"od_mode", 2},
        {"l2_vel_on", 3},       {"l4_character", 3},
    };
    for (auto [id, version] : cases)
        EXPECT_EQ (param (id).getVersionHint(), version) << id;

    // Every master-effects row, from masterFxFirstIndex to the end of the list, carries hint 3.
    for (int i = OrvaneParamLayout::masterFxFirstIndex; i < OrvaneParamLayout::totalParamCount; ++i)
        EXPECT_EQ (set().params[(size_t)i]->getVersionHint(), 3);
}

TEST (ParameterLayout, OnlyTheTwoLegacyReverbRowsAreNotAutomatable)
{
    std::vector<juce::String> notAutomatable;
    for (auto& p : set().params)
        if (!p->isAutomatable())
            notAutomatable.push_back (p->getParameterID());
    // The vector comparison is order-sensitive. The set is walked in index order, so reverb_freeze
    // (156) must come before reverb_mod (157).
    EXPECT_EQ (notAutomatable, (std::vector<juce::String>{"reverb_freeze", "reverb_mod"}));
}

TEST (ParameterLayout, DisplayNames)
{
    const std::pair<const char*, const char*> cases[]{
        {"vco2_oct", "VCO2 Octave"},
        {"feg_attack", "feg Attack"},
        {"meg_loop", "meg Loop"},
        {"lfo1_bpmsync", "LFO1 BPM Sync"},
        {"mod3_dest", "Mod3 Dest"},
        {"macro2", "Macro 2"},
        {"filter_keytrack", "Key Track"},
        {"reverb_mod_rate", "Reverb Width"},
        {"reverb_width", "Legacy Reverb Width"},
        {"delay_pingpong", "Delay PingPong"},
        {"od_on", "Overdrive On"},
        {"dist_drive", "Distortion Drive"},
        {"l3_aeg_decay", "L3 aeg Decay"},
        {"m_reverb_mod_rate", "Master Reverb Width"},
        {"m_dist_on", "Master Dist On"},
        {"m_od_on", "Master OD On"},
        {"m_mono", "Master Mono"},
        {"m_limiter_on", "Master Limiter"},
    };
    // Names are pinned exactly as built, lower-case stems such as "feg Attack" included, and the
    // m_ prefix reads as "Master".
    for (auto [id, name] : cases)
        EXPECT_EQ (param (id).name, juce::String (name)) << id;

    const auto arrowName = param ("pm_feg_vco1freq").name;
    // juce::String length counts characters rather than UTF-8 bytes, so the one non-ASCII
    // character at index 9 counts once toward 19.
    EXPECT_EQ (arrowName.length(), 19);
    EXPECT_EQ (arrowName[9], (juce::juce_wchar)0x2192);
    EXPECT_EQ (param ("fm_3to2").name.length(), 6);
    // The literal is split after the escape bytes because a \x escape takes every following hex
    // digit, and the F of "Filter" would otherwise join it.
    EXPECT_EQ (param ("l2_pm_vco2_filter").name, juce::String::fromUTF8 ("L2 PM VCO2\xe2\x86\x92"
                                                                         "Filter"));
}
