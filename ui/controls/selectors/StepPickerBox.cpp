/*
 * Shows an integer parameter's value as a button, with an optional prefix and per-value labels,
 * and changes it by menu or mouse wheel. A click opens an asynchronous menu listing every value
 * from minValue to maxValue with the current one ticked. The chosen item goes through
 * commitUserValue as one gesture, and wheel scroll is gathered into whole steps of one. The
 * attachment only repaints, and paintButton reads the parameter anew on each paint.
 */
#include "ui/controls/selectors/StepPickerBox.h"

#include "ui/controls/look/OrvaneColors.h"
#include "ui/controls/selectors/SelectorParameter.h"

#include <cmath>

namespace
{
// Scroll adding up to 0.2 moves the value by one: a single 0.5 gives two steps, with 0.1 kept.
constexpr float wheelStep = 0.2f;
// A box narrower than this draws no arrow and centres its text over the whole width.
constexpr int arrowMinWidth = 56;
} // namespace

StepPickerBox::StepPickerBox (juce::AudioProcessorValueTreeState& state, const juce::String& id, int lowest,
                              int highest, juce::String textPrefix, juce::StringArray valueLabels,
                              bool isDark, bool upward, juce::UndoManager* undo)
    : juce::Button (id)
    , apvts (state)
    , paramId (id)
    , minValue (lowest)
    , maxValue (highest)
    , prefix (std::move (textPrefix))
    , labels (std::move (valueLabels))
    , dark (isDark)
    , opensUpward (upward)
    , undoManager (undo)
{
    attach();
}

StepPickerBox::~StepPickerBox()
{
    attachment.reset();
}

void StepPickerBox::attach()
{
    if (auto* parameter = apvts.getParameter (paramId))
        attachment = std::make_unique<juce::ParameterAttachment> (
            *parameter, [this] (float) { repaint(); }, nullptr);
}

int StepPickerBox::currentValue() const
{
    // A missing parameter reads as minValue.
    return SelectorParameter::currentValue (apvts, paramId, minValue);
}

void StepPickerBox::setParamId (const juce::String& newId)
{
    if (newId == paramId)
        return;

    // The old attachment is dropped first, so a new ID with no parameter leaves the box with no
    // attachment.
    attachment.reset();
    paramId = newId;
    attach();
    repaint();
}

juce::String StepPickerBox::displayFor (int value) const
{
    const int index = value - minValue;
    // Labels count from minValue upward, and a value beyond them shows as its number: with
    // minValue 1 and labels Off and On, 2 shows On and 3 shows 3.
    const auto core = (index >= 0 && index < labels.size()) ? labels[index] : juce::String (value);
    return prefix.isEmpty() ? core : prefix + " " + core;
}

juce::String StepPickerBox::shownText() const
{
    return displayFor (currentValue());
}

void StepPickerBox::commitUserValue (int oldValue, int newValue)
{
    auto* parameter = apvts.getParameter (paramId);

    // Choosing the value already held, or having no parameter, writes nothing.
    if (oldValue == newValue || parameter == nullptr)
        return;

    SelectorParameter::writeAsGesture (*parameter, parameter->convertTo0to1 (static_cast<float> (newValue)),
                                       undoManager);
}

juce::PopupMenu StepPickerBox::makePickerMenu()
{
    const int current = currentValue();
    juce::PopupMenu menu;

    for (int v = minValue; v <= maxValue; ++v)
    {
        const int index = v - minValue;
        // Item IDs are the index plus 1, because a menu result of 0 means the menu was dismissed;
        // the handler maps them back as minValue + result - 1.
        menu.addItem (index + 1, index < labels.size() ? labels[index] : juce::String (v), true,
                      v == current);
    }

    // A 7.0.5 menu draws with the look-and-feel set on the menu itself, not its target's.
    menu.setLookAndFeel (&getLookAndFeel());
    return menu;
}

juce::PopupMenu::Options StepPickerBox::makePickerMenuOptions()
{
    const auto screen = getScreenBounds();
    // The target is a 1 px strip just above or below the box, so the menu opens against that edge
    // and is at least as wide as the box.
    const int y = opensUpward ? screen.getY() - 1 : screen.getBottom() + 1;

    return juce::PopupMenu::Options()
        .withTargetComponent (this)
        .withTargetScreenArea ({screen.getX(), y, screen.getWidth(), 1})
        .withMinimumWidth (screen.getWidth())
        .withPreferredPopupDirection (opensUpward ? juce::PopupMenu::Options::PopupDirection::upwards
                                                  : juce::PopupMenu::Options::PopupDirection::downwards);
}

std::function<void (int)> StepPickerBox::makeMenuResultHandler()
{
    // The SafePointer makes a result that arrives after the box is deleted do nothing; the old
    // value is read when the result arrives.
    return [safeBox = juce::Component::SafePointer<StepPickerBox> (this)] (int result)
    {
        if (safeBox != nullptr && result != 0)
            safeBox->commitUserValue (safeBox->currentValue(), safeBox->minValue + result - 1);
    };
}

void StepPickerBox::showPickerMenu()
{
    makePickerMenu().showMenuAsync (makePickerMenuOptions(), makeMenuResultHandler());
}

void StepPickerBox::clicked()
{
    showPickerMenu();
}

void StepPickerBox::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // Not passed on to the parent.
    const float delta = wheel.deltaY;

    if (delta == 0.0f)
        return;

    // Scroll in the same direction adds up: 0.15 then 0.1 make 0.25, one step up with 0.05 left,
    // and a following -0.1 discards that and starts at -0.1.
    if ((wheelAccumulator > 0.0f && delta > 0.0f) || (wheelAccumulator <= 0.0f && delta < 0.0f))
        wheelAccumulator += delta;
    else
        wheelAccumulator = delta; // a change of direction starts afresh

    while (std::abs (wheelAccumulator) >= wheelStep)
    {
        const int step = wheelAccumulator > 0.0f ? 1 : -1;
        wheelAccumulator -= wheelStep * static_cast<float> (step);

        const int current = currentValue();
        const int target = juce::jlimit (minValue, maxValue, current + step);

        if (target == current)
        {
            wheelAccumulator = 0.0f; // at a range end the movement is dropped
            break;
        }

        commitUserValue (current, target);
    }
}

void StepPickerBox::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto shown = shownText();
    const int w = getWidth(), h = getHeight();
    const auto bounds = getLocalBounds().toFloat();

    // The header style draws only the text, with no face, border or arrow.
    if (headerStyle)
    {
        g.setColour (juce::Colour (0xFFFFFFFFu));
        g.setFont (juce::Font (10.5f, juce::Font::bold));
        g.drawText (shown, bounds, juce::Justification::centred, true);
        return;
    }

    if (dark)
    {
        g.setColour (juce::Colour (down ? 0xFF27231Fu : (highlighted ? 0xFF38322Du : 0xFF302C28u)));
        g.fillRoundedRectangle (bounds, 3.0f);
        g.setColour (juce::Colour (0xFF3A3530u));
        g.drawRoundedRectangle (bounds, 3.0f, 1.0f);
    }
    else
    {
        const auto fill =
            down ? OrvaneColors::PANEL_BG.darker (0.08f)
                 : (highlighted ? OrvaneColors::PANEL_BG.brighter (0.04f) : OrvaneColors::PANEL_BG);
        g.setColour (fill);
        g.fillRoundedRectangle (bounds, 3.0f);
        g.setColour (OrvaneColors::TEXT_PRIMARY.withAlpha ((juce::uint8)0x4C));
        g.drawRoundedRectangle (bounds, 3.0f, 0.75f);
    }

    const auto textColour = dark ? juce::Colour (0xFFFFFFFFu) : OrvaneColors::TEXT_PRIMARY;
    const bool withArrow = w >= arrowMinWidth;

    g.setColour (textColour);
    g.setFont (dark ? juce::Font (11.0f, juce::Font::bold) : juce::Font (9.5f, juce::Font::plain));
    // With the arrow, the text is centred over all but the rightmost 10 px.
    g.drawText (shown, withArrow ? juce::Rectangle<float> (0.0f, 0.0f, (float)(w - 10), (float)h) : bounds,
                juce::Justification::centred, true);

    if (withArrow)
    {
        // Here w is at least 56, so aw is 11 and the arrow is centred in the rightmost 11 px
        // (x=74.5 at w=80), with a 6 px base and its tip pointing down, or up when the menu opens
        // upward.
        const float aw = (float)std::min (w, 11);
        const float cx = ((float)w - aw) + aw / 2.0f, cy = (float)h / 2.0f;
        const float s = opensUpward ? -1.0f : 1.0f;

        juce::Path arrow;
        arrow.addTriangle (cx - 3.0f, cy - 1.5f * s, cx + 3.0f, cy - 1.5f * s, cx, cy + 2.0f * s);
        g.setColour (textColour.withAlpha ((juce::uint8)0xBF));
        g.fillPath (arrow);
    }
}
