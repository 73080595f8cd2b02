#pragma once

#include "processor/state/RestoreRecord.h"
#include "processor/undo/UndoStep.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <vector>

// The processor's own history of parameter changes, on the message thread only. Steps come from
// completed change gestures on one parameter and from snapshot differences of operations that
// change many parameters at once. Only parameter values are recorded.
class UndoHistory final : public RestoreRecord
{
public:
    static constexpr size_t maxSteps = 200;

    // The processor's parameters in index order; the list is fixed for the history's lifetime.
    explicit UndoHistory (const juce::Array<juce::AudioProcessorParameter*>& parameters);

    std::vector<UndoStep> undoStack; // oldest first, newest last; at most maxSteps
    std::vector<UndoStep> redoStack; // newest last

    // Set while a step is replayed or a layer pasted: gestures then record nothing.
    bool applyingUndoRedo = false;

    // The processor's gesture callbacks. A begin records the parameter's start value unless a
    // gesture on it is open already; an end closes it and pushes a one-change step when the value
    // differs (NaN on either side always differs). Out-of-range indices do nothing.
    void gestureBegin (int parameterIndex);
    void gestureEnd (int parameterIndex);

    // Every parameter's normalised value in index order.
    std::vector<float> snapshot() const override;

    // Pushes one step with every parameter whose value differs from `before` (compared over the
    // shorter of the two); pushes nothing, and keeps the redo stack, when none differs.
    void pushSnapshotDiff (const std::vector<float>& before) override;

    // Appends a step, clears the redo stack and drops the oldest step beyond maxSteps.
    void push (UndoStep step);

    // The number of steps pushed so far. Tells whether an operation pushed a step even when the
    // stack is full and its size does not change.
    std::uint64_t getPushCount() const noexcept { return pushCount; }

    // Empties both stacks (a restore that is not undoable).
    void clear() override;

    // Replays the newest undo step (values before) or redo step (values after), each change inside
    // its own change gesture and notifying the host, then moves the step to the other stack.
    // Redo does not clear the redo stack and is not capped. False when the stack was empty.
    bool undo();
    bool redo();

    int numParameters() const noexcept { return parameters.size(); }
    bool isGestureOpen (int parameterIndex) const noexcept;

private:
    void replay (const UndoStep& step, bool towardsBefore);

    juce::Array<juce::AudioProcessorParameter*> parameters;
    std::vector<float> gestureStartValues;
    std::vector<bool> gestureActive;
    std::uint64_t pushCount = 0;
};
