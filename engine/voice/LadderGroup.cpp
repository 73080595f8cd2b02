#include "engine/voice/LadderGroup.h"

#include <cstddef>
#include <cstdint>

// The lane arrays of one run: the chunks' per-sample values sample-major and lane-minor, the
// states and the filters' own values one per lane. The loops over the lanes are plain loops the
// compiler vectorises: every choice of the one-filter code becomes a select between both sides,
// and every load is taken before the selects (a load under a choice keeps a loop from
// vectorising). Each lane does the operations of its filter's own loops in their order, so the
// bits are those of that filter's block form. Lanes without a filter run on zeros.
template <std::size_t W> struct LadderGroup::Lanes
{
    static constexpr int L = (int)W;

    float in1[chunkSize][W], uClean[chunkSize][W], kClean[chunkSize][W], in2[chunkSize][W];
    float kCharacter[chunkSize][W], g1[chunkSize][W], g2[chunkSize][W];
    float characterGain[chunkSize][W], averageAmount[chunkSize][W];
    std::int32_t averageOn[chunkSize][W];
    float out[chunkSize][W], saturated[chunkSize][W];

    // DualFilter's ladders and low average.
    float clean[4][W], character[4][W], lastOutput[W], average[W], cleanGain[W], ch[W];

    // PostFilterStages' states and values.
    float warmLow[W], warmShelf[W], colourLow[W], colourMid[W], colourHigh[W];
    float warmLowCoefficient[W], warmShelfCoefficient[W];
    float colourLowCoefficient[W], colourMidCoefficient[W], colourHighCoefficient[W];
    float warmth[W], warmGain[W], invWarmGain[W], colour[W];
    std::int32_t warm[W], coloured[W];

    void load (int l, const DualFilter& f, const DualFilter::Chunk& c, int n) noexcept
    {
        const bool averaging = f.clampedCharacter > 0.05f;

        for (int i = 0; i < n; ++i)
        {
            in1[i][l] = c.in1[i];
            uClean[i][l] = c.uClean[i];
            kClean[i][l] = c.kClean[i];
            in2[i][l] = c.in2[i];
            kCharacter[i][l] = c.kCharacter[i];
            g1[i][l] = c.g1[i];
            g2[i][l] = c.g2[i];
            characterGain[i][l] = c.characterGain[i];
            averageAmount[i][l] = c.averageAmount[i];
            averageOn[i][l] = c.resonance[i] > 0.1f && averaging ? 1 : 0;
        }

        for (int j = 0; j < 4; ++j)
        {
            clean[j][l] = f.ladderClean.s[j];
            character[j][l] = f.ladderCharacter.s[j];
        }

        lastOutput[l] = f.ladderCharacter.lastOutput;
        average[l] = f.lowAverage;
        cleanGain[l] = f.cleanGain;
        ch[l] = f.clampedCharacter;

        const auto& p = f.post;
        warmLow[l] = p.warmLow;
        warmShelf[l] = p.warmShelf;
        colourLow[l] = p.colourLow;
        colourMid[l] = p.colourMid;
        colourHigh[l] = p.colourHigh;
        warmLowCoefficient[l] = p.warmLowCoefficient;
        warmShelfCoefficient[l] = p.warmShelfCoefficient;
        colourLowCoefficient[l] = p.colourLowCoefficient;
        colourMidCoefficient[l] = p.colourMidCoefficient;
        colourHighCoefficient[l] = p.colourHighCoefficient;
        warmth[l] = p.warmth;
        warmGain[l] = p.warmGain;
        invWarmGain[l] = p.invWarmGain;
        colour[l] = p.colour;
        warm[l] = p.hasWarmStage() ? 1 : 0;
        coloured[l] = p.colour > 0.001f ? 1 : 0;
    }

    void clear (int l, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            in1[i][l] = uClean[i][l] = kClean[i][l] = in2[i][l] = kCharacter[i][l] = 0.0f;
            g1[i][l] = g2[i][l] = characterGain[i][l] = averageAmount[i][l] = 0.0f;
            averageOn[i][l] = 0;
        }

        for (int j = 0; j < 4; ++j)
            clean[j][l] = character[j][l] = 0.0f;

        lastOutput[l] = average[l] = cleanGain[l] = ch[l] = 0.0f;
        warmLow[l] = warmShelf[l] = colourLow[l] = colourMid[l] = colourHigh[l] = 0.0f;
        warmLowCoefficient[l] = warmShelfCoefficient[l] = 0.0f;
        colourLowCoefficient[l] = colourMidCoefficient[l] = colourHighCoefficient[l] = 0.0f;
        warmth[l] = warmGain[l] = invWarmGain[l] = colour[l] = 0.0f;
        warm[l] = coloured[l] = 0;
    }

    void store (int l, DualFilter& f, float* y, int n) const noexcept
    {
        for (int j = 0; j < 4; ++j)
        {
            f.ladderClean.s[j] = clean[j][l];
            f.ladderCharacter.s[j] = character[j][l];
        }

        f.ladderCharacter.lastOutput = lastOutput[l];
        f.lowAverage = average[l];

        auto& p = f.post;
        p.warmLow = warmLow[l];
        p.warmShelf = warmShelf[l];

        if (coloured[l] != 0)
        {
            p.colourLow = colourLow[l];
            p.colourMid = colourMid[l];
            p.colourHigh = colourHigh[l];
        }

        for (int i = 0; i < n; ++i)
            y[i] = out[i][l];
    }

    // One lane of a ladder's four one-pole stages (DualFilter's Ladder::run()), from input u.
    static float runPoles (float (&poles)[4][W], int l, float g, float u) noexcept
    {
        for (int j = 0; j < 4; ++j)
        {
            const float v = g * (u - poles[j][l]);
            const float o = poles[j][l] + v;
            poles[j][l] = o + v;
            u = o;
        }

        return u;
    }

    // DualFilter::runLaddersChunk() with the warm stage's states (PostFilterStages::warmStates()),
    // one sample of every lane. tanhOf is the saturator of the feedback loops. Without feedback1
    // (feedback2) no lane's clean (character) ladder has feedback in the chunk, and the choice
    // that would skip its saturator is left out.
    template <bool feedback1, bool feedback2, typename Tanh> void ladderSample (int i, Tanh tanhOf) noexcept
    {
        for (int l = 0; l < L; ++l)
        {
            float u = uClean[i][l];

            if constexpr (feedback1)
            {
                const float k1 = kClean[i][l], fedBack = tanhOf (in1[i][l] - k1 * clean[3][l]);
                u = k1 == 0.0f ? u : fedBack;
            }

            u = runPoles (clean, l, g1[i][l], u);
            const float outClean = cleanGain[l] * u;

            u = in2[i][l];

            if constexpr (feedback2)
            {
                const float k2 = kCharacter[i][l], fedBack = u - tanhOf (k2 * lastOutput[l]);
                u = k2 == 0.0f ? u : fedBack;
            }

            u = runPoles (character, l, g2[i][l], u);

            lastOutput[l] = u;
            float outCharacter = characterGain[i][l] * u;

            const bool averaged = averageOn[i][l] != 0;
            const float lastAverage = average[l], amount = averageAmount[i][l];
            const float movedAverage = lastAverage + 0.002f * (outCharacter - lastAverage);
            outCharacter = averaged ? outCharacter + movedAverage * amount : outCharacter;
            average[l] = averaged ? movedAverage : lastAverage;

            const float y = (1.0f - ch[l]) * outClean + ch[l] * outCharacter;

            const bool warmed = warm[l] != 0;
            const float lastLow = warmLow[l], lastShelf = warmShelf[l], w = warmth[l];
            const float low = lastLow + warmLowCoefficient[l] * (y - lastLow);
            const float y1 = y - w * low;
            const float shelf = lastShelf + warmShelfCoefficient[l] * (y1 - lastShelf);
            warmLow[l] = warmed ? low : lastLow;
            warmShelf[l] = warmed ? shelf : lastShelf;
            out[i][l] = warmed ? y1 + 0.48f * w * (y1 - shelf) : y;
        }
    }

    template <bool feedback1, bool feedback2> ORVANE_TARGET_CLONES void ladders (int n) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            // The saturators' arguments are known before the sample runs: where every one is in
            // the fast range of tanh, its branch-free core gives its bits; otherwise the one-value
            // form runs.
            std::int32_t outOfRange[W];

            // (Unrolled before the vectoriser sees them, this loop and the colour stage's would
            // stay scalar.)
#pragma GCC unroll 1
            for (int l = 0; l < L; ++l)
            {
                const bool inRange1 =
                    !feedback1 || voicemath::detail::inTanhRange (in1[i][l] - kClean[i][l] * clean[3][l]);
                const bool inRange2 =
                    !feedback2 || voicemath::detail::inTanhRange (kCharacter[i][l] * lastOutput[l]);
                outOfRange[l] = inRange1 & inRange2 ? 0 : 1;
            }

            std::int32_t anyOutOfRange = 0;

            for (int l = 0; l < L; ++l)
                anyOutOfRange |= outOfRange[l];

            if (anyOutOfRange == 0)
                ladderSample<feedback1, feedback2> (i,
                                                    [] (float x) { return voicemath::detail::tanhCore (x); });
            else
                ladderSample<feedback1, feedback2> (i, [] (float x) { return voicemath::tanh (x); });
        }
    }

    void ladders (int n) noexcept
    {
        int feedback1 = 0, feedback2 = 0;

        for (int i = 0; i < n; ++i)
            for (int l = 0; l < L; ++l)
            {
                feedback1 += kClean[i][l] != 0.0f ? 1 : 0;
                feedback2 += kCharacter[i][l] != 0.0f ? 1 : 0;
            }

        if (feedback1 > 0)
        {
            if (feedback2 > 0)
                ladders<true, true> (n);
            else
                ladders<true, false> (n);
        }
        else
        {
            if (feedback2 > 0)
                ladders<false, true> (n);
            else
                ladders<false, false> (n);
        }
    }

    // PostFilterStages::finishChunk() for every lane: the saturators over all values at once (the
    // array form of tanh gives every value the one-value form's bits), the colour stage's states
    // sample by sample across the lanes.
    void post (int n) noexcept
    {
        float* const flat = &saturated[0][0];
        const int values = n * L;
        int anyWarm = 0, anyColour = 0;

        for (int l = 0; l < L; ++l)
        {
            anyWarm += warm[l];
            anyColour += coloured[l];
        }

        if (anyWarm > 0)
        {
            for (int i = 0; i < n; ++i)
                for (int l = 0; l < L; ++l)
                    saturated[i][l] = warmGain[l] * out[i][l];

            voicemath::tanh (flat, flat, values);

            for (int i = 0; i < n; ++i)
                for (int l = 0; l < L; ++l)
                {
                    const float b = out[i][l], w = warmth[l], s = saturated[i][l];
                    const float y2 = b + w * (s * invWarmGain[l] - b);
                    out[i][l] = warm[l] != 0 ? (1.0f + 0.78f * w) * y2 : b;
                }
        }

        if (anyColour > 0)
        {
            for (int i = 0; i < n; ++i)
            {
#pragma GCC unroll 1
                for (int l = 0; l < L; ++l)
                {
                    const bool on = coloured[l] != 0;
                    const float v = out[i][l], c = colour[l];
                    const float lastLow = colourLow[l], lastMid = colourMid[l], lastHigh = colourHigh[l];
                    const float low = lastLow + colourLowCoefficient[l] * (v - lastLow);
                    const float y1 = v + 0.14f * c * low;
                    const float mid = lastMid + colourMidCoefficient[l] * (y1 - lastMid);
                    const float high = lastHigh + colourHighCoefficient[l] * (y1 - lastHigh);
                    colourLow[l] = low; // kept only where the stage is on (see store())
                    colourMid[l] = mid;
                    colourHigh[l] = high;
                    out[i][l] = on ? y1 : v;
                    saturated[i][l] = 2.5f * (high - mid);
                }
            }

            voicemath::tanh (flat, flat, values);

            for (int i = 0; i < n; ++i)
                for (int l = 0; l < L; ++l)
                {
                    const float v = out[i][l], s = saturated[i][l];
                    out[i][l] = coloured[l] != 0 ? v + 0.4f * colour[l] * s : v;
                }
        }
    }
};

bool LadderGroup::add (DualFilter& filter, const float* x, const float* cutoffMod, const float* resonanceMod,
                       const float* env, float* out, int n) noexcept
{
    if (filter.type != DualFilter::lp24 || filter.routing == 1 || n < 1 || n > chunkSize ||
        (count > 0 && n != length))
        return false;

    auto& m = members[(size_t)count];
    filter.controlChunk (cutoffMod, resonanceMod, env, m.chunk, n);
    filter.coefficientsChunk (m.chunk, n);
    filter.driveChunk (x, m.chunk, n);
    m.saved = filter.saveStates();
    m.filter = &filter;
    m.out = out;
    length = n;
    ++count;
    return true;
}

void LadderGroup::run() noexcept
{
    if (count == 0)
        return;

    // Lanes without a filter cost as much as those with one: up to a quarter of a group, the
    // filters run their own loops, up to half a group in half as many lanes.
    if (count <= lanes / 4)
        for (int l = 0; l < count; ++l)
        {
            auto& m = members[(size_t)l];
            m.filter->runPreparedChunk (m.chunk, m.saved, m.out, length);
        }
    else if (count <= lanes / 2)
        runLanes<lanes / 2>();
    else
        runLanes<lanes>();

    count = 0;
}

template <std::size_t W> void LadderGroup::runLanes() noexcept
{
    const int n = length;
    Lanes<W> lanesOfRun;

    for (int l = 0; l < (int)W; ++l)
    {
        if (l < count)
            lanesOfRun.load (l, *members[(size_t)l].filter, members[(size_t)l].chunk, n);
        else
            lanesOfRun.clear (l, n);
    }

    lanesOfRun.ladders (n);
    lanesOfRun.post (n);

    for (int l = 0; l < count; ++l)
    {
        auto& m = members[(size_t)l];
        lanesOfRun.store (l, *m.filter, m.out, n);
        m.filter->guardChunk (m.chunk, m.saved, m.out, n);
    }
}
