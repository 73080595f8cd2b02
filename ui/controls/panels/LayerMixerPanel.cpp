/*
 * Builds the layer mixer overlay and paints it: four layer strips and a master strip laid out
 * inside a fixed-size box centred in the panel, with a close button, a dimmed backdrop, source
 * glyphs and level meters. Every position comes from boxOrigin, so resized, mouseDown, the meter
 * repaint areas and the painters all agree on where each column sits. The meter timer runs only
 * while the panel is visible, and visibilityChanged starts and stops it. Solo state lives in the
 * processor's soloMask, and the solo button colours are refreshed from it after each toggle and on
 * every third meter tick. Layer selection and the highlighted column go through the onSelectLayer
 * and getActiveLayer callbacks.
 */
#include "ui/controls/panels/LayerMixerPanel.h"

#include "processor/OrvaneProcessor.h"

LayerMixerPanel::LayerMixerPanel (OrvaneProcessor& owner, juce::UndoManager*)
    : processor (owner),
      apvts (owner.apvts)
{
    // Strips are built before the master strip and the close button, and refreshSoloButtons
    // colours the solo buttons from the current mask before the first paint.
    for (int layer = 0; layer < 4; ++layer)
        buildStrip (layer);

    buildMasterStrip();

    closeButton.setButtonText ("X");
    closeButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff3a3630));
    closeButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffd8d2c8));
    // Closing only hides the panel; visibilityChanged then stops the timer.
    closeButton.onClick = [this] { setVisible (false); };
    addAndMakeVisible (closeButton);

    setAlwaysOnTop (true);
    refreshSoloButtons();
    // The meter tick runs while the panel is shown (visibilityChanged); a panel built hidden
    // starts without it.
    if (isVisible())
        startTimer (meterTickMs);
    // The feed is read once, at construction.
    readMeterFeed();
}

LayerMixerPanel::~LayerMixerPanel()
{
    // The timer is stopped so that no tick arrives during destruction.
    stopTimer();
}

//==============================================================================
juce::Point<int> LayerMixerPanel::boxOrigin() const
{
    // Integer division truncating toward zero, also for a panel smaller than the box.
    return {(getWidth() - boxWidth) / 2, (getHeight() - boxHeight) / 2};
}

// Columns step columnPitch apart, starting at firstColumnLeft, all relative to the box origin.
juce::Rectangle<int> LayerMixerPanel::layerColumn (int layer) const
{
    const auto box = boxOrigin();
    return {box.x + firstColumnLeft + columnPitch * layer, box.y + columnTop, columnWidth, columnHeight};
}

juce::Rectangle<int> LayerMixerPanel::masterColumn() const
{
    const auto box = boxOrigin();
    return {box.x + masterColumnLeft, box.y + columnTop, columnWidth, columnHeight};
}

// Indexes 0 to 3 are layer columns; any other index means the master column.
juce::Point<int> LayerMixerPanel::meterCorner (int meter) const
{
    const auto column = meter < 4 ? layerColumn (meter) : masterColumn();
    return column.getPosition() + juce::Point<int> (meterOffsetX, meterOffsetY);
}

juce::Rectangle<float> LayerMixerPanel::meterArea (int meter) const
{
    return juce::Rectangle<int> (meterWidth, meterHeight).withPosition (meterCorner (meter)).toFloat();
}

//==============================================================================
void LayerMixerPanel::resized()
{
    // Every bound is relative to the box origin, so a resize only moves the box; the fixed offsets
    // assume the box's fixed size.
    const auto box = boxOrigin();
    const auto place = [box] (juce::Component& c, int x, int y, int w, int h)
    { c.setBounds (box.x + x, box.y + y, w, h); };

    place (closeButton, 816, 9, 24, 20);

    for (int i = 0; i < 4; ++i)
    {
        auto& strip = strips[i];
        const int dx = columnPitch * i;
        place (*strip.pan, 24 + dx, 92, 66, 56);
        place (*strip.width, 94 + dx, 92, 66, 56);
        place (*strip.fx, 23 + dx, 170, 138, 182);
        place (*strip.level, 49 + dx, 362, 46, 172);
        place (strip.onButton, 32 + dx, 550, 56, 24);
        place (strip.soloButton, 98 + dx, 550, 52, 24);
    }

    place (*masterFx, 675, 170, 138, 182);
    place (*masterLevel, 701, 362, 46, 172);
    place (monoButton, 684, 550, 56, 24);
    place (limitButton, 750, 550, 52, 24);
}

void LayerMixerPanel::mouseDown (const juce::MouseEvent& e)
{
    const auto box = boxOrigin();
    const auto p = e.position;

    // A press outside the box dismisses the panel. A press inside a layer column selects that
    // layer, and one on the master column or a gap does nothing.
    if (p.x < (float)box.x || p.x >= (float)(box.x + boxWidth) || p.y < (float)box.y
        || p.y >= (float)(box.y + boxHeight))
    {
        setVisible (false);
        return;
    }

    for (int i = 0; i < 4; ++i)
    {
        if (layerColumn (i).toFloat().contains (p))
        {
            if (onSelectLayer)
            {
                onSelectLayer (i);
                // The repaint moves the highlight, because paint asks getActiveLayer.
                repaint();
            }
            return;
        }
    }
}

void LayerMixerPanel::visibilityChanged()
{
    // A hidden panel's tick would do nothing: it stops, and the meters continue from where they
    // stood when the panel is shown again.
    if (isVisible())
        startTimer (meterTickMs);
    else
        stopTimer();

    // The parent is repainted so that the area the overlay covers or uncovers is redrawn.
    if (auto* parent = getParentComponent())
        parent->repaint();
}

//==============================================================================
void LayerMixerPanel::toggleSolo (int layer)
{
    // The layer is clamped so that only bits 0 to 3 are used. The load and the update are separate
    // atomic steps.
    const auto bit = std::uint32_t{1} << juce::jlimit (0, 3, layer);

    if ((processor.soloMask.load() & bit) == 0)
        processor.soloMask.fetch_or (bit);
    else
        processor.soloMask.fetch_and (~bit);

    refreshSoloButtons();
}

void LayerMixerPanel::refreshSoloButtons()
{
    const auto mask = processor.soloMask.load();

    for (int i = 0; i < 4; ++i)
    {
        const bool soloed = (mask & (std::uint32_t{1} << i)) != 0;
        auto& button = strips[i].soloButton;
        button.setColour (juce::TextButton::buttonColourId, juce::Colour (soloed ? 0xff4f3e1c : 0xff302c28));
        button.setColour (juce::TextButton::textColourOffId, juce::Colour (soloed ? 0xffe8c86a : 0xffb8b2a6));
    }
}

//==============================================================================
void LayerMixerPanel::drawWaveGlyph (juce::Graphics& g, int code, float x, float y)
{
    juce::Path path;
    // Each call draws one separate polyline: it starts a subpath at the first point and runs lines
    // through the rest.
    const auto through = [&path] (std::initializer_list<juce::Point<float>> points)
    {
        bool first = true;
        for (auto point : points)
        {
            if (first)
                path.startNewSubPath (point);
            else
                path.lineTo (point);
            first = false;
        }
    };

    // Codes 1, 2 and 9 have their own shapes; every other code, including the 0 used for a missing
    // wave, draws a sawtooth. Each glyph is 14 pixels wide and 8 high.
    switch (code)
    {
        case 1: // triangle
            through ({{x, y + 8}, {x + 3.5f, y}, {x + 10.5f, y + 8}, {x + 14, y}});
            break;
        case 2: // square
            through ({{x, y + 8}, {x, y}, {x + 6, y}, {x + 6, y + 8}, {x + 12, y + 8}, {x + 12, y}});
            break;
        case 9: // noise
            through ({{x, y + 5}, {x + 2, y + 1}, {x + 5, y + 7}, {x + 8, y + 2}, {x + 11, y + 6}, {x + 14, y + 3}});
            break;
        default: // sawtooth
            through ({{x, y + 8}, {x + 7, y}, {x + 7, y + 8}, {x + 14, y}});
            break;
    }

    g.strokePath (path, juce::PathStrokeType (1.4f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void LayerMixerPanel::paintLayerColumn (juce::Graphics& g, int layer, bool hot) const
{
    const auto column = layerColumn (layer);
    const auto cx = (float)column.getX(), cy = (float)column.getY();

    // The active column gets a brighter fill, an amber outline and an amber letter.
    g.setColour (juce::Colour (hot ? 0xff2a2620 : 0xff232019));
    g.fillRoundedRectangle (cx, cy, (float)columnWidth, (float)columnHeight, 7.0f);
    g.setColour (juce::Colour (hot ? 0xffd4a843 : 0xff44403a));
    g.drawRoundedRectangle (cx + 0.5f, cy + 0.5f, 151.0f, 543.0f, 7.0f, hot ? 1.4f : 1.0f);

    g.setFont (juce::Font (21.0f, juce::Font::bold));
    g.setColour (juce::Colour (hot ? 0xffd4a843 : 0xff8a857c));
    // The letters A to D come from the layer index.
    g.drawText (juce::String::charToString ((juce::juce_wchar)('A' + layer)), column.withHeight (30),
                juce::Justification::centred, false);

    // The sounding sources in the order VCO 1, VCO 2, VCO 3, noise; a missing switch counts as off
    // and a missing wave as the sawtooth.
    const auto& strip = strips[layer];
    const std::atomic<float>* ons[] = {strip.vco1On, strip.vco2On, strip.vco3On};
    const std::atomic<float>* waves[] = {strip.vco1Wave, strip.vco2Wave, strip.vco3Wave};
    int codes[4]{};
    int count = 0;

    // The wave value is truncated from float to an integer code.
    for (int n = 0; n < 3; ++n)
        if (ons[n] != nullptr && ons[n]->load (std::memory_order_relaxed) > 0.5f)
            codes[count++] = waves[n] != nullptr ? (int)waves[n]->load (std::memory_order_relaxed) : 0;

    if (strip.noiseOn != nullptr && strip.noiseOn->load (std::memory_order_relaxed) > 0.5f)
        codes[count++] = 9;

    g.setColour (juce::Colour (0xe6c8a852));
    // The glyphs are 18 pixels apart and centred on cx + 76: with two glyphs they start at cx + 60
    // and cx + 78.
    for (int k = 0; k < count; ++k)
        drawWaveGlyph (g, codes[k], cx + 78.0f - 9.0f * (float)count + 18.0f * (float)k, cy + 32.0f);

    g.setFont (juce::Font (9.5f, juce::Font::plain));
    g.setColour (juce::Colour (0xff8a857c));
    g.drawText ("FX", juce::Rectangle<float> (cx + 9.0f, cy + 118.0f, 143.0f, 10.0f), juce::Justification::topLeft,
                false);

    drawMeterPair (g, meterArea (layer), meters[layer]);
}

void LayerMixerPanel::paintMasterColumn (juce::Graphics& g) const
{
    const auto column = masterColumn();
    const auto mx = (float)column.getX(), my = (float)column.getY();

    g.setColour (juce::Colour (0xff44403a));
    // A separator line runs 10 pixels left of the master column.
    g.drawLine (mx - 10.0f, my + 8.0f, mx - 10.0f, my + 536.0f, 1.0f);

    g.setColour (juce::Colour (0xff272217));
    g.fillRoundedRectangle (mx, my, (float)columnWidth, (float)columnHeight, 7.0f);
    g.setColour (juce::Colour (0xff6b5a2e));
    g.drawRoundedRectangle (mx + 0.5f, my + 0.5f, 151.0f, 543.0f, 7.0f, 1.0f);

    g.setFont (juce::Font (14.0f, juce::Font::bold));
    g.setColour (juce::Colour (0xffd4a843));
    g.drawText ("MASTER", juce::Rectangle<float> (mx, my + 4.0f, 152.0f, 30.0f), juce::Justification::centred,
                false);

    g.setFont (juce::Font (9.5f, juce::Font::plain));
    g.setColour (juce::Colour (0xff8a857c));
    g.drawText ("FX", juce::Rectangle<float> (mx + 9.0f, my + 118.0f, 143.0f, 10.0f), juce::Justification::topLeft,
                false);

    drawMeterPair (g, meterArea (4), meters[4]);
}

void LayerMixerPanel::paint (juce::Graphics& g)
{
    // The dim and box colours have the same values as OverlayBox's.
    g.fillAll (juce::Colour (0xf2000000));

    const auto box = boxOrigin().toFloat();
    g.setColour (juce::Colour (0xf0201e1b));
    g.fillRoundedRectangle (box.x, box.y, (float)boxWidth, (float)boxHeight, 8.0f);
    g.setColour (juce::Colour (0xff55524c));
    g.drawRoundedRectangle (box.x + 0.5f, box.y + 0.5f, 847.0f, 599.0f, 8.0f, 1.0f);

    g.setFont (juce::Font (14.0f, juce::Font::bold));
    g.setColour (juce::Colour (0xffd8d2c8));
    g.drawText ("LAYERS", juce::Rectangle<float> (box.x + 18.0f, box.y, 812.0f, 40.0f),
                juce::Justification::centredLeft, false);

    // Without the callback, layer 0 is highlighted.
    const int active = getActiveLayer ? getActiveLayer() : 0;

    for (int i = 0; i < 4; ++i)
        paintLayerColumn (g, i, i == active);

    paintMasterColumn (g);
}
