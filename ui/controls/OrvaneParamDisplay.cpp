/*
 * Gives a parameter-bound slider the pair of functions it uses to turn its value into text and
 * typed text back into a value. `apply` strips the ID's prefix with `keyOf` and looks the key up
 * in a fixed table of unit formats. When the table has no entry, it falls back to a percentage of
 * the slider's position, then refreshes the shown text. The table's functions are plain function
 * pointers with no state. The percentage pair captures the slider and reads its range and mapping
 * on each call.
 */
#include "ui/controls/OrvaneParamDisplay.h"

#include <cmath>

namespace
{
using ToText = juce::String (*) (double);
using FromText = double (*) (const juce::String&);

// Halves away from zero, plain digits with a leading minus sign when negative.
juce::String nearest (double value)
{
    return juce::String (static_cast<juce::int64> (std::round (value)));
}

// Always writes `places` decimals, so 2.5 with two places reads "2.50".
juce::String fixed (double value, int places)
{
    return juce::String (value, places);
}

// At most six significant digits, no trailing zeros.
juce::String general (double value)
{
    return juce::String (value, 0);
}

double leadingNumber (const juce::String& text)
{
    // Reads the number at the start of the text and ignores the unit after it, so "250 ms" gives
    // 250.
    return text.getDoubleValue();
}

juce::String frequencyText (double v)
{
    // From 1000 up, the value is shown in thousands with one decimal and a bare "k" (2500 reads
    // "2.5k"); below that it is rounded Hz, so 999.6 reads "1000 Hz".
    return v >= 1000.0 ? fixed (v / 1000.0, 1) + "k" : nearest (v) + " Hz";
}

double frequencyValue (const juce::String& text)
{
    // Any 'k' or 'K' anywhere in the text multiplies by 1000: "2.5k" gives 2500, while "440 Hz"
    // gives 440.
    return leadingNumber (text) * (text.containsChar ('k') || text.containsChar ('K') ? 1000.0 : 1.0);
}

juce::String chorusRateText (double v)
{
    return fixed (v, 2) + " Hz";
}
juce::String wowRateText (double v)
{
    // Two decimals below 1 Hz and one from there up: 0.35 reads "0.35 Hz", 2.4 reads "2.4 Hz".
    return fixed (v, v < 1.0 ? 2 : 1) + " Hz";
}
juce::String millisecondsText (double v)
{
    return nearest (v) + " ms";
}
juce::String modDepthText (double v)
{
    return fixed (v, 1) + " ms";
}
juce::String decayText (double v)
{
    // Below 10 seconds, one decimal ("3.2s"); from 10 up, the form `general` writes.
    return (v >= 10.0 ? general (v) : fixed (v, 1)) + "s";
}
juce::String sizeText (double v)
{
    return fixed (v, 2) + "x";
}
juce::String percentText (double v)
{
    // The value is a fraction, so 0.25 reads "25%"; `percentValue` divides by 100 to turn "25%"
    // back into 0.25.
    return nearest (v * 100.0) + "%";
}
juce::String modRateText (double v)
{
    // Clamped to 0..2 before scaling, so 2.5 reads "200%"; the parser does not clamp.
    return nearest (juce::jlimit (0.0, 2.0, v) * 100.0) + "%";
}
double percentValue (const juce::String& text)
{
    return leadingNumber (text) / 100.0;
}

// `key` is the unprefixed parameter key, matched by exact string comparison.
struct UnitFormat
{
    const char* key;
    ToText toText;
    FromText fromText;
};

// Scanned in order by `applyUnits`, which takes the first entry whose key matches.
constexpr UnitFormat unitFormats[] = {
    {"eq_locut", frequencyText, frequencyValue},
    {"eq_hicut", frequencyText, frequencyValue},
    {"delay_locut", frequencyText, frequencyValue},
    {"delay_hicut", frequencyText, frequencyValue},
    {"dist_filter", frequencyText, frequencyValue},
    {"reverb_locut", frequencyText, frequencyValue},
    {"reverb_damping", frequencyText, frequencyValue},
    {"chorus_rate", chorusRateText, leadingNumber},
    {"vinyl_wow_rate", wowRateText, leadingNumber},
    {"delay_time", millisecondsText, leadingNumber},
    {"reverb_predelay", millisecondsText, leadingNumber},
    {"reverb_mod_depth", modDepthText, leadingNumber},
    {"reverb_decay", decayText, leadingNumber},
    {"reverb_size", sizeText, leadingNumber},
    {"reverb_mix", percentText, percentValue},
    {"reverb_character", percentText, percentValue},
    {"reverb_saturation", percentText, percentValue},
    {"reverb_mod_rate", modRateText, percentValue},
};
} // namespace

juce::String OrvaneParamDisplay::keyOf (const juce::String& parameterId)
{
    // Only the first matching prefix is stripped: "m_reverb_mix" becomes "reverb_mix", and
    // "l3_delay_time" becomes "delay_time".
    if (parameterId.startsWith ("m_"))
        return parameterId.substring (2);

    for (const char* prefix : {"l2_", "l3_", "l4_"})
        if (parameterId.startsWith (prefix))
            return parameterId.substring (3);

    return parameterId;
}

void OrvaneParamDisplay::apply (juce::Slider& slider, const juce::String& parameterId)
{
    // Every key without a table entry, prefixed or not, gets the percentage display.
    if (!applyUnits (slider, keyOf (parameterId)))
        applyPercent (slider);

    // Changing the text functions alone does not redraw the text the slider already shows.
    slider.updateText();
}

bool OrvaneParamDisplay::applyUnits (juce::Slider& slider, const juce::String& key)
{
    for (const auto& format : unitFormats)
    {
        if (key == format.key)
        {
            slider.textFromValueFunction = format.toText;
            slider.valueFromTextFunction = format.fromText;
            return true;
        }
    }

    return false;
}

void OrvaneParamDisplay::applyPercent (juce::Slider& slider)
{
    slider.setNumDecimalPlacesToDisplay (0);

    // Through the slider's own mapping, which for an attached slider is the parameter's (skew
    // included): the attachment installs it.
    slider.textFromValueFunction = [&slider] (double value)
    {
        // The value is rounded to float precision before mapping. In a bipolar range, position 0.5
        // reads "0" and position 0 reads "-100"; in a unipolar range, position 0.37 reads "37".
        const auto p = juce::jlimit (0.0, 1.0, slider.valueToProportionOfLength ((double)(float)value));
        return nearest (slider.getMinimum() < 0.0 ? 200.0 * p - 100.0 : 100.0 * p);
    };

    slider.valueFromTextFunction = [&slider] (const juce::String& text)
    {
        const double x = leadingNumber (text);
        // Inverse of the display: in a bipolar range, "50" gives (50 + 100) / 200 = 0.75. The
        // clamp maps out-of-range text to an end, so "150" on a unipolar slider gives its maximum.
        const double p = slider.getMinimum() < 0.0 ? (x + 100.0) / 200.0 : x / 100.0;
        return slider.proportionOfLengthToValue (juce::jlimit (0.0f, 1.0f, (float)p));
    };
}
