#pragma once

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <optional>

// The knob calibration file: per component ID, a shift of a panel knob's indicator pivot.
//
// One entry a line: a component ID, "=", then a comma-separated list whose first item is the x
// offset and whose second, if any, the y offset (0 when absent); further items are ignored. "#"
// starts a comment. Blank lines, lines without "=", lines starting with "=" and lines with nothing
// after "=" are ignored. A later entry for an ID replaces an earlier one.
namespace KnobCalibration
{
// Ordered by the framework's (byte-wise) string comparison.
using Map = std::map<juce::String, juce::Point<float>>;

// Largest file read; a bigger one, or anything but a regular file, gives no text.
constexpr juce::int64 maxFileBytes = 64 * 1024;

// Reads a number leniently: leading white space skipped, then the longest prefix of sign, digits,
// decimal point and exponent. A token without such a prefix, or one whose value is not finite
// (an overflowing exponent), reads as 0.
float readNumber (const juce::String& token);

// Parses the whole text of a calibration file.
Map parse (const juce::String& text);

// The text of the file at this path: empty unless the path is absolute and names a regular file
// of at most maxFileBytes. Never blocks on a pipe or device.
juce::String loadText (const juce::String& path);

// The pair stored under exactly this ID (case-sensitive); nothing for an empty ID.
std::optional<juce::Point<float>> lookUp (const Map& map, const juce::String& componentID);
} // namespace KnobCalibration
