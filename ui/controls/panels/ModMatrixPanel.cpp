/*
 * Builds and lays out the modulation-matrix overlay. The constructor makes, for each row, two
 * StepPickerBoxes bound to "mod<n>_src" and "mod<n>_dest" and a dark-styled knob attached to
 * "mod<n>_amt", then installs the percentage text on the knob. resized, paint and mouseDown all
 * measure from boxOrigin, so the controls, the drawn box and the outside-press test stay aligned
 * at one fixed pixel size. Hiding, through "X" or an outside press, repaints the parent through
 * visibilityChanged.
 */
#include "ui/controls/panels/ModMatrixPanel.h"

#include "ui/controls/look/LookHintKeys.h"
#include "ui/controls/look/OverlayBox.h"

#include <cmath>

namespace
{
namespace Keys = LookHintKeys;

// Turns the zero-based row into the one-based ID: row 0 with "_src" gives "mod1_src", and row 5
// with "_amt" gives "mod6_amt".
juce::String rowId (int row, const char* suffix)
{
    return "mod" + juce::String (row + 1) + suffix;
}
} // namespace

const juce::StringArray ModMatrixPanel::sourceNames{
    "---",    "LFO 1",   "LFO 2",   "FILTER EG", "MOD EG",  "VELOCITY",   "AFTERTOUCH", "MOD WHEEL",
    "KEY POS", "RANDOM", "MACRO 1", "MACRO 2",   "MACRO 3", "MACRO 4",    "EXPRESSION", "CHARACTER"};

const juce::StringArray ModMatrixPanel::destinationNames{
    "---",     "PITCH", "VCO1 PITCH", "VCO2 PITCH", "VCO3 PITCH", "VCO1 PW",    "VCO2 PW",   "VCO3 PW",
    "CUTOFF",  "RESO",  "AMP",        "PAN",        "FM 2>1",     "FM 3>1",     "FM 3>2",    "LFO1 DEPTH",
    "LFO2 DEPTH"};

ModMatrixPanel::ModMatrixPanel (juce::AudioProcessorValueTreeState& state, juce::UndoManager*)
    : apvts (state)
{
    for (int k = 0; k < numRows; ++k)
    {
        auto& row = rows[(size_t)k];

        // Each picker's range is 0 to the label count minus one, so sources run 0..15 and
        // destinations 0..16, one label per value.
        row.source = std::make_unique<StepPickerBox> (apvts, rowId (k, "_src"), 0, sourceNames.size() - 1,
                                                      juce::String(), sourceNames, true, false, nullptr);
        row.destination = std::make_unique<StepPickerBox> (apvts, rowId (k, "_dest"), 0,
                                                           destinationNames.size() - 1, juce::String(),
                                                           destinationNames, true, false, nullptr);
        addAndMakeVisible (*row.source);
        addAndMakeVisible (*row.destination);

        row.amount = std::make_unique<OrvaneKnob> ("AMT");
        auto& slider = row.amount->slider;
        Keys::dark.set (slider, true);
        Keys::renderedDarkKnobImage.set (slider, true);
        Keys::renderedDarkKnobScale.set (slider, 1.0);
        Keys::renderedDarkIndicatorScale.set (slider, 0.76);
        row.amount->label.setColour (juce::Label::textColourId, juce::Colour (0xFFFFFFFF));
        slider.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xFFFFFFFF));
        addAndMakeVisible (*row.amount);

        // The attachment brings the parameter's own text functions, so applyAmtTextFunctions must
        // follow it; updateText then reformats the value already shown.
        row.amountAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
            apvts, rowId (k, "_amt"), slider);
        applyAmtTextFunctions (slider);
        slider.updateText();
    }

    closeButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xFF3A3630));
    closeButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xFFD8D2C8));
    // Closing only hides the panel; the owner keeps it and its attachments.
    closeButton.onClick = [this] { setVisible (false); };
    addAndMakeVisible (closeButton);

    setAlwaysOnTop (true);
}

ModMatrixPanel::~ModMatrixPanel() = default;

void ModMatrixPanel::applyAmtTextFunctions (juce::Slider& slider)
{
    // For example 0.255 rounds from 25.5 to 26, giving "26%"; -0.004 rounds to -0, which the
    // integer turns into "0%".
    slider.textFromValueFunction = [] (double value)
    {
        // Halves away from zero; the integer type never writes "-0".
        return juce::String (static_cast<juce::int64> (std::round (value * 100.0))) + "%";
    };
    // For example "-37%" reads as -37 and gives -0.37.
    slider.valueFromTextFunction = [] (const juce::String& text) { return text.getDoubleValue() / 100.0; };
}

juce::Point<int> ModMatrixPanel::boxOrigin() const
{
    // For example a width of 1000 gives x = 254, and 501 gives 4. A window smaller than the box
    // gives a negative origin, so the box overhangs both sides.
    return {(getWidth() - boxWidth) / 2, (getHeight() - boxHeight) / 2};
}

void ModMatrixPanel::resized()
{
    const auto [bx, by] = boxOrigin();

    closeButton.setBounds (bx + 462, by + 8, 22, 18);

    for (int k = 0; k < numRows; ++k)
    {
        auto& row = rows[(size_t)k];
        // Rows are 44 pixels apart. The knob starts 12 pixels above its pickers and is 46 tall, so
        // row 5's knob ends at by + 303, inside the 348-pixel box.
        const int y = by + 49 + 44 * k;
        row.source->setBounds (bx + 16, y, 142, 20);
        row.destination->setBounds (bx + 188, y, 150, 20);
        row.amount->setBounds (bx + 400, by + 37 + 44 * k, 60, 46);
    }
}

void ModMatrixPanel::paint (juce::Graphics& g)
{
    const auto [bx, by] = boxOrigin();
    const auto x = (float)bx, y = (float)by;

    OverlayBox::paint (g, {x, y, (float)boxWidth, (float)boxHeight});

    g.setColour (juce::Colour (0xFFD8D2C8));
    g.setFont (juce::Font (12.0f, juce::Font::bold));
    g.drawText ("MOD MATRIX", juce::Rectangle<float> (x + 16.0f, y, 460.0f, 34.0f),
                juce::Justification::centredLeft, true);

    g.setColour (juce::Colour (0xFF8A857C));
    g.setFont (juce::Font (12.0f, juce::Font::plain));
    for (int k = 0; k < numRows; ++k)
        g.drawText (">", juce::Rectangle<float> (x + 164.0f, y + 38.0f + 44.0f * (float)k, 20.0f, 44.0f),
                    juce::Justification::centred, false);
}

void ModMatrixPanel::mouseDown (const juce::MouseEvent& e)
{
    const auto [bx, by] = boxOrigin();

    // The right and bottom edges are exclusive: a press at bx + 492 counts as outside and hides
    // the panel.
    if (e.x < bx || e.y < by || e.x >= bx + boxWidth || e.y >= by + boxHeight)
        setVisible (false);
}

void ModMatrixPanel::visibilityChanged()
{
    // The parent repaints on both showing and hiding; with no parent nothing happens.
    if (auto* parent = getParentComponent())
        parent->repaint();
}
