/*
 * Builds a row of up to eight toggle buttons in one radio group, tied to an integer parameter. A
 * click that leaves a button on writes that button's index through SelectorParameter as one
 * gesture. A parameter change arriving through the attachment lights the matching button without
 * notification. Both paths then restyle every button from its toggle state and the dark flag.
 */
#include "ui/controls/selectors/RadioSelector.h"

#include "ui/controls/look/LookHintKeys.h"
#include "ui/controls/look/OrvaneColors.h"
#include "ui/controls/selectors/SelectorParameter.h"

RadioSelector::RadioSelector (juce::AudioProcessorValueTreeState& state, const juce::String& id,
                              const juce::StringArray& labels, juce::UndoManager* undo)
    : apvts (state)
    , paramId (id)
    , numButtons (std::min (labels.size(), maxButtons)) // more labels than buttons are dropped
    , undoManager (undo)
{
    for (int i = 0; i < numButtons; ++i)
    {
        auto& b = buttons[(size_t)i];
        b.setButtonText (labels[i]);
        b.setClickingTogglesState (true);
        // Every selector built on the same parameter ID gets the same group, so turning one button
        // on turns the others in that group off.
        b.setRadioGroupId (SelectorParameter::radioGroupIdFor (paramId));
        b.setConnectedEdges ((i > 0 ? juce::Button::ConnectedOnLeft : 0) |
                             (i < numButtons - 1 ? juce::Button::ConnectedOnRight : 0));
        b.onClick = [this, i] { clicked (i); };
        addAndMakeVisible (b);
    }

    // The value is shown before the attachment exists; a missing parameter lights button 0.
    showValue (SelectorParameter::currentValue (apvts, paramId, 0));
    makeAttachment();
    updateColours();
}

RadioSelector::~RadioSelector()
{
    attachment.reset();
}

void RadioSelector::makeAttachment()
{
    if (auto* parameter = apvts.getParameter (paramId))
        attachment = std::make_unique<juce::ParameterAttachment> (
            *parameter,
            [this] (float value)
            {
                // The float is truncated and showValue clamps it to the used buttons, so 11 with
                // eight buttons lights the last one.
                showValue (static_cast<int> (value));
                updateColours();
            },
            nullptr);
}

void RadioSelector::showValue (int value)
{
    if (numButtons > 0)
        buttons[(size_t)juce::jlimit (0, numButtons - 1, value)].setToggleState (true,
                                                                                 juce::dontSendNotification);
}

void RadioSelector::clicked (int index)
{
    auto* parameter = apvts.getParameter (paramId);

    // Only a button that is on after the click writes, and writeIfChanged skips a value the
    // parameter already holds.
    if (buttons[(size_t)index].getToggleState() && parameter != nullptr)
        SelectorParameter::writeIfChanged (*parameter, index, undoManager);

    updateColours();
}

void RadioSelector::updateColours()
{
    for (int i = 0; i < numButtons; ++i)
    {
        auto& b = buttons[(size_t)i];
        LookHintKeys::dark.set (b, dark);

        const bool on = b.getToggleState();
        const auto fill = dark ? juce::Colour (on ? 0x40D4A843u : 0xFF302C28u)
                               : (on ? juce::Colour (0x1FD4A843u) : OrvaneColors::PANEL_BG);
        const auto text = dark ? juce::Colour (0xFFFFFFFFu) : OrvaneColors::TEXT_PRIMARY;

        b.setColour (juce::TextButton::buttonColourId, fill);
        b.setColour (juce::TextButton::buttonOnColourId, fill);
        b.setColour (juce::TextButton::textColourOnId, text);
        b.setColour (juce::TextButton::textColourOffId, text);
    }
}

void RadioSelector::resized()
{
    if (numButtons == 0)
        return;

    const int w = getWidth();

    for (int k = 0; k < numButtons; ++k)
    {
        // Integer edges make the widths add up exactly: 100 px over three buttons gives 0 to 33,
        // 33 to 66 and 66 to 100.
        const int left = k * w / numButtons, right = (k + 1) * w / numButtons;
        buttons[(size_t)k].setBounds (left, 0, right - left, getHeight());
    }
}
