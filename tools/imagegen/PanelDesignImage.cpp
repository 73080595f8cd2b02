#include "ImageDrawings.h"

#include "ui/editor/EditorLayout.h"
#include "ui/editor/UpdateCheck.h"

#include <cmath>
#include <limits>

namespace imagegen
{
namespace
{
namespace L = EditorLayout;

constexpr float kScale = 2.0f; // pixels per design unit

const juce::Colour kChassis{0xFF1D1916};
const juce::Colour kTopBar{0xFF1B1714};
const juce::Colour kPlate{0xFFE9E2D6};   // the light panel between the sections
const juce::Colour kSection{0xFFF2EDE4}; // a section's face
const juce::Colour kHeaderBand{0xFFE2D8C7};
const juce::Colour kRule{0xFFB4A893};
const juce::Colour kInk{0xFF6B6258}; // scale marks and printed lines
const juce::Colour kWell{0xFF0C0A09};

juce::Rectangle<float> box (const L::Box& b)
{
    return b.rectF();
}

void drawWood (juce::Graphics& g, juce::Rectangle<float> area, juce::Random& random)
{
    juce::ColourGradient grain (juce::Colour (0xFF7A4024), area.getX(), 0.0f, juce::Colour (0xFF6A361E),
                                area.getRight(), 0.0f, false);
    grain.addColour (0.35, juce::Colour (0xFFA85F36));
    grain.addColour (0.7, juce::Colour (0xFF8E4C2A));
    g.setGradientFill (grain);
    g.fillRect (area);

    // Long grain lines running down the cheek, drifting a little sideways.
    for (int i = 0; i < 40; ++i)
    {
        const float x = area.getX() + area.getWidth() * random.nextFloat();
        const float drift = 2.0f * random.nextFloat() - 1.0f;
        const bool dark = random.nextBool();
        g.setColour ((dark ? juce::Colour (0xFF3A1A0C) : juce::Colour (0xFFD08A58))
                         .withAlpha (0.10f + 0.18f * random.nextFloat()));
        juce::Path line;
        line.startNewSubPath (x, area.getY());
        line.cubicTo (x + 3.0f * drift, area.getY() + area.getHeight() * 0.33f, x - 2.0f * drift,
                      area.getY() + area.getHeight() * 0.66f, x + drift, area.getBottom());
        g.strokePath (line, juce::PathStrokeType (0.4f + 0.6f * random.nextFloat()));
    }

    // Rounded edges: shade both sides.
    juce::ColourGradient edge (juce::Colour (0x66000000), area.getX(), 0.0f, juce::Colour (0x00000000),
                               area.getX() + 5.0f, 0.0f, false);
    g.setGradientFill (edge);
    g.fillRect (area);
    juce::ColourGradient edge2 (juce::Colour (0x00000000), area.getRight() - 5.0f, 0.0f,
                                juce::Colour (0x66000000), area.getRight(), 0.0f, false);
    g.setGradientFill (edge2);
    g.fillRect (area);
}

// A recess in the dark parts: a near-black face with a shadowed top and a lit bottom edge.
void drawDarkWell (juce::Graphics& g, juce::Rectangle<float> r, float corner)
{
    g.setColour (kWell);
    g.fillRoundedRectangle (r, corner);
    g.setColour (juce::Colour (0x80000000));
    g.drawRoundedRectangle (r.reduced (0.3f), corner, 0.8f);
    g.setColour (juce::Colour (0x1CFFFFFF));
    g.fillRect (r.getX() + corner, r.getBottom() - 0.5f, r.getWidth() - 2.0f * corner, 0.5f);
}

void drawSection (juce::Graphics& g, juce::Rectangle<float> r)
{
    g.setColour (kSection);
    g.fillRect (r);

    // The header band the section caption is written into, and its rule.
    g.setColour (kHeaderBand);
    g.fillRect (r.withHeight (19.0f));
    g.setColour (kRule);
    g.fillRect (r.getX(), r.getY() + 19.0f, r.getWidth(), 0.8f);

    // Edge: light inside top and left, darker outside line all round.
    g.setColour (juce::Colour (0x80FFFFFF));
    g.fillRect (r.getX() + 0.5f, r.getY() + 0.5f, r.getWidth() - 1.0f, 0.6f);
    g.fillRect (r.getX() + 0.5f, r.getY() + 0.5f, 0.6f, r.getHeight() - 1.0f);
    g.setColour (kRule);
    g.drawRect (r, 0.8f);
}

void drawRule (juce::Graphics& g, float x0, float x1, float y)
{
    g.setColour (kRule.withAlpha (0.8f));
    g.fillRect (x0, y, x1 - x0, 0.6f);
    g.setColour (juce::Colour (0x99FFFFFF));
    g.fillRect (x0, y + 0.6f, x1 - x0, 0.5f);
}

// A cream knob seen from above, lit from the upper left, with its scale printed around it. Marks
// that would reach below captionTop are left out: the knob's caption stands there.
void drawPanelKnob (juce::Graphics& g, const L::KnobPivot& p, bool large, float captionTop)
{
    const float r = p.radius + (large ? 2.0f : 1.5f);
    const auto c = juce::Point<float> (p.x, p.y);

    // Scale: marks from -144 to +144 degrees, the knob's travel.
    const int marks = large ? 21 : 11;
    for (int i = 0; i < marks; ++i)
    {
        const float a = juce::MathConstants<float>::pi * (-0.8f + 1.6f * (float)i / (float)(marks - 1));
        const bool major = i == 0 || i == marks - 1 || i == marks / 2;
        const float inner = r + (large ? 4.0f : 2.6f),
                    outer = inner + (major ? (large ? 6.0f : 3.6f) : (large ? 3.5f : 2.2f));
        if (c.y - outer * std::cos (a) + 1.0f > captionTop)
            continue;
        g.setColour (kInk.withAlpha (major ? 0.95f : 0.7f));
        g.drawLine (c.x + inner * std::sin (a), c.y - inner * std::cos (a), c.x + outer * std::sin (a),
                    c.y - outer * std::cos (a), major ? 0.9f : 0.6f);
    }

    // Shadow falling to the lower right, then the skirt and the face.
    for (int k = 4; k >= 1; --k)
    {
        const float grow = 0.6f * (float)k;
        g.setColour (juce::Colour (0x14000000));
        g.fillEllipse (c.x - r - grow + 0.8f, c.y - r - grow + 1.4f, 2.0f * (r + grow), 2.0f * (r + grow));
    }

    juce::ColourGradient skirt (juce::Colour (0xFFE9E1D3), c.x - r, c.y - r, juce::Colour (0xFF9D9282),
                                c.x + r, c.y + r, false);
    g.setGradientFill (skirt);
    g.fillEllipse (c.x - r, c.y - r, 2.0f * r, 2.0f * r);

    const float f = r * 0.84f;
    juce::ColourGradient face (juce::Colour (0xFFFFFDF8), c.x - 0.5f * f, c.y - 0.7f * f,
                               juce::Colour (0xFFD8CFBF), c.x + 0.6f * f, c.y + 0.8f * f, true);
    g.setGradientFill (face);
    g.fillEllipse (c.x - f, c.y - f, 2.0f * f, 2.0f * f);

    g.setColour (juce::Colour (0x40FFFFFF));
    g.drawEllipse (c.x - f + 0.4f, c.y - f + 0.4f, 2.0f * f - 0.8f, 2.0f * f - 0.8f, 0.6f);
    g.setColour (juce::Colour (0xFF7D7263));
    g.drawEllipse (c.x - r, c.y - r, 2.0f * r, 2.0f * r, 0.8f);
}

// The well a lamp toggle or picker lights up in: unlit it reads as a pale key cap.
void drawLampWell (juce::Graphics& g, const L::Box& b)
{
    const auto r =
        juce::Rectangle<float> ((float)b.x - 0.2f, (float)b.y - 0.2f, (float)b.w - 1.6f, (float)b.h - 1.6f);
    g.setColour (juce::Colour (0x33000000));
    g.fillRoundedRectangle (r.translated (0.4f, 0.8f), 3.4f);
    juce::ColourGradient face (juce::Colour (0xFFE9E2D6), 0.0f, r.getY(), juce::Colour (0xFFD3C9B8), 0.0f,
                               r.getBottom(), false);
    g.setGradientFill (face);
    g.fillRoundedRectangle (r, 3.4f);
    g.setColour (juce::Colour (0xFF978B79));
    g.drawRoundedRectangle (r, 3.4f, 0.7f);
}

// Engraved lettering for the version plate: single strokes, as an engraving cutter draws them, in
// a cell 4 wide and 6 high (the baseline at 6). Only what a version holds: digits, the dot and "v".
// Each character is its width, up to two ellipses and open strokes in the framework's path text
// ("m" move, "l" line, "c" cubic curve).
struct EngravedGlyph
{
    char character;
    float width;
    juce::Rectangle<float> ellipses[2];
    const char* strokes;
};

// clang-format off
const EngravedGlyph kEngravedGlyphs[] = {
    {'0', 4.0f, {{0.0f, 0.0f, 4.0f, 6.0f}}, ""},
    {'1', 4.0f, {}, "m 0.9 1.3 l 2.5 0 l 2.5 6"},
    {'2', 4.0f, {}, "m 0.2 1.5 c 0.5 -0.4 3.8 -0.5 3.8 1.7 c 3.8 3.1 1.4 4.1 0.1 6 l 4 6"},
    {'3', 4.0f, {}, "m 0.2 0.9 c 1.2 -0.4 3.8 -0.1 3.7 1.5 c 3.6 2.6 2.6 2.8 1.5 2.8 "
                    "c 3 2.8 4 3.4 4 4.4 c 4 6.5 0.8 6.6 0 5.1"},
    {'4', 4.0f, {}, "m 3 6 l 3 0 l 0 4.2 l 4 4.2"},
    {'5', 4.0f, {}, "m 3.7 0 l 0.6 0 l 0.3 2.8 c 1.5 1.9 4 2.1 4 4.1 c 4 6.5 0.8 6.6 0 5.1"},
    {'6', 4.0f, {{0.0f, 2.5f, 4.0f, 3.5f}}, "m 3.5 0.6 c 2.3 -0.6 0 0.2 0 4.25"},
    {'7', 4.0f, {}, "m 0 0 l 4 0 l 1.4 6"},
    {'8', 4.0f, {{0.3f, 0.0f, 3.4f, 2.8f}, {0.0f, 2.8f, 4.0f, 3.2f}}, ""},
    {'9', 4.0f, {{0.0f, 0.0f, 4.0f, 3.5f}}, "m 4 1.75 c 4 5.8 1.7 6.6 0.5 5.4"},
    {'.', 1.0f, {{0.25f, 5.5f, 0.5f, 0.5f}}, ""},
    {'v', 3.5f, {}, "m 0 2 l 1.75 6 l 3.5 2"},
};
// clang-format on

// Adds the character's strokes at x; returns its width, or 0 for a character it has none for.
float addEngravedGlyph (juce::Path& path, juce::juce_wchar c, float x)
{
    for (const auto& glyph : kEngravedGlyphs)
    {
        if ((juce::juce_wchar)glyph.character != c)
            continue;
        juce::Path strokes;
        strokes.restoreFromString (glyph.strokes);
        for (const auto& e : glyph.ellipses)
            if (!e.isEmpty())
                strokes.addEllipse (e);
        path.addPath (strokes, juce::AffineTransform::translation (x, 0.0f));
        return glyph.width;
    }
    return 0.0f;
}

// `text` engraved centred in `area`: a groove in `ink` with the light catching its lower edge.
void drawEngravedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float height,
                       juce::Colour ink)
{
    constexpr float gap = 1.4f; // between two characters, in cell units
    juce::Path path;
    float x = 0.0f;
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
        if (const float advance = addEngravedGlyph (path, *p, x); advance > 0.0f)
            x += advance + gap;
    if (path.isEmpty())
        return;

    const float scale = height / 6.0f;
    const auto placed = juce::AffineTransform::scale (scale).translated (
        area.getCentreX() - 0.5f * (x - gap) * scale, area.getCentreY() - 0.5f * height);
    const juce::PathStrokeType stroke (0.85f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    g.setColour (juce::Colour (0xB0FFFFFF));
    g.strokePath (path, stroke, placed.translated (0.0f, 0.45f));
    g.setColour (ink);
    g.strokePath (path, stroke, placed);
}

void drawFaderSlot (juce::Graphics& g, const L::Box& fader)
{
    const float cx = (float)fader.x + (float)fader.w / 2.0f;
    const float top = (float)(fader.y + L::faderLabelStrip) + 6.0f, bottom = (float)fader.bottom() - 5.0f;

    for (int i = 0; i <= 10; ++i)
    {
        const float y = top + (bottom - top) * (float)i / 10.0f;
        const bool major = i % 5 == 0;
        g.setColour (kInk.withAlpha (major ? 0.85f : 0.55f));
        g.fillRect (cx - (major ? 12.0f : 10.0f), y - 0.3f, major ? 6.0f : 4.0f, 0.6f);
        g.fillRect (cx + (major ? 6.0f : 6.0f), y - 0.3f, major ? 6.0f : 4.0f, 0.6f);
    }

    const juce::Rectangle<float> slot (cx - 2.2f, top - 2.0f, 4.4f, bottom - top + 4.0f);
    g.setColour (juce::Colour (0xFF2A2420));
    g.fillRoundedRectangle (slot, 2.2f);
    g.setColour (juce::Colour (0xFF0E0C0A));
    g.fillRoundedRectangle (slot.reduced (0.8f, 1.0f), 1.5f);
    g.setColour (juce::Colour (0x66FFFFFF));
    g.drawRoundedRectangle (slot.expanded (0.4f), 2.6f, 0.5f);
}

void drawKeyboard (juce::Graphics& g)
{
    namespace kb = L::kbArt;
    const float left = kb::kWhiteX.front() / 2.0f, right = kb::kWhiteX.back() / 2.0f;

    g.setColour (juce::Colour (0xFF050404));
    g.fillRect (left - 1.0f, kb::keysTop - 4.0f, right - left + 2.0f, kb::keysBottom - kb::keysTop + 4.0f);
    // The felt strip behind the keys.
    g.setColour (juce::Colour (0xFF4A1715));
    g.fillRect (left, kb::keysTop - 3.0f, right - left, 3.0f);

    for (size_t w = 0; w + 1 < kb::kWhiteX.size(); ++w)
    {
        const float x0 = kb::kWhiteX[w] / 2.0f, x1 = kb::kWhiteX[w + 1] / 2.0f;
        const juce::Rectangle<float> key (x0 + 0.25f, kb::keysTop, x1 - x0 - 0.5f,
                                          kb::keysBottom - kb::keysTop - 0.5f);
        juce::ColourGradient face (juce::Colour (0xFFF6F2EA), 0.0f, key.getY(), juce::Colour (0xFFE4DCCD),
                                   0.0f, key.getBottom(), false);
        face.addColour (0.85, juce::Colour (0xFFF1ECE2));
        g.setGradientFill (face);
        g.fillRect (key);
        g.setColour (juce::Colour (0xFF8E8478));
        g.fillRect (x1 - 0.25f, kb::keysTop, 0.5f, kb::keysBottom - kb::keysTop);
        // The front lip of the key.
        g.setColour (juce::Colour (0x22000000));
        g.fillRect (key.getX(), key.getBottom() - 2.5f, key.getWidth(), 2.5f);
    }

    // Shadow of the felt over the top of the keys.
    juce::ColourGradient shade (juce::Colour (0x55000000), 0.0f, kb::keysTop, juce::Colour (0x00000000), 0.0f,
                                kb::keysTop + 5.0f, false);
    g.setGradientFill (shade);
    g.fillRect (left, kb::keysTop, right - left, 5.0f);

    for (size_t b = 0; b < kb::kBlackX.size(); ++b)
    {
        const juce::Rectangle<float> key ((float)kb::kBlackX[b] / 2.0f, kb::keysTop,
                                          (float)kb::kBlackW[b] / 2.0f, kb::blackKeysBottom - kb::keysTop);
        g.setColour (juce::Colour (0x66000000));
        g.fillRect (key.translated (1.0f, 1.2f));
        g.setColour (juce::Colour (0xFF050505));
        g.fillRect (key);
        juce::ColourGradient top (juce::Colour (0xFF2E2A28), 0.0f, key.getY(), juce::Colour (0xFF141212),
                                  0.0f, key.getBottom() - 4.0f, false);
        g.setGradientFill (top);
        g.fillRect (key.reduced (1.6f, 0.0f).withTrimmedBottom (4.0f));
    }
}
} // namespace

juce::Image drawPanelDesign()
{
    juce::Image image (juce::Image::RGB, (int)(L::designWidth * kScale), (int)(L::designHeight * kScale),
                       true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (kScale));
    juce::Random random (0x70616e656cLL);

    const float W = (float)L::designWidth, H = (float)L::designHeight;
    g.setColour (kChassis);
    g.fillRect (0.0f, 0.0f, W, H);

    // Wooden cheeks left and right.
    drawWood (g, {0.0f, 0.0f, 24.0f, H}, random);
    drawWood (g, {W - 24.0f, 0.0f, 24.0f, H}, random);

    // The top bar: a dark strip with wells behind the preset name, the meter and the two boxes.
    {
        const juce::Rectangle<float> bar (24.0f, 0.0f, W - 48.0f, (float)L::topBarHeight);
        juce::ColourGradient fill (juce::Colour (0xFF25201C), 0.0f, 0.0f, kTopBar, 0.0f, bar.getBottom(),
                                   false);
        g.setGradientFill (fill);
        g.fillRect (bar);
        g.setColour (juce::Colour (0x18FFFFFF));
        g.fillRect (bar.getX(), 0.5f, bar.getWidth(), 0.6f);

        drawDarkWell (g, box (L::presetNameLabel).expanded (1.0f, 1.0f), 2.5f);
        drawDarkWell (g, {674.0f, 12.0f, 40.0f, 17.0f}, 2.0f); // the output meter
        drawDarkWell (g, box (L::transposeBox).expanded (1.0f), 2.0f);
        drawDarkWell (g, box (L::bendRangeBox).expanded (1.0f), 2.0f);
        drawDarkWell (g, box (L::voicesLabel).withTrimmedRight (6.0f).expanded (0.0f, -1.0f), 2.0f);
    }

    // The light panel with its three sections.
    g.setColour (kPlate);
    g.fillRect (26.0f, (float)L::topBarHeight, W - 52.0f, 534.0f);
    for (const auto& s : L::sectionHeaders)
        drawSection (g, box (s));

    // Printed rules between the groups of each section.
    for (const float y : {198.0f, 327.0f, 454.0f})
        drawRule (g, 36.0f, 398.0f, y);
    for (const float y : {152.0f, 218.0f, 490.0f})
        drawRule (g, 416.0f, 756.0f, y);
    for (const float y : {188.0f, 300.0f, 410.0f, 490.0f})
        drawRule (g, 774.0f, 1028.0f, y);

    // The version plate under the update area.
    {
        const auto plate = box (L::updateHitArea);
        g.setColour (juce::Colour (0xFFD6CBB8));
        g.fillRoundedRectangle (plate, 2.0f);
        g.setColour (juce::Colour (0xFF9E927E));
        g.drawRoundedRectangle (plate.reduced (0.3f), 2.0f, 0.6f);
        for (const float dx : {3.0f, plate.getWidth() - 3.0f})
        {
            g.setColour (juce::Colour (0xFF8A7F6E));
            g.fillEllipse (plate.getX() + dx - 1.1f, plate.getCentreY() - 1.1f, 2.2f, 2.2f);
        }
        drawEngravedText (g, "v" + juce::String (orvane::update::appVersion), plate, 6.5f,
                          juce::Colour (0xFF4E463C));
    }

    // Fader slots, knob bodies, lamp wells.
    for (int env = 0; env < 3; ++env)
        for (int stage = 0; stage < 4; ++stage)
            drawFaderSlot (g, L::envFader (env, stage));
    for (const auto& knob : L::artKnobs())
    {
        // VOL and TUNE carry their captions just under the knob, inside the sweep of the scale.
        const float captionTop = knob.kind == L::KnobKind::top ? (float)(knob.bounds.y + L::topKnobLabel.y)
                                                               : std::numeric_limits<float>::max();
        drawPanelKnob (g, L::knobPivot (knob), knob.kind == L::KnobKind::character, captionTop);
    }
    for (const auto& well : L::lampWells())
        drawLampWell (g, well);

    // The lower part: the dark display, then the wheels and the keyboard below it.
    {
        const juce::Rectangle<float> lower (24.0f, (float)L::darkArea.y, W - 48.0f, H - (float)L::darkArea.y);
        g.setColour (juce::Colour (0xFF141110));
        g.fillRect (lower);

        const auto display = box (L::darkArea);
        juce::ColourGradient fill (juce::Colour (0xFF221D1A), 0.0f, display.getY(), juce::Colour (0xFF181412),
                                   0.0f, display.getBottom(), false);
        g.setGradientFill (fill);
        g.fillRect (display);
        g.setColour (juce::Colour (0x14FFFFFF));
        g.fillRect (display.getX(), display.getY() + 1.0f, display.getWidth(), 0.6f);
        g.setColour (juce::Colour (0x99000000));
        g.fillRect (display.getX(), display.getBottom() - 1.0f, display.getWidth(), 1.0f);
        // The line between the performance row and the effect section.
        g.setColour (juce::Colour (0x1AFFFFFF));
        g.fillRect (display.getX() + 8.0f, 625.5f, display.getWidth() - 16.0f, 0.6f);
        g.setColour (juce::Colour (0x66000000));
        g.fillRect (display.getX() + 8.0f, 625.0f, display.getWidth() - 16.0f, 0.5f);

        for (const auto& wheel : {L::pitchWheel, L::modWheel})
            drawDarkWell (g, box (wheel).expanded (3.0f), 3.0f);
    }

    drawKeyboard (g);
    return image;
}
} // namespace imagegen
