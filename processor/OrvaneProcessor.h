#pragma once

#include "effects/PackedFxOrder.h"
#include "engine/LayerEngine.h"
#include "params/BoundParameter.h"
#include "params/OrvaneParameters.h"
#include "processor/LayerMix.h"
#include "processor/MasterStage.h"
#include "processor/MidiIntake.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// The audio processor at the centre of the synthesizer: the parameter tree, the four layers, the
// master stage, the MIDI rings to and from the editor, and the meters and flags that the editor polls.
// Fields shared with the editor are public; the editor reads and writes them without locks. The
// block's work is done by three parts: the MIDI intake, the layer mix and the master stage.
class OrvaneProcessor : public juce::AudioProcessor,
                        private juce::MidiKeyboardState::Listener,
                        private juce::AudioProcessorListener,
                        private juce::Timer
{
public:
    // One undo or redo record: normalised values before and after, per parameter index.
    struct UndoStep
    {
        struct Change
        {
            std::int32_t parameterIndex = -1;
            float valueBefore = 0.0f;
            float valueAfter = 0.0f;
        };

        std::vector<Change> changes;
    };

    // A copied layer: unprefixed parameter IDs with normalised values, the step data and the effect order.
    struct LayerClipboard
    {
        bool hasClip = false;
        std::int32_t sourceLayer = -1;
        std::vector<std::pair<juce::String, float>> values;
        juce::ValueTree stepSequence;
        std::uint32_t fxOrder = PackedFxOrder::defaultOrder;
    };

    OrvaneProcessor();
    ~OrvaneProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "Init"; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Message thread: queues one message for the next block. Never waits; a message that does not
    // fit is dropped and remembered, and the next block sends All Notes Off on every channel.
    void injectMidiFromUI (const juce::MidiMessage& message);

    // Every parameter back to its default, every step pattern and effect order to the default.
    void loadInitPreset();

    // The 16 ms tick: replays the host's notes into keyboardState. Public so that it can be driven
    // without a message loop.
    void timerCallback() override;

    LayerClipboard layerClipboard;
    std::atomic<std::uint32_t> soloMask{0}; // bit i set = layer i + 1 soloed
    PackedFxOrder masterFxOrder;
    std::atomic<float> layerPeak[OrvaneParamLayout::numLayers]
                                [2]{}; // written by the audio thread, displayed only
    std::atomic<float> masterPeak[2]{};
    std::vector<UndoStep> undoStack, redoStack;
    std::vector<float> gestureStartValues;
    std::vector<bool> gestureActive;
    bool applyingUndoRedo = false;
    juce::MidiKeyboardState keyboardState;
    juce::AudioProcessorValueTreeState apvts;
    std::array<std::unique_ptr<LayerEngine>, OrvaneParamLayout::numLayers> layers;
    std::atomic<bool> limiterEngaged{false};
    std::atomic<double> currentBpm{120.0}; // written by the audio thread, relaxed
    std::atomic<bool> bpmFromHost{false};
    std::atomic<float> outputPeak{0.0f};
    std::atomic<bool> outputClipped{false};
    std::atomic<float> pitchWheelValue{0.0f}; // -1..+1
    std::atomic<float> modWheelValue{0.0f};   // 0..1
    std::atomic<bool> panicRequested{false};

private:
    void handleNoteOn (juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber,
                       float velocity) override;
    void handleNoteOff (juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber,
                        float velocity) override;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*,
                                const juce::AudioProcessorListener::ChangeDetails&) override
    {
    }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex) override;

    void performPanic (juce::MidiBuffer& midi);
    double chooseTempo();
    void clearMeters() noexcept;

    // Tests look inside through this one door (tests/support/ProcessorTestAccess.h).
    friend struct ProcessorTestAccess;

    MidiIntake midiIntake;
    LayerMix layerMix;
    MasterStage masterStage;
    BoundParameter globalBpm, bpmFollowHost;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvaneProcessor)
};
