// OrvaneEditor: what lies beneath every child. The background, the panel picture in the design
// rectangle and, while EDIT is on, the dark cover over the lower part of the picture.

#include "ui/editor/OrvaneEditor.h"

#include "ui/controls/look/OrvaneColors.h"
#include "ui/editor/EditorLayout.h"
#include "ui/editor/PanelImage.h"

#include <cmath>

namespace L = EditorLayout;

void OrvaneEditor::paint (juce::Graphics& g)
{
    const float s =
        std::min ((float)getWidth() / (float)L::designWidth, (float)getHeight() / (float)L::designHeight);
    g.addTransform (juce::AffineTransform::scale (s));

    g.fillAll (juce::Colour (0xFF1C1B1B)); // beyond the design rectangle too

    const juce::Rectangle<int> design (0, 0, L::designWidth, L::designHeight);
    const auto& image = PanelImage::get();
    if (image.isValid() && g.clipRegionIntersects (design))
    {
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (image, 0, 0, L::designWidth, L::designHeight, 0, 0, image.getWidth(), image.getHeight());
    }

    if (arpEditToggle.getToggleState())
        paintEditCover (g);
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
