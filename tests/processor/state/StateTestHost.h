#pragma once

#include "params/OrvaneParameters.h"
#include "processor/state/StateStore.h"
#include "processor/undo/UndoHistory.h"
#include "support/StubProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

namespace state_testing
{
// The state pieces wired as the processor wires them, around the full parameter set but without
// the sound engine: the parameter tree, four step patterns, five order words, the undo history
// fed by the parameter gestures, and the state store over all of them.
class StateTestHost : public testing_support::StubProcessor, private juce::AudioProcessorListener
{
public:
    StateTestHost()
        : apvts (*this, nullptr, "ORVANE_PARAMS", createOrvaneParameterLayout())
        , history (getParameters())
        , store (apvts, {&steps[0], &steps[1], &steps[2], &steps[3]},
                 {&orders[0], &orders[1], &orders[2], &orders[3]}, masterOrder)
    {
        addListener (this);
    }

    ~StateTestHost() override { removeListener (this); }

    juce::RangedAudioParameter& param (const juce::String& id)
    {
        auto* parameter = apvts.getParameter (id);
        jassert (parameter != nullptr);
        return *parameter;
    }

    int indexOf (const juce::String& id) { return param (id).getParameterIndex(); }

    void setPlain (const juce::String& id, float value)
    {
        auto& p = param (id);
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }

    float plain (const juce::String& id) { return apvts.getRawParameterValue (id)->load(); }

    // A user's edit: one gesture around the change.
    void drag (const juce::String& id, float plainValue)
    {
        auto& p = param (id);
        p.beginChangeGesture();
        p.setValueNotifyingHost (p.convertTo0to1 (plainValue));
        p.endChangeGesture();
    }

    juce::MemoryBlock chunk()
    {
        juce::MemoryBlock block;
        store.writeChunk (block);
        return block;
    }

    juce::AudioProcessorValueTreeState apvts;
    std::array<StepSequencer, 4> steps;
    std::array<PackedFxOrder, 4> orders;
    PackedFxOrder masterOrder;
    UndoHistory history;
    StateStore store;

    // juce::AudioProcessor
    void getStateInformation (juce::MemoryBlock& dest) override { store.writeChunk (dest); }
    void setStateInformation (const void* data, int size) override
    {
        store.applyChunk (data, size, false, history);
    }

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*,
                                const juce::AudioProcessorListener::ChangeDetails&) override
    {
    }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        history.gestureBegin (index);
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        history.gestureEnd (index);
    }
};

// A state element as text, for tables of parsed inputs.
inline std::unique_ptr<juce::XmlElement> xmlOf (const juce::String& text)
{
    return juce::parseXML (text);
}
} // namespace state_testing
