#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

// The form of a preset file as the save action writes it: the saved state tree (with its step
// and order children, as for the state chunk) as multi-line XML text with CR LF line ends, without
// "uiActiveLayer", and with the version and the metadata the user entered as root attributes.
namespace PresetFileForm
{
inline const juce::String extension{".orvane"};

// The file a preset of this name is saved to in a bank folder: the name made a legal file name.
juce::File fileFor (const juce::File& bankFolder, const juce::String& name);

// The root element of the file: the tree's properties in order (every property of the tree but
// "uiActiveLayer", carried-over metadata included), then its children; "orvaneVersion" "7",
// "presetName" (the file name without extension when name is empty), "presetBank" and
// "presetCategory" (both "User" when bank is empty), "presetTags" (only when not empty) and
// "presetDescription" ("User preset." when empty). Existing attributes keep their place.
// nullptr for an invalid tree.
std::unique_ptr<juce::XmlElement> create (const juce::ValueTree& savedTree, const juce::File& target,
                                          const juce::String& name, const juce::String& bank,
                                          const juce::String& tags, const juce::String& description);

// Creates the file's folder and writes the element in the framework's default text form (XML
// declaration, UTF-8, lines wrapped at 60 columns, CR LF) through a temporary file that then
// replaces the target. False when the folder cannot be created or the write fails.
bool write (const juce::XmlElement& xml, const juce::File& file);
} // namespace PresetFileForm
