#pragma once

#include "effects/PackedFxOrder.h"
#include "layer/LayerEngine.h"
#include "params/BoundParameter.h"
#include "params/OrvaneParameters.h"
#include "processor/LayerMix.h"
#include "processor/LayerWorkers.h"
#include "processor/MasterStage.h"
#include "processor/MidiIntake.h"
#include "processor/presets/OrvanePresetInfo.h"
#include "processor/state/StateStore.h"
#include "processor/undo/LayerClipboard.h"
#include "processor/undo/UndoHistory.h"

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
    // One undo or redo record, and a copied layer (processor/undo/).
    using UndoStep = ::UndoStep;
    using LayerClipboard = ::LayerClipboard;

    OrvaneProcessor();
    ~OrvaneProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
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

    // The presets folder and a bank folder, created when missing (processor/presets/).
    static juce::File getPresetsDirectory();
    static juce::File getPresetBankDirectory (const juce::String& bank);

    // Every preset of the presets folder and the legacy folder, favourites marked, sorted.
    juce::Array<OrvanePresetInfo> getPresetList() const;

    // The "presetName" of the state tree; "Init" when it has none.
    juce::String getCurrentPresetName() const;

    // Loads a preset file as one undo step (none when nothing changed) and tells the host that
    // non-parameter state changed. False, with nothing changed and no undo step, for a file that
    // is missing, not a regular file, refused by the reader, cut short or of another root.
    bool loadPreset (const juce::File& file);

    // Loads "def.orvane" from the presets folder with the step pattern switched on in every layer,
    // or, when that file does not load, the built Init state: every parameter at its default,
    // preset name, bank and category "Init", default step patterns and effect orders. One undo
    // step in either case (none when nothing changed).
    void loadInitPreset();

    // Decodes a state chunk and restores it. Nothing changes, the undo history included, when it
    // is not a valid chunk of this system. Undoable: one undo step holding every changed parameter;
    // otherwise both undo stacks are emptied. Sends no notification of its own.
    void applyStateBlob (const void* data, int sizeInBytes, bool undoable);

    // Repairs the PARAM children of a state tree against this processor's parameters.
    void addMissingParameterDefaults (juce::ValueTree& tree) const;

    // The undo history (message thread). Take a snapshot, change many parameters, then push the
    // difference as one step. Undo and redo replay the newest step of their stack; false when empty.
    std::vector<float> snapshotParams() const { return undoHistory.snapshot(); }
    void pushSnapshotDiff (const std::vector<float>& before) { undoHistory.pushSnapshotDiff (before); }
    bool undo() { return undoHistory.undo(); }
    bool redo() { return undoHistory.redo(); }

    // Layer copy and paste on layerClipboard; the layer index is clamped to 0..3. A paste is one
    // undo step for the parameters; its step pattern and effect order are outside the history.
    void copyLayer (int layer) { layerClipboard.copyFrom (stateStore, layer); }
    void pasteLayer (int layer) { layerClipboard.pasteTo (stateStore, layer, undoHistory); }

    // Effect orders, decoded; an order word that is not a permutation reads as the default order.
    // setLayerFxOrder stores only a permutation of the seven units and then tells the host that
    // non-parameter state changed; anything else changes nothing.
    std::array<int, 7> getLayerFxOrder (int layer) const { return stateStore.getLayerFxOrder (layer); }
    std::array<int, 7> getMasterFxOrder() const { return stateStore.getMasterFxOrder(); }
    void setLayerFxOrder (int layer, const std::array<int, 7>& order);

    // The replay tick: replays the host's notes into keyboardState. It runs every 16 ms while host
    // notes arrive; after about half a second without any it slows to the editor's refresh period,
    // so that a resting application wakes less often and the first note after the pause still
    // reaches the keyboard within one editor tick. Public so that it can be driven without a
    // message loop.
    static constexpr int replayIntervalMs = 16, idleReplayIntervalMs = 66, quietTicksBeforeIdle = 32;
    void timerCallback() override;
    using juce::Timer::getTimerInterval;
    using juce::Timer::isTimerRunning;
    // An editor whose window refreshes anyway can replay at each refresh instead (replayHostNotes),
    // and the processor's own timer then stands still; false gives the replay back to the timer.
    void setReplayFollowsDisplay (bool followsDisplay);
    bool replayHostNotes(); // true when any note was waiting

    LayerClipboard layerClipboard;
    std::atomic<std::uint32_t> soloMask{0}; // bit i set = layer i + 1 soloed
    PackedFxOrder masterFxOrder;
    std::atomic<float> layerPeak[OrvaneParamLayout::numLayers]
                                [2]{}; // written by the audio thread, displayed only
    std::atomic<float> masterPeak[2]{};
    juce::MidiKeyboardState keyboardState;
    juce::AudioProcessorValueTreeState apvts;
    std::array<std::unique_ptr<LayerEngine>, OrvaneParamLayout::numLayers> layers;
    UndoHistory undoHistory{getParameters()};
    StateStore stateStore; // the tree above plus the four patterns and the five order words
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

    // The standalone application starts on the Init patch whatever state its settings file holds:
    // the wrapper hands that state over while it builds the processor, before the message loop
    // runs a message posted by the constructor. Until then a state handed over is ignored and the
    // Init patch loaded; afterwards ("Load a saved state...") a state is applied as under any
    // other wrapper.
    bool ignoresLaunchState() const noexcept { return launchStatePending->load(); }
    void openLaunchStateWindow();

    bool loadInitPatchFile (const std::vector<float>& before);
    void loadBuiltInitState (const std::vector<float>& before);

    void performPanic (juce::MidiBuffer& midi);
    double chooseTempo();
    void clearMeters() noexcept;
    void renderLayers (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& layerMidi, int numSamples,
                       double bpm);
    static void renderLayerJob (void* processor, int job) noexcept;

    // Tests look inside through this one door (tests/support/ProcessorTestAccess.h).
    friend struct ProcessorTestAccess;

    MidiIntake midiIntake;
    int quietReplayTicks = 0; // replay ticks in a row that found nothing to do
    LayerMix layerMix;

    // The block's layers that render, and what they render with, for the jobs of layerWorkers.
    struct LayerJobs
    {
        std::array<int, OrvaneParamLayout::numLayers> layers{};
        int count = 0;
        const juce::MidiBuffer* midi = nullptr;
        int numSamples = 0;
        double bpm = 120.0;
        std::uint32_t soloMask = 0;
    };

    LayerJobs layerJobs;
    // Helper threads that render layers beside the audio thread while the process has cores to
    // spare; stopped before the layers go.
    LayerWorkers layerWorkers;
    MasterStage masterStage;
    BoundParameter globalBpm, bpmFollowHost;
    // Set while a standalone processor ignores the launch state. Shared with the posted message
    // that clears it, so the message may run after the processor is gone.
    std::shared_ptr<std::atomic<bool>> launchStatePending = std::make_shared<std::atomic<bool>> (false);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvaneProcessor)
};
