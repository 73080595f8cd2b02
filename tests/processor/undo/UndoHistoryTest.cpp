#include "processor/state/StateTestHost.h"

#include <gtest/gtest.h>

#include <limits>

using namespace state_testing;

TEST (UndoHistoryTest, AGestureRecordsOneChangeWhenItsValueChanged)
{
    StateTestHost host;
    auto& cutoff = host.param ("filter_cutoff");
    const int index = host.indexOf ("filter_cutoff");
    const auto start = cutoff.getValue();

    host.drag ("character", 0.9f);
    host.history.undo();
    ASSERT_EQ (host.history.redoStack.size(), 1u);

    // Dragged away and back to the start value before release: no step, the redo step stays.
    cutoff.beginChangeGesture();
    cutoff.setValueNotifyingHost (0.9f);
    cutoff.setValueNotifyingHost (start);
    cutoff.endChangeGesture();
    EXPECT_TRUE (host.history.undoStack.empty());
    EXPECT_EQ (host.history.redoStack.size(), 1u);

    // Two begins keep the first start value; the first end pushes, the second does nothing.
    cutoff.beginChangeGesture();
    cutoff.setValueNotifyingHost (0.3f);
    cutoff.beginChangeGesture();
    cutoff.setValueNotifyingHost (0.4f);
    cutoff.endChangeGesture();
    cutoff.endChangeGesture();
    ASSERT_EQ (host.history.undoStack.size(), 1u);
    const auto& change = host.history.undoStack[0].changes.at (0);
    EXPECT_EQ (host.history.undoStack[0].changes.size(), 1u);
    EXPECT_EQ (change.parameterIndex, index);
    EXPECT_EQ (change.valueBefore, start);
    EXPECT_NEAR (change.valueAfter, 0.4f, 1.0e-4f);
    EXPECT_TRUE (host.history.redoStack.empty()); // a new step discards the redo steps

    // Ends without a begin, and indices outside the parameter list, do nothing.
    host.history.gestureEnd (index);
    for (const int bad : {-1, 911, 100000})
    {
        host.history.gestureBegin (bad);
        host.history.gestureEnd (bad);
    }
    EXPECT_EQ (host.history.undoStack.size(), 1u);
}

TEST (UndoHistoryTest, AReplayClosesAnOpenUserGestureWithoutRecordingIt)
{
    StateTestHost host;
    host.drag ("character", 0.8f);
    auto& character = host.param ("character");

    character.beginChangeGesture(); // the user holds the knob...
    character.setValueNotifyingHost (0.6f);
    ASSERT_TRUE (host.history.undo()); // ...while the step is undone
    EXPECT_FALSE (host.history.isGestureOpen (host.indexOf ("character")));

    character.setValueNotifyingHost (0.7f);
    character.endChangeGesture();
    EXPECT_TRUE (host.history.undoStack.empty());
    EXPECT_EQ (host.history.redoStack.size(), 1u);
}

TEST (UndoHistoryTest, UndoAndRedoReplayEveryChangeAndMoveTheStep)
{
    StateTestHost host;
    const auto before = host.history.snapshot();
    host.setPlain ("character", 0.9f);
    host.setPlain ("l2_filter_cutoff", 500.0f);
    host.setPlain ("m_reverb_on", 1.0f);
    host.history.pushSnapshotDiff (before);

    ASSERT_EQ (host.history.undoStack.size(), 1u);
    const auto& changes = host.history.undoStack[0].changes;
    ASSERT_EQ (changes.size(), 3u);
    EXPECT_LT (changes[0].parameterIndex, changes[1].parameterIndex);
    EXPECT_LT (changes[1].parameterIndex, changes[2].parameterIndex);

    ASSERT_TRUE (host.history.undo());
    EXPECT_EQ (host.history.snapshot(), before);
    EXPECT_TRUE (host.history.undoStack.empty());
    EXPECT_EQ (host.history.redoStack.size(), 1u);

    ASSERT_TRUE (host.history.redo());
    EXPECT_FLOAT_EQ (host.plain ("character"), 0.9f);
    EXPECT_NEAR (host.plain ("l2_filter_cutoff"), 500.0f, 0.01f);
    EXPECT_FLOAT_EQ (host.plain ("m_reverb_on"), 1.0f);
    EXPECT_EQ (host.history.undoStack.size(), 1u);
    EXPECT_TRUE (host.history.redoStack.empty());

    EXPECT_FALSE (host.history.redo());
    host.history.undo();
    EXPECT_FALSE (host.history.undo());
    EXPECT_FALSE (host.history.applyingUndoRedo);
}

TEST (UndoHistoryTest, SnapshotDifferencesCompareOverTheSnapshotAndCountNaNAsAChange)
{
    StateTestHost host;
    host.drag ("character", 0.9f);
    host.history.undo();

    // Nothing changed: no step, and the redo stack stays.
    host.history.pushSnapshotDiff (host.history.snapshot());
    EXPECT_TRUE (host.history.undoStack.empty());
    EXPECT_EQ (host.history.redoStack.size(), 1u);

    // A NaN in the snapshot always differs; values beyond a short snapshot are not compared.
    auto shortSnapshot = host.history.snapshot();
    shortSnapshot.resize (10);
    shortSnapshot[4] = std::numeric_limits<float>::quiet_NaN();
    host.setPlain ("m_mono", 1.0f);
    host.history.pushSnapshotDiff (shortSnapshot);

    ASSERT_EQ (host.history.undoStack.size(), 1u);
    ASSERT_EQ (host.history.undoStack[0].changes.size(), 1u);
    EXPECT_EQ (host.history.undoStack[0].changes[0].parameterIndex, 4);
    EXPECT_TRUE (host.history.redoStack.empty());
}

TEST (UndoHistoryTest, HoldsAtMost200StepsDroppingTheOldest)
{
    StateTestHost host;
    auto& character = host.param ("character");

    // Step 1 starts from the default 0.5; every later step from 0.2 or 0.8.
    for (int i = 1; i <= 201; ++i)
    {
        character.beginChangeGesture();
        character.setValueNotifyingHost (i % 2 == 1 ? 0.2f : 0.8f);
        character.endChangeGesture();
    }

    ASSERT_EQ (host.history.undoStack.size(), 200u);
    EXPECT_FLOAT_EQ (host.history.undoStack.front().changes[0].valueBefore, 0.2f); // step 2
    EXPECT_FLOAT_EQ (host.history.undoStack.back().changes[0].valueAfter, 0.2f);   // step 201

    // Undo and redo only move steps; redo is not capped and does not clear.
    for (int i = 0; i < 5; ++i)
        host.history.undo();
    host.history.redo();
    EXPECT_EQ (host.history.undoStack.size() + host.history.redoStack.size(), 200u);
    EXPECT_EQ (host.history.redoStack.size(), 4u);
}
