#pragma once

#include "dsp/TargetClones.h"
#include "voice/parts/DualFilter.h"

#include <array>
#include <cstddef>

// A filter's states are serial from sample to sample, so within one filter they cannot run in
// vector lanes; a group runs several filters' chunks together, one filter per lane, and then their
// post stages the same way. It began with the 24 dB low-pass's ladders, hence its name; it holds
// the other types too. Each filter's chunk goes in with add() (the passes before the filter),
// run() takes the filters and post stages of all of them and then checks each chunk for
// non-finite values (see DualFilter::process) into the output given to add(). The chunks of one
// group share their kind: the 24 dB low-pass in parallel routing, in serial routing (the clean
// ladder's driven output into the character ladder), or one of the other types. For every filter
// the output and the states are exactly those of DualFilter::process() over the same chunk: each
// lane runs the same steps (FilterSteps.h, PostFilterStages.h).
class LadderGroup
{
public:
    // Two AVX vectors' worth: each step of the ladders' chains then has two independent
    // vectors to work on while the other waits.
    static constexpr int lanes = 16;

    // Takes a chunk of n samples (1..32) of the filter, arrays as for DualFilter::process(), and
    // returns true; or returns false, doing nothing, when the chunk's length or kind (type and
    // routing) differs from that of the chunks already in the group. Then the caller runs the
    // filter's block form.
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
    // The filters a group holds together: the 24 dB low-pass in each routing, or one of the other
    // types (DualFilter::typeOf() runs a type index out of range as LP12).
    enum class Kind
    {
        parallelLadders,
        serialLadders,
        lowPass12,
        highPass,
        bandPass,
        vowel
    };
    static Kind kindOf (const DualFilter::Settings& settings) noexcept;

    Kind runKind = Kind::parallelLadders; // the kind of the chunks in the group
};
