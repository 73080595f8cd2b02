#pragma once

#include <juce_graphics/juce_graphics.h>

// The drawing functions behind the embedded pictures in resources/. Each returns a fresh image
// drawn only from code: fixed seeds, no fonts, no clock, no system state, so two runs give the same
// pixels. Images with alpha are ARGB (written as PNG colour type 6), opaque ones RGB (type 2).
namespace imagegen
{
// The dark knob, 139 x 144 ARGB: an 82-pixel disc centred on the anchor (74.5, 71.5), its top face
// raised a little above and right of the anchor, a soft shadow to the lower left.
juce::Image drawDarkKnob();

// Brushed metal for the wheel slots, 2048 x 512 RGB, grain along the long axis.
juce::Image drawPanelMetal();

// An envelope fader cap, 200 x 200 ARGB at twice the design size: the body over x 77..131,
// y 73..104 and its shadow to the lower left, nothing outside x 52..131, y 73..146.
juce::Image drawEnvFaderCap();

// The front panel, 2128 x 1596 RGB at twice the design size, drawn from the editor's layout table
// (ui/editor/EditorLayout.h): the top bar, the three light sections with the bodies of the knobs that
// draw only their indicator, the lamp wells, the fader slots, the version plate, the dark display,
// the wheel slots and the keyboard. Its one text is the application's version on the plate, engraved
// in strokes of the generator's own (no font); the controls and the overlay write every caption.
juce::Image drawPanelDesign();

// One row per picture: the file written into resources/ and the function that draws it. A new
// picture is one more row here and its file in the embedding list of app/CMakeLists.txt.
struct Drawing
{
    const char* fileName;
    juce::Image (*draw)();
};

inline constexpr Drawing kDrawings[] = {
    {"dark_knob.png", drawDarkKnob},
    {"panel_metal.png", drawPanelMetal},
    {"env_fader_cap.png", drawEnvFaderCap},
    {"orvane_design.png", drawPanelDesign},
};

// A sheet for looking at the pictures: each at 1x and at the sizes the interface shows it, on the
// colours it is shown on, with enlarged copies of the small renderings. Never committed.
juce::Image drawReviewSheet (const juce::Image& knob, const juce::Image& metal, const juce::Image& cap);
} // namespace imagegen
