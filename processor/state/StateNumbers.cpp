#include "processor/state/StateNumbers.h"

#include <cmath>
#include <limits>

namespace StateNumbers
{
int leadingInt (const juce::String& text) noexcept
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    bool negative = false;

    if (*p == '-' || *p == '+')
    {
        negative = *p == '-';
        ++p;
    }

    // One past INT_MAX as the cap lets "-2147483648" reach INT_MIN exactly, and it keeps magnitude
    // * 10 far inside the long long range.
    constexpr long long limit = (long long)std::numeric_limits<int>::max() + 1;
    long long magnitude = 0;

    // Example: " -0042x" skips the space, takes the sign, reads 0, 0, 4 and 2 to get 42, stops at
    // 'x' and returns -42.
    for (auto c = *p; c >= '0' && c <= '9'; c = *++p)
        magnitude = juce::jmin (limit, magnitude * 10 + (long long)(c - '0'));

    const auto value = negative ? -magnitude : magnitude;
    return (int)juce::jlimit ((long long)std::numeric_limits<int>::min(),
                              (long long)std::numeric_limits<int>::max(), value);
}

int leadingInt (const juce::var& value, int fallback) noexcept
{
    if (value.isVoid())
        return fallback;

    if (value.isInt() || value.isBool())
        return (int)value;

    if (value.isInt64() || value.isDouble())
    {
        const auto d = (double)value;

        // A NaN reads 0, not fallback.
        if (std::isnan (d))
            return 0;

        return (int)juce::jlimit ((double)std::numeric_limits<int>::min(),
                                  (double)std::numeric_limits<int>::max(), std::trunc (d));
    }

    // Strings and any other type are read through their text, so "12abc" gives 12.
    return leadingInt (value.toString());
}

double toDouble (const juce::var& value) noexcept
{
    if (value.isVoid())
        return 0.0;

    if (value.isString())
        return value.toString().getDoubleValue();

    return (double)value;
}

float toFloat (double value) noexcept
{
    constexpr auto largest = (double)std::numeric_limits<float>::max();

    if (value > largest)
        return std::numeric_limits<float>::infinity();

    if (value < -largest)
        return -std::numeric_limits<float>::infinity();

    return (float)value;
}

juce::String doubleText (double value)
{
    if (std::isnan (value))
        return "nan";

    if (std::isinf (value))
        return value > 0 ? "inf" : "-inf";

    return juce::var (value).toString();
}
} // namespace StateNumbers
