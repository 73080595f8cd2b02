#pragma once

#include "processor/presets/OrvanePresetInfo.h"

// The order of the preset list: by bank rank ("Init", "Factory", "User", then "Demo" and "Draft",
// then every other bank), then by bank, category and name, each compared ignoring case: character
// by character on the upper-cased character codes.
struct PresetSorter
{
    // What a record is ordered by: its bank rank and its upper-cased bank, category and name.
    struct Key
    {
        int rank = 0;
        juce::String bank, category, name;
    };

    // 0 Init, 1 Factory, 2 User, 3 Draft and Demo, 4 any other bank (ignoring case).
    static int bankRank (const juce::String& bank);

    static Key keyOf (const OrvanePresetInfo& info);
    static bool isBefore (const Key& a, const Key& b);

    // True when a comes before b.
    bool operator() (const OrvanePresetInfo& a, const OrvanePresetInfo& b) const
    {
        return isBefore (keyOf (a), keyOf (b));
    }

    // Sorts a whole list in this order, making each record's key once. Not stable: records that
    // compare equal end up in no defined relative order.
    static void sort (juce::Array<OrvanePresetInfo>& records);
};
