#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>

// One message manager for the whole test process: parameter trees, timers and components need
// it, but no display.
int main (int argc, char** argv)
{
    // Text is drawn with the DejaVu fonts alone, whatever else the machine has installed: the
    // framework looks for fonts only in the folders of JUCE_FONT_PATH when it is set, and it reads
    // them once, at the first use of a font.
    if (juce::File (ORVANE_TEST_FONT_DIR).getChildFile ("DejaVuSans.ttf").existsAsFile())
        setenv ("JUCE_FONT_PATH", ORVANE_TEST_FONT_DIR, 1);
    else
        std::fprintf (stderr, "DejaVuSans.ttf not found in %s: text is drawn with the installed fonts\n",
                      ORVANE_TEST_FONT_DIR);

    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
