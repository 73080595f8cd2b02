#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// How the value of a parameter-bound slider reads as text, and how typed text becomes a value:
// a unit format for eighteen effect parameters, a plain percentage of the slider's position for
// every other one. The text always uses a point as decimal separator.
//
// A slider attachment replaces both text functions with the parameter's own, so `apply` must be
// called after every attachment is created.
class OrvaneParamDisplay
{
public:
    // Installs the text functions for the parameter's ID (layer or master prefix removed), then
    // refreshes the slider's text.
    static void apply (juce::Slider& slider, const juce::String& parameterId);

    // Installs the unit format for this unprefixed key; false, and nothing changed, when the key
    // has none.
    static bool applyUnits (juce::Slider& slider, const juce::String& key);

    // Shows no decimal places and installs the percentage pair, which reads the slider's range at
    // every call (so it follows a re-attachment to another range). Bipolar when the range starts
    // below 0: -100 to 100, else 0 to 100.
    static void applyPercent (juce::Slider& slider);

    // The parameter ID without its "m_", "l2_", "l3_" or "l4_" prefix (at most one removed).
    static juce::String keyOf (const juce::String& parameterId);

    OrvaneParamDisplay() = delete;
};
