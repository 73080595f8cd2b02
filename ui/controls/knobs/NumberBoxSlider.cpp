/*
 * Lets a value box be dragged up as well as right by folding vertical travel into the x coordinate
 * before the base slider sees the drag.
 */
#include "ui/controls/knobs/NumberBoxSlider.h"

#include <cmath>

NumberBoxSlider::~NumberBoxSlider() = default;

void NumberBoxSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (!isEnabled()) // false too while a parent is disabled
        return;

    const auto pressY = static_cast<int> (std::round (e.mouseDownPosition.y));
    const auto x = e.getPosition().x, y = e.getPosition().y;
    // Pressed at y 40 and now at (100, 30), the event is passed on as (110, 30): 10 px up counts
    // as 10 px right.
    juce::Slider::mouseDrag (e.withNewPosition (juce::Point<int> (x + pressY - y, y)));
}
