#pragma once

#include "ui/controls/look/OrvaneLookAndFeel.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdlib>
#include <functional>

namespace look_testing
{
// Paints into a transparent image of the given size; the drawing sees a graphics context scaled
// by `scale` and moved by `origin` (in drawing units).
inline juce::Image paintInto (int width, int height, float scale,
                              const std::function<void (juce::Graphics&)>& draw,
                              juce::Point<float> origin = {})
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::translation (origin).scaled (scale));
    draw (g);
    return image;
}

// A component painted whole (its look-and-feel's drawing and its children) at a scale.
inline juce::Image paintComponent (juce::Component& c, float scale = 1.0f)
{
    return paintInto (juce::roundToInt ((float)c.getWidth() * scale),
                      juce::roundToInt ((float)c.getHeight() * scale), scale,
                      [&c] (juce::Graphics& g) { c.paintEntireComponent (g, false); });
}

inline int channelDistance (juce::Colour a, juce::Colour b)
{
    return std::max ({std::abs (a.getAlpha() - b.getAlpha()), std::abs (a.getRed() - b.getRed()),
                      std::abs (a.getGreen() - b.getGreen()), std::abs (a.getBlue() - b.getBlue())});
}

inline ::testing::AssertionResult colourNear (juce::Colour actual, juce::Colour expected, int tolerance)
{
    if (channelDistance (actual, expected) <= tolerance)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "colour " << actual.toDisplayString (true) << ", expected "
                                         << expected.toDisplayString (true) << " within " << tolerance;
}

inline bool isBlank (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;
    return true;
}

inline bool sameImage (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

// Coverage of the painted pixels that `select` accepts, weighted by alpha: the total (in pixels
// of full alpha `fullAlpha`) and its centroid (in image pixels, pixel centres at +0.5).
struct Coverage
{
    double total = 0.0;
    juce::Point<double> centroid;
};

inline Coverage measureCoverage (const juce::Image& image, int fullAlpha = 255,
                                 const std::function<bool (juce::Colour)>& select = {})
{
    Coverage result;
    double sx = 0.0, sy = 0.0;

    for (int y = 0; y < image.getHeight(); ++y)
    {
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto pixel = image.getPixelAt (x, y);
            if (pixel.getAlpha() == 0 || (select && !select (pixel)))
                continue;

            const double weight = pixel.getAlpha() / (double)fullAlpha;
            result.total += weight;
            sx += weight * (x + 0.5);
            sy += weight * (y + 0.5);
        }
    }

    if (result.total > 0.0)
        result.centroid = {sx / result.total, sy / result.total};

    return result;
}

// A look-and-feel whose knob image and calibration table the test chooses.
class SeamLookAndFeel : public OrvaneLookAndFeel
{
public:
    juce::Image knobImage;
    KnobCalibration::Map calibration;

protected:
    const juce::Image& darkKnobImage() override { return knobImage; }
    const KnobCalibration::Map& knobCalibration() override { return calibration; }
};
} // namespace look_testing
