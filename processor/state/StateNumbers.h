#pragma once

#include <juce_core/juce_core.h>

// How the saved state reads and writes numbers held as text. Every reader is total: text that
// does not start with a number reads 0, and no input overflows.
namespace StateNumbers
{
// The leading decimal integer: white space skipped, an optional sign, then digits; 0 when the text
// does not start with a number. Values beyond the int range saturate.
int leadingInt (const juce::String& text) noexcept;

// The same for a property or attribute value; `fallback` when the value is void.
int leadingInt (const juce::var& value, int fallback) noexcept;

// The framework's text-to-double reading (which knows "nan" and "inf"); 0 for text that does not
// start with a number and for a void value.
double toDouble (const juce::var& value) noexcept;

// A double as the nearest 32-bit float; magnitudes beyond the float range become infinities.
float toFloat (double value) noexcept;

// A double in the framework's attribute form ("20000.0"); non-finite values as "nan", "inf" or
// "-inf", which toDouble reads back.
juce::String doubleText (double value);
} // namespace StateNumbers
