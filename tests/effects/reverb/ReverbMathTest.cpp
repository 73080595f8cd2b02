/*
 * Checks the reverbmath tanh and sine approximations against the standard library, and requires
 * the eight-lane saturator to give, lane by lane, the bits of its one-value form.
 */
#include "effects/reverb/ReverbMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
// Comparing bits rather than floats makes NaNs with equal bits match and tells 0 from -0.
std::uint32_t reverbMathBits (float v)
{
    std::uint32_t bits;
    std::memcpy (&bits, &v, sizeof bits);
    return bits;
}

// Line values from silence to far past the saturator's clamp, both signs.
std::vector<float> reverbMathLineValues()
{
    std::vector<float> values;
    for (int i = -400; i <= 400; ++i)
        values.push_back (0.0173f * (float)i * std::abs ((float)i) / 40.0f);
    return values;
}
} // namespace

TEST (ReverbMathTest, ApproximationsStayWithinTheirStatedErrors)
{
    for (const float x : reverbMathLineValues())
    {
        EXPECT_NEAR (reverbmath::rationalTanh (x), std::tanh (x), 1.0e-4f) << x;
        EXPECT_LE (std::abs (reverbmath::rationalTanh (x)), 1.0f) << x;
        if (std::abs (x) < 100.0f)
        {
            // The allowance grows with |x|, to about 7.3e-5 at the largest value, 69.2.
            EXPECT_NEAR (reverbmath::fastSin (x), std::sin (x), 4.0e-6f + 1.0e-6f * std::abs (x)) << x;
        }
    }

    for (int i = 0; i < 1000; ++i)
    {
        const float p = (float)i / 1000.0f;
        EXPECT_NEAR (reverbmath::sinOfPhase (p), std::sin (reverbmath::twoPi * p), 4.0e-6f) << p;
    }
}

TEST (ReverbMathTest, EightLaneSaturatorGivesEachLaneTheOneValueFormsBits)
{
    // The feedback lines run eight at a time; every lane must be what the one-value form gives, at
    // several drives and amounts.
    const auto values = reverbMathLineValues();

    for (const float amount : {0.05f, 0.5f, 1.0f})
    {
        // Amounts 0.05, 0.5 and 1 give drives 1.4, 5 and 9; both forms get the same precomputed
        // reciprocal.
        const float drive = 1.0f + 8.0f * amount, inverse = 1.0f / drive;

        for (size_t k = 0; k + 8 <= values.size(); k += 8)
        {
            float lanes[8];
            reverbmath::saturateLine (reverbmath::Lanes8::load (values.data() + k),
                                      reverbmath::Lanes8 (drive), reverbmath::Lanes8 (inverse),
                                      reverbmath::Lanes8 (amount))
                .store (lanes);

            for (size_t l = 0; l < 8; ++l)
                EXPECT_EQ (reverbMathBits (lanes[l]),
                           reverbMathBits (reverbmath::saturateLine (values[k + l], drive, inverse, amount)))
                    << "value " << values[k + l] << " amount " << amount;
        }
    }
}
