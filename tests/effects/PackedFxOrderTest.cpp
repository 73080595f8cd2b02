/*
 * Checks that PackedFxOrder packs seven slot indices three bits each into one word, that decode
 * falls back to the identity order for the invalid words below, and that EffectChain::setOrder
 * reads words the same way.
 */
#include "effects/PackedFxOrder.h"
#include "effects/EffectChain.h"

#include <gtest/gtest.h>

namespace
{
// Puts the k-th value at bits 3k to 3k+2, so {6, 5} gives 6 | 5 << 3 = 46, and seven values fill
// bits 0 to 20.
constexpr std::uint32_t orderWordOf (std::initializer_list<int> fields)
{
    std::uint32_t word = 0;
    int k = 0;

    for (auto field : fields)
        word |= (std::uint32_t)field << (3 * k++);

    return word;
}
} // namespace

TEST (PackedFxOrderTest, InvalidWordsReadAsTheDefaultOrder)
{
    const PackedFxOrder::Order reversed{6, 5, 4, 3, 2, 1, 0};

    struct Case
    {
        std::uint32_t word;
        PackedFxOrder::Order expected;
    };

    const Case cases[] = {
        {0x1AC688u, PackedFxOrder::identity()},
        {orderWordOf ({6, 5, 4, 3, 2, 1, 0}), reversed},
        {orderWordOf ({6, 5, 4, 3, 2, 1, 0}) | 0xFFE00000u, reversed}, // bits above 20 are ignored
        {0u, PackedFxOrder::identity()},
        {orderWordOf ({0, 1, 2, 3, 4, 5, 7}), PackedFxOrder::identity()},
        {orderWordOf ({7, 1, 2, 3, 4, 5, 6}), PackedFxOrder::identity()},
        {orderWordOf ({1, 0, 2, 3, 4, 6, 6}), PackedFxOrder::identity()},
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (PackedFxOrder::decode (c.word), c.expected) << std::hex << c.word;

        EffectChain chain;
        chain.setOrder (c.word);
        EXPECT_EQ (chain.getOrder(), c.expected) << std::hex << c.word;
    }

    PackedFxOrder atomicWord;
    EXPECT_EQ (atomicWord.load(), PackedFxOrder::defaultOrder);
}

TEST (PackedFxOrderTest, OnlyPermutationsArePacked)
{
    EXPECT_TRUE (PackedFxOrder::isPermutation ({6, 5, 4, 3, 2, 1, 0}));
    EXPECT_FALSE (PackedFxOrder::isPermutation ({0, 0, 1, 2, 3, 4, 5}));
    EXPECT_FALSE (PackedFxOrder::isPermutation ({0, 1, 2, 3, 4, 5, 7}));
    // Negative values are rejected as well, though decode never produces them from three-bit
    // fields.
    EXPECT_FALSE (PackedFxOrder::isPermutation ({-1, 1, 2, 3, 4, 5, 6}));

    const PackedFxOrder::Order order{3, 0, 6, 1, 5, 2, 4};
    EXPECT_EQ (PackedFxOrder::decode (PackedFxOrder::encode (order)), order);
}
