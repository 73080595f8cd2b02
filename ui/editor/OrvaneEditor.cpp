#include "ui/editor/OrvaneEditor.h"

#include "processor/OrvaneProcessor.h"

OrvaneEditor::OrvaneEditor (OrvaneProcessor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit)
    , orvaneProcessor (processorToEdit)
    , parameterList (processorToEdit)
{
    setLookAndFeel (&lookAndFeel);

    addAndMakeVisible (parameterList);

    setResizable (true, true);
    setResizeLimits (480, 320, 2400, 1800);
    setSize (720, 560);
}

OrvaneEditor::~OrvaneEditor()
{
    setLookAndFeel (nullptr);
}

void OrvaneEditor::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void OrvaneEditor::resized()
{
    parameterList.setBounds (getLocalBounds());
}
