/*
 * Gives processor tests a prepared processor, ways to set and read parameters by ID, and block
 * rendering with or without MIDI. SignalVoice, added to a layer's synthesizer through
 * LayerTestAccess, mixes a known constant into that layer. Rendered MIDI is flattened into
 * comparable Event records, and active voices can be counted. Call makePreparedProcessor before
 * render, and call addSignal on a processor that already exists.
 */
#pragma once

#include "processor/OrvaneProcessor.h"
#include "support/LayerTestAccess.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace testing_support
{
// makePreparedProcessor prepares at this rate, and render uses blockSize as its default length.
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 512;

// A stand-in sound source for a layer: added to the layer's synthesizer beside its own voices, it
// never takes a note but adds a constant to each channel while `sounding`, and counts as an active
// voice meanwhile. A hard stop (panic) silences it; a release with tail-off does not.
class SignalVoice : public juce::SynthesiserVoice
{
public:
    // Returning false keeps the synthesizer from ever giving this voice a note, so it sounds only
    // through `sounding`, which starts true.
    bool canPlaySound (juce::SynthesiserSound*) override { return false; }
    void startNote (int, float, juce::SynthesiserSound*, int) override {}
    void stopNote (float, bool allowTailOff) override
    {
        // Only a hard stop clears `sounding`; a tail-off stop leaves the constant running.
        if (!allowTailOff)
            sounding = false;
    }
    bool isVoiceActive() const override { return sounding; }
    void pitchWheelMoved (int) override {}
    void controllerMoved (int, int) override {}

    // Adds to the buffer rather than overwriting it, so the constant mixes with the real voices'
    // output. Channel 0 gets `left`, and every other channel gets `right`.
    void renderNextBlock (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) override
    {
        if (!sounding)
            return;

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        {
            auto* samples = buffer.getWritePointer (channel, startSample);
            const auto value = channel == 0 ? left : right;

            for (int i = 0; i < numSamples; ++i)
            {
                // The position counts across blocks because `rendered` accumulates. With
                // 512-sample blocks, a specialSample of 600 falls at index 88 of the second block.
                const auto position = rendered + i;
                const bool special = position == specialSample && channel == specialChannel;
                samples[i] += special ? specialValue : value;
            }
        }

        rendered += numSamples;
    }

    using juce::SynthesiserVoice::renderNextBlock;

    bool sounding = true;
    float left = 0.0f, right = 0.0f;

    // One sample (counted from the first rendered sample) of one channel replaced by specialValue.
    long specialSample = -1;
    int specialChannel = 0;
    float specialValue = 0.0f;
    long rendered = 0;
};

inline SignalVoice& addSignal (OrvaneProcessor& processor, int layer, float left, float right)
{
    // addVoice hands ownership to the synthesizer. The returned reference stays usable only as
    // long as that synthesizer does.
    auto* voice = new SignalVoice();
    voice->left = left;
    voice->right = right;
    LayerTestAccess::synth (*processor.layers[(size_t)layer]).addVoice (voice);
    return *voice;
}

inline void setParam (OrvaneProcessor& processor, const juce::String& id, float plainValue)
{
    auto* parameter = processor.apvts.getParameter (id);
    // ASSERT_NE leaves only this helper, not the calling test, and the failure message names the
    // unknown ID.
    ASSERT_NE (parameter, nullptr) << id;
    // The plain value is converted to the parameter's normalised 0–1 range before it is set, so a
    // test can pass values in real units.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

inline float plainValue (OrvaneProcessor& processor, const juce::String& id)
{
    return processor.apvts.getRawParameterValue (id)->load();
}

inline juce::AudioBuffer<float> render (OrvaneProcessor& processor, juce::MidiBuffer& midi,
                                        int numSamples = blockSize, int numChannels = 2)
{
    juce::AudioBuffer<float> audio (numChannels, numSamples);
    // Each block starts from silence, so the buffer holds only what processBlock produces.
    audio.clear();
    // The MIDI buffer is passed by reference so the test can inspect what processBlock leaves in
    // it.
    processor.processBlock (audio, midi);
    return audio;
}

inline juce::AudioBuffer<float> render (OrvaneProcessor& processor, int numSamples = blockSize,
                                        int numChannels = 2)
{
    juce::MidiBuffer midi;
    return render (processor, midi, numSamples, numChannels);
}

// A processor built and prepared at 44.1 kHz with 512-sample blocks.
inline std::unique_ptr<OrvaneProcessor> makePreparedProcessor()
{
    auto processor = std::make_unique<OrvaneProcessor>();
    processor->prepareToPlay (sampleRate, blockSize);
    return processor;
}

// A value type for EXPECT_EQ over vectors of events: equal only when position, status and both
// data bytes all match. operator<< prints the status in hex.
struct Event
{
    int position;
    int status, data1, data2;

    bool operator== (const Event& other) const
    {
        return position == other.position && status == other.status && data1 == other.data1 &&
               data2 == other.data2;
    }
};

inline std::ostream& operator<< (std::ostream& stream, const Event& e)
{
    return stream << "{" << e.position << ", 0x" << std::hex << e.status << std::dec << ", " << e.data1
                  << ", " << e.data2 << "}";
}

inline std::vector<Event> eventsOf (const juce::MidiBuffer& midi)
{
    std::vector<Event> events;

    // Bytes a message lacks read as 0, so a two-byte message gets a data2 of 0.
    for (const auto event : midi)
        events.push_back ({event.samplePosition, event.data[0], event.numBytes > 1 ? event.data[1] : 0,
                           event.numBytes > 2 ? event.data[2] : 0});

    return events;
}

// Counts every active voice, SignalVoices included, because isVoiceActive is asked of each voice
// in the synthesizer.
inline int countActiveVoices (const OrvaneSynth& synth)
{
    int active = 0;

    for (int i = 0; i < synth.getNumVoices(); ++i)
        if (synth.getVoice (i)->isVoiceActive())
            ++active;

    return active;
}
} // namespace testing_support
