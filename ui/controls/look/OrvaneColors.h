#pragma once

#include <juce_graphics/juce_graphics.h>

// The shared palette. Several names are kept for code outside the drawing routines (the editor,
// the preset browser) even where no routine of the look-and-feel reads them.
struct OrvaneColors
{
    static inline const juce::Colour WOOD_DARKEST{0xFF9C5630};
    static inline const juce::Colour WOOD_MID{0xFFC8784A};
    static inline const juce::Colour WOOD_HIGHLIGHT{0xFFEA9C66};
    static inline const juce::Colour WOOD_NOTCH{0xFF582A18};
    static inline const juce::Colour PANEL_BG{0xFFFAF6F0};
    static inline const juce::Colour PANEL_BORDER{0xFF2A1810};
    static inline const juce::Colour PANEL_INNER_SHADOW{0x0D000000};
    static inline const juce::Colour PERF_BG{0xFF1A1614};
    static inline const juce::Colour TEXT_PRIMARY{0xFF2A2520};
    static inline const juce::Colour TEXT_SECONDARY{0xFF6B6258};
    static inline const juce::Colour TEXT_VALUE{0xFF3A332C};
    static inline const juce::Colour TEXT_DISABLED{0xFF9A9388};
    static inline const juce::Colour TEXT_ACCENT{0xFF7BA85F};
    static inline const juce::Colour TEXT_DARK_PRIMARY{0xFFE5D9C0};
    // Same value as TEXT_DISABLED; the two names serve different screens and may part later.
    static inline const juce::Colour TEXT_DARK_SECONDARY{0xFF9A9388};
    static inline const juce::Colour TEXT_DARK_DISABLED{0xFF5A554F};
};
