#include "ImageDrawings.h"

#include <vector>

namespace imagegen
{
namespace
{
constexpr int kWidth = 2048;
constexpr int kHeight = 512;

juce::Colour grey (float level)
{
    const auto v = (juce::uint8)juce::jlimit (0, 255, (int)std::lround (level));
    return juce::Colour (v, v, v);
}
} // namespace

juce::Image drawPanelMetal()
{
    juce::Image image (juce::Image::RGB, kWidth, kHeight, true);
    juce::Graphics g (image);
    juce::Random random (0x6d6574616cLL);

    // Grain: every row is one brushing stroke, a little lighter or darker than its neighbours,
    // whose level drifts slowly along the row. Neighbouring rows share part of their offset so
    // the strokes are a few pixels wide.
    std::vector<float> noise (kHeight + 2);
    for (auto& n : noise)
        n = 2.0f * random.nextFloat() - 1.0f;

    for (int y = 0; y < kHeight; ++y)
    {
        const float t = (float)y / (float)(kHeight - 1);
        // A broad band of light across the slot, lightest a third of the way down.
        const float band = 184.0f + 20.0f * std::exp (-std::pow ((t - 0.35f) / 0.28f, 2.0f)) - 14.0f * t;
        const float offset =
            9.0f * (0.5f * noise[(size_t)y + 1] + 0.25f * (noise[(size_t)y] + noise[(size_t)y + 2]));
        const float level = band + offset;

        juce::ColourGradient stroke (grey (level + 4.0f * (2.0f * random.nextFloat() - 1.0f)), 0.0f, 0.0f,
                                     grey (level + 4.0f * (2.0f * random.nextFloat() - 1.0f)), (float)kWidth,
                                     0.0f, false);
        for (int k = 1; k < 8; ++k)
            stroke.addColour (((double)k + 0.8 * (random.nextDouble() - 0.5)) / 8.0,
                              grey (level + 5.0f * (2.0f * random.nextFloat() - 1.0f)));
        g.setGradientFill (stroke);
        g.fillRect (0, y, kWidth, 1);
    }

    // Scratches: long thin streaks along the grain, fading in and out.
    for (int i = 0; i < 420; ++i)
    {
        const float y = (float)random.nextInt (kHeight);
        const float length = 120.0f + 900.0f * random.nextFloat();
        const float x = -200.0f + (kWidth + 200.0f) * random.nextFloat();
        const bool light = random.nextBool();
        const auto base = light ? juce::Colours::white : juce::Colours::black;
        const auto peak = base.withAlpha (0.04f + 0.08f * random.nextFloat());

        juce::ColourGradient streak (base.withAlpha (0.0f), x, 0.0f, base.withAlpha (0.0f), x + length, 0.0f,
                                     false);
        streak.addColour (0.5, peak);
        g.setGradientFill (streak);
        g.fillRect (juce::Rectangle<float> (x, y, length, 1.0f));
    }

    return image;
}
} // namespace imagegen
