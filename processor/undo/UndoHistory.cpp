/*
 * Records parameter changes as undo steps and replays them. One-parameter steps come from a
 * begin/end gesture pair: begin saves the start value, and end compares it with the current value.
 * Operations that change many parameters take a snapshot, make their changes, then push the
 * differences. While applyingUndoRedo is set, gestures record nothing, so replays and pastes do
 * not record their own edits as new steps.
 */
#include "processor/undo/UndoHistory.h"

UndoHistory::UndoHistory (const juce::Array<juce::AudioProcessorParameter*>& parameterList)
    : parameters (parameterList)
    , gestureStartValues ((size_t)parameterList.size(), 0.0f)
    , gestureActive ((size_t)parameterList.size(), false)
{
}

void UndoHistory::gestureBegin (int parameterIndex)
{
    // Ignored while replaying, so a replayed change opens no gesture.
    if (parameterIndex < 0 || parameterIndex >= (int)gestureStartValues.size() || applyingUndoRedo)
        return;

    // A repeated begin keeps the first start value, so nested gestures form one step.
    if (gestureActive[(size_t)parameterIndex])
        return;

    gestureStartValues[(size_t)parameterIndex] = parameters[parameterIndex]->getValue();
    gestureActive[(size_t)parameterIndex] = true;
}

void UndoHistory::gestureEnd (int parameterIndex)
{
    if (parameterIndex < 0 || parameterIndex >= (int)gestureStartValues.size() ||
        !gestureActive[(size_t)parameterIndex])
        return;

    // The gesture is closed even during a replay, so one that began before the replay ends without
    // pushing a step.
    gestureActive[(size_t)parameterIndex] = false;

    if (applyingUndoRedo)
        return;

    const auto before = gestureStartValues[(size_t)parameterIndex];
    const auto after = parameters[parameterIndex]->getValue();

    if (before == after)
        return;

    UndoStep step;
    step.changes.push_back ({(std::int32_t)parameterIndex, before, after});
    push (std::move (step));
}

std::vector<float> UndoHistory::snapshot() const
{
    std::vector<float> values;
    values.reserve ((size_t)parameters.size());

    for (auto* parameter : parameters)
        values.push_back (parameter->getValue());

    return values;
}

void UndoHistory::pushSnapshotDiff (const std::vector<float>& before)
{
    // Comparing over the shorter length keeps a snapshot of a different size from reading past
    // either list.
    const auto count = juce::jmin ((size_t)parameters.size(), before.size());
    UndoStep step;

    for (size_t i = 0; i < count; ++i)
    {
        const auto now = parameters[(int)i]->getValue();

        // Written as a negated equality, so a NaN on either side counts as a change.
        if (!(now == before[i]))
            step.changes.push_back ({(std::int32_t)i, before[i], now});
    }

    if (!step.changes.empty())
        push (std::move (step));
}

void UndoHistory::push (UndoStep step)
{
    undoStack.push_back (std::move (step));
    // Any new step makes the redo steps invalid.
    redoStack.clear();
    ++pushCount;

    // Erasing from the front drops the oldest step, so the stack never holds more than 200.
    if (undoStack.size() > maxSteps)
        undoStack.erase (undoStack.begin());
}

void UndoHistory::clear()
{
    undoStack.clear();
    redoStack.clear();
}

bool UndoHistory::undo()
{
    if (undoStack.empty())
        return false;

    auto step = std::move (undoStack.back());
    undoStack.pop_back();
    replay (step, true);
    // The replayed step moves to the other stack unchanged, so an undo followed by a redo brings
    // back valueAfter.
    redoStack.push_back (std::move (step));
    return true;
}

bool UndoHistory::redo()
{
    if (redoStack.empty())
        return false;

    auto step = std::move (redoStack.back());
    redoStack.pop_back();
    replay (step, false);
    undoStack.push_back (std::move (step));
    return true;
}

bool UndoHistory::isGestureOpen (int parameterIndex) const noexcept
{
    return parameterIndex >= 0 && parameterIndex < (int)gestureActive.size() &&
           gestureActive[(size_t)parameterIndex];
}

void UndoHistory::replay (const UndoStep& step, bool towardsBefore)
{
    // The flag makes the gesture callbacks triggered by these changes record nothing.
    const juce::ScopedValueSetter<bool> replaying (applyingUndoRedo, true);

    for (const auto& change : step.changes)
    {
        // Changes whose index lies outside the parameter list are skipped.
        if (change.parameterIndex < 0 || change.parameterIndex >= parameters.size())
            continue;

        auto* parameter = parameters[change.parameterIndex];
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (towardsBefore ? change.valueBefore : change.valueAfter);
        parameter->endChangeGesture();
    }
}
