#pragma once

#include <juce_core/juce_core.h>

// Brings a state written by an older version of the synthesizer up to the current meaning of its
// parameters. Works on the parsed XML before it becomes the state tree; keeps no state.
namespace LegacyState
{
constexpr int currentVersion = 7;

// The version a state carries: its "orvaneVersion" attribute read as a leading integer (0 when
// the text does not start with a number), 1 when the attribute is absent.
int readVersion (const juce::XmlElement& root);

// True for every version that must pass through migrateLegacyState (6 and below, 0 and negative
// values included).
constexpr bool needsMigration (int version) noexcept
{
    return version < currentVersion;
}
} // namespace LegacyState

// Rewrites, in place, the PARAM values of a state of `version` (6 or lower) whose meaning or range
// changed since, and adds the elements for settings that old versions lacked. Removes and renames
// nothing; parameters still missing afterwards are filled in by the repair step of the restore.
void migrateLegacyState (juce::XmlElement& root, int version);

// The first child of root whose "id" attribute is exactly `id`; when there is none, a new "PARAM"
// child with that id (and no value) appended last.
juce::XmlElement* ensureSavedParameter (juce::XmlElement& root, const juce::String& id);
