#pragma once

#include <vector>

// What a restore of the state tells the undo history, which lives above the state: the
// parameters' normalised values before it, then either one step with what changed (an undoable
// restore) or that the recorded steps no longer apply (one that is not). Message thread only.
class RestoreRecord
{
public:
    virtual ~RestoreRecord() = default;

    // Every parameter's normalised value in index order.
    virtual std::vector<float> snapshot() const = 0;
    // Records one step with every parameter whose value differs from `before`; none when none does.
    virtual void pushSnapshotDiff (const std::vector<float>& before) = 0;
    // Forgets every recorded step.
    virtual void clear() = 0;
};
