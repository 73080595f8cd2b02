#pragma once

#include <array>
#include <atomic>
#include <cstdint>

// The number of an effect unit inside a chain and in an effect order word.
enum class FxUnitId : std::int32_t
{
    EQ = 0,
    OD = 1,
    DIST = 2,
    CHORUS = 3,
    VINYL = 4,
    DELAY = 5,
    REVERB = 6
};

// An effect order as one 32-bit atomic word: field k (bits 3k..3k+2) names the unit played k-th.
// Bits 21..31 are written as 0 and ignored when read. A word that is not a permutation of the seven
// units (a field of 7, a unit named twice, the word 0) reads as the default order.
class PackedFxOrder : public std::atomic<std::uint32_t>
{
public:
    static constexpr int numUnits = 7;
    static constexpr std::uint32_t defaultOrder = 0x1AC688u; // 0, 1, 2, 3, 4, 5, 6

    using Order = std::array<int, numUnits>;

    PackedFxOrder() noexcept
        : std::atomic<std::uint32_t> (defaultOrder)
    {
    }
    explicit PackedFxOrder (std::uint32_t word) noexcept
        : std::atomic<std::uint32_t> (word)
    {
    }

    static constexpr Order identity() noexcept { return {0, 1, 2, 3, 4, 5, 6}; }

    static constexpr int field (std::uint32_t word, int k) noexcept
    {
        return static_cast<int> ((word >> (3 * k)) & 7u);
    }

    // The seven fields as they stand, valid or not.
    static constexpr Order fields (std::uint32_t word) noexcept
    {
        Order order{};

        for (int k = 0; k < numUnits; ++k)
            order[(std::size_t)k] = field (word, k);

        return order;
    }

    static constexpr bool isValid (std::uint32_t word) noexcept { return isPermutation (fields (word)); }

    // The seven units in play order; the default order for an invalid word.
    static constexpr Order decode (std::uint32_t word) noexcept
    {
        const auto order = fields (word);
        return isPermutation (order) ? order : identity();
    }

    // True when the seven elements, taken as unsigned, are all below 7 and distinct.
    static constexpr bool isPermutation (const Order& order) noexcept
    {
        unsigned seen = 0;

        for (auto element : order)
        {
            const auto unit = static_cast<unsigned> (element);

            if (unit >= 7u || (seen & (1u << unit)) != 0)
                return false;

            seen |= 1u << unit;
        }

        return true;
    }

    // Packs a permutation; the caller checks it with isPermutation first.
    static constexpr std::uint32_t encode (const Order& order) noexcept
    {
        std::uint32_t word = 0;

        for (int k = 0; k < numUnits; ++k)
            word |= (static_cast<std::uint32_t> (order[(std::size_t)k]) & 7u) << (3 * k);

        return word;
    }

    Order loadOrder() const noexcept { return decode (load()); }
};

static_assert (PackedFxOrder::encode (PackedFxOrder::identity()) == PackedFxOrder::defaultOrder);
