#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

// What the preset list knows of one preset file: its metadata, where it came from and how it is
// used. Built by makePresetInfo (PresetInfoReader.h) and ordered by PresetSorter.
struct OrvanePresetInfo
{
    juce::File file; // empty for the built-in Init record
    juce::String name;
    juce::String bank;
    juce::String category;
    juce::String tags;
    juce::String author;
    juce::String description;
    bool isInit = false;
    bool isFactory = false; // read-only: the save action never overwrites such a file
    bool hasArp = false;    // some enabled layer has its arpeggiator on
    std::int32_t numLayers = 1;
    std::int64_t modificationTimeMs = 0; // 0 when the file's status cannot be read
    bool isFavorite = false;             // set by the list, never by makePresetInfo
};
