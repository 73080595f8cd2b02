#pragma once

#include <juce_core/juce_core.h>

// The names the modulation matrix's pickers show, in their menus' order: the tests' own copy,
// written from what the user reads, not taken from the code under test.
namespace matrix_choice_names
{
inline const juce::StringArray sources{
    "---",     "LFO 1",  "LFO 2",   "FILTER EG", "MOD EG",  "VELOCITY", "AFTERTOUCH", "MOD WHEEL",
    "KEY POS", "RANDOM", "MACRO 1", "MACRO 2",   "MACRO 3", "MACRO 4",  "EXPRESSION", "CHARACTER"};
inline const juce::StringArray destinations{"---",        "PITCH",     "VCO1 PITCH", "VCO2 PITCH", "VCO3 PITCH",
                                            "VCO1 PW",    "VCO2 PW",   "VCO3 PW",    "CUTOFF",     "RESO",
                                            "AMP",        "PAN",       "FM 2>1",     "FM 3>1",     "FM 3>2",
                                            "LFO1 DEPTH", "LFO2 DEPTH"};
} // namespace matrix_choice_names
