#pragma once

#include <cstdint>
#include <vector>

// One undo or redo record: the normalised values before and after, per parameter index. A gesture
// step holds one change; a snapshot step holds its changes in ascending index, never none.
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
