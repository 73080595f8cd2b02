/*
 * Redirects std::cerr into a string stream for the object's lifetime and counts the captured lines
 * that begin like a JUCE assertion report. When the object is destroyed it restores the old buffer
 * and writes every other non-empty line back out.
 */
#include "support/ExpectedJuceAssertions.h"

#include <iostream>

namespace testing_support
{
namespace
{
bool isAssertionLine (const juce::String& line)
{
    return line.startsWith ("JUCE Assertion failure in ");
}
} // namespace

ExpectedJuceAssertions::ExpectedJuceAssertions()
    : previous (std::cerr.rdbuf (captured.rdbuf()))
{
}

ExpectedJuceAssertions::~ExpectedJuceAssertions()
{
    // The old buffer must be restored first; otherwise the lines written below would go back into
    // `captured`.
    std::cerr.rdbuf (previous);

    juce::StringArray lines;
    lines.addLines (juce::String (captured.str()));

    for (const auto& line : lines)
        if (!isAssertionLine (line) && line.isNotEmpty())
            std::cerr << line << std::endl;
}

int ExpectedJuceAssertions::count() const
{
    juce::StringArray lines;
    lines.addLines (juce::String (captured.str()));

    int assertions = 0;

    for (const auto& line : lines)
        if (isAssertionLine (line))
            ++assertions;

    return assertions;
}
} // namespace testing_support
