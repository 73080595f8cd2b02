/*
 * Tests migrateLegacyState, which rewrites the PARAM elements of a saved ORVANE_PARAMS tree
 * according to the version it was saved with. It also tests LegacyState::readVersion and
 * needsMigration, which decide that version. Each version test builds a tree from a table of id
 * and value pairs, migrates it at that version and checks only the listed ids. The tables show
 * which rules still apply at which version; for instance, version 1 also gets the base-velocity
 * and pattern-mode rules tested for versions 3 and 4. The last test goes through a full restore
 * and checks that saving and restoring again does not migrate a second time.
 */
#include "StateTestHost.h"

#include "processor/state/LegacyStateMigration.h"

#include <gtest/gtest.h>

#include <vector>

using namespace state_testing;

namespace
{
// A null pointer, not a string, marks a missing attribute; stateOf tests the pointer itself.
constexpr const char* noValue = nullptr;   // the element has no "value" attribute
// runTable compares by address, so only this constant means absent; a different string with the
// same text would be read as a value.
constexpr const char* absent = "<absent>"; // expected: no element with this id

struct Param
{
    const char* id;
    const char* value;
};

struct MigrationCase
{
    const char* name;
    std::vector<Param> input;
    std::vector<Param> expected;
};

// Builds an ORVANE_PARAMS root with one PARAM child per entry and leaves out the value attribute
// for noValue.
std::unique_ptr<juce::XmlElement> stateOf (const std::vector<Param>& params)
{
    auto root = std::make_unique<juce::XmlElement> ("ORVANE_PARAMS");

    for (const auto& p : params)
    {
        auto* child = root->createNewChildElement ("PARAM");
        child->setAttribute ("id", p.id);

        if (p.value != noValue)
            child->setAttribute ("value", p.value);
    }

    return root;
}

// Returns the first child whose id matches, or nullptr; a second element with the same id is never
// seen.
juce::XmlElement* findId (juce::XmlElement& root, const char* id)
{
    for (auto* child : root.getChildIterator())
        if (child->getStringAttribute ("id") == id)
            return child;

    return nullptr;
}

// For each case, migrates a fresh tree at the given version and checks only the listed ids, so
// elements that are not listed may change freely.
void runTable (int version, const std::vector<MigrationCase>& table)
{
    for (const auto& c : table)
    {
        SCOPED_TRACE (c.name);
        auto root = stateOf (c.input);
        migrateLegacyState (*root, version);

        for (const auto& e : c.expected)
        {
            auto* element = findId (*root, e.id);

            if (e.value == absent)
            {
                EXPECT_EQ (element, nullptr) << e.id;
            }
            else
            {
                // ASSERT_NE returns from runTable, which ends the remaining cases too, before a
                // null element could be read.
                ASSERT_NE (element, nullptr) << e.id;

                if (e.value == noValue)
                    EXPECT_FALSE (element->hasAttribute ("value")) << e.id;
                else
                    EXPECT_EQ (element->getStringAttribute ("value"), juce::String (e.value)) << e.id;
            }
        }
    }
}
} // namespace

TEST (LegacyStateMigrationTest, ReadsTheVersionAsALeadingInteger)
{
    // An absent attribute reads as 1. A leading integer is read past leading spaces, ignoring any
    // text after it. Text that does not start with a number reads 0, and a number beyond int range
    // gives 2147483647.
    const std::vector<std::pair<const char*, int>> table{
        {nullptr, 1}, {"7", 7},  {"6", 6}, {" 5 beta", 5},
        {"-3", -3},   {"v2", 0}, {"", 0},  {"99999999999", 2147483647},
    };

    for (const auto& [text, version] : table)
    {
        juce::XmlElement root ("ORVANE_PARAMS");

        if (text != nullptr)
            root.setAttribute ("orvaneVersion", text);

        EXPECT_EQ (LegacyState::readVersion (root), version) << (text != nullptr ? text : "(absent)");
        // needsMigration holds for each version up to 6, so 0 and -3 are migrated as well.
        EXPECT_EQ (LegacyState::needsMigration (version), version <= 6);
    }
}

TEST (LegacyStateMigrationTest, Version1)
{
    // At version 1, arp rate 7 becomes 8 and 2 becomes 4, while 9 lies beyond the old list and is
    // kept; a missing value reads 5. Unprefixed high cuts turn round, 1000 to 20000.0 and 20000 to
    // 1000.0, after limiting to 1000..20000, so 500 acts as 1000. Ids with a layer prefix such as
    // l2_ are left alone.
    runTable (
        1, {
               {"arp rates move to the new list", {{"arp_rate", "7"}}, {{"arp_rate", "8"}}},
               {"an arp rate beyond the old list stays", {{"arp_rate", "9"}}, {{"arp_rate", "9"}}},
               {"an arp rate without a value reads 5", {{"arp_rate", noValue}}, {{"arp_rate", "5"}}},
               {"dotted quarter and quarter swap places", {{"arp_rate", "2"}}, {{"arp_rate", "4"}}},
               {"cut frequencies run the other way",
                {{"delay_hicut", "1000"}, {"eq_hicut", "20000"}},
                {{"delay_hicut", "20000.0"}, {"eq_hicut", "1000.0"}}},
               {"inverted cuts are limited to 1000..20000",
                {{"delay_hicut", "500"}, {"eq_hicut", "25000"}},
                {{"delay_hicut", "20000.0"}, {"eq_hicut", "1000.0"}}},
               {"a cut without a value reads 1000", {{"delay_hicut", noValue}}, {{"delay_hicut", "20000.0"}}},
               {"layer cut frequencies are not touched",
                {{"l2_delay_hicut", "1000"}},
                {{"l2_delay_hicut", "1000"}}},
               {"every rule of older versions runs too",
                {{"arp_vel_base", "0"}},
                {{"arp_vel_base", "100"}, {"arp_pattern_mode", "0"}}},
           });
}

TEST (LegacyStateMigrationTest, Version2)
{
    // At version 2, reverb damping is changed only in the case with reverb_freeze present and
    // reverb_diffusion absent, 12000 becoming 9000.0. Arp rates keep their numbers from here on,
    // while delay cuts are still turned round.
    runTable (2, {
                     {"old reverb damping is inverted",
                      {{"reverb_damping", "12000"}, {"reverb_freeze", "0"}},
                      {{"reverb_damping", "9000.0"}}},
                     {"the current reverb model keeps its damping",
                      {{"reverb_damping", "12000"}, {"reverb_freeze", "0"}, {"reverb_diffusion", "0.5"}},
                      {{"reverb_damping", "12000"}}},
                     {"without legacy reverb parameters the damping stays",
                      {{"reverb_damping", "12000"}},
                      {{"reverb_damping", "12000"}}},
                     {"arp rates are already in the new list", {{"arp_rate", "7"}}, {{"arp_rate", "7"}}},
                     {"delay cuts are inverted", {{"delay_hicut", "1000"}}, {{"delay_hicut", "20000.0"}}},
                 });
}

TEST (LegacyStateMigrationTest, Version3)
{
    // At version 3, an arp_vel_base of 0 or 1 becomes 100 and 2 is kept. An element without a
    // value stays without one, while a missing element is added with 100. Cut frequencies are no
    // longer turned round.
    runTable (
        3,
        {
            {"a base velocity of 1 or less becomes 100", {{"arp_vel_base", "1"}}, {{"arp_vel_base", "100"}}},
            {"0 also", {{"arp_vel_base", "0"}}, {{"arp_vel_base", "100"}}},
            {"2 stays", {{"arp_vel_base", "2"}}, {{"arp_vel_base", "2"}}},
            {"a base velocity without a value stays without",
             {{"arp_vel_base", noValue}},
             {{"arp_vel_base", noValue}}},
            {"a missing base velocity is added as 100", {}, {{"arp_vel_base", "100"}}},
            {"cut frequencies are already the right way round",
             {{"delay_hicut", "1000"}},
             {{"delay_hicut", "1000"}}},
        });
}

TEST (LegacyStateMigrationTest, Version4)
{
    // At version 4, arp_pattern_mode is added as 0 for layer 1 only. The old reverb is converted:
    // width 0.5 gives mod rate 1.0 and 3 gives 2.0, mod 0.3 gives depth 1.0 and 5 gives 10.0,
    // freeze on sets decay 35.0, and modes 0 and 2 swap, a missing mode reading 2. With
    // reverb_mod_depth already present, nothing is converted.
    runTable (
        4,
        {
            {"pattern mode is added switched off for layer 1 only",
             {},
             {{"arp_pattern_mode", "0"}, {"l2_arp_pattern_mode", absent}}},
            {"an existing pattern mode stays", {{"arp_pattern_mode", "1"}}, {{"arp_pattern_mode", "1"}}},
            {"old reverb width becomes the modulation rate; damping stays",
             {{"reverb_width", "0.5"}, {"reverb_damping", "12000"}},
             {{"reverb_mod_rate", "1.0"}, {"reverb_damping", "12000"}}},
            {"old reverb modulation becomes the depth, freeze a long decay",
             {{"reverb_mod", "0.3"}, {"reverb_freeze", "1"}},
             {{"reverb_mod_depth", "1.0"}, {"reverb_decay", "35.0"}, {"reverb_mod", "0.3"}}},
            {"freeze off changes no decay", {{"reverb_freeze", "0"}}, {{"reverb_decay", absent}}},
            {"reverb modes 0 and 2 swap",
             {{"reverb_mode", "0"}, {"reverb_freeze", "0"}},
             {{"reverb_mode", "2"}}},
            {"reverb mode 3 stays", {{"reverb_mode", "3"}, {"reverb_freeze", "0"}}, {{"reverb_mode", "3"}}},
            {"a reverb mode without a value reads 2 and becomes 0",
             {{"reverb_mode", noValue}, {"reverb_freeze", "0"}},
             {{"reverb_mode", "0"}}},
            {"the current reverb model is not converted",
             {{"reverb_mode", "0"}, {"reverb_width", "0.5"}, {"reverb_mod_depth", "4"}},
             {{"reverb_mode", "0"}, {"reverb_mod_rate", absent}}},
            {"wide values are limited",
             {{"reverb_width", "3"}, {"reverb_mod", "5"}},
             {{"reverb_mod_rate", "2.0"}, {"reverb_mod_depth", "10.0"}}},
            {"base velocity is already current", {{"arp_vel_base", "1"}}, {{"arp_vel_base", "1"}}},
        });
}

TEST (LegacyStateMigrationTest, Version5)
{
    // At version 5, chorus_vibrato 0.5 gives chorus_mode 1 and 0.49 gives 0, with or without a
    // layer prefix, adding or overwriting the mode; a missing value reads 0. The pattern-mode and
    // reverb rules no longer apply.
    runTable (
        5,
        {
            {"vibrato of 0.5 sets the chorus mode, adding the element",
             {{"l3_chorus_vibrato", "0.5"}},
             {{"l3_chorus_mode", "1"}}},
            {"vibrato below 0.5 sets mode 0, overwriting",
             {{"chorus_vibrato", "0.49"}, {"chorus_mode", "2"}},
             {{"chorus_mode", "0"}}},
            {"vibrato without a value reads 0", {{"l4_chorus_vibrato", noValue}}, {{"l4_chorus_mode", "0"}}},
            {"pattern mode is not added", {}, {{"arp_pattern_mode", absent}}},
            {"old reverb is not converted", {{"reverb_width", "0.5"}}, {{"reverb_mod_rate", absent}}},
        });
}

TEST (LegacyStateMigrationTest, Version6)
{
    // At version 6, filter_eg_amt is multiplied by 0.6 and limited to 0..1 in each layer: 1 gives
    // 0.6, 0.5 gives 0.3, 2 gives 1.0 and -0.5 gives 0.0. A missing value is written as 0.0.
    runTable (
        6,
        {
            {"filter envelope amounts are scaled by 0.6 in every layer",
             {{"filter_eg_amt", "1"}, {"l4_filter_eg_amt", "0.5"}},
             {{"filter_eg_amt", "0.6"}, {"l4_filter_eg_amt", "0.3"}}},
            {"and limited to 0..1",
             {{"filter_eg_amt", "2"}, {"l2_filter_eg_amt", "-0.5"}},
             {{"filter_eg_amt", "1.0"}, {"l2_filter_eg_amt", "0.0"}}},
            {"an amount without a value becomes 0", {{"filter_eg_amt", noValue}}, {{"filter_eg_amt", "0.0"}}},
            {"vibrato is already a chorus mode", {{"chorus_vibrato", "0.9"}}, {{"chorus_mode", absent}}},
        });
}

// Through the restore: a state without a version migrates as version 1, a text that does not
// start with a number as version 0, and "7" not at all; a restored state is saved as version 7,
// so restoring it again changes nothing.
TEST (LegacyStateMigrationTest, RestoredStatesAreMigratedOnce)
{
    // Pairs of version text and expected filter amount: absent, "x" and "6" are all migrated,
    // scaling 1 to 0.6, while "7" keeps 1.0.
    const std::vector<std::pair<const char*, float>> versions{
        {nullptr, 0.6f}, {"x", 0.6f}, {"6", 0.6f}, {"7", 1.0f}};

    for (const auto& [version, expectedAmount] : versions)
    {
        SCOPED_TRACE (version != nullptr ? version : "(absent)");
        StateTestHost host;
        auto root = stateOf ({{"filter_eg_amt", "1"}, {"delay_hicut", "1000"}});

        if (version != nullptr)
            root->setAttribute ("orvaneVersion", version);

        // old marks the texts read below version 3, absent as 1 and "x" as 0, for which the delay
        // cut also turns from 1000 to 20000.
        const bool old = version == nullptr || juce::String (version) == "x";
        ASSERT_TRUE (host.store.applyXml (std::move (root), false, host.history));
        EXPECT_FLOAT_EQ (host.plain ("filter_eg_amt"), expectedAmount);
        EXPECT_FLOAT_EQ (host.plain ("delay_hicut"), old ? 20000.0f : 1000.0f);

        // The saved chunk is restored into a second host; a second migration would scale 0.6 down
        // to 0.36, so equal values show it ran once.
        const auto saved = host.chunk();
        StateTestHost again;
        ASSERT_TRUE (again.store.applyChunk (saved.getData(), (int)saved.getSize(), false, again.history));
        EXPECT_FLOAT_EQ (again.plain ("filter_eg_amt"), expectedAmount);
        EXPECT_FLOAT_EQ (again.plain ("delay_hicut"), old ? 20000.0f : 1000.0f);
    }
}
