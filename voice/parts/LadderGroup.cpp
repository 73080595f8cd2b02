#include "voice/parts/LadderGroup.h"
#include "voice/parts/FilterSteps.h"

#include <cstddef>
#include <cstdint>

#include <xmmintrin.h>

// The lane arrays of one run: the chunks' per-sample values sample-major and lane-minor, the
// states and the filters' own values one per lane. The loops over the lanes are plain loops the
// compiler vectorises: every choice of the one-filter code becomes a select between both sides,
// and every load is taken before the selects (a load under a choice keeps a loop from
// vectorising). Each lane does the operations of its filter's own loops in their order, so the
// bits are those of that filter's block form. Lanes without a filter run on zeros.
template <std::size_t W> struct LadderGroup::Lanes
{
    static constexpr int L = (int)W;

    float in1[chunkSize][W], uClean[chunkSize][W], kClean[chunkSize][W], in2[chunkSize][W],
        resonance[chunkSize][W];
    float kCharacter[chunkSize][W], g1[chunkSize][W], g2[chunkSize][W];
    float characterGain[chunkSize][W], averageAmount[chunkSize][W];
    std::int32_t averageOn[chunkSize][W];
    float out[chunkSize][W], saturated[chunkSize][W];
    float cleanOutput[chunkSize][W]; // the serial routing's clean ladder outputs

    // The state-variable types' damping and 1 / denominator, the vowel filter's second band's,
    // its second formant's level and its output gain.
    float k[chunkSize][W], a[chunkSize][W], aBand2[chunkSize][W], a2[chunkSize][W], gain[chunkSize][W];

    // DualFilter's ladders and low average, and the serial routing's drive.
    float clean[4][W], character[4][W], lastOutput[W], average[W], cleanGain[W], ch[W];
    float cleanResonanceScale[W], characterResonanceScale[W];
    float serialFactor[W];
    std::int32_t serialDriven[W];

    // The state-variable section (the vowel filter's first band) and the vowel filter's second.
    float ic1[W], ic2[W], band2Ic1[W], band2Ic2[W];

    // PostFilterStages' states and values.
    float warmLow[W], warmShelf[W], colourLow[W], colourMid[W], colourHigh[W];
    float warmLowCoefficient[W], warmShelfCoefficient[W];
    float colourLowCoefficient[W], colourMidCoefficient[W], colourHighCoefficient[W];
    float warmth[W], warmGain[W], invWarmGain[W], colour[W];
    std::int32_t warm[W], coloured[W];

    // The filter's states and own values into lane l (its per-sample values go in with
    // loadSamples()).
    void load (int l, const DualFilter& f, Kind kind) noexcept
    {
        const auto& settings = f.getSettings();
        const auto& states = f.getStates();
        const float mixCharacter = settings.clampedCharacter;

        loadPost (l, states.post);

        if (kind != Kind::parallelLadders && kind != Kind::serialLadders)
        {
            const auto& first = kind == Kind::vowel ? states.vowelBand1 : states.svf;
            ic1[l] = first.ic1;
            ic2[l] = first.ic2;
            band2Ic1[l] = states.vowelBand2.ic1;
            band2Ic2[l] = states.vowelBand2.ic2;
            return;
        }

        for (int j = 0; j < 4; ++j)
        {
            clean[j][l] = states.clean.s[j];
            character[j][l] = states.character.s[j];
        }

        lastOutput[l] = states.character.lastOutput;
        average[l] = states.lowAverage;
        cleanGain[l] = settings.cleanGain;
        ch[l] = mixCharacter;
        cleanResonanceScale[l] = settings.cleanResonanceScale;
        characterResonanceScale[l] = settings.characterResonanceScale;
        serialFactor[l] = filtersteps::characterDriveGain (settings.characterDrive);
        serialDriven[l] = settings.characterDrive > 0.0f ? 1 : 0;
    }

    // dst[i][l] = rows[l][i] for every lane and the samples up to n rounded up to a multiple of
    // four (a row holds chunkSize values), four lanes and four samples at a time.
    static void interleave (float (&dst)[chunkSize][W], const float* const* rows, int n) noexcept
    {
        static_assert (W % 4 == 0 && chunkSize % 4 == 0);

        for (int l = 0; l < L; l += 4)
            for (int i = 0; i < n; i += 4)
            {
                __m128 r0 = _mm_loadu_ps (rows[l] + i), r1 = _mm_loadu_ps (rows[l + 1] + i),
                       r2 = _mm_loadu_ps (rows[l + 2] + i), r3 = _mm_loadu_ps (rows[l + 3] + i);
                _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
                _mm_storeu_ps (&dst[i][l], r0);
                _mm_storeu_ps (&dst[i + 1][l], r1);
                _mm_storeu_ps (&dst[i + 2][l], r2);
                _mm_storeu_ps (&dst[i + 3][l], r3);
            }
    }

    // The chunks' per-sample values of the members' lanes, and zeros in the lanes past count. The
    // values made from the resonance alone are made again in the lanes (resonanceValues()), from
    // one array instead of five; the serial routing does not read in2.
    void loadSamples (const Member* members, int count, int n, Kind kind) noexcept
    {
        static constexpr float none[chunkSize]{};
        const float* rows[W];

        const auto take = [&] (float (&dst)[chunkSize][W], auto field)
        {
            for (int l = 0; l < L; ++l)
                rows[l] = l < count ? members[l].chunk.*field : none;

            interleave (dst, rows, n);
        };

        using C = DualFilter::Chunk;

        if (kind != Kind::parallelLadders && kind != Kind::serialLadders)
        {
            take (in1, &C::in1);
            take (g1, &C::g1);
            take (k, &C::k);
            take (a, &C::a);

            if (kind == Kind::vowel)
            {
                take (g2, &C::g2);
                take (aBand2, &C::aBand2);
                take (a2, &C::a2);
                take (gain, &C::gain);
            }
            return;
        }

        take (in1, &C::in1);
        take (uClean, &C::uClean);
        take (g1, &C::g1);
        take (g2, &C::g2);
        take (resonance, &C::resonance);

        if (kind == Kind::parallelLadders)
            take (in2, &C::in2);
    }

    // The lanes' outputs into the members' arrays: rows[l][i] = out[i][l] for l < count, i < n.
    void storeOutputs (const Member* members, int count, int n) const noexcept
    {
        int l = 0;

        for (; l + 4 <= count; l += 4)
        {
            float* const y[4]{members[l].out, members[l + 1].out, members[l + 2].out, members[l + 3].out};
            voicemath::fourLanesToColumns ([&] (int i) { return &out[i][l]; }, y, n);
        }

        for (; l < count; ++l)
            for (int i = 0; i < n; ++i)
                members[l].out[i] = out[i][l];
    }

    void loadPost (int l, const PostFilterStages& post) noexcept
    {
        const auto& p = post.getState();
        const auto& v = post.getValues();
        warmLow[l] = p.warmLow;
        warmShelf[l] = p.warmShelf;
        colourLow[l] = p.colourLow;
        colourMid[l] = p.colourMid;
        colourHigh[l] = p.colourHigh;
        warmLowCoefficient[l] = v.warmLowCoefficient;
        warmShelfCoefficient[l] = v.warmShelfCoefficient;
        colourLowCoefficient[l] = v.colourLowCoefficient;
        colourMidCoefficient[l] = v.colourMidCoefficient;
        colourHighCoefficient[l] = v.colourHighCoefficient;
        warmth[l] = v.warmth;
        warmGain[l] = v.warmGain;
        invWarmGain[l] = v.invWarmGain;
        colour[l] = v.colour;
        warm[l] = post.hasWarmStage() ? 1 : 0;
        coloured[l] = post.hasColourStage() ? 1 : 0;
    }

    void clear (int l, int n, Kind kind) noexcept
    {
        if (kind != Kind::parallelLadders && kind != Kind::serialLadders)
        {
            for (int i = 0; i < n; ++i)
                in1[i][l] = g1[i][l] = g2[i][l] = k[i][l] = a[i][l] = aBand2[i][l] = a2[i][l] = gain[i][l] =
                    0.0f;

            ic1[l] = ic2[l] = band2Ic1[l] = band2Ic2[l] = 0.0f;
        }

        for (int i = 0; i < n; ++i)
        {
            in1[i][l] = uClean[i][l] = kClean[i][l] = in2[i][l] = kCharacter[i][l] = 0.0f;
            g1[i][l] = g2[i][l] = characterGain[i][l] = averageAmount[i][l] = resonance[i][l] = 0.0f;
            averageOn[i][l] = 0;
        }

        for (int j = 0; j < 4; ++j)
            clean[j][l] = character[j][l] = 0.0f;

        lastOutput[l] = average[l] = cleanGain[l] = ch[l] = serialFactor[l] = 0.0f;
        cleanResonanceScale[l] = characterResonanceScale[l] = 0.0f;
        serialDriven[l] = 0;
        warmLow[l] = warmShelf[l] = colourLow[l] = colourMid[l] = colourHigh[l] = 0.0f;
        warmLowCoefficient[l] = warmShelfCoefficient[l] = 0.0f;
        colourLowCoefficient[l] = colourMidCoefficient[l] = colourHighCoefficient[l] = 0.0f;
        warmth[l] = warmGain[l] = invWarmGain[l] = colour[l] = 0.0f;
        warm[l] = coloured[l] = 0;
    }

    // Lane l's states into its filter.
    void store (int l, DualFilter& f, Kind kind) const noexcept
    {
        auto states = f.getStates();

        if (kind == Kind::vowel)
        {
            states.vowelBand1 = {ic1[l], ic2[l]};
            states.vowelBand2 = {band2Ic1[l], band2Ic2[l]};
        }
        else if (kind != Kind::parallelLadders && kind != Kind::serialLadders)
            states.svf = {ic1[l], ic2[l]};
        else
        {
            for (int j = 0; j < 4; ++j)
            {
                states.clean.s[j] = clean[j][l];
                states.character.s[j] = character[j][l];
            }

            states.character.lastOutput = lastOutput[l];
            states.lowAverage = average[l];
        }

        auto p = states.post.getState();
        p.warmLow = warmLow[l];
        p.warmShelf = warmShelf[l];

        if (coloured[l] != 0)
        {
            p.colourLow = colourLow[l];
            p.colourMid = colourMid[l];
            p.colourHigh = colourHigh[l];
        }

        states.post.setState (p);
        f.setStates (states);
    }

    // A lane of a pole array: [j] is the lane's state of pole j.
    struct PoleLane
    {
        float (&poles)[4][W];
        int l;
        float& operator[] (int j) noexcept { return poles[j][l]; }
    };

    // The ladder pair (filtersteps::ladderPair()) with the warm stage's states
    // (PostFilterStages::warmStep()), one sample of every lane. tanhOf is the saturator of the
    // feedback loops. Without feedback1 (feedback2) no lane's clean (character) ladder has
    // feedback in the chunk, and the choice that would skip its saturator is left out.
    template <bool feedback1, bool feedback2, typename Tanh>
    [[gnu::always_inline]] void ladderSample (int i, Tanh tanhOf) noexcept
    {
        const auto parallelInput = [] (float in, float) { return in; };

        // Each lane reads and writes its own column only (ivdep: no run-time overlap checks
        // between the sample rows and the states, and no scalar copy of the loop behind them).
#pragma GCC ivdep
        for (int l = 0; l < L; ++l)
        {
            const filtersteps::LadderSample x{
                in1[i][l], uClean[i][l], kClean[i][l],        in2[i][l],           kCharacter[i][l],
                g1[i][l],  g2[i][l],     characterGain[i][l], averageAmount[i][l], averageOn[i][l] != 0};
            PoleLane cleanLane{clean, l}, characterLane{character, l};
            const float y = filtersteps::ladderPair<feedback1, feedback2, true> (
                cleanLane, characterLane, lastOutput[l], average[l], x, cleanGain[l], ch[l], tanhOf,
                parallelInput);
            out[i][l] = warmStates (l, y);
        }
    }

    // The warm stage's states for the filter output y of lane l (PostFilterStages::warmStates()
    // where the stage is on); returns the value its saturator shapes, or y.
    [[gnu::always_inline]] float warmStates (int l, float y) noexcept
    {
        const bool warmed = warm[l] != 0;
        const float lastLow = warmLow[l], lastShelf = warmShelf[l];
        float low = lastLow, shelf = lastShelf;
        const float b = PostFilterStages::warmStep (low, shelf, warmLowCoefficient[l],
                                                    warmShelfCoefficient[l], warmth[l], y);
        warmLow[l] = warmed ? low : lastLow;
        warmShelf[l] = warmed ? shelf : lastShelf;
        return warmed ? b : y;
    }

    // The serial routing, one step of every lane: the clean ladder of sample i (with cleanPart)
    // and the character ladder of sample i - 1 (with characterPart), whose input is that sample's
    // clean output. The clean ladders do not depend on the character ladders, so each lane does
    // its filter's operations as DualFilter's own loops do; a step holds two samples so that
    // the two ladders' chains overlap.
    template <bool feedback1, bool feedback2, bool cleanPart, bool characterPart, typename Tanh>
    [[gnu::always_inline]] void serialStep (int i, Tanh tanhOf) noexcept
    {
        // Each lane reads and writes its own column only (see ladderSample()).
#pragma GCC ivdep
        for (int l = 0; l < L; ++l)
        {
            if constexpr (characterPart)
            {
                const int j = i - 1;
                const float outClean = cleanOutput[j][l];
                float u =
                    filtersteps::serialInput<true> (outClean, serialDriven[l] != 0, serialFactor[l], tanhOf);
                u = filtersteps::characterFeedback<feedback2, true> (u, kCharacter[j][l], lastOutput[l],
                                                                     tanhOf);
                PoleLane characterLane{character, l};
                const float y = filtersteps::characterLadder (
                    characterLane, lastOutput[l], average[l], u, g2[j][l], characterGain[j][l],
                    averageOn[j][l] != 0, averageAmount[j][l], outClean, ch[l]);
                out[j][l] = warmStates (l, y);
            }

            if constexpr (cleanPart)
            {
                PoleLane cleanLane{clean, l};
                cleanOutput[i][l] = filtersteps::cleanLadder<feedback1, true> (
                    cleanLane, in1[i][l], uClean[i][l], kClean[i][l], g1[i][l], cleanGain[l], tanhOf);
            }
        }
    }

    // Whether every saturator argument of serialStep (i) is in the fast range of tanh.
    template <bool feedback1, bool feedback2, bool cleanPart, bool characterPart>
    [[gnu::always_inline]] bool serialInRange (int i) noexcept
    {
        // One loop with the reduction in it, kept from unrolling: the vectoriser then folds the
        // lanes in a few vector steps (a reduction loop of its own is unrolled into one extract
        // per lane).
        std::int32_t anyOutOfRange = 0;

#pragma GCC unroll 1
#pragma GCC ivdep
        for (int l = 0; l < L; ++l)
        {
            bool inRange = true;

            if constexpr (cleanPart && feedback1)
                inRange = inRange & voicemath::detail::inTanhRange (in1[i][l] - kClean[i][l] * clean[3][l]);

            if constexpr (characterPart)
            {
                inRange = inRange & voicemath::detail::inTanhRange (serialFactor[l] * cleanOutput[i - 1][l]);

                if constexpr (feedback2)
                    inRange = inRange & voicemath::detail::inTanhRange (kCharacter[i - 1][l] * lastOutput[l]);
            }

            anyOutOfRange |= inRange ? 0 : 1;
        }

        return anyOutOfRange == 0;
    }

    template <bool feedback1, bool feedback2, bool cleanPart, bool characterPart>
    [[gnu::always_inline]] void serialStep (int i) noexcept
    {
        // The core inlined into the lanes' loop whatever the inliner's limits (the lambda and the
        // core always inlined): the first and last steps, left to those limits, called it out of
        // line and so ran their lanes one by one.
        if (serialInRange<feedback1, feedback2, cleanPart, characterPart> (i))
            serialStep<feedback1, feedback2, cleanPart, characterPart> (
                i, [](float x) __attribute__ ((always_inline)) { return voicemath::detail::tanhCore (x); });
        else
            serialStep<feedback1, feedback2, cleanPart, characterPart> (i, [] (float x)
                                                                        { return voicemath::tanh (x); });
    }

    template <bool feedback1, bool feedback2> ORVANE_TARGET_CLONES void serialLadders (int n) noexcept
    {
        serialStep<feedback1, feedback2, true, false> (0);

        for (int i = 1; i < n; ++i)
            serialStep<feedback1, feedback2, true, true> (i);

        serialStep<feedback1, feedback2, false, true> (n);
    }

    template <bool feedback1, bool feedback2> ORVANE_TARGET_CLONES void ladders (int n) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            // The saturators' arguments are known before the sample runs: where every one is in
            // the fast range of tanh, its branch-free core gives its bits; otherwise the one-value
            // form runs.
            std::int32_t anyOutOfRange = 0;

            // (Unrolled before the vectoriser sees them, this loop and the colour stage's would
            // stay scalar; the reduction inside it, see serialInRange().)
#pragma GCC unroll 1
#pragma GCC ivdep
            for (int l = 0; l < L; ++l)
            {
                const bool inRange1 =
                    !feedback1 || voicemath::detail::inTanhRange (in1[i][l] - kClean[i][l] * clean[3][l]);
                const bool inRange2 =
                    !feedback2 || voicemath::detail::inTanhRange (kCharacter[i][l] * lastOutput[l]);
                anyOutOfRange |= inRange1 & inRange2 ? 0 : 1;
            }

            if (anyOutOfRange == 0)
                ladderSample<feedback1, feedback2> (
                    i, [](float x) __attribute__ ((always_inline)) { return voicemath::detail::tanhCore (x); });
            else
                ladderSample<feedback1, feedback2> (i, [] (float x) { return voicemath::tanh (x); });
        }
    }

    // DualFilter::runStateVariableChunk() (svfType LP12, HP or BP) and runVowelChunk() (vowel)
    // with the warm stage's states, every lane.
    template <int svfType> ORVANE_TARGET_CLONES void stateVariable (int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            for (int l = 0; l < L; ++l)
            {
                const float xd = in1[i][l], damping = k[i][l];
                float c1 = ic1[l], c2 = ic2[l], low;
                const float band = filtersteps::svfStep (c1, c2, xd, g1[i][l], a[i][l], low);
                ic1[l] = c1;
                ic2[l] = c2;

                float y;

                if constexpr (svfType == DualFilter::vowel)
                {
                    float d1 = band2Ic1[l], d2 = band2Ic2[l];
                    const float bandTwo = filtersteps::svfStep (d1, d2, xd, g2[i][l], aBand2[i][l], low);
                    band2Ic1[l] = d1;
                    band2Ic2[l] = d2;
                    y = filtersteps::vowelOutput (damping, band, bandTwo, a2[i][l], gain[i][l]);
                }
                else if constexpr (svfType == DualFilter::highPass)
                    y = filtersteps::svfHighPass (xd, damping, band, low);
                else if constexpr (svfType == DualFilter::bandPass)
                    y = filtersteps::svfBandPass (damping, band);
                else
                    y = low;

                out[i][l] = warmStates (l, y);
            }
    }

    // The filters of every lane over the chunk.
    void filters (int n, Kind kind) noexcept
    {
        switch (kind)
        {
            case Kind::parallelLadders:
                ladders (n, false);
                break;
            case Kind::serialLadders:
                ladders (n, true);
                break;
            case Kind::lowPass12:
                stateVariable<DualFilter::lp12> (n);
                break;
            case Kind::highPass:
                stateVariable<DualFilter::highPass> (n);
                break;
            case Kind::bandPass:
                stateVariable<DualFilter::bandPass> (n);
                break;
            case Kind::vowel:
                stateVariable<DualFilter::vowel> (n);
                break;
        }
    }

    // DualFilter::driveChunk()'s values made from the resonance, every lane: the same operations.
    // (A lane without a filter has resonance and scales 0: no feedback.)
    ORVANE_TARGET_CLONES void resonanceValues (int n) noexcept
    {
        using filtersteps::ladderFeedback;

        for (int i = 0; i < n; ++i)
            for (int l = 0; l < L; ++l)
            {
                const float res = resonance[i][l];
                kClean[i][l] = res * cleanResonanceScale[l] * ladderFeedback;
                kCharacter[i][l] = res * characterResonanceScale[l] * ladderFeedback;
                characterGain[i][l] = filtersteps::characterGain (res);
                averageAmount[i][l] = filtersteps::averageAmount (res, ch[l]);
                averageOn[i][l] = filtersteps::averageOn (res, ch[l]) ? 1 : 0;
            }
    }

    // The ladders of every lane over the chunk, in the parallel or the serial routing.
    void ladders (int n, bool serial) noexcept
    {
        resonanceValues (n);

        int feedback1 = 0, feedback2 = 0;

        for (int i = 0; i < n; ++i)
            for (int l = 0; l < L; ++l)
            {
                feedback1 += kClean[i][l] != 0.0f ? 1 : 0;
                feedback2 += kCharacter[i][l] != 0.0f ? 1 : 0;
            }

        if (serial)
        {
            if (feedback1 > 0)
            {
                if (feedback2 > 0)
                    serialLadders<true, true> (n);
                else
                    serialLadders<true, false> (n);
            }
            else
            {
                if (feedback2 > 0)
                    serialLadders<false, true> (n);
                else
                    serialLadders<false, false> (n);
            }
        }
        else if (feedback1 > 0)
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
    // sample by sample across the lanes. A function of its own with every call inlined (flatten):
    // an array saturator left as a call runs the baseline instructions, not its caller's target.
    ORVANE_TARGET_CLONES __attribute__ ((flatten)) void post (int n) noexcept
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
                    const float b = out[i][l];
                    const float y =
                        PostFilterStages::warmOutput (b, saturated[i][l], warmth[l], invWarmGain[l]);
                    out[i][l] = warm[l] != 0 ? y : b;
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
                    const float v = out[i][l];
                    float low = colourLow[l], mid = colourMid[l], high = colourHigh[l];
                    const float y1 = PostFilterStages::colourStep (
                        low, mid, high, colourLowCoefficient[l], colourMidCoefficient[l],
                        colourHighCoefficient[l], colour[l], v, saturated[i][l]);
                    colourLow[l] = low; // kept only where the stage is on (see store())
                    colourMid[l] = mid;
                    colourHigh[l] = high;
                    out[i][l] = on ? y1 : v;
                }
            }

            voicemath::tanh (flat, flat, values);

            for (int i = 0; i < n; ++i)
                for (int l = 0; l < L; ++l)
                {
                    const float v = out[i][l];
                    const float y = PostFilterStages::colourOutput (v, saturated[i][l], colour[l]);
                    out[i][l] = coloured[l] != 0 ? y : v;
                }
        }
    }
};

LadderGroup::Kind LadderGroup::kindOf (const DualFilter::Settings& settings) noexcept
{
    switch (settings.type)
    {
        case DualFilter::lp24:
            return settings.routing == DualFilter::serial ? Kind::serialLadders : Kind::parallelLadders;
        case DualFilter::highPass:
            return Kind::highPass;
        case DualFilter::bandPass:
            return Kind::bandPass;
        case DualFilter::vowel:
            return Kind::vowel;
        case DualFilter::lp12:
        default:
            return Kind::lowPass12;
    }
}

bool LadderGroup::add (DualFilter& filter, const float* x, const float* cutoffMod, const float* resonanceMod,
                       const float* env, float* out, int n) noexcept
{
    const Kind kind = kindOf (filter.getSettings());

    if (count > 0 && (n != length || kind != runKind))
        return false;

    auto& m = members[(size_t)count];

    if (!filter.prepareChunk (x, cutoffMod, resonanceMod, env, m.chunk, n))
        return false;

    m.saved = filter.getStates();
    m.filter = &filter;
    m.out = out;
    length = n;
    runKind = kind;
    ++count;
    return true;
}

void LadderGroup::run() noexcept
{
    if (count == 0)
        return;

    // Lanes without a filter cost as much as those with one: one or two filters run their own
    // loops, more run in the fewest lanes (four, eight or all) that hold them.
    static_assert (lanes == 16);

    if (count <= 2)
        for (int l = 0; l < count; ++l)
        {
            auto& m = members[(size_t)l];
            m.filter->runPreparedChunk (m.chunk, m.saved, m.out, length);
        }
    else if (count <= 4)
        runLanes<4>();
    else if (count <= 8)
        runLanes<8>();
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
            lanesOfRun.load (l, *members[(size_t)l].filter, runKind);
        else
            lanesOfRun.clear (l, n, runKind);
    }

    lanesOfRun.loadSamples (members.data(), count, n, runKind);

    lanesOfRun.filters (n, runKind);
    lanesOfRun.post (n);
    lanesOfRun.storeOutputs (members.data(), count, n);

    for (int l = 0; l < count; ++l)
    {
        auto& m = members[(size_t)l];
        lanesOfRun.store (l, *m.filter, runKind);
        m.filter->guardChunk (m.chunk, m.saved, m.out, n);
    }
}
