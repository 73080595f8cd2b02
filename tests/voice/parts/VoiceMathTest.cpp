/*
 * Checks the voicemath fast functions against the standard library. It covers relative-error
 * bounds over wide ranges, library-like results at zero, infinities and NaN, and bit-exact
 * agreement of the array forms with the one-value forms. It also checks the tanh fast-range test
 * against its definition in terms of exp2's range, and clampOrdered against clamp. Reference
 * values are computed in double from the argument already rounded to float, so each bound measures
 * only the fast function's own error.
 */
#include "voice/parts/VoiceMath.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace
{
// Largest relative error of `fast` against `reference` over n evenly spaced points of [from, to].
double worstRelativeError (const std::function<double (double)>& fast,
                           const std::function<double (double)>& reference, double from, double to,
                           int n = 200001)
{
    // Points where the reference is exactly zero are skipped to avoid dividing by zero, so the
    // error there is not measured; with the default n over [-20, 20] the step is 0.0002 and the
    // point x = 0 is one of these.
    double worst = 0.0;
    for (int i = 0; i < n; ++i)
    {
        // With n = 200001 the step is (to - from) / 200000, for example 0.0004 over [-40, 40];
        // both ends are included.
        const double x = from + (to - from) * i / (n - 1);
        const double r = reference (x);
        if (r != 0.0)
            worst = std::max (worst, std::fabs (fast (x) - r) / std::fabs (r));
    }
    return worst;
}

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float quietNan = std::numeric_limits<float>::quiet_NaN();
} // namespace

TEST (VoiceMathTest, FastFunctionsMatchTheLibraryToWithinAFewRoundings)
{
    // Float results carry a rounding of about 6e-8; the arguments are rounded to float first.
    const auto asFloat = [] (double x) { return (double)(float)x; };

    EXPECT_LT (worstRelativeError ([&] (double x) { return voicemath::exp2 ((float)x); },
                                   [&] (double x) { return std::exp2 (asFloat (x)); }, -40.0, 40.0),
               3.0e-7);
    EXPECT_LT (worstRelativeError ([&] (double x) { return voicemath::exp ((float)x); },
                                   [&] (double x) { return std::exp (asFloat (x)); }, -20.0, 20.0),
               6.0e-6); // the argument is scaled by log2 e in float first
    EXPECT_LT (worstRelativeError ([&] (double x) { return voicemath::tanh ((float)x); },
                                   [&] (double x) { return std::tanh (asFloat (x)); }, -20.0, 20.0),
               4.0e-7);
    // At x = 1e-6, log2 x is about -19.93, and times 0.42 that gives the -8.4 named in the bound's
    // comment.
    EXPECT_LT (worstRelativeError ([&] (double x) { return voicemath::pow ((float)x, 0.42f); },
                                   [&] (double x) { return std::pow (asFloat (x), 0.42); }, 1.0e-6, 1.0),
               1.0e-6); // the exponent y log2 x (down to -8.4 here) is rounded to float in between

    // log2 near 1 is near 0: compare absolutely there.
    double worstLog = 0.0;
    // x runs from 0.001 to 200 in steps of 0.001; log2 is near 0 around x = 1, where a relative
    // error would blow up.
    for (int i = 1; i <= 200000; ++i)
    {
        const float x = (float)i * 1.0e-3f;
        worstLog = std::max (worstLog, std::fabs ((double)voicemath::log2 (x) - std::log2 ((double)x)));
    }
    EXPECT_LT (worstLog, 1.0e-6);

    double worstTan = 0.0;
    for (int i = 1; i <= 100000; ++i)
    {
        // x stops at 0.49 pi, so tan stays finite and positive; only the ratio s/c is compared,
        // not s and c on their own.
        const double x = 0.49 * 3.141592653589793 * i / 100000.0;
        double s, c;
        voicemath::sinCosQuarter (x, s, c);
        worstTan = std::max (worstTan, std::fabs (s / c - std::tan (x)) / std::tan (x));
    }
    EXPECT_LT (worstTan, 1.0e-7);
}

TEST (VoiceMathTest, EdgeValuesFollowTheLibrary)
{
    EXPECT_EQ (voicemath::tanh (0.0f), 0.0f);
    EXPECT_EQ (voicemath::tanh (inf), 1.0f);
    EXPECT_EQ (voicemath::tanh (-inf), -1.0f);
    EXPECT_TRUE (std::isnan (voicemath::tanh (quietNan)));

    EXPECT_EQ (voicemath::exp2 (0.0f), 1.0f);
    EXPECT_EQ (voicemath::exp2 (3.0f), 8.0f);
    EXPECT_EQ (voicemath::exp2 (-inf), 0.0f);
    EXPECT_EQ (voicemath::exp2 (inf), inf);
    EXPECT_EQ (voicemath::exp2 (200.0f), inf);
    EXPECT_TRUE (std::isnan (voicemath::exp2 (quietNan)));

    EXPECT_EQ (voicemath::log2 (1.0f), 0.0f);
    EXPECT_EQ (voicemath::log2 (0.25f), -2.0f);
    // log2 follows the library at the domain's edges: zero gives minus infinity, and a negative
    // argument gives NaN.
    EXPECT_EQ (voicemath::log2 (0.0f), -inf);
    EXPECT_TRUE (std::isnan (voicemath::log2 (-1.0f)));
    EXPECT_EQ (voicemath::pow (0.0f, 0.42f), 0.0f);
    EXPECT_EQ (voicemath::pow (1.0f, 0.3f), 1.0f);
}

// The array forms must give exactly the one-value forms' bits, edge values and odd lengths
// included, so that a unit can move between the two without changing its sound.
TEST (VoiceMathTest, ArrayFormsMatchTheOneValueFormsBitForBit)
{
    // Signed zeros, values on both sides of 0.4, 43/44 and 125, subnormals, a value near the
    // smallest normal, one near the largest float, both infinities and a NaN.
    std::vector<float> in{0.0f,    -0.0f,  0.39999f, 0.4f,     -0.4f,  43.0f,  44.0f,    -44.0f,
                          124.9f,  125.0f, -125.0f,  -124.9f,  200.0f, 1e-40f, -1e-40f,  1.2e-38f,
                          3.4e38f, inf,    -inf,     quietNan, 1.0f,   0.25f,  1.41421f, 1.41422f};
    juce::Random random (7);

    // nextInt (16) - 6 picks scales from 2^-6 to 2^9, and multiplying by the centred uniform value
    // keeps magnitudes under 2^8; with the 24 fixed values this makes 1025 inputs.
    for (int i = 0; i < 1001; ++i) // an odd count, so the loops' remainders run too
        in.push_back ((random.nextFloat() - 0.5f) * (float)std::pow (2.0, random.nextInt (16) - 6));

    // memcmp compares bits, so 0 and -0 count as different; NaNs are accepted separately below
    // because their payloads may differ.
    const auto sameBits = [] (float a, float b) { return std::memcmp (&a, &b, sizeof a) == 0; };

    struct Form
    {
        const char* name;
        float (*one) (float);
        void (*many) (const float*, float*, int);
    };

    // The struct's pointer types choose the one-value and the array overload of each name.
    const Form forms[] = {{"exp2", voicemath::exp2, voicemath::exp2},
                          {"log2", voicemath::log2, voicemath::log2},
                          {"tanh", voicemath::tanh, voicemath::tanh}};

    for (const auto& form : forms)
    {
        std::vector<float> out (in.size());
        form.many (in.data(), out.data(), (int)in.size());

        for (size_t i = 0; i < in.size(); ++i)
        {
            const float expected = form.one (in[i]);
            EXPECT_TRUE (sameBits (out[i], expected) || (std::isnan (out[i]) && std::isnan (expected)))
                << form.name << " (" << in[i] << "): " << out[i] << " instead of " << expected;
        }

        // In place.
        auto inPlace = in;
        // Passing one buffer as both input and output must give the same bits as writing to a
        // separate output.
        form.many (inPlace.data(), inPlace.data(), (int)inPlace.size());
        EXPECT_EQ (std::memcmp (inPlace.data(), out.data(), out.size() * sizeof (float)), 0) << form.name;
    }
}

// The saturator's fast-range test in one comparison against its definition: the series' range or
// the exponential's argument in exp2's fast range.
TEST (VoiceMathTest, TanhRangeIsTheSeriesOrTheExponentialRange)
{
    // edge is where 2 log2 e |x| reaches 125, about 125 / 2.885 = 43.3, so 43 and 44 fall on
    // either side of it.
    const float edge = 125.0f / (2.0f * 1.44269504088896340736f);
    std::vector<float> values{0.0f,
                              -0.0f,
                              0.4f,
                              -0.4f,
                              std::nextafter (0.4f, 0.0f),
                              edge,
                              -edge,
                              std::nextafter (edge, 0.0f),
                              std::nextafter (edge, 100.0f),
                              43.0f,
                              44.0f,
                              1e-40f,
                              3.4e38f,
                              inf,
                              -inf,
                              quietNan,
                              -quietNan};
    juce::Random random (11);

    for (int i = 0; i < 2000; ++i)
        values.push_back ((random.nextFloat() - 0.5f) * (float)std::pow (2.0, random.nextInt (20) - 8));

    for (const float x : values)
    {
        // The bitwise | evaluates both sides and still yields a bool; for NaN, fabs (x) < 0.4 is
        // false, so the result rests on inExp2Range alone.
        const bool expected = (std::fabs (x) < 0.4f) |
                              voicemath::detail::inExp2Range (2.0f * 1.44269504088896340736f * std::fabs (x));
        EXPECT_EQ (voicemath::detail::inTanhRange (x), expected) << x;
    }
}

TEST (VoiceMathTest, OrderedClampGivesTheSameBitsAsClamp)
{
    const float values[] = {0.0f,  -0.0f,  2.999999f, 3.0f, 3.000001f, -3.0f,     -3.000001f, 1e-40f, -1e-40f,
                            1e30f, -1e30f, inf,       -inf, quietNan,  -quietNan, 0.5f,       -2.5f};
    // The bounds include equal ends, a -0 to 0 pair and infinite ends; the two forms must agree
    // bit for bit even on the sign of zero and on NaN.
    const float bounds[][2] = {{-3.0f, 3.0f},  {0.0f, 1.0f}, {-0.0f, 0.0f},
                               {0.01f, 0.99f}, {2.0f, 2.0f}, {-inf, inf}};

    for (const auto& b : bounds)
        for (const float v : values)
        {
            const float expected = voicemath::clamp (v, b[0], b[1]),
                        got = voicemath::clampOrdered (v, b[0], b[1]);
            EXPECT_EQ (0, std::memcmp (&expected, &got, sizeof got))
                << v << " held to [" << b[0] << ", " << b[1] << "]: " << got << " instead of " << expected;
        }
}
