#include "ImageDrawings.h"

namespace imagegen
{
namespace
{
const juce::Colour kSheet{0xff5a5a5a};
const juce::Colour kPanelLight{0xfffaf6f0};
const juce::Colour kOverlay{0xf0201e1b};
const juce::Colour kPanelDark{0xff120f0d};

// Where the panels that show the image knob put its anchor and indicator pivot, relative to the
// knob's centre (image offset x, y; indicator offset x, y).
struct KnobOwner
{
    float imageX, imageY, pivotX, pivotY;
};
constexpr KnobOwner kOwners[] = {
    {-3.5f, 3.0f, -1.5f, 0.0f}, // layer mixer
    {0.0f, 0.0f, 2.0f, -2.0f},  // master panel and effect pages
    {0.0f, 0.0f, 0.0f, 0.0f},   // modulation matrix
};
constexpr int kKnobSizes[] = {17, 26, 30, 38};
constexpr float kAngles[] = {-2.2f, -0.9f, 0.0f, 1.6f};
constexpr int kCell = 48;

void drawCheckerboard (juce::Graphics& g, juce::Rectangle<int> area)
{
    g.saveState();
    g.reduceClipRegion (area);
    for (int y = area.getY(); y < area.getBottom(); y += 8)
        for (int x = area.getX(); x < area.getRight(); x += 8)
        {
            g.setColour (((x - area.getX()) / 8 + (y - area.getY()) / 8) % 2 == 0
                             ? juce::Colour (0xffcfcfcf)
                             : juce::Colour (0xff9f9f9f));
            g.fillRect (x, y, 8, 8);
        }
    g.restoreState();
}

// The image knob as the look-and-feel places it: the anchor on the centre plus the image offset,
// 82 image pixels across the diameter, the indicator bar turned around its own pivot.
void drawImageKnob (juce::Graphics& g, const juce::Image& knob, juce::Point<float> centre, float diameter,
                    const KnobOwner& owner, float angle)
{
    const float radius = 0.5f * diameter;
    const float k = diameter / 82.0f;
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImageTransformed (
        knob, juce::AffineTransform::scale (k).translated (centre.x + owner.imageX - 74.5f * k,
                                                           centre.y + owner.imageY - 71.5f * k));

    const float ri = radius * 0.76f;
    juce::Path bar;
    bar.addRoundedRectangle (-0.775f, -0.76f * ri, 1.55f, 0.54f * ri, 0.8525f);
    g.setColour (juce::Colour (0xf5f6f0e8));
    g.fillPath (bar, juce::AffineTransform::rotation (angle).translated (centre.x + owner.pivotX,
                                                                         centre.y + owner.pivotY));
}

// The look-and-feel's vector dark knob at the same size, for comparing the two side by side.
void drawVectorKnob (juce::Graphics& g, juce::Point<float> c, float diameter, float angle)
{
    const float r = 0.5f * diameter;
    for (int k = 14; k >= 0; --k)
    {
        const float t = (float)k / 14.0f;
        const float sx = 2.8f + 3.5f * t, sy = 1.8f + 2.6f * t;
        g.setColour (juce::Colours::black.withAlpha (0.07f * (1.0f - t * t)));
        g.fillEllipse (c.x - r - sx - 2.0f * t, c.y - r - sy + 4.0f + 1.4f * t, 2.0f * r + 2.0f * sx,
                       2.0f * r + 2.0f * sy);
    }

    juce::ColourGradient body (juce::Colour (0xff4b3b35), c.x - 0.35f * r, c.y - r, juce::Colour (0xff080605),
                               c.x + 0.45f * r, c.y + r, false);
    body.addColour (0.42, juce::Colour (0xff211916));
    g.setGradientFill (body);
    g.fillEllipse (c.x - r, c.y - r, 2.0f * r, 2.0f * r);

    const float r2 = r - 1.9f;
    juce::ColourGradient cap (juce::Colour (0xff5b4b43), c.x - 0.45f * r2, c.y - r2,
                              juce::Colour (0xff14100e), c.x + 0.3f * r2, c.y + r2, false);
    cap.addColour (0.35, juce::Colour (0xff312621));
    cap.addColour (0.72, juce::Colour (0xff1c1512));
    g.setGradientFill (cap);
    g.fillEllipse (c.x - r2, c.y - r2, 2.0f * r2, 2.0f * r2);

    g.setGradientFill (juce::ColourGradient (
        juce::Colours::white.withAlpha ((juce::uint8)0x38), c.x - 0.45f * r2, c.y - 0.72f * r2,
        juce::Colours::white.withAlpha ((juce::uint8)0), c.x + 0.3f * r2, c.y + 0.15f * r2, true));
    g.fillEllipse (c.x - 0.72f * r2, c.y - 0.86f * r2, 1.25f * r2, 0.78f * r2);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8)0x1c));
    g.drawEllipse (c.x - r2 + 0.45f, c.y - r2 + 0.45f, 2.0f * r2 - 0.9f, 2.0f * r2 - 0.9f, 0.7f);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8)0x8c));
    g.drawEllipse (c.x - r, c.y - r, 2.0f * r, 2.0f * r, 0.9f);

    juce::Path bar;
    bar.addRoundedRectangle (-0.725f, -0.78f * r, 1.45f, 0.48f * r, 0.7975f);
    g.setColour (juce::Colour (0xf5e8dfd2));
    g.fillPath (bar, juce::AffineTransform::rotation (angle).translated (c.x, c.y));
}

// Rows: on the overlay colour, then on the dark panel, the image knob as the mixer, the master
// panel and the matrix place it; last, on the dark panel, the vector knob. Columns: the sizes.
juce::Image knobGrid (const juce::Image& knob)
{
    const int columns = (int)std::size (kKnobSizes);
    const int rows = 2 * (int)std::size (kOwners) + 1;
    juce::Image grid (juce::Image::RGB, columns * kCell, rows * kCell, true);
    juce::Graphics g (grid);

    for (int background = 0; background < 2; ++background)
    {
        const juce::Rectangle<int> area (0, background * 3 * kCell, columns * kCell, 3 * kCell);
        if (background == 0)
        {
            g.setColour (kPanelLight);
            g.fillRect (area);
            g.setColour (kOverlay);
            g.fillRect (area);
        }
        else
        {
            g.setColour (kPanelDark);
            g.fillRect (area);
        }

        for (int o = 0; o < 3; ++o)
            for (int c = 0; c < columns; ++c)
            {
                const juce::Point<float> centre ((float)(c * kCell + kCell / 2),
                                                 (float)((background * 3 + o) * kCell + kCell / 2));
                drawImageKnob (g, knob, centre, (float)kKnobSizes[c], kOwners[o], kAngles[c]);
            }
    }

    g.setColour (kPanelDark);
    g.fillRect (0, (rows - 1) * kCell, columns * kCell, kCell);
    for (int c = 0; c < columns; ++c)
        drawVectorKnob (g, {(float)(c * kCell + kCell / 2), (float)((rows - 1) * kCell + kCell / 2)},
                        (float)kKnobSizes[c], kAngles[c]);
    return grid;
}

// The cap as the overlay draws it at scale 1: the colour under the cap first, then the picture at
// half its size.
juce::Image capRow (const juce::Image& cap)
{
    juce::Image row (juce::Image::RGB, 3 * 110, 110, true);
    juce::Graphics g (row);
    g.fillAll (kPanelLight);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    for (int i = 0; i < 3; ++i)
    {
        const float capX = 5.0f + 110.0f * (float)i + 0.3f * (float)i;
        const float capY = 5.0f + 0.35f * (float)i;
        g.setColour (juce::Colour (0xff80746f));
        g.fillRoundedRectangle (capX + 38.65f, capY + 36.35f, 27.2f, 15.8f, 2.0f);
        g.drawImage (cap, juce::Rectangle<float> ((float)std::lround (capX), (float)std::lround (capY),
                                                  100.0f, 100.0f));
    }
    return row;
}

// A wheel slot at its size on the panel: the bevels, the metal stretched into the 10 x 48 slot and
// the dark wheel body over all of it but two thin strips.
juce::Image wheelSlots (const juce::Image& metal)
{
    juce::Image slots (juce::Image::RGB, 40, 56, true);
    juce::Graphics g (slots);
    g.fillAll (juce::Colour (0xff1c1b1b));
    for (int i = 0; i < 2; ++i)
    {
        g.saveState();
        g.addTransform (juce::AffineTransform::translation (2.0f + 20.0f * (float)i, 3.0f));
        const float ih = 48.0f, iw = 14.0f, sw = 10.0f;
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xfff0f0f0), 1.0f, 25.0f,
                                                 juce::Colour (0xff6e6e6e), 3.0f, 25.0f, false));
        g.fillRect (1.0f, 1.0f, 2.0f, ih);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff6e6e6e), iw - 1.0f, 25.0f,
                                                 juce::Colour (0xfff0f0f0), iw + 1.0f, 25.0f, false));
        g.fillRect (iw - 1.0f, 1.0f, 2.0f, ih);
        g.setFillType (juce::FillType (
            metal, juce::AffineTransform::scale (sw / (float)metal.getWidth(), ih / (float)metal.getHeight())
                       .translated (3.0f, 1.0f)));
        g.fillRect (3.0f, 1.0f, sw, ih);
        if (i == 1)
        {
            g.setColour (juce::Colour (0xff141312));
            g.fillRect (3.7f, 1.0f, sw - 1.4f, ih);
        }
        g.restoreState();
    }
    return slots;
}

juce::Image enlarged (const juce::Image& image, int factor)
{
    juce::Image big (juce::Image::RGB, image.getWidth() * factor, image.getHeight() * factor, true);
    juce::Graphics g (big);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed (image, juce::AffineTransform::scale ((float)factor));
    return big;
}
} // namespace

juce::Image drawReviewSheet (const juce::Image& knob, const juce::Image& metal, const juce::Image& cap)
{
    const auto grid = knobGrid (knob);
    const auto caps = capRow (cap);
    const auto slots = wheelSlots (metal);
    const auto bigGrid = enlarged (grid, 4);
    const auto bigCaps = enlarged (caps, 3);
    const auto bigSlots = enlarged (slots, 8);

    const int margin = 12;
    const int width =
        margin * 2 + juce::jmax (metal.getWidth(), bigGrid.getWidth() + margin + bigCaps.getWidth());
    const int topRow = juce::jmax (knob.getHeight(), cap.getHeight(), grid.getHeight());
    const int height = margin * 4 + topRow + bigGrid.getHeight() + metal.getHeight();

    juce::Image sheet (juce::Image::RGB, width, height, true);
    juce::Graphics g (sheet);
    g.fillAll (kSheet);

    // Top row: the pictures at 1x on their backgrounds and on a checkerboard.
    int x = margin;
    const int y0 = margin;
    const juce::Colour knobBackgrounds[] = {kPanelDark, kPanelLight.overlaidWith (kOverlay)};
    for (auto colour : knobBackgrounds)
    {
        g.setColour (colour);
        g.fillRect (x, y0, knob.getWidth(), knob.getHeight());
        g.drawImageAt (knob, x, y0);
        x += knob.getWidth() + margin;
    }
    drawCheckerboard (g, {x, y0, knob.getWidth(), knob.getHeight()});
    g.drawImageAt (knob, x, y0);
    x += knob.getWidth() + margin;

    g.setColour (kPanelLight);
    g.fillRect (x, y0, cap.getWidth(), cap.getHeight());
    g.drawImageAt (cap, x, y0);
    x += cap.getWidth() + margin;
    drawCheckerboard (g, {x, y0, cap.getWidth(), cap.getHeight()});
    g.drawImageAt (cap, x, y0);
    x += cap.getWidth() + margin;

    g.drawImageAt (grid, x, y0);
    x += grid.getWidth() + margin;
    g.drawImageAt (caps, x, y0);
    x += caps.getWidth() + margin;
    g.drawImageAt (slots, x, y0);

    // Enlarged copies of the renderings at display size, pixel for pixel.
    const int y1 = y0 + topRow + margin;
    g.drawImageAt (bigGrid, margin, y1);
    g.drawImageAt (bigCaps, 2 * margin + bigGrid.getWidth(), y1);
    g.drawImageAt (bigSlots, 2 * margin + bigGrid.getWidth(), y1 + bigCaps.getHeight() + margin);

    // The metal at 1x.
    const int y2 = y1 + bigGrid.getHeight() + margin;
    g.drawImageAt (metal, margin, y2);

    return sheet;
}
} // namespace imagegen
