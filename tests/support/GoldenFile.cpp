/*
 * Finds golden files under the test source folder fixed at build time, and reads the update switch
 * from the environment. It also builds the message that tells how to regenerate a golden file.
 */
#include "support/GoldenFile.h"

#include <cstdlib>

#ifndef ORVANE_TESTS_SOURCE_DIR
#error "The test build defines ORVANE_TESTS_SOURCE_DIR as the tests' source folder"
#endif

namespace testing_support
{
juce::File goldenFile (const juce::String& pathBelowTests)
{
    return juce::File (juce::String::fromUTF8 (ORVANE_TESTS_SOURCE_DIR)).getChildFile (pathBelowTests);
}

bool goldenUpdateRequested()
{
    const auto* value = std::getenv (goldenUpdateSwitch);
    // Only "1" counts, after surrounding spaces are trimmed; an unset variable, "0", "yes" or
    // "true" all leave updating off.
    return value != nullptr && juce::String (value).trim() == "1";
}

juce::String goldenUpdateHint (const juce::File& file, const juce::String& testFilter)
{
    return "If the change is intended, regenerate " + file.getFullPathName() + " with\n    " +
           goldenUpdateSwitch + "=1 ./build/tests/orvane_tests --gtest_filter='" + testFilter +
           "'\nand review its diff before committing.";
}
} // namespace testing_support
