#include "ui/controls/look/LookGallery.h"
#include "ui/controls/look/LookTestSupport.h"
#include "support/GoldenFile.h"

#include <gtest/gtest.h>

// The gallery of every drawing style, rendered at the design size and at the largest window's
// scale, compared with committed screenshots. A few levels per channel on a few pixels are
// tolerated (glyph rendering may differ slightly); a wrong colour or shape is not.
//
// After an intended change of the drawing, regenerate the screenshots with
//     ORVANE_UPDATE_GOLDEN=1 ./orvane_tests --gtest_filter='LookGalleryTest.*'
// and review them before committing. A failed comparison writes the rendering and a difference
// image next to the test executable.

namespace
{
constexpr int levelTolerance = 4;        // per channel
constexpr double pixelTolerance = 0.005; // fraction of pixels allowed beyond levelTolerance

juce::File goldenFolder()
{
    return testing_support::goldenFile ("ui/controls/look/golden");
}

juce::File outputFolder()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("golden-out");
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    return stream.openedOk() && png.writeImageToStream (image, stream);
}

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

    const bool regenerate = testing_support::goldenUpdateRequested();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        const auto actual = renderGallery (c.scale);
        ASSERT_EQ (actual.getWidth(), c.width);
        ASSERT_EQ (actual.getHeight(), c.height);

        const auto goldenFile = goldenFolder().getChildFile (c.file);
        if (regenerate)
        {
            ASSERT_TRUE (writePng (actual, goldenFile)) << goldenFile.getFullPathName();
            continue;
        }

        const auto golden = juce::ImageFileFormat::loadFrom (goldenFile);
        ASSERT_TRUE (golden.isValid()) << "missing " << goldenFile.getFullPathName();
        ASSERT_EQ (golden.getBounds(), actual.getBounds());

        juce::Image difference (juce::Image::RGB, c.width, c.height, true);
        int differing = 0, largest = 0;
        for (int y = 0; y < c.height; ++y)
        {
            for (int x = 0; x < c.width; ++x)
            {
                const int distance =
                    look_testing::channelDistance (actual.getPixelAt (x, y), golden.getPixelAt (x, y));
                largest = std::max (largest, distance);
                if (distance > levelTolerance)
                {
                    ++differing;
                    difference.setPixelAt (x, y,
                                           juce::Colour::greyLevel (0.2f).interpolatedWith (
                                               juce::Colours::red, std::min (1.0f, distance / 64.0f + 0.3f)));
                }
            }
        }

        const double fraction = differing / (double)(c.width * c.height);
        if (fraction > pixelTolerance)
        {
            const auto folder = outputFolder();
            writePng (actual, folder.getChildFile (juce::String ("actual-") + c.file));
            writePng (difference, folder.getChildFile (juce::String ("difference-") + c.file));
            ADD_FAILURE() << differing << " pixels (" << fraction * 100.0 << " %) differ by more than "
                          << levelTolerance << " levels, the most by " << largest
                          << "; rendering and difference in " << folder.getFullPathName();
        }
    }
}
