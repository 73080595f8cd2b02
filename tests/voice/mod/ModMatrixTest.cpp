#include "voice/mod/ModMatrix.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cstring>

TEST (ModMatrixTest, EveryMatrixChoiceReachesItsSlot)
{
    // Source choices "---", "LFO 1", "LFO 2", "FILTER EG", "MOD EG", "VELOCITY", "AFTERTOUCH",
    // "MOD WHEEL", "KEY POS", "RANDOM", "MACRO 1".."MACRO 4", "EXPRESSION", "CHARACTER".
    const int sources[] = {0, 1, 2, 3, 4, 7, 8, 9, 11, 12, 14, 15, 16, 17, 10, 13};
    // Destination choices "---", "PITCH", "VCO1..3 PITCH", "VCO1..3 PW", "CUTOFF", "RESO", "AMP",
    // "PAN", "FM 2>1", "FM 3>1", "FM 3>2", "LFO1 DEPTH", "LFO2 DEPTH".
    const int dests[] = {0, 4, 1, 2, 3, 5, 6, 7, 14, 15, 16, 17, 26, 27, 28, 30, 31};

    ASSERT_EQ (kMatrixSrcMap.size(), std::size (sources));
    ASSERT_EQ (kMatrixDestMap.size(), std::size (dests));

    for (int s = 0; s < 16; ++s)
        EXPECT_EQ (ModRoute::fromMatrixRow ((float)s, 1.0f, 0.5f).sourceSlot, sources[s]) << "source " << s;

    for (int d = 0; d < 17; ++d)
        EXPECT_EQ (ModRoute::fromMatrixRow (1.0f, (float)d, 0.5f).destSlot, dests[d]) << "destination " << d;

    // The named slots agree with the tables.
    EXPECT_EQ (kMatrixSrcMap[5], ModSource::velocity);
    EXPECT_EQ (kMatrixDestMap[8], ModDest::cutoff);
}

TEST (ModMatrixTest, RowsMapToRoutes)
{
    struct Case
    {
        float source, destination, amount;
        ModRoute expected;
    };
    const Case cases[] = {
        {1.0f, 8.0f, -0.5f, {ModSource::lfo1, ModDest::cutoff, -0.5f, true}},
        {9.7f, 2.2f, 1.0f, {ModSource::noteRandom, ModDest::vco1Pitch, 1.0f, true}},  // truncated
        {0.0f, 8.0f, 0.9f, {ModSource::none, ModDest::cutoff, 0.9f, false}},          // source "---"
        {3.0f, 0.0f, 0.9f, {ModSource::filterEnv, ModDest::none, 0.9f, false}},       // destination "---"
        {3.0f, 9.0f, 0.0f, {ModSource::filterEnv, ModDest::resonance, 0.0f, true}},   // amount 0 stays on
        {25.0f, 40.0f, 0.3f, {ModSource::character, ModDest::lfo2Depth, 0.3f, true}}, // held to the tables
        {-4.0f, 8.0f, 0.3f, {ModSource::none, ModDest::cutoff, 0.3f, false}},
    };

    for (const auto& c : cases)
        EXPECT_TRUE (ModRoute::fromMatrixRow (c.source, c.destination, c.amount) == c.expected)
            << c.source << " -> " << c.destination;
}

TEST (ModMatrixTest, RoutesSumUnscaledIntoTheirDestinationsEverySample)
{
    ModMatrix matrix;
    matrix.setRoute (0, ModRoute::fromMatrixRow (10.0f, 8.0f, 0.5f));  // MACRO 1 -> CUTOFF
    matrix.setRoute (1, ModRoute::fromMatrixRow (11.0f, 8.0f, 0.5f));  // MACRO 2 -> CUTOFF
    matrix.setRoute (2, ModRoute::fromMatrixRow (1.0f, 15.0f, -1.0f)); // LFO 1 -> LFO1 DEPTH
    matrix.setRoute (3, ModRoute::fromMatrixRow (0.0f, 10.0f, 1.0f));  // disabled: "---" -> AMP

    matrix.sources[ModSource::macro1] = 1.0f;
    matrix.sources[ModSource::macro2] = 1.0f;
    matrix.sources[ModSource::lfo1] = 1.0f;
    matrix.sources[ModSource::none] = 1.0f; // even a stray source value must not reach AMP
    matrix.apply();

    EXPECT_EQ (matrix.dest (ModDest::cutoff), 1.0f); // two octaves
    EXPECT_EQ (matrix.dest (ModDest::lfo1Depth), -1.0f);
    EXPECT_EQ (matrix.dest (ModDest::amp), 0.0f);

    // The next sample starts from cleared destinations.
    matrix.sources[ModSource::macro2] = -0.5f;
    matrix.apply();
    EXPECT_EQ (matrix.dest (ModDest::cutoff), 0.25f);

    // A route that moves or is switched off leaves nothing behind in its old destination.
    matrix.setRoute (0, ModRoute::fromMatrixRow (10.0f, 9.0f, 0.5f)); // MACRO 1 -> RESO
    matrix.setRoute (2, ModRoute{});
    matrix.apply();
    EXPECT_EQ (matrix.dest (ModDest::cutoff), -0.25f);
    EXPECT_EQ (matrix.dest (ModDest::resonance), 0.5f);
    EXPECT_EQ (matrix.dest (ModDest::lfo1Depth), 0.0f);

    // Routes past the six matrix rows run as well.
    matrix.setRoute (15, {ModSource::macro1, ModDest::amp, 2.0f, true});
    matrix.apply();
    EXPECT_EQ (matrix.dest (ModDest::amp), 2.0f);
}

TEST (ModMatrixTest, ChunkFormGivesTheSameBitsAsApplyPerSample)
{
    // Routes that share destinations (summing order matters for the bits), mix per-sample and
    // held sources, include a disabled route and one straight from a held source; the first
    // route into VCO1's pitch and the only one into VCO2's give -0 where their source is 0 (the
    // chunk form adds that term to 0 as apply() does: +0), the first from a per-sample source,
    // the other from a held one.
    const ModRoute routes[] = {
        {ModSource::lfo2, ModDest::vco1Pitch, -0.8f, true},
        {ModSource::aftertouch, ModDest::vco2Pitch, -0.6f, true},
        {ModSource::lfo1, ModDest::cutoff, 0.37f, true},
        {ModSource::filterEnv, ModDest::cutoff, -1.3f, true},
        {ModSource::velocity, ModDest::cutoff, 0.71f, true},
        {ModSource::lfo2, ModDest::pitch, 2.9f, true},
        {ModSource::modEnv, ModDest::pan, 0.2f, false},
        {ModSource::modWheel, ModDest::resonance, 0.45f, true},
        {ModSource::lfo1, ModDest::resonance, 1.0e-3f, true},
    };

    ModMatrix chunk;

    // A stretch shorter than a row, and a whole row (the loops of fixed length).
    for (const int n : {29, 32})
    {
        SCOPED_TRACE (n);
        constexpr int rowLength = 32;
        float rows[4][rowLength];
        juce::Random random (42);

        for (auto& row : rows)
            for (auto& v : row)
                v = random.nextFloat() * 2.0f - 1.0f;

        rows[1][3] = 0.0f; // LFO 2

        ModMatrix perSample;

        for (int r = 0; r < (int)std::size (routes); ++r)
        {
            perSample.setRoute (r, routes[r]);
            chunk.setRoute (r, routes[r]);
        }

        for (auto* m : {&perSample, &chunk})
        {
            m->sources[ModSource::velocity] = 0.83f;
            m->sources[ModSource::modWheel] = -0.4f;
        }

        const int perSampleSources[] = {ModSource::lfo1, ModSource::lfo2, ModSource::filterEnv,
                                        ModSource::modEnv};
        float expected[ModDest::count][rowLength]{};

        for (int i = 0; i < n; ++i)
        {
            for (int s = 0; s < 4; ++s)
                perSample.sources[(size_t)perSampleSources[s]] = rows[s][i];

            perSample.apply();

            for (int d = 0; d < ModDest::count; ++d)
                expected[d][i] = perSample.dest (d);
        }

        std::array<const float*, ModSource::count> values{};

        for (int s = 0; s < 4; ++s)
            values[(size_t)perSampleSources[s]] = rows[s];

        float out[ModDest::count][rowLength]{};
        chunk.applyChunk (values, out, n);

        for (const int d : {ModDest::cutoff, ModDest::pitch, ModDest::resonance, ModDest::pan,
                            ModDest::vco1Pitch, ModDest::vco2Pitch})
        {
            EXPECT_EQ (0, std::memcmp (expected[d], out[d], (size_t)n * sizeof (float)))
                << "destination " << d;
            EXPECT_EQ (perSample.dest (d), chunk.dest (d)) << "destination " << d << " after the chunk";
        }
    }

    // The rows written are those of the enabled routes' destinations (the pan's route is off).
    for (const int d :
         {ModDest::cutoff, ModDest::pitch, ModDest::resonance, ModDest::vco1Pitch, ModDest::vco2Pitch})
        EXPECT_TRUE (chunk.writes (d)) << "destination " << d;

    for (const int d : {(int)ModDest::pan, (int)ModDest::amp, (int)ModDest::none, -1, (int)ModDest::count})
        EXPECT_FALSE (chunk.writes (d)) << "destination " << d;
}
