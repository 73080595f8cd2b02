/*
 * Checks that PresetSorter orders preset records by a bank rank first, then by bank, category and
 * name compared without regard to letter case. It tests this both through a PresetSorter object
 * used as the std::sort comparison and through its static sort over a juce::Array. The expected
 * list is fed in reversed and rotated, so the input's own order cannot produce the expected
 * result.
 */
#include "processor/presets/PresetSorter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
// Builds a record with only bank, category and name set; every other field keeps its default.
OrvanePresetInfo record (const char* bank, const char* category, const char* name)
{
    OrvanePresetInfo info;
    info.bank = bank;
    info.category = category;
    info.name = name;
    return info;
}
} // namespace

TEST (PresetSorterTest, OrdersByBankRankThenBankCategoryAndNameIgnoringCase)
{
    // The expected order; the comparison sorts it from its reverse.
    const std::vector<OrvanePresetInfo> expected = {
        record ("Init", "Init", "alpha"),
        record ("init", "Init", "Zeta"),
        record ("Factory", "Bass", "Sub"),
        record ("FACTORY", "Keys", "Soft"),
        record ("User", "User", "lead"),
        record ("user", "User", "Lead 2"),
        record ("demo", "demo", "Arp"),
        record ("Draft", "Draft", "Arp"),
        record ("Ambient", "Ambient", "Pad"),
        record ("Keys", "Keys", "Piano"),
        record ("KeysA", "Keys", "Piano"),
        record ("Keys_2", "Keys", "Piano"), // upper-cased codes: "_" after the letters
        record ("Zoo", "Zoo", "Ape"),
    };

    // Reduces each record to "bank/name" so a failed comparison prints readable rows; a difference
    // only in category does not show in this view.
    const auto names = [] (const std::vector<OrvanePresetInfo>& list)
    {
        std::vector<juce::String> result;

        for (const auto& info : list)
            result.push_back (info.bank + "/" + info.name);

        return result;
    };

    auto reversed = expected;
    std::reverse (reversed.begin(), reversed.end());
    std::sort (reversed.begin(), reversed.end(), PresetSorter{});
    EXPECT_EQ (names (reversed), names (expected));

    // The whole-list sort, from a rotation.
    juce::Array<OrvanePresetInfo> rotated;
    // Index (i + 5) % 13 starts the list at its sixth record, "user"/"Lead 2", and wraps round;
    // for example, i = 8 takes record 0.
    for (size_t i = 0; i < expected.size(); ++i)
        rotated.add (expected[(i + 5) % expected.size()]);
    PresetSorter::sort (rotated);
    EXPECT_EQ (names ({rotated.begin(), rotated.end()}), names (expected));

    // Equal records are not before one another.
    EXPECT_FALSE (PresetSorter{}(record ("User", "A", "x"), record ("USER", "a", "X")));
}
