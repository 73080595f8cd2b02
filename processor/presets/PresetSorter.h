#pragma once

#include "processor/presets/OrvanePresetInfo.h"

// The order of the preset list: by bank rank ("Init", "Factory", "User", then "Demo" and "Draft",
// then every other bank), then by bank, category and name, each compared ignoring case.
struct PresetSorter
{
    // 0 Init, 1 Factory, 2 User, 3 Draft and Demo, 4 any other bank (ignoring case).
    static int bankRank (const juce::String& bank);

    // Negative, zero or positive as a sorts before, with or after b, comparing the upper-cased
    // character codes one by one.
    static int compareIgnoringCase (const juce::String& a, const juce::String& b);

    // True when a comes before b.
    bool operator() (const OrvanePresetInfo& a, const OrvanePresetInfo& b) const;
};
