#include "processor/StereoWidth.h"

#include <gtest/gtest.h>

#include <array>

// Each law scales the side signal by its own factor of the smoothed amount, which takes its
// one-pole step before the sample uses it; a silent block moves the smoother just as far.
TEST (StereoWidthTest, EachLawScalesTheSideByItsOwnFactorOfTheMovingAmount)
{
    struct Case
    {
        StereoWidth::Law law;
        float start, target;
        bool needed;
    };

    const Case cases[] = {
        {StereoWidth::Law::Width, 1.0f, 0.0f, true},  {StereoWidth::Law::Width, 0.0f, 0.0f, true},
        {StereoWidth::Law::Width, 1.0f, 1.0f, false}, {StereoWidth::Law::Mono, 0.0f, 1.0f, true},
        {StereoWidth::Law::Mono, 1.0f, 1.0f, true},   {StereoWidth::Law::Mono, 0.0f, 0.0f, false},
    };

    constexpr float coefficient = 0.25f;

    for (const auto& c : cases)
    {
        const bool width = c.law == StereoWidth::Law::Width;
        StereoWidth unit (c.law), silent (c.law);

        for (auto* u : {&unit, &silent})
        {
            u->setCoefficient (coefficient);
            u->snapTo (c.start);
        }

        EXPECT_EQ (unit.isNeeded (c.target), c.needed) << width << " " << c.start << " " << c.target;

        std::array<float, 3> left{0.6f, 0.6f, 0.6f}, right{0.2f, 0.2f, 0.2f};
        unit.process (left.data(), right.data(), 3, c.target);
        silent.process (nullptr, nullptr, 3, c.target);

        auto s = c.start;
        for (int i = 0; i < 3; ++i)
        {
            s += (c.target - s) * coefficient;
            const auto side = 0.2f * (width ? s : 1.0f - s);
            EXPECT_FLOAT_EQ (left[(size_t)i], 0.4f + side) << i;
            EXPECT_FLOAT_EQ (right[(size_t)i], 0.4f - side) << i;
        }

        EXPECT_EQ (unit.getSmoothed(), s);
        EXPECT_EQ (silent.getSmoothed(), s);
    }
}
