#include "processor/OrvaneProcessor.h"

// The framework's standalone wrapper builds the processor through this entry point.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new OrvaneProcessor();
}
