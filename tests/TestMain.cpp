#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// One message manager for the whole test process: parameter trees, timers and components need
// it, but no display.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
