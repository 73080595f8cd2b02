#include "ui/controls/look/LookGallery.h"
#include "support/GoldenFile.h"
#include "ui/controls/GoldenImage.h"
#include "ui/controls/look/LookTestSupport.h"

#include <gtest/gtest.h>

// The gallery of every drawing style, rendered at the design size and at the largest window's
// scale, compared with committed screenshots (regenerating them: see GoldenImage.h).

namespace
{
juce::Image renderGallery (float scale)
{
    look_testing::LookGallery gallery;
    const int width = juce::roundToInt (1064.0f * scale), height = juce::roundToInt (798.0f * scale);
    return look_testing::paintInto (width, height, scale,
                                    [&] (juce::Graphics& g) { gallery.paintEntireComponent (g, false); });
}
} // namespace

TEST (LookGalleryTest, MatchesTheGoldenScreenshots)
{
    struct Case
    {
        const char* file;
        float scale;
        int width, height;
    };
    const Case cases[] = {
        {"gallery-1x.png", 1.0f, 1064, 798},
        {"gallery-1.2995x.png", 1.2995f, 1383, 1037},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        const auto actual = renderGallery (c.scale);
        ASSERT_EQ (actual.getWidth(), c.width);
        ASSERT_EQ (actual.getHeight(), c.height);
        golden_testing::expectMatchesGolden (
            actual, testing_support::goldenFile (juce::String ("ui/controls/look/golden/") + c.file),
            "LookGalleryTest.*");
    }
}
