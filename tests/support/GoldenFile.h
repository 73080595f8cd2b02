#pragma once

#include <juce_core/juce_core.h>

// Golden data: expected results checked into the source tree beside the tests that compare with
// them. A test that finds a difference fails; run with the environment variable named below set
// to 1 and it writes what it measured instead, for review in the diff before committing.
namespace testing_support
{
inline constexpr const char* goldenUpdateSwitch = "ORVANE_UPDATE_GOLDEN";

// A file below the tests' source folder, e.g. "params/golden/parameters.tsv".
juce::File goldenFile (const juce::String& pathBelowTests);

// True when the switch asks the golden tests to rewrite their data.
bool goldenUpdateRequested();

// The sentence a failing golden test ends with: how to regenerate the file on purpose.
juce::String goldenUpdateHint (const juce::File& file, const juce::String& testFilter);
} // namespace testing_support
