#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

// The form of a preset file as the save action writes it: the saved state tree (with its step
// and order children, as for the state chunk) as multi-line XML text with CR LF line ends, without
// "uiActiveLayer" and without a factory flag carried over from the preset the sound came from (a
// saved preset must stay the user's to overwrite and delete), and with the version and the
// metadata the user entered as root attributes.
namespace PresetFileForm
{
inline const juce::String extension{".orvane"};

// Whether a preset name makes a file name: something but blanks is left of it once the characters
// that File::createLegalFileName removes are gone. "///", "*:<>" or "?" make none: their file
// would be a bare ".orvane", which file managers hide and which every other such name would share.
bool makesFileName (const juce::String& name);

// The file a preset of this name is saved to in a bank folder: the name made a legal file name
// (File::createLegalFileName), cut between characters so that it and the extension fit in one
// file name of 255 bytes, joined to the folder as a single name (so "~" and ".." stay inside it).
// When no file of exactly that name exists but one whose name matches ignoring case does (the
// first in sorted order, the one the preset list keeps), that file is the same preset and is
// given instead. Empty for a name that makes no file name.
juce::File fileFor (const juce::File& bankFolder, const juce::String& name);

// The root element of the file: the tree's properties in order (every property of the tree but
// "uiActiveLayer" and "presetFactory", carried-over metadata included), then its children; "orvaneVersion"
// "7", "presetName" (the file name without extension when name is empty), "presetBank" and "presetCategory"
// (both "User" when bank is empty), "presetTags" (only when not empty) and "presetDescription" ("User
// preset." when empty). Existing attributes keep their place. nullptr for an invalid tree.
std::unique_ptr<juce::XmlElement> create (const juce::ValueTree& savedTree, const juce::File& target,
                                          const juce::String& name, const juce::String& bank,
                                          const juce::String& tags, const juce::String& description);

// Creates the file's folder and writes the element in the framework's default text form (XML
// declaration, UTF-8, lines wrapped at 60 columns, CR LF) to a temporary file beside the target
// whose name does not end in the preset extension (so the preset list never shows a half-written
// file); only when that write succeeded in full does it replace the target. Fails when the folder
// cannot be created or the write or the replacement fails, in the system's words for the call
// that failed ("Not a directory" when a file stands where a folder of the path should be); the
// target is then as it was.
juce::Result write (const juce::XmlElement& xml, const juce::File& file);
} // namespace PresetFileForm
