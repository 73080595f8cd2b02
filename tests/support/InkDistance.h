#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cstdlib>

namespace testing_support
{
// The distance (largest of the red, green and blue differences) between `ink` and the pixel of
// `area` closest to it: small when something in that colour is drawn there, e.g. a caption's
// letters or a lamp's face.
inline int inkDistance (const juce::Image& image, juce::Rectangle<int> area, juce::Colour ink)
{
    int best = 255;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            best = std::min (best, std::max ({std::abs (c.getRed() - ink.getRed()),
                                              std::abs (c.getGreen() - ink.getGreen()),
                                              std::abs (c.getBlue() - ink.getBlue())}));
        }
    return best;
}
} // namespace testing_support
