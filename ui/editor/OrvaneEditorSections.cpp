// OrvaneEditor: the performance handlers. TAP sets the tempo from the mean of the last taps, the
// wheels send pitch bend and the modulation wheel on channel 1, a click on the tempo caption
// switches the tempo source.

#include "ui/editor/OrvaneEditor.h"

#include "processor/OrvaneProcessor.h"

#include <numeric>

namespace
{
constexpr double maxTapGapMs = 2000.0;
constexpr size_t maxTapIntervals = 4;

// One host-notified change of a parameter, as one gesture; nothing when it is missing.
void setInOneGesture (juce::RangedAudioParameter* parameter, float normalised)
{
    if (parameter == nullptr)
        return;
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (normalised);
    parameter->endChangeGesture();
}
} // namespace

void OrvaneEditor::tapTempo()
{
    const auto now = tapClock();
    if (lastTapTimeMs > 0.0)
    {
        const auto gap = now - lastTapTimeMs;
        if (gap < maxTapGapMs)
        {
            tapIntervalsMs.push_back (gap);
            if (tapIntervalsMs.size() > maxTapIntervals)
                tapIntervalsMs.erase (tapIntervalsMs.begin());
            const auto mean = std::accumulate (tapIntervalsMs.begin(), tapIntervalsMs.end(), 0.0) /
                              (double)tapIntervalsMs.size();
            const auto bpm = juce::jlimit (40.0, 300.0, 60000.0 / mean);
            if (auto* parameter = processorRef.apvts.getParameter ("global_bpm"))
                setInOneGesture (parameter, parameter->convertTo0to1 ((float)bpm));
        }
        else
        {
            tapIntervalsMs.clear();
        }
    }
    lastTapTimeMs = now;
}

void OrvaneEditor::sendPitchWheel (float position)
{
    const auto v = juce::jlimit (0, 16383, (int)((double)position * 8191.0 + 8192.0));
    processorRef.injectMidiFromUI (juce::MidiMessage (0xE0, v & 0x7F, v >> 7));
}

void OrvaneEditor::sendModWheel (float position)
{
    const auto v = juce::jlimit (0, 127, (int)((double)position * 127.0));
    processorRef.injectMidiFromUI (juce::MidiMessage (0xB0, 0x01, v));
}

void OrvaneEditor::mouseUp (const juce::MouseEvent& e)
{
    if (e.originalComponent != &bpmLabel || e.mouseWasDraggedSinceMouseDown())
        return;
    if (auto* parameter = processorRef.apvts.getParameter ("bpm_follow_host"))
        setInOneGesture (parameter, parameter->getValue() > 0.5f ? 0.0f : 1.0f);
}
