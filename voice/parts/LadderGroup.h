#pragma once

#include "dsp/TargetClones.h"
#include "voice/parts/DualFilter.h"

#include <array>
#include <cstddef>

// The 24 dB low-pass's ladders are serial from sample to sample, so within one filter they cannot
// run in vector lanes; a group runs the ladders of several filters' chunks together, one filter
// per lane, and then their post stages the same way. Each filter's chunk goes in with add() (the
// passes before the ladders), run() takes the ladders and post stages of all of them and then
// checks each chunk for non-finite values (see DualFilter::process) into the output given to
// add(). The chunks of one group share their routing: parallel, or serial (the clean ladder's
// driven output into the character ladder). For every filter the output and the states are exactly those of DualFilter::process()
// over the same chunk: each lane runs the same steps (FilterSteps.h, PostFilterStages.h).
class LadderGroup
{
public:
    static constexpr int lanes = 8;

    // Takes a chunk of n samples (1..32) of the filter, arrays as for DualFilter::process(), and
    // returns true; or returns false, doing nothing, when the chunk
    // cannot go this way: a filter type other than LP24, or a length or routing other than that
    // of the chunks already in the group. Then the caller runs the filter's block form.
    bool add (DualFilter& filter, const float* x, const float* cutoffMod, const float* resonanceMod,
              const float* env, float* out, int n) noexcept;

    bool isFull() const noexcept { return count == lanes; }
    bool isEmpty() const noexcept { return count == 0; }

    // Runs the chunks added and writes each into its output; empties the group.
    void run() noexcept;

private:
    static constexpr int chunkSize = DualFilter::chunkSize;

    struct Member
    {
        DualFilter* filter = nullptr;
        float* out = nullptr;
        DualFilter::Chunk chunk{};
        DualFilter::States saved{};
    };

    template <std::size_t width> struct Lanes; // the lane arrays of one run in width lanes
    template <std::size_t width> ORVANE_TARGET_CLONES void runLanes() noexcept;

    std::array<Member, lanes> members{};
    int count = 0, length = 0;
    bool serialRun = false; // the routing of the chunks in the group
};
