#pragma once

#include "processor/presets/OrvanePresetInfo.h"
#include "processor/presets/PresetInfoCache.h"

// The record of one preset file found below `root`: its name, bank and category from its place
// and its root attributes, its Init and factory flags, and the layer and arpeggiator use read from
// its layer switches. Served from the cache while the file's stamp is unchanged. A file that does
// not parse (or is too large to be parsed, or is not a regular file) gets the record its place
// gives. isFavorite is always false here.
OrvanePresetInfo makePresetInfo (const juce::File& file, const juce::File& root);
OrvanePresetInfo makePresetInfo (const juce::File& file, const juce::File& root, PresetInfoCache& cache);

// The record a preset file at `file` below `root` would get with `xml` as its content (nullptr: a
// file that does not parse), by the same rules, without reading the disk or the cache; its
// modification time stays 0. A save asks this of the file it is about to write.
OrvanePresetInfo describePreset (const juce::File& file, const juce::File& root, const juce::XmlElement* xml);
