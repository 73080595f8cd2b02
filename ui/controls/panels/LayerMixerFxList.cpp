// The layer mixer's effect list: one chain's seven units in play order, switched by a click and
// reordered by a vertical drag.

#include "ui/controls/panels/LayerMixerPanel.h"

#include "params/OrvaneParameters.h"
#include "processor/OrvaneProcessor.h"
#include "processor/state/FxOrderState.h"

#include <algorithm>
#include <cstdlib>

namespace
{
// The on switches of the units, indexed by unit, without the chain's prefix.
constexpr std::array<const char*, PackedFxOrder::numUnits> unitSwitchIds{
    "eq_on", "od_on", "dist_on", "chorus_on", "vinyl_on", "delay_on", "reverb_on"};
} // namespace

LayerMixerPanel::FxList::FxList (OrvaneProcessor& owner, int chainLayer)
    : processor (owner),
      layer (chainLayer)
{
    // A negative layer means the master chain. The parameter ID is prefix plus switch name, and
    // getParameter gives null for an ID it lacks, so every user of onParams checks for null.
    const auto prefix = layer < 0 ? OrvaneParamLayout::masterPrefix : layerPrefixFor (layer);

    for (std::size_t unit = 0; unit < unitSwitchIds.size(); ++unit)
        onParams[unit] = processor.apvts.getParameter (prefix + unitSwitchIds[unit]);
}

LayerMixerPanel::FxList::~FxList() = default;

PackedFxOrder::Order LayerMixerPanel::FxList::currentOrder() const
{
    // The order is read from the processor on each call rather than cached, so painting and
    // dragging reflect changes made elsewhere.
    return layer < 0 ? processor.masterFxOrder.loadOrder() : processor.getLayerFxOrder (layer);
}

void LayerMixerPanel::FxList::mouseDown (const juce::MouseEvent& e)
{
    // The row comes from integer division by rowPitch, clamped so that a press below the last row
    // counts as the last row; with a rowPitch of 26, a press at y 60 is row 2.
    pressRow = juce::jlimit (0, PackedFxOrder::numUnits - 1, e.y / rowPitch);
    order = currentOrder();
    // The unit's ID is stored rather than its row, so the drag follows that unit even if the
    // stored order shifts underneath it.
    pressUnit = order[(std::size_t)pressRow];
    dragging = false;
}

void LayerMixerPanel::FxList::mouseDrag (const juce::MouseEvent& e)
{
    // Halves to even, on purpose: a drag of 13 pixels (half a row) moves nothing.
    const int dy = juce::roundToInt (e.position.y - e.mouseDownPosition.y);

    // A drag only begins once the vertical distance reaches dragThreshold. After that, any
    // distance counts, including a return to zero.
    if (!dragging)
    {
        if (std::abs (dy) < dragThreshold)
            return;
        dragging = true;
    }

    // Each drag event recomputes the move from the stored order, not from the last preview. A unit
    // that is no longer found falls back to position 0.
    auto cur = currentOrder();
    const auto found = std::find (cur.begin(), cur.end(), pressUnit);
    const int src = found == cur.end() ? 0 : (int)(found - cur.begin());
    // For example, with press row 1, a dy of 60 and a rowPitch of 26: 60/26 is 2.31, which rounds
    // to 2, giving target row 3.
    const int target =
        juce::jlimit (0, PackedFxOrder::numUnits - 1, pressRow + juce::roundToInt ((float)dy / (float)rowPitch));

    // Move the unit; the units between shift by one row and keep their order.
    const int unit = cur[(std::size_t)src];
    // Take the order 0,1,2,3,… with src 1 and target 3: units 2 and 3 slide up one place and unit
    // 1 lands at 3, giving 0,2,3,1,…. Moving upward uses copy_backward because the destination
    // overlaps the source on its right.
    if (target > src)
        std::copy (cur.begin() + src + 1, cur.begin() + target + 1, cur.begin() + src);
    else if (target < src)
        std::copy_backward (cur.begin() + target, cur.begin() + src, cur.begin() + src + 1);
    cur[(std::size_t)target] = unit;

    // The member order holds only the preview; nothing is stored until mouseUp.
    if (cur != order)
    {
        order = cur;
        repaint();
    }
}

void LayerMixerPanel::FxList::mouseUp (const juce::MouseEvent& e)
{
    if (dragging)
    {
        dragging = false;
        commitOrder(); // also when the drag ended where it began
        repaint();
        return;
    }

    const auto p = e.position;
    // A release outside the list cancels the click. The unit switched is the one pressed, not the
    // one under the release point.
    const bool inside = p.x >= 0.0f && p.x < (float)getWidth() && p.y >= 0.0f && p.y < (float)getHeight();

    if (inside && switchPressedUnit())
        repaint();
}

void LayerMixerPanel::FxList::mouseDoubleClick (const juce::MouseEvent&)
{
    // Both releases of the double click have switched the unit already: this third switch leaves
    // it opposite to where it stood before.
    if (switchPressedUnit())
        repaint();

    // The callback receives the layer (negative for master) and the unit ID, not the row.
    if (onOpen)
        onOpen (layer, pressUnit);
}

bool LayerMixerPanel::FxList::switchPressedUnit()
{
    // The unit is clamped so that a stray value in the order cannot index past onParams.
    auto* parameter = onParams[(std::size_t)juce::jlimit (0, PackedFxOrder::numUnits - 1, pressUnit)];
    if (parameter == nullptr)
        return false;

    // The gesture bracket lets the host record a single change. Values above 0.5 count as on and
    // get set to 0; anything else is set to 1.
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (parameter->getValue() > 0.5f ? 0.0f : 1.0f);
    parameter->endChangeGesture();
    return true;
}

void LayerMixerPanel::FxList::commitOrder()
{
    // Layer orders go through the processor's setter. The master order is stored directly, and the
    // host is told of a non-parameter change only when storeOrder reports one.
    if (layer >= 0)
    {
        processor.setLayerFxOrder (layer, order);
        return;
    }

    if (FxOrderState::storeOrder (processor.masterFxOrder, order))
        processor.updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withNonParameterStateChanged (true));
}

void LayerMixerPanel::FxList::paint (juce::Graphics& g)
{
    // While dragging, the preview is drawn; otherwise the live stored order.
    const auto rows = dragging ? order : currentOrder();
    const float w = (float)std::max (0, getWidth());
    const juce::Font nameFont (11.0f, juce::Font::bold), tagFont (9.0f, juce::Font::plain);

    for (int k = 0; k < PackedFxOrder::numUnits; ++k)
    {
        // Clamped so that a corrupted order value cannot index past onParams or names.
        const int unit = juce::jlimit (0, PackedFxOrder::numUnits - 1, rows[(std::size_t)k]);
        const float y = (float)(rowPitch * k) + 1.5f;
        const auto* parameter = onParams[(std::size_t)unit];
        const bool on = parameter != nullptr && parameter->getValue() > 0.5f;
        const bool dragged = dragging && unit == pressUnit;

        g.setColour (juce::Colour (on ? 0xff342c1c : 0xff262421));
        g.fillRoundedRectangle (0.0f, y, w, (float)rowHeight, 5.0f);

        // The dragged unit stands out with an amber, thicker outline.
        if (dragged)
            g.setColour (juce::Colour (0xffd4a843));
        else
            g.setColour (juce::Colour (on ? 0xff96762c : 0xff3c3934));
        g.drawRoundedRectangle (0.5f, y + 0.5f, std::max (0.0f, w - 1.0f), 22.0f, 5.0f, dragged ? 1.4f : 1.0f);

        g.setColour (juce::Colour (on ? 0xffd4a843 : 0xff56524b));
        g.fillEllipse (7.0f, y + 8.0f, 7.0f, 7.0f);

        g.setFont (nameFont);
        g.setColour (juce::Colour (on ? 0xffece2d0 : 0xff8a857c));
        g.drawText (names[(std::size_t)unit], juce::Rectangle<float> (20.0f, y, std::max (0.0f, w - 20.0f), 23.0f),
                    juce::Justification::centredLeft, true);

        if (on)
        {
            g.setFont (tagFont);
            g.setColour (juce::Colour (0xffc8a852));
            g.drawText ("ON", juce::Rectangle<float> (0.0f, y, std::max (0.0f, w - 7.0f), 23.0f),
                        juce::Justification::centredRight, true);
        }
    }
}
