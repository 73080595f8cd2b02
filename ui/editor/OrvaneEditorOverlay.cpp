// OrvaneEditor: the rendered overlay, the parts of the panel art that change with the sound and
// the playing (section captions, the character ring, the output meter, the wave displays, the held
// keys, the fader caps), and the repaints that keep each of them current without redrawing the
// rest of the editor.

#include "ui/editor/OrvaneEditor.h"

#include "processor/OrvaneProcessor.h"
#include "ui/controls/look/OrvaneColors.h"
#include "ui/editor/EditorLayout.h"

#include <BinaryData.h>

#include <cmath>

namespace L = EditorLayout;

namespace
{
// Output meter (its geometry is the layout's).
constexpr int meterSegments = L::meterSegments;
constexpr float meterX = L::meterX, meterY = L::meterY, meterPitch = L::meterPitch, meterW = L::meterSegmentW,
                meterH = L::meterH;
const juce::Colour meterGreen{0xFF7FC356}, meterAmber{0xFFE8C245}, meterRed{0xFFE05840};
constexpr juce::uint8 meterUnlitAlpha = 0x21;

// Wave display: a 36 x 28 box beside the OCT knob, its trace 30 units wide.
constexpr int waveBoxW = 36, waveBoxH = 28;
constexpr int traceSteps = 30;
constexpr float traceScale = -22.0f * 0.42f; // a value of +1 draws 9.24 units above the centre

// The fader cap picture is drawn at half size; at that size its visible part (pixels 52 to 131
// across and 73 to 146 down) lies within this box, relative to the picture's top left corner.
const juce::Rectangle<float> capVisible{26.0f, 36.5f, 40.0f, 37.0f};
constexpr float capOffsetX = 51.75f, capBottomY = 20.875f, capTravel = 48.25f;
const juce::Rectangle<float> capShadow{38.65f, 36.35f, 27.2f, 15.8f}; // relative to capX, capY

int capDecodes = 0;

juce::Image decodeFaderCap()
{
    ++capDecodes;
    return juce::ImageFileFormat::loadFrom (BinaryData::env_fader_cap_png,
                                            (size_t)BinaryData::env_fader_cap_pngSize);
}

float rawParameter (OrvaneProcessor& processor, const juce::String& id)
{
    const auto* value = processor.apvts.getRawParameterValue (id);
    return value != nullptr ? value->load() : 0.0f;
}

// The trace of a wave at t in 0..1: +1 at the top, -1 at the bottom; 0 for a wave not known.
float waveShape (int wave, float t)
{
    switch (wave)
    {
        case 0:
        case 4:
            return 1.0f - 2.0f * t; // falling ramp; the alternate saw looks the same
        case 1:
            return t < 0.5f ? 4.0f * t - 1.0f : 3.0f - 4.0f * t;
        case 2:
            return t < 0.5f ? 1.0f : -1.0f;
        case 3:
            return t < 0.5f ? (1.0f - 2.0f * t) * 0.7f + 0.3f : (1.0f - 2.0f * t) * 0.7f - 0.3f;
        default:
            return 0.0f;
    }
}

float waveStart (int wave)
{
    switch (wave)
    {
        case 0:
        case 2:
        case 3:
        case 4:
            return -22.0f;
        case 1:
            return 22.0f;
        default:
            return 0.0f;
    }
}

// Where the held key of a note 24 to 95 lies on the keyboard art: the black key, or the white key
// below the black keys plus the parts of the band beside them that no black key covers. Empty for
// a black key the art does not have.
juce::RectangleList<float> heldKeyRegion (int note)
{
    namespace A = L::kbArt;
    const int k = note - 24, octave = k / 12, semitone = k % 12;
    juce::RectangleList<float> region;

    if ((A::kWhiteMask & (1 << semitone)) == 0)
    {
        const int b = octave * 5 + A::kBlackInOctave[(size_t)semitone];
        if (b > 29)
            return region;
        const float x = (float)A::kBlackX[(size_t)b] / 2.0f;
        region.addWithoutMerging (
            {x, A::keysTop, (float)A::kBlackW[(size_t)b] / 2.0f, A::blackKeysBottom - A::keysTop});
        return region;
    }

    const int w = octave * 7 + A::kWhiteInOctave[(size_t)semitone];
    const float x0 = A::kWhiteX[(size_t)w] / 2.0f, x1 = A::kWhiteX[(size_t)w + 1] / 2.0f;
    const auto band = [&region] (float left, float right)
    {
        region.addWithoutMerging (
            juce::Rectangle<float>::leftTopRightBottom (left, A::keysTop, right, A::blackKeysBottom));
    };
    region.addWithoutMerging (
        juce::Rectangle<float>::leftTopRightBottom (x0, A::blackKeysBottom, x1, A::keysBottom));

    float c = x0;
    for (size_t j = 0; j < A::kBlackX.size(); ++j)
    {
        const float left = (float)A::kBlackX[j] / 2.0f;
        const float right = (float)(A::kBlackX[j] + A::kBlackW[j]) / 2.0f;
        if (right <= x0)
            continue;
        if (left >= x1)
            break;
        if (std::max (x0, left) > c)
            band (c, std::max (x0, left));
        c = std::max (c, std::min (x1, right));
    }
    if (x1 > c)
        band (c, x1);
    return region;
}

bool clipReaches (const juce::Graphics& g, juce::Rectangle<float> area)
{
    return g.clipRegionIntersects (area.expanded (1.0f).getSmallestIntegerContainer());
}
} // namespace

void OrvaneEditor::RenderedOverlay::paint (juce::Graphics& g)
{
    auto& e = owner;
    const float s =
        std::min ((float)e.getWidth() / (float)L::designWidth, (float)e.getHeight() / (float)L::designHeight);

    // 1. Design units until the end of the paint.
    juce::Graphics::ScopedSaveState state (g);
    g.addTransform (juce::AffineTransform::scale (s));

    // 2.
    e.drawRenderedSectionHeaders (g);

    // 3-4. The dots around CHARACTER, blue at the lower left to gold at the lower right, and the
    // two captions under them.
    const auto& slider = e.characterKnob.slider;
    const float w = (float)slider.getWidth(), h = (float)slider.getHeight();
    if (w > 0.0f && h > 0.0f)
    {
        const auto knob = e.characterKnob.getPosition().toFloat();
        const auto inKnob = slider.getPosition().toFloat();
        const float r = std::min (w, h) * 0.5f - 14.0f;
        const float cx = knob.x + inKnob.x + w * 0.5f - 1.0f, cy = knob.y + inKnob.y + h * 0.5f;
        const float R = r + 18.0f;
        const auto gold = e.lookAndFeel.accent;

        if (clipReaches (g, {cx - R - 2.0f, cy - R - 2.0f, 2.0f * R + 4.0f, 2.0f * R + 4.0f}))
            for (int i = 0; i <= 21; ++i)
            {
                const float t = (float)i / 21.0f;
                const float a = t * 5.0893803f + 2.1991148f;
                auto colour = juce::Colour (0xFF38427F).interpolatedWith (gold, t);
                colour = colour.withSaturation (std::min (colour.getSaturation() * 1.55f, 1.0f))
                             .withAlpha ((juce::uint8)0xBD);
                g.setColour (colour);
                g.fillEllipse (cx + R * std::cos (a) - 1.7f, cy + R * std::sin (a) - 1.7f, 3.4f, 3.4f);
            }

        const juce::Rectangle<float> modern (cx - r - 28.0f, cy + r + 11.0f, 50.0f, 9.0f);
        const juce::Rectangle<float> vintage (cx + r - 22.0f, cy + r + 11.0f, 54.0f, 9.0f);
        if (clipReaches (g, modern.getUnion (vintage)))
        {
            g.setColour (OrvaneColors::TEXT_PRIMARY.withAlpha ((juce::uint8)0xDB));
            g.setFont (juce::Font (7.2f, juce::Font::plain));
            g.drawText ("MODERN", modern, juce::Justification::centred, false);
            g.drawText ("VINTAGE", vintage, juce::Justification::centred, false);
        }
    }

    // 5. The output meter: nine level segments (green, then amber) and the clip lamp.
    if (clipReaches (g, {meterX, meterY, meterPitch * (meterSegments - 1) + meterW, meterH}))
        for (int i = 0; i < meterSegments; ++i)
        {
            juce::Colour colour;
            if (i == meterSegments - 1)
                colour = e.clipHoldTicks > 0 ? meterRed : meterRed.withAlpha (meterUnlitAlpha);
            else
            {
                const auto lit = i < 7 ? meterGreen : meterAmber;
                colour = e.outputLevel > (float)i / 10.0f ? lit : lit.withAlpha (meterUnlitAlpha);
            }
            g.setColour (colour);
            g.fillRoundedRectangle (meterX + meterPitch * (float)i, meterY, meterW, meterH, 0.8f);
        }

    // 6. The wave displays, their traces coloured by CHARACTER.
    const float character =
        juce::jlimit (0.0f, 1.0f, rawParameter (e.processorRef, e.layerParamId ("character")));
    auto traceColour = juce::Colour (0xFF7079B8).interpolatedWith (e.lookAndFeel.accent, character);
    traceColour = traceColour.withSaturation (traceColour.getSaturation() * 0.78f);
    for (size_t n = 0; n < e.vcoSections.size(); ++n)
    {
        if (e.vcoSections[n].wave == nullptr)
            continue;
        const auto area = e.waveDisplayArea (n);
        if (!clipReaches (g, area))
            continue;

        const auto id = e.layerParamId ("vco" + juce::String ((int)n + 1) + "_wave");
        const int wave = (int)rawParameter (e.processorRef, id);
        const float x0 = area.getX(), y0 = area.getY();

        g.setColour (juce::Colour (0xE0080806));
        g.fillRoundedRectangle (area, 3.0f);
        g.setColour (juce::Colour (0xD11A1816));
        g.fillRect (x0 + 2.0f, std::trunc (y0 + 14.0f), 32.0f, 1.0f);
        g.fillRect (x0 + 18.0f, y0 + 2.0f, 1.0f, 24.0f);

        const float yc = y0 + 14.0f;
        juce::Path trace;
        trace.startNewSubPath (x0 + 3.0f, yc + waveStart (wave) * 0.42f);
        for (int i = 1; i <= traceSteps; ++i)
            trace.lineTo (x0 + 3.0f + (float)i,
                          yc + waveShape (wave, (float)i / (float)traceSteps) * traceScale);

        g.setColour (traceColour.withAlpha ((juce::uint8)0x33));
        g.strokePath (trace,
                      juce::PathStrokeType (4.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
        g.setColour (traceColour.withAlpha ((juce::uint8)0xF5));
        g.strokePath (trace,
                      juce::PathStrokeType (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    // 7-8.
    e.drawRenderedKeyboardPressOverlay (g);
    e.drawRenderedFaderCaps (g);
}

void OrvaneEditor::drawRenderedSectionHeaders (juce::Graphics& g)
{
    static const char* const captions[] = {"VCO + MIXER", "MODULATION / FILTER", "ENVELOPE / LFO"};
    g.setColour (OrvaneColors::TEXT_PRIMARY.withAlpha ((juce::uint8)0xF5));
    g.setFont (juce::Font (7.8f, juce::Font::bold));
    for (size_t i = 0; i < sectionHeaderBounds.size(); ++i)
    {
        const auto r = sectionHeaderBounds[i];
        if (r.getWidth() <= 0.0f || r.getHeight() <= 0.0f)
            continue;
        const juce::Rectangle<int> caption ((int)(r.getX() + 8.0f), (int)(r.getY() + 3.0f),
                                            (int)(r.getWidth() - 16.0f), 13);
        if (g.clipRegionIntersects (caption))
            g.drawText (captions[i], caption, juce::Justification::centredLeft, true);
    }
}

void OrvaneEditor::drawRenderedKeyboardPressOverlay (juce::Graphics& g)
{
    // With EDIT on the step screen covers the keyboard.
    if (arpEditToggle.getToggleState() || !g.clipRegionIntersects (L::keyboard.rect()))
        return;

    for (int note = 24; note <= 95; ++note)
    {
        if (!processorRef.keyboardState.isNoteOnForChannels (0xFFFF, note))
            continue;
        const auto region = heldKeyRegion (note);
        const auto box = region.getBounds();
        if (region.isEmpty() || !clipReaches (g, box))
            continue;
        g.setGradientFill (juce::ColourGradient (juce::Colour (0x6B000000), box.getCentreX(), box.getY(),
                                                 juce::Colour (0x1F000000), box.getCentreX(), box.getBottom(),
                                                 false));
        g.fillRectList (region);
    }
}

void OrvaneEditor::drawRenderedFaderCaps (juce::Graphics& g)
{
    // Decoded at the first call and kept for good; while it does not decode, every call tries again.
    static juce::Image capImg = decodeFaderCap();
    if (!capImg.isValid())
        capImg = decodeFaderCap();
    if (!capImg.isValid())
        return;

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    const int drawnW = (int)std::round ((double)capImg.getWidth() * 0.5);
    const int drawnH = (int)std::round ((double)capImg.getHeight() * 0.5);
    for (auto& env : envSections)
        for (auto* fader : {&env.attack, &env.decay, &env.sustain, &env.release})
        {
            if (!clipReaches (g, faderCapArea (*fader)))
                continue;
            auto& s = fader->slider;
            const float left = (float)(fader->getX() + s.getX()), top = (float)(fader->getY() + s.getY());
            const float p = (float)s.valueToProportionOfLength (s.getValue());
            const float capX = left + (float)s.getWidth() * 0.5f - capOffsetX;
            const float capY = top + capBottomY - capTravel * p;

            g.setColour (juce::Colour (0xFF80746F));
            g.fillRoundedRectangle (capShadow.translated (capX, capY), 2.0f);
            g.setOpacity (1.0f);
            g.drawImage (capImg, (int)std::round (capX), (int)std::round (capY), drawnW, drawnH, 0, 0,
                         capImg.getWidth(), capImg.getHeight());
        }
}

int OrvaneEditor::faderCapDecodeCount() noexcept
{
    return capDecodes;
}

juce::Rectangle<float> OrvaneEditor::waveDisplayArea (size_t vco) const
{
    const auto oct = vcoSections[vco].oct.getBounds();
    const int x0 = oct.getRight() + 16;
    const int y0 = oct.getY() + (oct.getHeight() - waveBoxH) / 2 + 7;
    return juce::Rectangle<int> (x0, y0, waveBoxW, waveBoxH).toFloat();
}

// Everything a fader's cap covers anywhere on its travel: the visible part of the picture and the
// shadow under it, from the bottom to the top, with a unit to spare for the rounding of the
// picture's position and its resampling.
juce::Rectangle<float> OrvaneEditor::faderCapArea (const OrvaneFader& fader) const
{
    const auto& s = fader.slider;
    const float left = (float)(fader.getX() + s.getX()), top = (float)(fader.getY() + s.getY());
    const float capX = left + (float)s.getWidth() * 0.5f - capOffsetX;
    const float bottomY = top + capBottomY, topY = bottomY - capTravel;
    const auto cap = capVisible.getUnion (capShadow).translated (capX, topY);
    return cap.withBottom (cap.getBottom() + capTravel).expanded (1.0f);
}

juce::Rectangle<int> OrvaneEditor::designAreaInWindow (juce::Rectangle<float> area) const
{
    const float s =
        std::min ((float)getWidth() / (float)L::designWidth, (float)getHeight() / (float)L::designHeight);
    return (area * s).getSmallestIntegerContainer().expanded (1);
}

void OrvaneEditor::repaintDesignArea (juce::Rectangle<float> area)
{
    repaint (designAreaInWindow (area));
}

void OrvaneEditor::refreshHeldKeys()
{
    std::bitset<128> held;
    for (int note = 24; note <= 95; ++note)
        held[(size_t)note] = processorRef.keyboardState.isNoteOnForChannels (0xFFFF, note);
    if (held == heldKeysShown)
        return;
    heldKeysShown = held;
    repaintDesignArea (L::keyboard.rectF());
}
