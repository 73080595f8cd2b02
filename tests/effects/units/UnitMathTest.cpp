#include "effects/units/UnitMath.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

TEST (UnitMathTest, FastTanhMatchesTheLibrary)
{
    float worst = 0.0f;
    for (float x = -25.0f; x <= 25.0f; x += 0.00137f)
        worst = std::max (worst, std::abs (unitmath::tanh (x) - std::tanh (x)));
    EXPECT_LT (worst, 2e-7f);
    EXPECT_EQ (unitmath::tanh (0.0f), 0.0f);
    EXPECT_EQ (unitmath::tanh (1e30f), 1.0f);
}

// The in-place run gives each value's own tanh bit for bit, on both sides of every switch
// between the formulas, for not-finite values and for runs longer than its working chunk.
TEST (UnitMathTest, TanhInPlaceMatchesTanhBitForBit)
{
    constexpr float infinity = std::numeric_limits<float>::infinity();
    std::vector<float> values{0.0f,   -0.0f,    1e-30f,    1e30f,
                              -1e30f, infinity, -infinity, std::numeric_limits<float>::quiet_NaN()};
    for (const float edge : {0.004f, -0.004f, 20.0f, -20.0f})
        for (const float toward : {0.0f, 2.0f * edge})
        {
            values.push_back (edge);
            values.push_back (std::nextafter (edge, toward));
        }
    for (float x = -22.0f; x <= 22.0f; x += 0.0731f)
        values.push_back (x);
    ASSERT_GT (values.size(), 128u);

    auto run = values;
    unitmath::tanhInPlace (run.data(), (int)run.size());
    for (size_t i = 0; i < values.size(); ++i)
    {
        const float expected = unitmath::tanh (values[i]);
        EXPECT_EQ (std::memcmp (&run[i], &expected, sizeof expected), 0)
            << "at " << values[i] << ": " << run[i] << " instead of " << expected;
    }
}

// Whole positions return the stored sample; fractional ones interpolate across the wrap.
TEST (UnitMathTest, CubicReadWrapsAroundTheLine)
{
    const float line[] = {0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (unitmath::cubicRead (line, 8, (float)i), line[i]);
    EXPECT_NEAR (unitmath::cubicRead (line, 8, 2.5f), 2.5f, 1e-6f); // a straight line stays straight
    EXPECT_NEAR (unitmath::cubicRead (line, 8, 7.5f), 3.5f, 1e-6f); // 6, 7, 0, 1 around the end
}

TEST (UnitMathTest, TruncatedIndexHoldsBadValues)
{
    EXPECT_EQ (unitmath::truncatedIndex (0.9f, 0, 9), 0);
    EXPECT_EQ (unitmath::truncatedIndex (-3.0f, 0, 9), 0);
    EXPECT_EQ (unitmath::truncatedIndex (12.0f, 0, 9), 9);
    EXPECT_EQ (unitmath::truncatedIndex (4.99f, 0, 9), 4);
    EXPECT_EQ (unitmath::truncatedIndex (std::numeric_limits<float>::quiet_NaN(), 0, 9), 0);
}

// The run of square roots gives each value's std::sqrt bit for bit, for every run length around
// its widths of four and two, from the run's start and from an uneven offset.
TEST (UnitMathTest, SquareRootRunsMatchTheLibraryBitForBit)
{
    std::vector<double> inputs;
    for (double u = 1.0; u < 2.0e6; u = u * 1.0137 + 1e-9)
        inputs.push_back (u);
    inputs.insert (inputs.end(), {0.0, 1e-300, 4.0, 2.0, std::numeric_limits<double>::infinity()});

    for (const size_t offset : {(size_t)0, (size_t)1, (size_t)3})
        for (int n = 0; n <= 11; ++n)
            for (size_t at = offset; at + (size_t)n <= inputs.size(); at += 97)
            {
                std::vector<double> values (inputs.begin() + (long)at, inputs.begin() + (long)at + n);
                unitmath::sqrt (values.data(), n);
                for (int i = 0; i < n; ++i)
                {
                    const double expected = std::sqrt (inputs[at + (size_t)i]);
                    ASSERT_EQ (0, std::memcmp (&expected, &values[(size_t)i], sizeof (double)))
                        << "run of " << n << " at " << at << ", value " << i;
                }
            }
}
