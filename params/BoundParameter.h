#pragma once

#include "params/OrvaneParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// A cached pointer to one parameter's plain value in the parameter tree, bound once on the
// message thread and read on the audio thread. Binding an ID that the tree does not hold is a
// wiring fault: it is caught when binding, and the slot then reads the ID's default from a value
// of its own, so no reader ever dereferences null.
class BoundParameter
{
public:
    BoundParameter() = default;
    BoundParameter (const BoundParameter&) = delete;
    BoundParameter& operator= (const BoundParameter&) = delete;

    void bind (juce::AudioProcessorValueTreeState& apvts, const juce::String& id)
    {
        value = apvts.getRawParameterValue (id);
        if (value == nullptr)
        {
            jassertfalse;
            fallback.store (defaultPlainValueOf (id));
            value = &fallback;
        }
    }

    float load() const noexcept { return value->load (std::memory_order_relaxed); }
    bool isOn() const noexcept { return load() > 0.5f; }
    bool isBound() const noexcept { return value != &fallback; }
    std::atomic<float>* get() const noexcept { return value; }
    std::atomic<float>* operator->() const noexcept { return value; }

private:
    std::atomic<float> fallback{0.0f};
    std::atomic<float>* value = &fallback;
};
