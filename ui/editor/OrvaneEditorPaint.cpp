// OrvaneEditor: what lies beneath every child. The background, the panel picture in the design
// rectangle and, while EDIT is on, the dark cover over the lower part of the picture.

#include "ui/editor/OrvaneEditor.h"

#include "ui/controls/look/OrvaneColors.h"
#include "ui/editor/EditorLayout.h"
#include "ui/editor/PanelImage.h"

#include <cmath>

namespace L = EditorLayout;

namespace
{
const juce::Colour kBackground{0xFF1C1B1B};
} // namespace

void OrvaneEditor::paint (juce::Graphics& g)
{
    const float s =
        std::min ((float)getWidth() / (float)L::designWidth, (float)getHeight() / (float)L::designHeight);

    g.fillAll (kBackground); // beyond the design rectangle too
    paintPanelPicture (g, s);

    g.addTransform (juce::AffineTransform::scale (s));
    if (arpEditToggle.getToggleState())
        paintEditCover (g);
}

void OrvaneEditor::setPanelPictureCached (bool shouldCache)
{
    panelPictureCached = shouldCache;
    panelCache = {};
}

// The picture into the design rectangle at high resampling quality; nothing while it does not
// decode (it is decoded again at the next paint) or when the rectangle lies outside the clip.
void OrvaneEditor::paintPanelPicture (juce::Graphics& g, float designScale)
{
    const auto& picture = PanelImage::get();
    const juce::Rectangle<float> design (0.0f, 0.0f, (float)L::designWidth * designScale,
                                         (float)L::designHeight * designScale);
    if (!picture.isValid() || !g.clipRegionIntersects (design.getSmallestIntegerContainer()))
        return;

    if (!panelPictureCached)
    {
        juce::Graphics::ScopedSaveState state (g);
        g.addTransform (juce::AffineTransform::scale (designScale));
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (picture, 0, 0, L::designWidth, L::designHeight, 0, 0, picture.getWidth(),
                     picture.getHeight());
        return;
    }

    const float physical = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (!panelCache.isValid() || panelCacheDesignScale != designScale || panelCachePhysicalScale != physical)
        rebuildPanelCache (picture, designScale, physical);

    // One cache pixel to one physical pixel: a copy, no resampling.
    g.drawImageTransformed (panelCache, juce::AffineTransform::scale (1.0f / physical));
}

// The same drawing as the uncached paint, done once into an image of the design rectangle's size
// in physical pixels, over the background so that its partly covered edge pixels match.
void OrvaneEditor::rebuildPanelCache (const juce::Image& picture, float designScale, float physicalScale)
{
    const float scale = designScale * physicalScale;
    panelCache = juce::Image (juce::Image::RGB, (int)std::ceil ((float)L::designWidth * scale),
                              (int)std::ceil ((float)L::designHeight * scale), false);
    juce::Graphics g (panelCache);
    g.fillAll (kBackground);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (picture, 0, 0, L::designWidth, L::designHeight, 0, 0, picture.getWidth(),
                 picture.getHeight());
    panelCacheDesignScale = designScale;
    panelCachePhysicalScale = physicalScale;
}

void OrvaneEditor::paintOverChildren (juce::Graphics&) {}

void OrvaneEditor::paintEditCover (juce::Graphics& g)
{
    const auto r = darkAreaBounds;
    g.setColour (juce::Colour (0xFF120F0D));
    g.fillRect (r.getX() - 3.0f, r.getY(), r.getWidth() + 6.0f, r.getHeight());

    const float x1 = r.getX() + 1.0f, x2 = r.getRight() - 1.0f;
    if (x2 > x1)
    {
        g.setColour (juce::Colour (0x0EFFFFFF));
        g.fillRect (x1, std::trunc (r.getY()) + 1.0f, x2 - x1, 1.0f);
        g.setColour (juce::Colour (0x99000000));
        g.fillRect (x1, std::trunc (r.getBottom()) - 1.0f, x2 - x1, 1.0f);
    }

    if (voiceModeSelector == nullptr)
        return;

    // The voice row's dividers, each halfway between two controls.
    const auto selector = voiceModeSelector->getBounds();
    const float yTop = (float)selector.getY() - 1.0f, yBottom = (float)selector.getBottom() + 3.0f;
    const std::pair<juce::Component*, juce::Component*> gaps[] = {
        {voiceModeSelector.get(), &unisonVoicesLabel},
        {&spreadKnob, &glideToggle},
        {&aftertouchToggle, &bpmLabel},
        {&tapButton, &stepArpLabel}};
    for (auto [first, second] : gaps)
    {
        const float cx = std::floor ((float)(first->getRight() + second->getX()) / 2.0f) + 0.5f;
        g.setColour (juce::Colour (0x4C000000));
        g.drawLine (cx - 1.0f, yTop, cx - 1.0f, yBottom, 0.75f);
        g.setColour (juce::Colour (0x579A9388));
        g.drawLine (cx, yTop, cx, yBottom, 1.0f);
        g.setColour (juce::Colour (0x1FD4A843));
        g.drawLine (cx + 1.0f, yTop, cx + 1.0f, yBottom, 0.65f);
    }
}
