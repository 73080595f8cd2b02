// The layer mixer's level meters: the scale, the per-tick update with peak hold and clip lamp,
// the drawing of a meter pair, and the development feed of fixed levels.

#include "ui/controls/panels/LayerMixerPanel.h"

#include "processor/OrvaneProcessor.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{
// This threshold guards log10 against zero: 20·log10(0.000001) is exactly -120, the same as
// floorDb, so silence and the floor meet.
constexpr float silentReading = 0.000001f;
constexpr float floorDb = -120.0f;
// Both counts are in timer ticks: the peak marker holds 36 ticks before falling, and the clip lamp
// stays lit 24 ticks.
constexpr int holdTicks = 36;
constexpr int clipTicks = 24;
// Bar height in pixels, shared by the scale marks and the bars.
constexpr float barHeight = 121.0f;

// A reading that is not finite (a layer's peak is measured before the master stage's guard, the
// master's passes such samples while the limiter is off) counts as silence, so that the meter
// never sticks at infinity or NaN.
float finiteOrZero (float reading) noexcept
{
    return std::isfinite (reading) ? reading : 0.0f;
}

// A text cut at every separator, empty pieces kept; an empty text has no pieces.
juce::StringArray piecesOf (const juce::String& text, const char* separator)
{
    juce::StringArray pieces;
    // No quote characters are given, so quotes in the feed split like any other text.
    pieces.addTokens (text, separator, "");
    return pieces;
}

float feedLevel (const juce::String& numberText)
{
    // Text that is not a number reads as 0 dB and so gives full scale. As an example, -6 gives
    // 10^-0.3, about 0.501, and -120 or lower gives 0.
    const auto dB = (float)numberText.getDoubleValue();
    return dB > floorDb ? std::pow (10.0f, dB * 0.05f) : 0.0f;
}
} // namespace

float LayerMixerPanel::meterNorm (float dB)
{
    struct Point
    {
        float dB, position;
    };
    // Breakpoints of a piecewise-linear scale that gives the upper decibels more of the bar than a
    // linear dB scale would.
    static constexpr Point pts[] = {{-60.0f, 0.0f},   {-40.0f, 0.14f}, {-30.0f, 0.26f}, {-20.0f, 0.42f},
                                    {-12.0f, 0.58f},  {-6.0f, 0.76f},  {-3.0f, 0.86f},  {0.0f, 1.0f}};

    if (dB <= pts[0].dB)
        return 0.0f;

    for (std::size_t i = 1; i < std::size (pts); ++i)
    {
        if (pts[i].dB >= dB)
        {
            const auto& lo = pts[i - 1];
            const auto& hi = pts[i];
            // For -9 dB, the point falls between -12 (0.58) and -6 (0.76): 0.58 + 3·0.18/6 gives
            // 0.67.
            return lo.position + (dB - lo.dB) * (hi.position - lo.position) / (hi.dB - lo.dB);
        }
    }

    // Readings above 0 dB pin the bar to the top.
    return 1.0f;
}

void LayerMixerPanel::updateMeterChannel (MeterDisp& meter, int channel, float reading)
{
    const float x = finiteOrZero (reading);
    auto& level = meter.level[channel];
    auto& peakDb = meter.peakDb[channel];
    auto& peakHold = meter.peakHold[channel];
    auto& clipHold = meter.clipHold[channel];

    // A rise is taken at once; a fall keeps 78% of the excess each tick, so a drop from 1.0 to
    // silence shows 0.78, then about 0.61, then 0.47.
    level = level < x ? x : x + (level - x) * 0.78f;

    const float d = x > silentReading ? 20.0f * std::log10 (x) : floorDb;

    // An equal or higher reading re-arms the hold. Once the hold runs out, the marker falls 2.4 dB
    // per tick until it reaches floorDb.
    if (d >= peakDb)
    {
        peakDb = d;
        peakHold = holdTicks;
    }
    else if (peakHold > 0)
    {
        --peakHold;
    }
    else
    {
        peakDb = std::max (peakDb - 2.4f, floorDb);
    }

    // The clip lamp is lit only by a reading above 1.0, i.e. over full scale.
    if (x > 1.0f)
        clipHold = clipTicks;
    else if (clipHold > 0)
        --clipHold;
}

void LayerMixerPanel::timerCallback()
{
    // A hidden panel neither updates nor repaints; the meters resume from their last state.
    if (!isVisible())
        return;

    // Meters 0 to 3 are the layers and meter 4 is the master.
    for (int i = 0; i < 5; ++i)
    {
        float readings[2];

        if (meterDebug)
        {
            readings[0] = debugLevels[i][0];
            readings[1] = debugLevels[i][1];
        }
        else if (i < 4)
        {
            // Relaxed loads are enough here because each value is read on its own, for display
            // only.
            readings[0] = processor.layerPeak[i][0].load (std::memory_order_relaxed);
            readings[1] = processor.layerPeak[i][1].load (std::memory_order_relaxed);
        }
        else
        {
            readings[0] = processor.masterPeak[0].load (std::memory_order_relaxed);
            readings[1] = processor.masterPeak[1].load (std::memory_order_relaxed);
        }

        for (int ch = 0; ch < 2; ++ch)
            updateMeterChannel (meters[i], ch, readings[ch]);

        // The peak marker is pinned to the feed plus 4 dB on every tick, so a feed of -12 dB shows
        // its marker at -8 dB. A silent feed is left to decay normally.
        if (meterDebug)
        {
            // The feed's marker stands 4 dB above its bar.
            for (int ch = 0; ch < 2; ++ch)
            {
                const float feed = finiteOrZero (debugLevels[i][ch]);
                if (feed > silentReading)
                {
                    meters[i].peakDb[ch] = 20.0f * std::log10 (feed) + 4.0f;
                    meters[i].peakHold[ch] = holdTicks;
                }
            }
        }
    }

    // exchange(false) consumes the flag, so one limiter engagement lights the master lamp once and
    // re-arms its hold.
    const bool clip = meterDebug ? meterDebugClip : processor.limiterEngaged.exchange (false);
    if (clip)
        meters[4].clipHold[0] = meters[4].clipHold[1] = clipTicks;

    // Every third tick does a full repaint and picks up solo changes made elsewhere. The other
    // ticks repaint only the five meter areas, each grown by one pixel and clipped to the panel.
    if (++tickCount % 3 == 0)
    {
        refreshSoloButtons();
        repaint();
        return;
    }

    for (int i = 0; i < 5; ++i)
        repaint (meterArea (i).getSmallestIntegerContainer().expanded (1).getIntersection (getLocalBounds()));
}

void LayerMixerPanel::drawMeterPair (juce::Graphics& g, juce::Rectangle<float> area, const MeterDisp& m) const
{
    static constexpr int marks[] = {0, -6, -12, -20, -30, -60};

    const float ax = area.getX(), ay = area.getY();
    const float bx = ax + 7.5f, by = ay + 9.0f, bottom = by + barHeight;

    g.setColour (juce::Colour (0xff141210));
    g.fillRoundedRectangle (bx - 2.5f, by - 2.5f, 19.0f, 126.0f, 3.0f);
    g.setColour (juce::Colour (0xff0c0b08));
    g.drawRoundedRectangle (bx - 3.0f, by - 3.0f, 20.0f, 127.0f, 3.5f, 1.0f);

    for (int ch = 0; ch < 2; ++ch)
    {
        const float x = bx + 8.0f * (float)ch;
        const float level = m.level[ch];
        // The level goes through the same dB conversion and meterNorm as the peak, so bar and
        // marker share one scale.
        const float nl = level > silentReading ? meterNorm (20.0f * std::log10 (level)) : 0.0f;
        const float np = meterNorm (m.peakDb[ch]);

        // The gradient is fixed to the whole bar: green up to the middle, yellow from 0.62 to
        // 0.82, then red at the top.
        juce::ColourGradient gradient (juce::Colour (0xff7fc356), x, bottom, juce::Colour (0xffe05840), x, by, false);
        gradient.addColour (0.5, juce::Colour (0xff7fc356));
        gradient.addColour (0.62, juce::Colour (0xffe8c245));
        gradient.addColour (0.82, juce::Colour (0xffe8c245));
        gradient.addColour (0.92, juce::Colour (0xffe05840));

        g.setGradientFill (gradient);
        // The full-length track is drawn faintly, at 13% opacity, behind the lit part.
        g.setOpacity (0.13f);
        g.fillRoundedRectangle (x, by, 6.0f, barHeight, 2.0f);

        if (nl > 0.004f)
        {
            const float top = bottom - nl * barHeight;
            // The full bar is drawn clipped to its lit height, so each colour stays at its scale
            // position rather than stretching with the level.
            juce::Graphics::ScopedSaveState saved (g);
            g.reduceClipRegion (juce::Rectangle<int>::leftTopRightBottom ((int)std::floor (x), (int)std::floor (top),
                                                                          (int)std::ceil (x + 6.0f),
                                                                          (int)std::ceil (bottom)));
            g.setGradientFill (gradient);
            g.setOpacity (1.0f);
            g.fillRoundedRectangle (x, by, 6.0f, barHeight, 2.0f);
        }

        if (np > 0.004f)
        {
            g.setColour (juce::Colour (0xfff0e7d2));
            // The peak marker is a 1.6-pixel line centred on the peak's height.
            g.fillRect (x, bottom - np * barHeight - 0.8f, 6.0f, 1.6f);
        }

        if (m.clipHold[ch] > 0)
        {
            g.setColour (juce::Colour (0xffe05840));
            // The clip lamp covers the top 4.5 pixels of the channel.
            g.fillRoundedRectangle (x, by, 6.0f, 4.5f, 2.0f);
        }
    }

    g.setFont (juce::Font (7.5f, juce::Font::plain));

    for (const int mark : marks)
    {
        // Scale marks pass through meterNorm too, so they line up with the bars.
        const float y = bottom - meterNorm ((float)mark) * barHeight;
        g.setColour (juce::Colour (0xff4e4a42));
        g.drawLine (bx + 19.0f, y, bx + 22.0f, y, 1.0f);
        g.setColour (juce::Colour (0xff6b665c));
        g.drawText (juce::String (std::abs (mark)), (int)(bx + 24.0f), (int)(y - 4.0f), 16, 9,
                    juce::Justification::centredLeft, true);
    }
}

//==============================================================================
juce::String LayerMixerPanel::latin1Text (const char* bytes)
{
    std::vector<juce::juce_wchar> characters;

    // Each byte becomes one code point from 0 to 255, which reads the text as Latin-1 rather than
    // UTF-8.
    for (auto* b = reinterpret_cast<const unsigned char*> (bytes); *b != 0; ++b)
        characters.push_back ((juce::juce_wchar)*b);

    // CharPointer_UTF32 needs a terminating zero.
    characters.push_back (0);
    return juce::String (juce::CharPointer_UTF32 (characters.data()));
}

void LayerMixerPanel::readMeterFeed()
{
    // Without the variable, the meters stay on live readings.
    if (const char* value = std::getenv ("ORVANE_METER_DEBUG"))
        applyMeterFeed (latin1Text (value));
}

void LayerMixerPanel::applyMeterFeed (const juce::String& feed)
{
    // Debug mode stays on for the panel's lifetime, even for a feed that sets nothing.
    meterDebug = true;
    int k = 0;

    // A "clip" piece sets the lamp and takes no meter slot. Every other piece takes one slot, even
    // an empty one: "-6;;-12,-3" sets meter 0 to -6 on both channels, leaves meter 1 alone, and
    // sets meter 2 to -12 left and -3 right. Pieces past the fifth slot are ignored.
    for (const auto& token : piecesOf (feed, ";"))
    {
        if (token.trim().equalsIgnoreCase ("clip"))
        {
            meterDebugClip = true;
            continue;
        }

        const auto numbers = piecesOf (token, ",");

        if (k < 5 && !numbers.isEmpty())
        {
            debugLevels[k][0] = feedLevel (numbers[0]);
            debugLevels[k][1] = feedLevel (numbers.size() > 1 ? numbers[1] : numbers[0]);
        }

        ++k;
    }
}
