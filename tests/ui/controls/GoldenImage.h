#pragma once

#include "support/GoldenFile.h"
#include "support/InkDistance.h"
#include "ui/controls/look/LookTestSupport.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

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

// A part of the picture that stands for the state the screenshot shows: a caption, a lit button,
// an indicator. Over the whole picture 0.5 % of the pixels may differ, which hides a caption in
// another colour or two swapped lamps; within a region at most `regionTolerance` of its own pixels
// may, and never more than `regionPixelsAtMost`, so such a change fails. Image pixels.
struct Region
{
    const char* what;
    juce::Rectangle<int> area;
};
constexpr double regionTolerance = 0.01;
constexpr int regionPixelsAtMost = 4;

// A region given in design units on a picture drawn at `scale`, grown by a pixel for the edges.
inline Region designRegion (const char* what, juce::Rectangle<float> design, float scale)
{
    return {what, (design * scale).getSmallestIntegerContainer().expanded (1)};
}

using testing_support::inkDistance;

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
// names the test for the regeneration hint. `regions` are held to the tighter tolerance above.
inline void expectMatchesGolden (const juce::Image& actual, const juce::File& goldenFile,
                                 const juce::String& testFilter, const std::vector<Region>& regions = {})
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

    bool regionsHold = true;
    for (const auto& region : regions)
    {
        const auto area = region.area.getIntersection (actual.getBounds());
        int inRegion = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (look_testing::channelDistance (actual.getPixelAt (x, y), golden.getPixelAt (x, y)) >
                    levelTolerance)
                    ++inRegion;
        const int allowed = std::min (regionPixelsAtMost, (int)(area.getWidth() * area.getHeight() * regionTolerance));
        if (area.isEmpty() || inRegion > allowed)
        {
            regionsHold = false;
            ADD_FAILURE() << region.what << " (" << region.area.toString() << "): " << inRegion
                          << " pixels differ by more than " << levelTolerance << " levels, at most " << allowed
                          << " may";
        }
    }

    const double fraction = differing / (double)(width * height);
    if (fraction > pixelTolerance || !regionsHold)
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
