#include "voice/parts/LadderGroup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <vector>

namespace
{
struct FilterSettings
{
    int type;
    float cutoff, resonance, character;
    int routing;
    float drive;
};

DualFilter makeFilter (const FilterSettings& s)
{
    DualFilter filter;
    filter.prepare (48000.0);
    filter.setType (DualFilter::typeOf (s.type));
    filter.setCutoff (s.cutoff);
    filter.setResonance (s.resonance);
    filter.setCharacter (s.character);
    filter.setRouting (DualFilter::routingOf (s.routing));
    filter.setDrive (s.drive);
    filter.setKeyTrack (0.5f);
    filter.setNoteFrequency (330.0f);
    filter.setEnvAmount (0.3f);
    return filter;
}

struct GroupInputs
{
    std::vector<float> x, cutoffMod, resonanceMod, env;

    explicit GroupInputs (int n)
        : x ((size_t)n)
        , cutoffMod ((size_t)n)
        , resonanceMod ((size_t)n)
        , env ((size_t)n)
    {
    }
};

// Bit patterns, so that a comparison tells -0 from +0 and sees a NaN as equal to itself.
std::vector<std::uint32_t> groupBitsOf (const std::vector<float>& v)
{
    std::vector<std::uint32_t> bits (v.size());
    std::memcpy (bits.data(), v.data(), v.size() * sizeof (float));
    return bits;
}

// A filter of the tables below with its own inputs and the changes halfway through.
enum class Grouped
{
    no,
    yes,
    either // a chunk of another routing than the group's: taken only where the group is empty
};

struct GroupCase
{
    FilterSettings setup;
    float resonanceSwing; // resonance modulation amplitude
    int badAt;            // first of 6 samples of a replaced input, -1 for none
    float bad;
    float characterLater; // the character from the second half on, -1 unchanged
    Grouped grouped;
    int routingLater = -1; // the routing from the second half on, -1 unchanged
    int typeLater = -1;    // the type from the second half on, -1 unchanged
};

// Renders every case through full groups, groups of eight, six and three filters and the block
// form, and expects the same bits of each. Chunks of odd lengths, one filter's (the fifth's) a
// sample shorter every other time, more filters than one group holds; a chunk the group refuses
// goes through the block form.
void expectGroupsGiveTheBitsOfTheBlockForm (const std::vector<GroupCase>& cases)
{
    const int count = (int)cases.size();
    constexpr int n = 300, half = 150;

    // Full groups, and groups of eight, six and three (fewer filters than lanes, and the narrower
    // lanes); what is left at the end of a chunk runs too, one or two filters in their own loops.
    for (const int groupSize : {LadderGroup::lanes, 8, 6, 3})
    {
        std::vector<DualFilter> grouped, reference;
        std::vector<GroupInputs> inputs;
        std::vector<std::vector<float>> expected ((size_t)count, std::vector<float> ((size_t)n));
        std::vector<std::vector<float>> actual = expected;
        unsigned seed = 7;

        for (int f = 0; f < count; ++f)
        {
            const auto& c = cases[(size_t)f];
            grouped.push_back (makeFilter (c.setup));
            reference.push_back (grouped.back());

            GroupInputs in (n);
            for (int i = 0; i < n; ++i)
            {
                const float t = (float)i;
                seed = seed * 1664525u + 1013904223u;
                in.x[(size_t)i] =
                    1.6f * ((float)(seed >> 8) / 16777216.0f - 0.5f); // into the saturators' curve
                in.env[(size_t)i] = 0.5f + 0.4f * std::sin (0.03f * t + (float)f);
                in.cutoffMod[(size_t)i] = f % 3 == 0 ? 0.3f * std::sin (0.05f * t) : 0.0f;
                in.resonanceMod[(size_t)i] = c.resonanceSwing * std::sin (0.13f * t);
            }
            if (c.badAt >= 0)
                std::fill_n (in.x.begin() + c.badAt, 6, c.bad);
            inputs.push_back (in);
        }

        auto group = std::make_unique<LadderGroup>();
        const int lengths[] = {32, 32, 7, 32, 1, 19, 32, 30};
        std::vector<int> taken ((size_t)count, 0);
        int inGroup = 0;

        // Samples from..to - 1 of every filter: the reference in one call, the others in chunks through
        // the group where it takes them.
        const auto render = [&] (int from, int to)
        {
            std::vector<int> position ((size_t)count, from);

            for (int f = 0; f < count; ++f)
            {
                const auto& in = inputs[(size_t)f];
                reference[(size_t)f].process (in.x.data() + from, in.cutoffMod.data() + from,
                                              in.resonanceMod.data() + from, in.env.data() + from,
                                              expected[(size_t)f].data() + from, to - from);
            }

            for (int k = 0; *std::min_element (position.begin(), position.end()) < to; ++k)
            {
                for (int f = 0; f < count; ++f)
                {
                    const int base = lengths[k % (int)std::size (lengths)];
                    const int at = position[(size_t)f];
                    const int length = std::min (base - (f == 4 && k % 2 == 1 && base > 1 ? 1 : 0), to - at);

                    if (length <= 0)
                        continue;

                    const auto& in = inputs[(size_t)f];
                    auto& filter = grouped[(size_t)f];
                    float* const out = actual[(size_t)f].data() + at;

                    if (group->add (filter, in.x.data() + at, in.cutoffMod.data() + at,
                                    in.resonanceMod.data() + at, in.env.data() + at, out, length))
                    {
                        ++taken[(size_t)f];
                        ++inGroup;
                    }
                    else
                        filter.process (in.x.data() + at, in.cutoffMod.data() + at,
                                        in.resonanceMod.data() + at, in.env.data() + at, out, length);

                    position[(size_t)f] += length;

                    if (inGroup == groupSize || group->isFull())
                    {
                        group->run();
                        inGroup = 0;
                    }
                }

                group->run();
                inGroup = 0;
            }
        };

        render (0, half);

        for (int f = 0; f < count; ++f)
            for (auto* filter : {&grouped[(size_t)f], &reference[(size_t)f]})
            {
                const auto& c = cases[(size_t)f];
                if (c.characterLater >= 0.0f)
                    filter->setCharacter (c.characterLater);
                if (c.routingLater >= 0)
                    filter->setRouting (DualFilter::routingOf (c.routingLater));
                if (c.typeLater >= 0)
                    filter->setType (DualFilter::typeOf (c.typeLater));
            }

        render (half, n);

        for (int f = 0; f < count; ++f)
        {
            EXPECT_EQ (groupBitsOf (actual[(size_t)f]), groupBitsOf (expected[(size_t)f]))
                << "filter " << f << ", groups of " << groupSize;
            if (cases[(size_t)f].grouped != Grouped::either)
            {
                EXPECT_EQ (taken[(size_t)f] > 0, cases[(size_t)f].grouped == Grouped::yes)
                    << "filter " << f << ", groups of " << groupSize;
            }
        }
    }
}
} // namespace

TEST (LadderGroupTest, GivesEveryParallelFilterTheBitsOfItsBlockForm)
{
    // Filters of every ladder and post-stage setting the group's lanes must keep apart, each with
    // its own inputs: feedback on, off and coming and going inside a chunk, the warm and the colour
    // stage each at full, in between and off, the low average on and off, drive, non-finite inputs that make
    // the guard run a chunk again, and inputs that take a feedback saturator off its fast range, where its
    // branch-free core gives finite, wrong values (seen once the character changes and that ladder is heard).
    // Filters of another kind (the serial routing, other types) go through the block form where
    // the group holds parallel ones (they come last: where they go into an empty group, the
    // parallel filters after them could not).
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    using G = Grouped;

    expectGroupsGiveTheBitsOfTheBlockForm ({
        {{DualFilter::lp24, 9456.0f, 0.0f, 0.5f, 0, 0.0f}, 0.0f, -1, 0.0f, -1.0f, G::yes}, // default patch
        {{DualFilter::lp24, 2000.0f, 0.4f, 0.5f, 0, 0.0f}, 0.0f, -1, 0.0f, -1.0f, G::yes},
        {{DualFilter::lp24, 800.0f, 0.9f, 0.0f, 2, 0.3f}, 0.0f, -1, 0.0f, -1.0f, G::yes},
        {{DualFilter::lp24, 1200.0f, 0.08f, 1.0f, 0, 0.0f}, 0.0f, -1, 0.0f, -1.0f, G::yes},
        {{DualFilter::lp24, 3000.0f, 0.6f, 0.03f, 0, 0.0f}, 0.0f, -1, 0.0f, -1.0f, G::yes},
        {{DualFilter::lp24, 500.0f, 0.6f, 1.0f, 0, 0.0f}, 0.0f, 90, 88.0f, 0.5f, G::yes},  // clean ladder's
        {{DualFilter::lp24, 500.0f, 0.9f, 0.0f, 0, 0.0f}, 0.0f, 60, 200.0f, 0.5f, G::yes}, // character's
        {{DualFilter::lp24, 1500.0f, 0.0f, 0.4f, 0, 0.2f}, 0.5f, -1, 0.0f, -1.0f, G::yes},
        {{DualFilter::lp24, 700.0f, 0.3f, 0.6f, 0, 0.0f}, 0.2f, 70, nan, -1.0f, G::yes},
        {{DualFilter::lp24, 4000.0f, 0.3f, 0.2f, 2, 0.0f}, 0.0f, 100, -inf, -1.0f, G::yes},
        {{DualFilter::lp24, 300.0f, 1.0f, 0.5f, 0, 0.5f}, 0.3f, -1, 0.0f, -1.0f, G::yes},
        {{DualFilter::lp24, 1500.0f, 0.5f, 0.7f, 1, 0.2f}, 0.0f, -1, 0.0f, -1.0f, G::either},
        {{DualFilter::lp12, 1500.0f, 0.5f, 0.7f, 0, 0.2f}, 0.0f, -1, 0.0f, -1.0f, G::either},
        {{DualFilter::vowel, 1500.0f, 0.5f, 0.7f, 0, 0.2f}, 0.0f, -1, 0.0f, -1.0f, G::either},
    });
}

TEST (LadderGroupTest, GivesEverySerialFilterTheBitsOfItsBlockForm)
{
    // The serial routing (the clean ladder's driven output into the character ladder) through the
    // same settings: both feedbacks on, off and coming and going (without the character ladder's
    // feedback the block form takes the clean ladder first), the character drive off (character
    // and drive 0) and switched on later, the post stages, the low average, non-finite inputs and
    // inputs beyond the saturators' fast range. A filter that turns parallel halfway leaves the
    // serial groups then, and a parallel filter's chunk goes in only where the group is empty.
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    using G = Grouped;

    expectGroupsGiveTheBitsOfTheBlockForm ({
        {{DualFilter::lp24, 9456.0f, 0.0f, 0.5f, 1, 0.0f}, 0.0f, -1, 0.0f, -1.0f, G::yes},
        {{DualFilter::lp24, 2000.0f, 0.4f, 0.5f, 1, 0.0f}, 0.0f, -1, 0.0f, -1.0f, G::yes},
        {{DualFilter::lp24, 800.0f, 0.9f, 0.0f, 1, 0.3f}, 0.0f, -1, 0.0f, -1.0f, G::yes},
        {{DualFilter::lp24, 1200.0f, 0.08f, 1.0f, 1, 0.0f}, 0.0f, -1, 0.0f, -1.0f, G::yes},
        {{DualFilter::lp24, 3000.0f, 0.6f, 0.03f, 1, 0.0f}, 0.0f, -1, 0.0f, -1.0f, G::yes},
        {{DualFilter::lp24, 500.0f, 0.6f, 1.0f, 1, 0.0f}, 0.0f, 90, 88.0f, 0.5f, G::yes},
        {{DualFilter::lp24, 500.0f, 0.9f, 0.0f, 1, 0.0f}, 0.0f, 60, 200.0f, 0.5f, G::yes}, // undriven first
        {{DualFilter::lp24, 1500.0f, 0.0f, 0.4f, 1, 0.2f}, 0.5f, -1, 0.0f, -1.0f, G::yes},
        {{DualFilter::lp24, 1500.0f, 0.5f, 0.7f, 1, 0.2f}, 0.0f, 40, 30.0f, -1.0f, G::yes},
        {{DualFilter::lp24, 700.0f, 0.3f, 0.6f, 1, 0.0f}, 0.2f, 70, nan, -1.0f, G::yes},
        {{DualFilter::lp24, 900.0f, 0.7f, 0.0f, 1, 0.0f}, 0.4f, -1, 0.0f, -1.0f, G::yes}, // undriven
        {{DualFilter::lp24, 4000.0f, 0.3f, 0.2f, 1, 0.0f}, 0.0f, 100, -inf, -1.0f, G::yes},
        {{DualFilter::lp24, 300.0f, 1.0f, 0.5f, 1, 0.5f}, 0.3f, -1, 0.0f, -1.0f, G::yes},
        {{DualFilter::lp24, 2500.0f, 0.5f, 0.3f, 1, 0.1f}, 0.0f, -1, 0.0f, 0.8f, G::yes, 0}, // turns parallel
        {{DualFilter::lp24, 1000.0f, 0.5f, 0.5f, 0, 0.1f}, 0.0f, -1, 0.0f, -1.0f, G::either},
        {{DualFilter::bandPass, 1000.0f, 0.5f, 0.5f, 1, 0.1f}, 0.0f, -1, 0.0f, -1.0f, G::either},
    });
}

TEST (LadderGroupTest, GivesEveryStateVariableAndVowelFilterTheBitsOfItsBlockForm)
{
    // Each of the other types through the same settings: resonance (set, swinging), the post
    // stages, drive, the routing (which they ignore), non-finite inputs and inputs far beyond the
    // saturators' range, a character change and a change of type halfway; a filter of another
    // kind last.
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    using G = Grouped;

    for (const int type : {DualFilter::lp12, DualFilter::highPass, DualFilter::bandPass, DualFilter::vowel})
    {
        SCOPED_TRACE (type);
        const int otherType = type == DualFilter::vowel ? DualFilter::lp12 : type + 1;
        expectGroupsGiveTheBitsOfTheBlockForm ({
            {{type, 1500.0f, 0.0f, 0.5f, 0, 0.0f}, 0.0f, -1, 0.0f, -1.0f, G::yes},
            {{type, 800.0f, 0.9f, 0.0f, 0, 0.3f}, 0.0f, -1, 0.0f, -1.0f, G::yes},
            {{type, 1200.0f, 0.5f, 1.0f, 0, 0.0f}, 0.0f, -1, 0.0f, -1.0f, G::yes},
            {{type, 3000.0f, 0.6f, 0.03f, 0, 0.5f}, 0.0f, -1, 0.0f, -1.0f, G::yes},
            {{type, 500.0f, 0.6f, 1.0f, 0, 0.0f}, 0.0f, 90, 88.0f, 0.5f, G::yes},
            {{type, 700.0f, 0.3f, 0.6f, 0, 0.0f}, 0.2f, 70, nan, -1.0f, G::yes},
            {{type, 4000.0f, 0.3f, 0.2f, 0, 0.0f}, 0.0f, 100, -inf, -1.0f, G::yes},
            {{type, 300.0f, 1.0f, 0.5f, 0, 0.5f}, 0.3f, 50, 1.0e30f, -1.0f, G::yes},
            {{type, 9000.0f, 0.2f, 0.4f, 1, 0.2f}, 0.0f, -1, 0.0f, -1.0f, G::yes},
            {{type, 1000.0f, 0.5f, 0.5f, 0, 0.1f}, 0.0f, -1, 0.0f, -1.0f, G::yes, -1, otherType},
            {{DualFilter::lp24, 1000.0f, 0.5f, 0.5f, 0, 0.1f}, 0.0f, -1, 0.0f, -1.0f, G::either},
        });
    }
}
