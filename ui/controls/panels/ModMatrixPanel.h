#pragma once

#include "ui/controls/knobs/OrvaneKnob.h"
#include "ui/controls/selectors/StepPickerBox.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

// The overlay on which the six-row modulation matrix of the edited layer is set: per row a source
// picker, a destination picker and a bipolar amount knob. It darkens the whole editor and shows a
// box of fixed pixel size in its middle, whatever the window size; a press outside the box or on
// "X" hides it. The rows are built on layer 1's parameters; the owner re-points them on a layer
// switch (new picker IDs, a new amount attachment, then applyAmtTextFunctions).
class ModMatrixPanel : public juce::Component
{
public:
    static constexpr int numRows = 6;
    static constexpr int boxWidth = 492;
    static constexpr int boxHeight = 348;

    struct Row
    {
        std::unique_ptr<StepPickerBox> source;
        std::unique_ptr<StepPickerBox> destination;
        std::unique_ptr<OrvaneKnob> amount;
        // Declared after the knob, so it goes first.
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> amountAttachment;
    };

    // The labels of "mod<n>_src" (values 0 to 15) and "mod<n>_dest" (values 0 to 16).
    static const juce::StringArray sourceNames;
    static const juce::StringArray destinationNames;

    // The undo manager is not used: the pickers get none.
    ModMatrixPanel (juce::AudioProcessorValueTreeState& apvts, juce::UndoManager* undoManager);
    ~ModMatrixPanel() override;

    // Installs the amount's text pair on a slider: value x 100 to the nearest integer (halves away
    // from zero) followed by "%"; typed text's leading number / 100. Needed after every new
    // attachment, which installs the parameter's own text.
    static void applyAmtTextFunctions (juce::Slider& slider);

    // The box's top-left corner in pixels: centred, odd remainders dropped.
    juce::Point<int> boxOrigin() const;

    void mouseDown (const juce::MouseEvent& e) override;
    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::AudioProcessorValueTreeState& apvts;
    std::array<Row, numRows> rows; // index k = matrix row k + 1
    juce::TextButton closeButton{"X"};

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModMatrixPanel)
};
