#include "presets/PresetTestFolder.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

// The framework's own step of its message loop (Linux): runs what is waiting, returns false when
// nothing was. Tests cannot run the modal loop, so they drive the queue through it.
namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

using namespace testing_support;

namespace
{
void runWaitingMessages()
{
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

// A processor as the standalone wrapper builds it.
std::unique_ptr<OrvaneProcessor> makeStandaloneProcessor()
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    auto processor = std::make_unique<OrvaneProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

juce::MemoryBlock savedStateWithCharacter (float character)
{
    OrvaneProcessor source;
    setParam (source, "character", character);
    source.layers[1]->getStepSequencer().cycleLength.store (5);
    juce::MemoryBlock saved;
    source.getStateInformation (saved);
    return saved;
}
} // namespace

// The wrapper builds the processor and hands it the state of the last run in the same turn of the
// message thread; the application starts on Init whatever that state holds. A state the user
// loads later ("Load a saved state...") is restored, and "Reset to default state" builds a fresh
// processor that again starts on Init without being handed a state.
TEST (StandaloneLaunchStateTest, OnlyTheStateHandedOverAtLaunchIsIgnored)
{
    preset_testing::ScopedHome home; // no def.orvane: the built Init state
    const auto saved = savedStateWithCharacter (0.85f);

    runWaitingMessages();
    auto processor = makeStandaloneProcessor();
    processor->setStateInformation (saved.getData(), (int)saved.getSize()); // the launch state

    EXPECT_FLOAT_EQ (plainValue (*processor, "character"), 0.5f);
    EXPECT_EQ (processor->layers[1]->getStepSequencer().cycleLength.load(), 16);
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    EXPECT_EQ (processor->getCurrentPresetName(), "Init");

    runWaitingMessages();

    // The user changes something, then loads the saved state from the Options menu.
    auto* character = processor->apvts.getParameter ("character");
    character->beginChangeGesture();
    character->setValueNotifyingHost (0.2f);
    character->endChangeGesture();
    ASSERT_EQ (processor->undoHistory.undoStack.size(), 1u);

    processor->setStateInformation (saved.getData(), (int)saved.getSize());

    EXPECT_FLOAT_EQ (plainValue (*processor, "character"), 0.85f);
    EXPECT_EQ (processor->layers[1]->getStepSequencer().cycleLength.load(), 5);
    EXPECT_TRUE (
        processor->undoHistory.undoStack.empty()); // restored as any wrapper restores: history emptied

    // Reset to default state: a fresh processor, no state handed over; it starts on Init and
    // applies the next state the user loads.
    processor.reset();
    processor = makeStandaloneProcessor();
    EXPECT_FLOAT_EQ (plainValue (*processor, "character"), 0.5f);
    runWaitingMessages();
    processor->setStateInformation (saved.getData(), (int)saved.getSize());
    EXPECT_FLOAT_EQ (plainValue (*processor, "character"), 0.85f);
}

TEST (StandaloneLaunchStateTest, OtherWrappersApplyEveryStateAndAProcessorMayDieBeforeItsMessage)
{
    preset_testing::ScopedHome home;
    const auto saved = savedStateWithCharacter (0.85f);

    OrvaneProcessor plugin;
    plugin.setStateInformation (saved.getData(), (int)saved.getSize());
    EXPECT_FLOAT_EQ (plainValue (plugin, "character"), 0.85f);

    // The posted message outlives its processor and finds nothing to touch.
    makeStandaloneProcessor().reset();
    runWaitingMessages();

    auto later = makeStandaloneProcessor();
    later->setStateInformation (saved.getData(), (int)saved.getSize());
    EXPECT_FLOAT_EQ (plainValue (*later, "character"), 0.5f);
}
