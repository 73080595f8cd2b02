/*
 * Checks the three embedded PNG pictures at two levels. It reads the raw bytes by offset for the
 * signature, header chunk, bit depth and colour type, and holds each picture to a byte cap. It
 * also decodes each picture and measures only the alpha of its pixels. The table drives the first
 * test. The knob and fader cap tests scan every pixel against fixed coordinates, so a redrawn
 * picture must keep that geometry.
 */
#include <BinaryData.h>
#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <cstring>

// The pictures as the product embeds them. Their looks are judged on the generator's review sheet;
// these checks hold the facts the drawing code relies on: sizes, pixel formats, where the knob's
// disc sits and which part of the fader cap is opaque or empty.
namespace
{
struct EmbeddedImage
{
    const char* name;
    const char* data;
    int bytes;
    int width;
    int height;
    int pngColourType; // 6: RGBA, 2: RGB
    // Upper bound on the encoded size, compared with bytes.
    int maxBytes;
};

const EmbeddedImage kImages[] = {
    {"dark_knob.png", BinaryData::dark_knob_png, BinaryData::dark_knob_pngSize, 139, 144, 6, 64 * 1024},
    {"panel_metal.png", BinaryData::panel_metal_png, BinaryData::panel_metal_pngSize, 2048, 512, 2,
     1024 * 1024},
    {"env_fader_cap.png", BinaryData::env_fader_cap_png, BinaryData::env_fader_cap_pngSize, 200, 200, 6,
     64 * 1024},
};

juce::Image decode (const char* data, int bytes)
{
    // Reads the embedded bytes in place without copying them; a failed decode gives an image whose
    // isValid is false, which every caller asserts.
    juce::MemoryInputStream in (data, (size_t)bytes, false);
    juce::PNGImageFormat png;
    return png.decodeImage (in);
}

int alphaAt (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getAlpha();
}
} // namespace

TEST (EmbeddedImagesTest, EachDecodesAtItsSizeWithItsPngColourTypeWithinItsByteCap)
{
    static const unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

    for (const auto& image : kImages)
    {
        SCOPED_TRACE (image.name);
        // Signature (8 bytes), chunk length (4), chunk type (4), width (4) and height (4) end at
        // byte 24, so at least 26 bytes must exist to read bytes 24 and 25.
        ASSERT_GT (image.bytes, 26);
        EXPECT_LE (image.bytes, image.maxBytes);

        // The header chunk comes first: bit depth at byte 24, colour type at byte 25.
        const auto* bytes = reinterpret_cast<const unsigned char*> (image.data);
        ASSERT_EQ (std::memcmp (bytes, signature, sizeof (signature)), 0);
        ASSERT_EQ (std::memcmp (bytes + 12, "IHDR", 4), 0);
        EXPECT_EQ (bytes[24], 8);
        EXPECT_EQ (bytes[25], image.pngColourType);

        const auto decoded = decode (image.data, image.bytes);
        ASSERT_TRUE (decoded.isValid());
        EXPECT_EQ (decoded.getWidth(), image.width);
        EXPECT_EQ (decoded.getHeight(), image.height);
    }
}

TEST (EmbeddedImagesTest, KnobIsAnOpaqueDiscOnTheAnchorInsideATransparentFrame)
{
    const auto knob = decode (BinaryData::dark_knob_png, BinaryData::dark_knob_pngSize);
    ASSERT_TRUE (knob.isValid());

    // The disc's centre; each pixel is measured from its own centre, hence the half-pixel offsets.
    const float anchorX = 74.5f, anchorY = 71.5f;
    double sumX = 0.0, sumY = 0.0;
    // Bounds start inverted so the first opaque pixel sets all four.
    int count = 0, minX = knob.getWidth(), maxX = -1, minY = knob.getHeight(), maxY = -1;
    int frameAlphaMax = 0, shadowAlphaMax = 0;

    for (int y = 0; y < knob.getHeight(); ++y)
        for (int x = 0; x < knob.getWidth(); ++x)
        {
            const int alpha = alphaAt (knob, x, y);
            const float distance = std::hypot (x + 0.5f - anchorX, y + 0.5f - anchorY);

            // The outer two-pixel border must be fully transparent; beyond 42 pixels from the
            // anchor only the shadow may appear.
            if (x < 2 || y < 2 || x >= knob.getWidth() - 2 || y >= knob.getHeight() - 2)
                frameAlphaMax = std::max (frameAlphaMax, alpha);
            if (distance > 42.0f)
                shadowAlphaMax = std::max (shadowAlphaMax, alpha);

            // Well inside the 82-pixel disc everything is opaque; well outside nothing is.
            if (distance < 40.0f)
            {
                EXPECT_GE (alpha, 0xf0) << "hole at " << x << ", " << y;
            }
            // Between 40 and 42 pixels the antialiased rim may take any alpha; only pixels at 0xf0
            // or above count toward the centroid and extent.
            if (alpha >= 0xf0)
            {
                EXPECT_LE (distance, 42.0f) << "opaque beyond the disc at " << x << ", " << y;
                sumX += x + 0.5;
                sumY += y + 0.5;
                ++count;
                minX = std::min (minX, x), maxX = std::max (maxX, x);
                minY = std::min (minY, y), maxY = std::max (maxY, y);
            }
        }

    ASSERT_GT (count, 0);
    EXPECT_NEAR (sumX / count, anchorX, 0.5);
    EXPECT_NEAR (sumY / count, anchorY, 0.5);
    // An 82-pixel span means a radius of 41, between the 40-pixel solid limit and the 42-pixel
    // opaque limit.
    EXPECT_NEAR (maxX - minX + 1, 82, 1);
    EXPECT_NEAR (maxY - minY + 1, 82, 1);
    EXPECT_EQ (frameAlphaMax, 0);
    EXPECT_LE (shadowAlphaMax, 0x80) << "the shadow stays at most half opaque";
}

TEST (EmbeddedImagesTest, FaderCapCoversTheColourBeneathItAndNothingOutsideItsBox)
{
    const auto cap = decode (BinaryData::env_fader_cap_png, BinaryData::env_fader_cap_pngSize);
    ASSERT_TRUE (cap.isValid());

    int strayPixels = 0, thinPixels = 0;
    for (int y = 0; y < cap.getHeight(); ++y)
        for (int x = 0; x < cap.getWidth(); ++x)
        {
            const int alpha = alphaAt (cap, x, y);
            // Anything may be drawn inside the box but nothing outside it; the base region lies
            // inside the box and must be nearly opaque throughout.
            const bool inBox = x >= 52 && x <= 131 && y >= 73 && y <= 146;
            const bool overBase = x >= 78 && x <= 130 && y >= 74 && y <= 103;
            // Counting rather than expecting per pixel keeps a failure to one message.
            if (!inBox && alpha != 0)
                ++strayPixels;
            if (overBase && alpha < 0xf0)
                ++thinPixels;
        }

    EXPECT_EQ (strayPixels, 0) << "pixels drawn outside x 52..131, y 73..146";
    EXPECT_EQ (thinPixels, 0) << "the colour under the cap would show through";
}
