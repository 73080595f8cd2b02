#pragma once

#include <juce_core/juce_core.h>

#include <sstream>

namespace testing_support
{
// In a debug build JUCE reports each failed jassert as one line on std::cerr ("JUCE Assertion
// failure in FILE:LINE"). A test that provokes assertions on purpose holds this scope around the
// provoking calls: their lines are counted and kept out of the output, so that an assertion
// nobody expected still stands out. Anything else written to std::cerr meanwhile is passed on
// when the scope ends. Not for use while other threads write to std::cerr.
class ExpectedJuceAssertions
{
public:
    // Whether this build reports assertions at all (release builds compile them out).
#if JUCE_DEBUG || JUCE_LOG_ASSERTIONS
    static constexpr bool reported = true;
#else
    static constexpr bool reported = false;
#endif

    ExpectedJuceAssertions();
    ~ExpectedJuceAssertions();

    ExpectedJuceAssertions (const ExpectedJuceAssertions&) = delete;
    ExpectedJuceAssertions& operator= (const ExpectedJuceAssertions&) = delete;

    // The number of assertion lines caught so far.
    int count() const;

private:
    std::ostringstream captured;
    std::streambuf* previous = nullptr;
};
} // namespace testing_support
