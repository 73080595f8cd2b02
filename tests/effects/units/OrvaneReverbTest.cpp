#include "effects/units/OrvaneReverb.h"

#include "support/RealtimeProbe.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr double reverbRate = 48000.0;
constexpr int blockSize = 512;

OrvaneReverb::Parameters switchedOn()
{
    OrvaneReverb::Parameters parameters;
    parameters.on = 1.0f;
    return parameters;
}

struct Block
{
    std::vector<float> left, right;

    explicit Block (int samples = blockSize)
        : left ((size_t)samples)
        , right ((size_t)samples)
    {
    }

    void fillNoise (juce::Random& random, float level)
    {
        for (size_t i = 0; i < left.size(); ++i)
        {
            left[i] = level * (random.nextFloat() * 2.0f - 1.0f);
            right[i] = level * (random.nextFloat() * 2.0f - 1.0f);
        }
    }
    void silence()
    {
        std::fill (left.begin(), left.end(), 0.0f);
        std::fill (right.begin(), right.end(), 0.0f);
    }
    void run (OrvaneReverb& reverb) { reverb.process (left.data(), right.data(), (int)left.size()); }
    float peak() const
    {
        float p = 0.0f;
        for (size_t i = 0; i < left.size(); ++i)
            p = std::max ({p, std::abs (left[i]), std::abs (right[i])});
        return p;
    }
};
} // namespace

// The parameter rows' clamps and mode mappings as they reach the engine.
TEST (OrvaneReverbTest, ParametersReachTheEngine)
{
    struct Case
    {
        const char* name;
        float mode, diffusion, damping, lowCut, modDepth, shimmer, shimmerPitch;
        int pattern;
        float engineDiffusion, engineDamping, engineLowCut, engineModDepth, shimmerAmount, ratio;
    };
    const Case cases[] = {
        {"defaults", 0, 0.5f, 12000, 80, 1, 0.5f, 1, 0, 0.0f, 12000, 80, 0.0f, 0.0f, 2.0f},
        {"shimmer, diffusion 0.8, damping 16000", 5, 0.8f, 16000, 80, 1, 0.7f, 1, 0, 1.0f, 20000, 80, 0.0f,
         0.7f, 2.0f},
        {"shimmer two octaves up", 5, 0.5f, 12000, 80, 1, 0.5f, 0, 0, 0.4f, 16200, 80, 0.0f, 0.5f, 4.0f},
        {"shimmer octave down, low damping", 5, 0.5f, 1400, 80, 1, 0.5f, 2, 0, 0.4f, 2000, 80, 0.0f, 0.5f,
         0.5f},
        {"locut 800, damping 1500", 2, 0.5f, 1500, 800, 1, 0.5f, 1, 2, 0.0f, 2000, 500, 0.0f, 0.0f, 2.0f},
        {"mod depth 10, pitch out of range", 4, 0.0f, 12000, 80, 10, 0.5f, 9, 4, -1.0f, 12000, 80, 1.0f, 0.0f,
         0.5f},
        {"mode 7 plays Hall without shimmer", 7, 0.5f, 12000, 80, 0, 1.0f, 1, 0, 0.0f, 12000, 80, -0.25f,
         0.0f, 2.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        OrvaneReverb reverb;
        reverb.prepare (reverbRate, blockSize);
        auto parameters = switchedOn();
        parameters.mode = c.mode;
        parameters.diffusion = c.diffusion;
        parameters.dampingHz = c.damping;
        parameters.lowCutHz = c.lowCut;
        parameters.modDepth = c.modDepth;
        parameters.shimmer = c.shimmer;
        parameters.shimmerPitch = c.shimmerPitch;
        reverb.applyParameters (parameters);

        const auto& engine = reverb.engine;
        EXPECT_EQ (engine.pattern, c.pattern);
        EXPECT_FLOAT_EQ (engine.diffusion, c.engineDiffusion);
        EXPECT_FLOAT_EQ (engine.dampingHz, c.engineDamping);
        EXPECT_FLOAT_EQ (engine.lowCutHz, c.engineLowCut);
        EXPECT_FLOAT_EQ (engine.modDepth, c.engineModDepth);
        EXPECT_FLOAT_EQ (engine.shimmerAmount, c.shimmerAmount);
        EXPECT_FLOAT_EQ (engine.shimmerRatio, c.ratio);
        const double corner = std::min (0.42 * reverbRate / std::max (c.ratio, 1.0f), 18000.0);
        EXPECT_NEAR (engine.shimmerLowpassCoef, 1.0 - std::exp (-2.0 * 3.14159265358979 * corner / reverbRate),
                     1e-6);
    }

    // Two octaves up: the shimmer low-pass corner lies at 0.105 of the rate.
    OrvaneReverb reverb;
    reverb.prepare (reverbRate, blockSize);
    reverb.setMode (OrvaneReverb::modeShimmer);
    reverb.setShimmerPitch (0.0f);
    EXPECT_NEAR (reverb.engine.shimmerLowpassCoef, 1.0 - std::exp (-2.0 * 3.14159265358979 * 5040.0 / reverbRate),
                 1e-6);
}

// At full ducking a loud input leaves only the dry signal at its level in the reverb's mix; with
// no ducking no envelope is followed at all.
TEST (OrvaneReverbTest, DuckingAtFullDepth)
{
    OrvaneReverb reverb;
    auto parameters = switchedOn();
    parameters.duck = 1.0f;
    parameters.mix = 0.3f;
    reverb.applyParameters (parameters);
    reverb.prepare (reverbRate, blockSize);

    Block block;
    for (int n = 0; n < 40; ++n)
    {
        for (size_t i = 0; i < block.left.size(); ++i)
        {
            const auto t = (double)(n * blockSize + (int)i) / reverbRate;
            block.left[i] = 0.5f * (float)std::sin (2.0 * 3.14159265358979 * 200.0 * t);
            block.right[i] = -block.left[i];
        }
        const Block dry = block;
        block.run (reverb);
        if (n < 2)
            continue;
        for (size_t i = 0; i < block.left.size(); ++i)
        {
            ASSERT_NEAR (block.left[i], 0.7f * dry.left[i], 1e-6f);
            ASSERT_NEAR (block.right[i], 0.7f * dry.right[i], 1e-6f);
        }
    }
    EXPECT_GE (reverb.getDuckEnvelope(), 1.0f / 6.0f);

    parameters.duck = 0.0f;
    reverb.applyParameters (parameters);
    reverb.reset();
    block.run (reverb);
    EXPECT_EQ (reverb.getDuckEnvelope(), 0.0f);
}

// The ducking follows the sanitised input: a bad sample neither sticks in the envelope nor
// reaches the output.
TEST (OrvaneReverbTest, DuckingIgnoresNonFiniteInput)
{
    OrvaneReverb reverb;
    auto parameters = switchedOn();
    parameters.duck = 0.5f;
    reverb.applyParameters (parameters);
    reverb.prepare (reverbRate, blockSize);

    juce::Random random (3);
    Block block;
    for (int n = 0; n < 20; ++n)
    {
        block.fillNoise (random, 0.5f);
        if (n == 5)
        {
            block.left[10] = std::numeric_limits<float>::quiet_NaN();
            block.right[11] = std::numeric_limits<float>::infinity();
        }
        block.run (reverb);
        for (size_t i = 0; i < block.left.size(); ++i)
            ASSERT_TRUE (std::isfinite (block.left[i]) && std::isfinite (block.right[i])) << "block " << n;
    }
    EXPECT_TRUE (std::isfinite (reverb.getDuckEnvelope()));
    EXPECT_GT (reverb.getDuckEnvelope(), 0.1f);
}

// Switched off, the dry signal passes at once while the engine drains in the background; the
// tail ends after at least 2 s and 0.25 s of silence, and switching on before that resumes it.
TEST (OrvaneReverbTest, SwitchOffDrainsTheTail)
{
    const auto playThenSwitchOff = [] (OrvaneReverb& reverb, OrvaneReverb::Parameters parameters)
    {
        reverb.applyParameters (parameters);
        reverb.prepare (reverbRate, 256); // blocks longer than this run in chunks
        juce::Random random (5);
        Block block;
        for (int n = 0; n < 50; ++n)
        {
            block.fillNoise (random, 0.5f);
            block.run (reverb);
        }
        parameters.on = 0.0f;
        reverb.applyParameters (parameters);
        block.fillNoise (random, 0.5f);
        const Block dry = block;
        block.run (reverb);
        EXPECT_EQ (block.left, dry.left);
        EXPECT_EQ (block.right, dry.right);
        EXPECT_TRUE (reverb.isTailActive());
    };

    // A short reverb drains to silence, then starts from silence.
    {
        OrvaneReverb reverb;
        auto parameters = switchedOn();
        parameters.decay = 0.3f;
        playThenSwitchOff (reverb, parameters);
        Block block;
        int drained = blockSize;
        while (reverb.isTailActive() && drained < (int)(12 * reverbRate))
        {
            block.silence();
            block.run (reverb);
            EXPECT_EQ (block.peak(), 0.0f);
            drained += blockSize;
        }
        EXPECT_GE (drained, (int)(2.0 * reverbRate));
        EXPECT_LT (drained, (int)(6.0 * reverbRate));

        parameters.on = 1.0f;
        reverb.applyParameters (parameters);
        block.silence();
        block.run (reverb);
        EXPECT_EQ (block.peak(), 0.0f);
    }

    // Switched on again within the tail, the reverberation is still there.
    {
        OrvaneReverb reverb;
        auto parameters = switchedOn();
        parameters.decay = 2.0f;
        playThenSwitchOff (reverb, parameters);
        parameters.on = 1.0f;
        reverb.applyParameters (parameters);
        Block block;
        block.silence();
        block.run (reverb);
        EXPECT_GT (block.peak(), 1e-3f);
    }

    // A tail that never falls silent still ends after 10 s.
    {
        OrvaneReverb reverb;
        auto parameters = switchedOn();
        parameters.mode = (float)OrvaneReverb::modeChamber;
        parameters.decay = 50.0f;
        parameters.size = 5.0f;
        playThenSwitchOff (reverb, parameters);
        Block block;
        int drained = blockSize;
        while (reverb.isTailActive() && drained < (int)(12 * reverbRate))
        {
            block.silence();
            block.run (reverb);
            drained += blockSize;
        }
        EXPECT_FALSE (reverb.isTailActive());
        EXPECT_GE (drained, (int)(10.0 * reverbRate));
        EXPECT_LT (drained, (int)(10.0 * reverbRate) + blockSize);
    }
}

// The slot never runs an engine that was not prepared.
TEST (OrvaneReverbTest, UnpreparedUnitLeavesTheSignalAlone)
{
    OrvaneReverb reverb;
    auto parameters = switchedOn();
    parameters.duck = 0.5f;
    reverb.applyParameters (parameters);
    juce::Random random (7);
    Block block;
    block.fillNoise (random, 0.5f);
    const Block dry = block;
    block.run (reverb);
    EXPECT_EQ (block.left, dry.left);
    EXPECT_FALSE (reverb.isPrepared());
}

// Shimmer with ducking, a pattern change, long blocks cut into chunks and the drain neither
// allocate nor lock.
TEST (OrvaneReverbTest, ProcessingNeitherAllocatesNorLocks)
{
    OrvaneReverb reverb;
    auto parameters = switchedOn();
    parameters.mode = (float)OrvaneReverb::modeShimmer;
    parameters.duck = 0.5f;
    reverb.applyParameters (parameters);
    reverb.prepare (192000.0, 256);

    juce::Random random (9);
    Block block (1024);
    block.fillNoise (random, 0.8f);
    block.run (reverb);

    RealtimeProbe::Counts counts;
    {
        RealtimeProbe::Scope probe;
        for (int n = 0; n < 8; ++n)
        {
            if (n == 2)
            {
                parameters.mode = (float)OrvaneReverb::modeSpring;
                reverb.applyParameters (parameters);
            }
            if (n == 5)
            {
                parameters.on = 0.0f;
                reverb.applyParameters (parameters);
            }
            block.run (reverb);
        }
        reverb.reset();
        counts = probe.counts();
    }
    EXPECT_EQ (counts.allocations, 0);
    EXPECT_EQ (counts.frees, 0);
    EXPECT_EQ (counts.foreignLocks, 0);
}
