#pragma once

#include "support/GoldenFile.h"
#include "ui/controls/look/LookTestSupport.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

// Comparison of a rendering with a committed screenshot. A few levels per channel on a few
// pixels are tolerated (glyph and edge rendering may differ slightly); a wrong colour or shape
// is not.
//
// After an intended change of a drawing, regenerate the screenshots with the golden update
// switch (support/GoldenFile.h) and review them before committing. A failed comparison writes
// the rendering and a difference image into golden-out next to the test executable.
namespace golden_testing
{
constexpr int levelTolerance = 4;        // per channel
constexpr double pixelTolerance = 0.005; // fraction of pixels allowed beyond levelTolerance

inline juce::File outputFolder()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("golden-out");
}

inline bool writePng (const juce::Image& image, const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    return stream.openedOk() && png.writeImageToStream (image, stream);
}

// Compares `actual` with the golden file (or rewrites the file while regenerating); testFilter
// names the test for the regeneration hint.
inline void expectMatchesGolden (const juce::Image& actual, const juce::File& goldenFile,
                                 const juce::String& testFilter)
{
    SCOPED_TRACE (goldenFile.getFileName());

    if (testing_support::goldenUpdateRequested())
    {
        ASSERT_TRUE (writePng (actual, goldenFile)) << goldenFile.getFullPathName();
        return;
    }

    const auto golden = juce::ImageFileFormat::loadFrom (goldenFile);
    ASSERT_TRUE (golden.isValid()) << "missing " << goldenFile.getFullPathName();
    ASSERT_EQ (golden.getBounds(), actual.getBounds());

    const int width = actual.getWidth(), height = actual.getHeight();
    juce::Image difference (juce::Image::RGB, width, height, true);
    int differing = 0, largest = 0;

    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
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

    const double fraction = differing / (double)(width * height);
    if (fraction > pixelTolerance)
    {
        const auto folder = outputFolder();
        writePng (actual, folder.getChildFile ("actual-" + goldenFile.getFileName()));
        writePng (difference, folder.getChildFile ("difference-" + goldenFile.getFileName()));
        ADD_FAILURE() << differing << " pixels (" << fraction * 100.0 << " %) differ by more than "
                      << levelTolerance << " levels, the most by " << largest
                      << "; rendering and difference in " << folder.getFullPathName() << ".\n"
                      << testing_support::goldenUpdateHint (goldenFile, testFilter);
    }
}
} // namespace golden_testing
