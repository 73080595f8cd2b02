/*
 * Orders preset records by a four-part key: bank rank, then upper-cased bank, category and name.
 * sort builds each record's key once and sorts pairs of key and index. It then moves the records
 * into a new array in that order and swaps that array in.
 */
#include "processor/presets/PresetSorter.h"

#include <algorithm>
#include <utility>
#include <vector>

int PresetSorter::bankRank (const juce::String& bank)
{
    if (bank.equalsIgnoreCase ("Init"))
        return 0;

    if (bank.equalsIgnoreCase ("Factory"))
        return 1;

    if (bank.equalsIgnoreCase ("User"))
        return 2;

    if (bank.equalsIgnoreCase ("Draft") || bank.equalsIgnoreCase ("Demo"))
        return 3;

    return 4;
}

PresetSorter::Key PresetSorter::keyOf (const OrvanePresetInfo& info)
{
    return {bankRank (info.bank), info.bank.toUpperCase(), info.category.toUpperCase(),
            info.name.toUpperCase()};
}

bool PresetSorter::isBefore (const Key& a, const Key& b)
{
    // Example: the banks "Zed", "init" and "Factory" rank 4, 0 and 1, so they come out as init,
    // Factory, Zed, whatever their names.
    if (a.rank != b.rank)
        return a.rank < b.rank;

    // String::compare compares character codes one by one.
    if (const auto bank = a.bank.compare (b.bank); bank != 0)
        return bank < 0;

    if (const auto category = a.category.compare (b.category); category != 0)
        return category < 0;

    return a.name.compare (b.name) < 0;
}

void PresetSorter::sort (juce::Array<OrvanePresetInfo>& records)
{
    std::vector<std::pair<Key, int>> keyed;
    keyed.reserve ((size_t)records.size());

    for (int i = 0; i < records.size(); ++i)
        keyed.emplace_back (keyOf (records.getReference (i)), i);

    std::sort (keyed.begin(), keyed.end(),
               [] (const auto& a, const auto& b) { return isBefore (a.first, b.first); });

    juce::Array<OrvanePresetInfo> sorted;
    sorted.ensureStorageAllocated (records.size());

    for (const auto& entry : keyed)
        sorted.add (std::move (records.getReference (entry.second)));

    records.swapWith (sorted);
}
