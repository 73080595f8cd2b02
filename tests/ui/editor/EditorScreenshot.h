#pragma once

#include "ui/controls/GoldenImage.h"
#include "ui/controls/look/OrvaneColors.h"
#include "ui/editor/OrvaneEditor.h"

#include <vector>

// The front panel photographed as the application shows it, and the parts of it that stand for
// its state. The window's editor has always run its refresh tick before anyone sees it (66 ms
// after it opens): the tempo source caption, the voices display and the lights are the tick's,
// so a screenshot taken before it shows a panel that never appears on screen.
namespace editor_screenshot
{
// The editor as it paints now: in a window, once its own tick has come.
inline juce::Image paintNow (OrvaneEditor& editor)
{
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    juce::Graphics g (image);
    editor.paintEntireComponent (g, false);
    return image;
}

// An editor without a window, its tick run by hand first.
inline juce::Image paintAsShown (OrvaneEditor& editor)
{
    editor.timerTick();
    return paintNow (editor);
}

inline float scaleOf (const juce::Image& image)
{
    return std::min ((float)image.getWidth() / 1064.0f, (float)image.getHeight() / 798.0f);
}

// Captions, lamps and indicators of the front panel whose look depends on the state, in design
// units; `extra` adds the ones a particular screenshot is about.
inline std::vector<golden_testing::Region> stateRegions (const juce::Image& image,
                                                         std::vector<golden_testing::Region> extra = {})
{
    struct Part
    {
        const char* what;
        juce::Rectangle<float> design;
    };
    static const Part parts[] = {
        {"MTX button", {252, 12, 40, 18}},
        {"layer tabs A to D", {301, 12, 67, 18}},
        {"preset name", {450, 13, 130, 18}},
        {"output meter", {676, 15, 36, 13}},
        {"voices display", {852, 12, 76, 20}},
        {"voice mode selector", {77, 598, 188, 22}},
        {"glide mode selector", {493, 599, 58, 20}},
        {"VEL and AT", {555, 599, 76, 20}},
        {"tempo source caption", {639, 602, 24, 14}},
        {"arpeggiator ON and EDIT", {753, 599, 66, 20}},
        {"effect tabs and MASTER", {39, 629, 982, 20}},
    };
    const auto scale = scaleOf (image);
    for (const auto& p : parts)
        extra.push_back (golden_testing::designRegion (p.what, p.design, scale));
    return extra;
}

// What the front panel must show there, whatever the golden holds: a colour drawn (or not drawn)
// inside a design rectangle. Drawn: some pixel within 48 levels of it (small captions at the
// smallest size never reach their full colour); not drawn: none within 20.
struct Ink
{
    const char* what;
    juce::Rectangle<float> design;
    juce::Colour colour;
    bool drawn;
};

inline void expectInks (const juce::Image& image, std::initializer_list<Ink> inks)
{
    const auto scale = scaleOf (image);
    for (const auto& ink : inks)
    {
        const auto area = (ink.design * scale).toNearestInt();
        const auto distance = golden_testing::inkDistance (image, area, ink.colour);
        if (ink.drawn)
            EXPECT_LE (distance, 48) << ink.what << ": no " << ink.colour.toDisplayString (false) << " in "
                                     << area.toString();
        else
            EXPECT_GE (distance, 20) << ink.what << ": " << ink.colour.toDisplayString (false) << " in "
                                     << area.toString();
    }
}

// The front panel of the Init patch, EDIT off: the captions in their colours and the lamps lit
// for its settings (layer A edited, POLY, EQ page, master effects off).
inline void expectInitPanelInks (const juce::Image& image)
{
    const juce::Colour white{0xFFFFFFFF}, gold{0xFFD4A843};
    expectInks (image, {
                           {"MTX caption", {262, 15, 20, 12}, white, true},
                           {"preset name", {495, 15, 40, 14}, white, true},
                           {"voices display", {854, 14, 50, 16}, white, true},
                           {"tempo source caption (HOST)", {640, 603, 22, 12}, gold, true},
                           {"MASTER caption, unlit", {935, 632, 50, 14}, gold, true},
                           {"edited layer tab A", {303, 14, 12, 14}, OrvaneColors::PANEL_BG, true},
                           {"layer tab B, off", {320, 14, 12, 14}, OrvaneColors::PANEL_BG, false},
                           {"selected EQ tab", {45, 631, 40, 16}, juce::Colour (0xFF4F3E1C), true},
                           {"OD tab, not selected", {168, 631, 40, 16}, juce::Colour (0xFF4F3E1C), false},
                           {"version engraved on the plate", {962, 54, 42, 9}, juce::Colour (0xFF4E463C), true},
                       });
}
} // namespace editor_screenshot
