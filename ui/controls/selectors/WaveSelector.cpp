/*
 * Shows an oscillator wave parameter on four radio toggle buttons and writes clicks back to it.
 * Wave 4 shares button 0 with wave 0: mouseDown records whether wave 0 is current before the click
 * lands, and clicked then writes 4 instead of 0. Parameter changes come back through the
 * attachment into showWave, which sets the caption and lit button without sending click
 * notifications.
 */
#include "ui/controls/selectors/WaveSelector.h"

#include "ui/controls/look/LookHintKeys.h"
#include "ui/controls/selectors/SelectorParameter.h"

namespace
{
constexpr int alternateSaw = 4;

juce::String firstCaption (int wave)
{
    return wave == alternateSaw ? "SSAW" : "SAW+";
}

// Wave 4 lights button 0; other values are clamped onto the four buttons, so 7 lights button 3.
int buttonOf (int wave)
{
    return wave == alternateSaw ? 0 : juce::jlimit (0, 3, wave);
}
} // namespace

WaveSelector::WaveSelector (juce::AudioProcessorValueTreeState& state, const juce::String& id,
                            juce::UndoManager* undo)
    : apvts (state)
    , paramId (id)
    , undoManager (undo)
{
    namespace Keys = LookHintKeys;
    static constexpr const char* captions[] = {"SAW", "TRI", "PLS", "S+P"};

    for (int k = 0; k < 4; ++k)
    {
        auto& b = buttons[(size_t)k];
        b.setButtonText (captions[k]);
        b.setClickingTogglesState (true);
        b.setRadioGroupId (SelectorParameter::radioGroupIdFor (paramId));
        Keys::renderedDesignButton.set (b, true);
        Keys::renderedButtonInsetX.set (b, k == 3 ? 1.15 : 1.35);
        Keys::renderedButtonInsetY.set (b, 1.35);
        Keys::renderedButtonOffsetX.set (b, -1.0);
        Keys::renderedButtonOffsetY.set (b, -1.0);
        Keys::renderedButtonRadius.set (b, 3.4);
        Keys::renderedButtonTextSize.set (b, 10.4);
        Keys::renderedButtonTextOffsetX.set (b, -0.7);
        Keys::renderedButtonTextOffsetY.set (b, -0.7);
        b.setPaintingIsUnclipped (true); // the lamp's glow may spread past the button
        b.onClick = [this, k] { clicked (k); };
        addAndMakeVisible (b);
    }

    // Only button 0 needs the press seen early, for the wave 0 and 4 switch.
    buttons[0].addMouseListener (this, false);
    setPaintingIsUnclipped (true);

    const int wave = SelectorParameter::currentValue (apvts, paramId, 0);
    buttons[0].setButtonText (firstCaption (wave));
    buttons[(size_t)buttonOf (wave)].setToggleState (true, juce::dontSendNotification);

    makeAttachment();
}

WaveSelector::~WaveSelector()
{
    // Dropping the attachment first stops parameter callbacks into showWave before the buttons and
    // onChange are destroyed.
    attachment.reset();
}

void WaveSelector::makeAttachment()
{
    if (auto* parameter = apvts.getParameter (paramId))
        attachment = std::make_unique<juce::ParameterAttachment> (
            *parameter, [this] (float value) { showWave (static_cast<int> (value)); }, nullptr);
}

void WaveSelector::mouseDown (const juce::MouseEvent& e)
{
    // Taken before the click changes anything.
    if (e.eventComponent == &buttons[0])
        altArmed = SelectorParameter::currentValue (apvts, paramId, 0) == 0;
}

void WaveSelector::clicked (int index)
{
    auto* parameter = apvts.getParameter (paramId);

    // A button that is off after its click writes nothing.
    if (buttons[(size_t)index].getToggleState() && parameter != nullptr)
    {
        const int wave = (index == 0 && altArmed) ? alternateSaw : index;
        SelectorParameter::writeIfChanged (*parameter, wave, undoManager);
    }

    if (onChange)
        onChange();
}

void WaveSelector::showWave (int wave)
{
    const auto caption = firstCaption (wave);

    if (buttons[0].getButtonText() != caption)
        buttons[0].setButtonText (caption); // repaints

    // Without notification, so no onClick runs and the value is not written back; the radio group
    // turns the other buttons off.
    buttons[(size_t)buttonOf (wave)].setToggleState (true, juce::dontSendNotification);

    if (onChange)
        onChange();
}

void WaveSelector::resized()
{
    // Equal quarters: a width of 118 gives 29 each, leaving 2 pixels unused at the right.
    const int bw = getWidth() / 4;

    for (int k = 0; k < 4; ++k)
        buttons[(size_t)k].setBounds (k * bw, 0, bw, getHeight());
}
