// The block form for up to eight oscillators side by side (OrvaneOscillator::processGroup): the
// other waves with a phase a lane, the supersaws with a supersaw a lane, and the tone and warmth
// stages of every oscillator in one vector.

#include "voice/parts/OrvaneOscillator.h"
#include "dsp/TargetClones.h"
#include "voice/parts/OscillatorLanes.h"
#include "voice/parts/OscillatorPiece.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

using namespace oscillatorlanes;

template <bool highPass, typename Steps>
__attribute__ ((always_inline)) inline void OrvaneOscillator::stagesTogether (const Job* const* jobs,
                                                                              OrvaneOscillator* const* osc,
                                                                              int count, int offset, int n,
                                                                              Steps steps) noexcept
{
    using namespace oscillatorsteps;

    alignas (32) float highPassState[lanes]{}, tone[lanes]{}, toneK[lanes]{}, warm[lanes]{}, warmK[lanes]{},
        lift[lanes]{}, gain[lanes]{}, amount[lanes]{}, invGain[lanes]{};

    for (int m = 0; m < count; ++m)
    {
        const OrvaneOscillator& o = *osc[m];

        if constexpr (highPass)
            highPassState[m] = o.supersawHighPassState;

        tone[m] = o.toneState;
        toneK[m] = o.toneCoefficient;
        warm[m] = o.warmthState;
        warmK[m] = o.warmthCoefficient;
        lift[m] = warmthLift * o.warmthAmount;
        gain[m] = o.warmthGain;
        amount[m] = o.warmthAmount;
        invGain[m] = o.invWarmthGain;
    }

    StageLanes stages;
    std::memcpy (&stages.highPass, highPassState, sizeof stages.highPass);
    std::memcpy (&stages.tone, tone, sizeof stages.tone);
    std::memcpy (&stages.warm, warm, sizeof stages.warm);
    std::memcpy (&stages.toneK, toneK, sizeof stages.toneK);
    std::memcpy (&stages.warmK, warmK, sizeof stages.warmK);
    std::memcpy (&stages.lift, lift, sizeof stages.lift);
    std::memcpy (&stages.gain, gain, sizeof stages.gain);
    std::memcpy (&stages.amount, amount, sizeof stages.amount);
    std::memcpy (&stages.invGain, invGain, sizeof stages.invGain);

    alignas (32) float result[blockLength * lanes], saturated[blockLength * lanes];
    const bool warmthStage = osc[0]->warmthOn();

    if (warmthStage)
    {
        steps (std::true_type{}, stages, result, saturated);
        endWarmth (stages, result, saturated, n);
    }
    else
    {
        steps (std::false_type{}, stages, result, saturated);
    }

    std::memcpy (highPassState, &stages.highPass, sizeof stages.highPass);
    std::memcpy (tone, &stages.tone, sizeof stages.tone);
    std::memcpy (warm, &stages.warm, sizeof stages.warm);
    float* outs[lanes];

    for (int m = 0; m < count; ++m)
    {
        OrvaneOscillator& o = *osc[m];

        if constexpr (highPass)
            o.supersawHighPassState = highPassState[m];

        o.toneState = tone[m];

        if (warmthStage)
            o.warmthState = warm[m];

        outs[m] = jobs[m]->out + offset;
    }

    lanesToRows (result, outs, count, n);
}

// The bookkeeping of the other waves' group path; the supersaws' path shares the wrap flags. (It
// gathers its restart bits itself: taken through restartBitsOf it measured slower, its hot loop
// compiled differently.)
namespace
{
// count rows of n values (count up to eight, each row room for blockLength) as a vector a sample,
// a row a lane; the rows are first filled with zeros from n to the next multiple of eight, and the
// lanes past count read zeros.
__attribute__ ((always_inline)) inline void piecesToLanes (float* const* rows, int count, int n,
                                                           float* vectors) noexcept
{
    static constexpr float zeros[maxSamples]{};
    const int whole = (n + lanes - 1) / lanes * lanes;
    const float* from[lanes];

    for (int m = 0; m < lanes; ++m)
    {
        if (m < count)
            std::fill (rows[m] + n, rows[m] + whole, 0.0f);

        from[m] = m < count ? rows[m] : zeros;
    }

    rowsToLanes (from, vectors, n);
}

// The jobs' restarts over samples [offset, offset + n), a bit a job, in bits (room for maxSamples);
// returns whether any.
__attribute__ ((always_inline)) inline bool restartBitsOf (const OrvaneOscillator::Job* const* jobs, int count,
                                                           int offset, int n, std::uint8_t* bits) noexcept
{
    std::fill (bits, bits + maxSamples, (std::uint8_t)0);

    for (int m = 0; m < count; ++m)
        if (const std::uint8_t* const restart = jobs[m]->resetBefore; restart != nullptr)
            for (int i = 0; i < n; ++i)
                bits[i] |= (std::uint8_t) ((restart[offset + i] != 0 ? 1 : 0) << m);

    std::uint8_t any = 0;

    for (int i = 0; i < n; ++i)
        any |= bits[i];

    return any != 0;
}

// The wrap flags of the jobs that ask for them, from a vector a sample (-1 in a job's lane where
// its phase wrapped, else 0), as 1 and 0 from offset on.
__attribute__ ((always_inline)) inline void writeWrapFlags (const OrvaneOscillator::Job* const* jobs, int count,
                                                            int offset, const float* wraps, int n) noexcept
{
    float wrapRow[lanes][maxSamples];
    float* wrapRows[lanes];

    for (int m = 0; m < lanes; ++m)
        wrapRows[m] = wrapRow[m];

    lanesToRows (wraps, wrapRows, count, n);

    for (int m = 0; m < count; ++m)
        if (std::uint8_t* const wrapped = jobs[m]->wrapped; wrapped != nullptr)
            for (int i = 0; i < n; ++i)
            {
                std::int32_t bits;
                std::memcpy (&bits, wrapRow[m] + i, sizeof bits);
                wrapped[offset + i] = (std::uint8_t) (bits & 1);
            }
}

__attribute__ ((always_inline)) inline bool anyWrapFlags (const OrvaneOscillator::Job* const* jobs,
                                                          int count) noexcept
{
    bool any = false;

    for (int m = 0; m < count; ++m)
        any = any || jobs[m]->wrapped != nullptr;

    return any;
}
} // namespace

// processGroupPiece() for supersaws: their phases, saws and one-pole stages with a supersaw a lane.
__attribute__ ((always_inline)) inline void OrvaneOscillator::supersawsTogether (const Job* const* jobs,
                                                                                 OrvaneOscillator* const* osc,
                                                                                 Piece* pieces, int count,
                                                                                 int offset, int n) noexcept
{
    using namespace oscillatorsteps;

    // The increments and detunes, a vector a sample; the rows past n and count read zeros.
    static constexpr float zeros[blockLength]{};
    const int whole = (n + lanes - 1) / lanes * lanes;
    const float* incRows[lanes];
    const float* detuneRows[lanes];

    for (int m = 0; m < lanes; ++m)
    {
        if (m < count)
        {
            std::fill (pieces[m].inc + n, pieces[m].inc + whole, 0.0f);
            std::fill (pieces[m].detune + n, pieces[m].detune + whole, 0.0f);
        }

        incRows[m] = m < count ? pieces[m].inc : zeros;
        detuneRows[m] = m < count ? pieces[m].detune : zeros;
    }

    alignas (32) float incs[blockLength * lanes], detunes[blockLength * lanes];
    rowsToLanes (incRows, incs, n);
    rowsToLanes (detuneRows, detunes, n);

    // The restarts, a bit a supersaw, and whether any wrap flags are asked for.
    std::uint8_t restartBits[blockLength]{};
    bool anyFlags = false;

    for (int m = 0; m < count; ++m)
    {
        const std::uint8_t* const restart = jobs[m]->resetBefore;
        anyFlags = anyFlags || jobs[m]->wrapped != nullptr;

        if (restart != nullptr)
            for (int i = 0; i < n; ++i)
                restartBits[i] |= (std::uint8_t) ((restart[offset + i] != 0 ? 1 : 0) << m);
    }

    std::uint8_t anyRestart = 0;

    for (int i = 0; i < n; ++i)
        anyRestart |= restartBits[i];

    // The phases, a supersaw a row (its side saws' and its main phase), turned to a lane a vector.
    LaneVector phases[lanes]{};

    for (int m = 0; m < count; ++m)
    {
        const auto& side = osc[m]->sidePhases;
        phases[m] = LaneVector{side[0], side[1], side[2], side[3], side[4], side[5], osc[m]->phase, 0.0f};
    }

    transposeEight (phases);

    // The phases and saws, with the high-pass, tone and warmth of each sample in the same loop, a
    // supersaw a lane (lanes past count run on zeros).
    alignas (32) float wraps[blockLength * lanes];

    stagesTogether<true> (jobs, osc, count, offset, n,
                          [&] (auto warmth, StageLanes& stages, float* result, float* saturated)
                              __attribute__ ((always_inline))
                          {
                              constexpr bool withWarmth = decltype (warmth)::value;
                              const auto sink = [&] (int i, const LaneVector& mix, const LaneVector& coefficient)
                                  __attribute__ ((always_inline))
                              {
                                  stepStages<true, withWarmth> (stages, mix, coefficient, result + i * lanes,
                                                                saturated + i * lanes);
                              };

                              if (anyRestart != 0 && anyFlags)
                                  stepSupersaws<true, true> (phases, incs, detunes, restartBits, wraps, n, sink);
                              else if (anyRestart != 0)
                                  stepSupersaws<true, false> (phases, incs, detunes, restartBits, wraps, n, sink);
                              else if (anyFlags)
                                  stepSupersaws<false, true> (phases, incs, detunes, restartBits, wraps, n, sink);
                              else
                                  stepSupersaws<false, false> (phases, incs, detunes, restartBits, wraps, n, sink);
                          });

    transposeEight (phases);

    for (int m = 0; m < count; ++m)
    {
        for (int k = 0; k < numSideSaws; ++k)
            osc[m]->sidePhases[(size_t)k] = phases[m][k];

        osc[m]->phase = phases[m][mainLane];
    }

    if (anyFlags)
        writeWrapFlags (jobs, count, offset, wraps, n);

}

ORVANE_TARGET_CLONES void OrvaneOscillator::processGroup (const Job* jobs, int count, int n) noexcept
{
    // The first oscillator that is on sets the group's kind (the supersaw or another wave, with
    // warmth or without); oscillators of another kind run alone.
    const Job* together[maxGroup];
    int numTogether = 0;
    int kind = -1;
    const auto kindOf = [] (const OrvaneOscillator& osc)
    { return (osc.supersaw ? 2 : 0) + (osc.warmthOn() ? 1 : 0); };

    const auto runTogether = [&]() __attribute__ ((always_inline))
    {
        if (numTogether == 1)
        {
            const Job& job = *together[0];
            job.oscillator->process (job.pwMod, job.pitchSemitones, job.fmIn, job.resetBefore, job.out,
                                     job.wrapped, n);
        }
        else if (numTogether > 1)
        {
            for (int done = 0; done < n; done += blockLength)
                processGroupPiece (together, numTogether, done, std::min (blockLength, n - done));
        }

        numTogether = 0;
    };

    for (int j = 0; j < count; ++j)
    {
        const Job& job = jobs[j];
        const OrvaneOscillator& osc = *job.oscillator;

        if (kind < 0 && osc.on)
            kind = kindOf (osc);

        if (count > 1 && osc.on && kindOf (osc) == kind)
        {
            together[numTogether++] = &job;

            if (numTogether == maxGroup)
                runTogether();
        }
        else
        {
            job.oscillator->process (job.pwMod, job.pitchSemitones, job.fmIn, job.resetBefore, job.out,
                                     job.wrapped, n);
        }
    }

    runTogether();
}

// Samples [offset, offset + pieceLength) of 2..8 oscillators that are on, of the same kind: each one's steps
// as processPiece() takes them, its phases beside the others', its one-pole stages in one lane
// each of a vector.
ORVANE_TARGET_CLONES void OrvaneOscillator::processGroupPiece (const Job* const* jobs, int count, int offset,
                                                               int pieceLength) noexcept
{
    // A whole piece (the usual case) is taken apart from a shorter one, so that its loops know
    // their length.
    const auto run = [&] (int n) __attribute__ ((always_inline))
    {
        using namespace oscillatorsteps;
        static_assert (blockLength == maxSamples);

        Piece pieces[maxGroup];
        OrvaneOscillator* osc[maxGroup];

        const float *pwMod[maxGroup], *pitch[maxGroup], *fm[maxGroup];

        for (int m = 0; m < count; ++m)
        {
            const Job& job = *jobs[m];
            osc[m] = job.oscillator;
            pwMod[m] = job.pwMod + offset;
            pitch[m] = job.pitchSemitones + offset;
            fm[m] = job.fmIn + offset;
        }

        beginPieces (osc, pieces, pwMod, pitch, fm, count, n);

        if (osc[0]->supersaw)
        {
            supersawsTogether (jobs, osc, pieces, count, offset, n);
            return;
        }

        // The main phases, an oscillator a lane, and the restarts' bits; then the other waves'
        // shapes one by one.
        alignas (32) float incs[blockLength * lanes], starts[blockLength * lanes], wraps[blockLength * lanes];
        float* incRows[lanes];
        float* startRows[lanes];

        for (int m = 0; m < count; ++m)
        {
            incRows[m] = pieces[m].inc;
            startRows[m] = pieces[m].start;
        }

        piecesToLanes (incRows, count, n, incs);
        std::uint8_t restartBits[blockLength];
        const bool anyRestart = restartBitsOf (jobs, count, offset, n, restartBits);
        alignas (32) float phaseLanes[lanes]{};

        for (int m = 0; m < count; ++m)
            phaseLanes[m] = osc[m]->phase;

        LaneVector phases;
        std::memcpy (&phases, phaseLanes, sizeof phases);

        if (anyRestart)
            stepPhasesTogether<true> (phases, incs, restartBits, starts, wraps, n);
        else
            stepPhasesTogether<false> (phases, incs, restartBits, starts, wraps, n);

        std::memcpy (phaseLanes, &phases, sizeof phases);
        lanesToRows (starts, startRows, count, n);

        for (int m = 0; m < count; ++m)
            osc[m]->phase = phaseLanes[m];

        if (anyWrapFlags (jobs, count))
            writeWrapFlags (jobs, count, offset, wraps, n);

        for (int m = 0; m < count; ++m)
            osc[m]->shapePlain (pieces[m], jobs[m]->pwMod + offset, jobs[m]->out + offset, n);

        // Every wave before the stages, then tone and warmth with one oscillator a lane (lanes past
        // count run on zeros and are not read).
        alignas (32) float input[blockLength * lanes]{};

        if (n % lanes == 0)
        {
            // (Whole vectors of each out: the transposes read nothing past the piece.)
            static constexpr float zeros[blockLength]{};
            const float* rows[lanes];

            for (int m = 0; m < lanes; ++m)
                rows[m] = m < count ? jobs[m]->out + offset : zeros;

            rowsToLanes (rows, input, n);
        }
        else
        {
            for (int m = 0; m < count; ++m)
            {
                const float* const out = jobs[m]->out + offset;

                for (int i = 0; i < n; ++i)
                    input[i * lanes + m] = out[i];
            }
        }

        stagesTogether<false> (jobs, osc, count, offset, n,
                               [&] (auto warmth, StageLanes& stages, float* result, float* saturated)
                                   __attribute__ ((always_inline))
                               {
                                   for (int i = 0; i < n; ++i)
                                   {
                                       LaneVector x;
                                       std::memcpy (&x, input + i * lanes, sizeof x);
                                       stepStages<false, decltype (warmth)::value> (
                                           stages, x, x, result + i * lanes, saturated + i * lanes);
                                   }
                               });
    };

    if (pieceLength == blockLength)
        run (blockLength);
    else
        run (pieceLength);
}
