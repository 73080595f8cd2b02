#include "effects/units/HalfBandOversampler.h"
#include "UnitSignals.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>

using namespace unit_signals;

namespace
{
std::unique_ptr<juce::dsp::Oversampling<float>> frameworkOversampler (int factor, int maxBlock)
{
    using Filter = juce::dsp::Oversampling<float>;
    auto o = std::make_unique<Filter> (2);
    o->clearOversamplingStages();
    o->setUsingIntegerLatency (true);
    o->addOversamplingStage (Filter::filterHalfBandPolyphaseIIR, 0.05f, -90.0f, 0.06f, -75.0f);
    if (factor == 4)
        o->addOversamplingStage (Filter::filterHalfBandPolyphaseIIR, 0.10f, -80.0f, 0.12f, -65.0f);
    o->initProcessing ((size_t)maxBlock);
    o->reset();
    return o;
}

bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof a) == 0;
}
} // namespace

// The vector form must reproduce the framework's oversampler bit for bit: both directions, the
// state flush after every block (tiny and NaN states), the fraction delay, odd block lengths,
// a raised-rate stage that writes non-finite values, and a reset mid-stream.
TEST (HalfBandOversamplerTest, MatchesTheFrameworkOversamplerBitForBit)
{
    constexpr int maxBlock = 64;
    for (const int factor : {2, 4})
    {
        SCOPED_TRACE (factor);
        auto reference = frameworkOversampler (factor, maxBlock);
        HalfBandOversampler fast;
        fast.prepare (factor, maxBlock);
        ASSERT_EQ (fast.getLatencyInSamples(), reference->getLatencyInSamples());

        // A raised-rate stage that saturates, and now and then writes inf or NaN.
        auto shape = [] (float x, int i, int block)
        {
            if (block == 5 && i == 3)
                return std::numeric_limits<float>::infinity();
            if (block == 9 && i == 1)
                return std::numeric_limits<float>::quiet_NaN();
            return std::tanh (3.0f * x);
        };

        const int lengths[] = {1, 7, 64, 33, 2, 64, 17, 5, 64, 31, 64, 3, 64, 64, 11};
        juce::Random random (7);
        int block = 0, mismatches = 0;
        for (const int n : lengths)
        {
            // Loud noise, then near-silence that leaves the states at the flush threshold.
            const float level = block < 10 ? 0.8f : 3e-9f;
            Buffer l ((size_t)n), r ((size_t)n);
            for (int i = 0; i < n; ++i)
            {
                l[(size_t)i] = level * (2.0f * random.nextFloat() - 1.0f);
                r[(size_t)i] = level * (2.0f * random.nextFloat() - 1.0f);
            }
            Buffer refL = l, refR = r;

            float* channels[2] = {refL.data(), refR.data()};
            juce::dsp::AudioBlock<float> refBlock (channels, 2, (size_t)n);
            auto up = reference->processSamplesUp (refBlock);
            ASSERT_EQ ((int)up.getNumSamples(), factor * n);
            fast.processUp (l.data(), r.data(), n);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < factor * n; ++i)
                {
                    float& a = up.getChannelPointer ((size_t)ch)[i];
                    float& b = fast.getRaised (ch)[i];
                    mismatches += sameBits (a, b) ? 0 : 1;
                    a = b = shape (a, i, block);
                }
            reference->processSamplesDown (refBlock);
            fast.processDown (l.data(), r.data(), n);
            for (int i = 0; i < n; ++i)
                mismatches += (sameBits (l[(size_t)i], refL[(size_t)i]) ? 0 : 1) +
                              (sameBits (r[(size_t)i], refR[(size_t)i]) ? 0 : 1);

            if (++block == 12)
            {
                reference->reset();
                fast.reset();
            }
        }
        EXPECT_EQ (mismatches, 0);
    }
}
