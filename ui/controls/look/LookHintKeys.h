#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The component properties that tell the look-and-feel (and a knob's own layout) how to draw a
// component. Owners write them once when they build a control; the drawing routines read them at
// every paint, so each key is an identifier built once here rather than a string looked up in the
// string pool on every paint. Writers and readers both go through these constants, so a misspelt
// key does not compile. An absent key reads as its default.
namespace LookHintKeys
{
struct Flag
{
    juce::Identifier name;
    bool fallback;

    bool of (const juce::Component& c) const
    {
        return static_cast<bool> (c.getProperties().getWithDefault (name, fallback));
    }
    bool isSetOn (const juce::Component& c) const { return c.getProperties().contains (name); }
    void set (juce::Component& c, bool value) const { c.getProperties().set (name, value); }
};

struct Number
{
    juce::Identifier name;
    double fallback;

    float of (const juce::Component& c) const
    {
        return static_cast<float> (static_cast<double> (c.getProperties().getWithDefault (name, fallback)));
    }
    void set (juce::Component& c, double value) const { c.getProperties().set (name, value); }
};

// The keys: each constant holds its property name and the value an absent property reads as.

// Dark style. On text buttons the key's presence counts too: present and false forces the light
// style, absent lets the button colour decide.
inline const Flag dark{"dark", false};                           // buttons, toggles, knobs
inline const Flag transparentButton{"transparentButton", false}; // text buttons: wash only

// Lamp toggle drawn over the panel art, and its geometry.
inline const Flag renderedDesignButton{"renderedDesignButton", false};
inline const Number renderedButtonInsetX{"renderedButtonInsetX", 1.0};
inline const Number renderedButtonInsetY{"renderedButtonInsetY", 1.0};
inline const Number renderedButtonOffsetX{"renderedButtonOffsetX", 0.0};
inline const Number renderedButtonOffsetY{"renderedButtonOffsetY", 0.0};
inline const Number renderedButtonRadius{"renderedButtonRadius", 4.0};
inline const Number renderedButtonTextSize{"renderedButtonTextSize", 11.0};
inline const Number renderedButtonTextOffsetX{"renderedButtonTextOffsetX", 0.0};
inline const Number renderedButtonTextOffsetY{"renderedButtonTextOffsetY", 0.0};
inline const Number renderedButtonGlowInsetX{"renderedButtonGlowInsetX", 0.45};
inline const Number renderedButtonGlowInsetY{"renderedButtonGlowInsetY", 0.35};
inline const Number renderedButtonGlowOffsetX{"renderedButtonGlowOffsetX", 0.0};
inline const Number renderedButtonGlowOffsetY{"renderedButtonGlowOffsetY", 0.0};
inline const Number renderedButtonGlowStrength{"renderedButtonGlowStrength", 0.72};

// Knobs.
inline const Number renderedIndicatorOffsetX{"renderedIndicatorOffsetX", 0.0};
inline const Number renderedIndicatorOffsetY{"renderedIndicatorOffsetY", 0.0};
inline const Flag renderedLightIndicator{"renderedLightIndicator", false};
inline const Flag renderedDarkKnobImage{"renderedDarkKnobImage", false};
inline const Number renderedDarkKnobScale{"renderedDarkKnobScale", 1.0};
inline const Number renderedDarkKnobOffsetX{"renderedDarkKnobOffsetX", 0.0};
inline const Number renderedDarkKnobOffsetY{"renderedDarkKnobOffsetY", 0.0};
inline const Number renderedDarkIndicatorScale{"renderedDarkIndicatorScale", 0.76};
inline const Flag renderedDarkIndicatorOnly{"renderedDarkIndicatorOnly", false};
inline const Flag renderedDarkIndicatorHidden{"renderedDarkIndicatorHidden", false};

// A knob's name label shift, read by the knob's layout on its slider.
inline const Number renderedLabelOffsetX{"renderedLabelOffsetX", 0.0};
inline const Number renderedLabelOffsetY{"renderedLabelOffsetY", 0.0};

// Linear sliders.
inline const Flag orvaneCycleSlider{"orvaneCycleSlider", false};
inline const Flag orvanePanelValueBox{"orvanePanelValueBox", false};
inline const Flag orvaneHeaderValueBox{"orvaneHeaderValueBox", false};
inline const Flag orvaneDarkFader{"orvaneDarkFader", false};
inline const Flag orvaneFader{"orvaneFader", false};

// Written by the editor on its knobs; read by nothing: no routine draws scale marks.
inline const Flag noScaleMarks{"noScaleMarks", false};
} // namespace LookHintKeys
