#pragma once

// The work arrays of one piece of the block form and the steps that the one-oscillator path
// (OrvaneOscillator.cpp) and the group path (OscillatorGroup.cpp) share. Included by those two
// sources only: the steps are forced inline, so that each copy of their callers
// (ORVANE_TARGET_CLONES) compiles them for its own processor.

#include "voice/parts/OrvaneOscillator.h"
#include "voice/parts/OscillatorLanes.h"

#include <algorithm>
#include <cstring>


struct OrvaneOscillator::Piece
{
    alignas (32) float laneInc[blockLength * oscillatorlanes::lanes];   // the supersaw's increments, sample-major
    alignas (32) float lanePhase[blockLength * oscillatorlanes::lanes]; // its phases before each sample's step
    float inc[blockLength], start[blockLength], work[blockLength], highPass[blockLength];
    float detune[blockLength]; // the supersaw's detune of every sample
};

// beginPiece() for count oscillators (count a constant where it is 1): the powers and logarithms
// of the samples that need them, of every oscillator, in one run each.
__attribute__ ((always_inline)) inline void
OrvaneOscillator::beginPieces (OrvaneOscillator* const* osc, Piece* pieces, const float* const* pwMod,
                               const float* const* pitchSemitones, const float* const* fmIn, int count,
                               int n) noexcept
{
    using namespace oscillatorsteps;

    // Phase increments: the pitch factor for the whole piece at once, then the same choices as
    // the one-sample form, as selects. A pitch that stands still through the piece needs its
    // factor once, and none where it is 0 (the selects then leave the factor unread). The pitches
    // that move are divided into run, one oscillator after another, for one run of powers.
    alignas (64) float run[maxGroup * blockLength];
    const float* factors[maxGroup];
    int inRun = 0;

    for (int m = 0; m < count; ++m)
    {
        const float* const pitch = pitchSemitones[m];
        float* const work = pieces[m].work;
        std::uint32_t firstPitch, pitchMoves = 0;
        std::memcpy (&firstPitch, pitch, sizeof firstPitch);

        // (From the first sample on, which adds nothing, so that a whole piece's loop has whole
        // vectors.)
        for (int i = 0; i < n; ++i)
        {
            std::uint32_t bits;
            std::memcpy (&bits, pitch + i, sizeof bits);
            pitchMoves |= bits != firstPitch ? 1u : 0u;
        }

        factors[m] = work;

        if (pitchMoves != 0)
        {
            float* const quotients = run + inRun * n;

            for (int i = 0; i < n; ++i)
                quotients[i] = pitch[i] / 12.0f;

            factors[m] = quotients;
            ++inRun;
        }
        else if (pitch[0] != 0.0f)
        {
            work[0] = pitch[0] / 12.0f;
            voicemath::exp2 (work, work, 1);
            std::fill (work + 1, work + n, work[0]);
        }
    }

    if (inRun != 0)
        voicemath::exp2 (run, run, inRun * n);

    for (int m = 0; m < count; ++m)
    {
        const OrvaneOscillator& o = *osc[m];
        const float tuned = o.tunedFrequency, top = o.maxFrequency, invRate = o.invSampleRate;
        const float *const pitch = pitchSemitones[m], *const factor = factors[m], *const fm = fmIn[m];
        float* const inc = pieces[m].inc;

        for (int i = 0; i < n; ++i)
            inc[i] = increment (frequency (tuned, pitch[i], factor[i], fm[i]), top, invRate);
    }

    // The detune of every sample of a supersaw. While the width stands still through the piece it
    // is one value, the one-sample form's; else its power for the whole piece (the same value
    // either way), the widths that move in one run.
    inRun = 0;
    bool anyMoves = false;
    bool widthMoves[maxGroup];

    for (int m = 0; m < count; ++m)
    {
        OrvaneOscillator& o = *osc[m];
        widthMoves[m] = false;

        if (!o.supersaw)
            continue;

        const float* const mod = pwMod[m];
        float* const detune = pieces[m].detune;
        const float first = o.pulseWidth + mod[0];
        int moves = 0;

        for (int i = 0; i < n; ++i)
            moves += o.pulseWidth + mod[i] == first ? 0 : 1;

        if (moves == 0)
        {
            // Equal widths are the same bits or zeros of both signs, whose detune is the same.
            const float d = o.supersawDetune (first);

            for (int i = 0; i < n; ++i)
                detune[i] = d;

            continue;
        }

        // A width held to 0 has a detune of exactly +0 (log2 0 is -inf, and 2^-inf is +0), which
        // the powers' fast forms cannot give: such samples take 1 through them and +0 after, so
        // that one of them does not send the whole run through the library.
        float* const held = run + inRun * n;

        for (int i = 0; i < n; ++i)
        {
            const float h = voicemath::clamp (o.pulseWidth + mod[i], 0.0f, 1.0f);
            held[i] = h == 0.0f ? 1.0f : h;
        }

        widthMoves[m] = anyMoves = true;
        ++inRun;
    }

    if (!anyMoves)
        return;

    const int length = inRun * n;
    voicemath::log2 (run, run, length);

    for (int i = 0; i < length; ++i)
        run[i] = detuneCurve * run[i];

    voicemath::exp2 (run, run, length);
    inRun = 0;

    for (int m = 0; m < count; ++m)
    {
        if (!widthMoves[m])
            continue;

        OrvaneOscillator& o = *osc[m];
        const float* const mod = pwMod[m];
        const float* const power = run + inRun * n;
        float* const detune = pieces[m].detune;

        for (int i = 0; i < n; ++i)
            detune[i] = voicemath::clamp (o.pulseWidth + mod[i], 0.0f, 1.0f) == 0.0f ? 0.0f : power[i] * detuneRange;

        o.lastDetuneWidth = o.pulseWidth + mod[n - 1];
        o.lastDetune = detune[n - 1];
        ++inRun;
    }
}

// The waveform of a wave other than the supersaw, term by term in the one-sample form's order.
__attribute__ ((always_inline)) inline void OrvaneOscillator::shapePlain (Piece& piece, const float* pwMod,
                                                                          float* out, int n) noexcept
{
    using namespace oscillatorsteps;

    const float* const start = piece.start;
    const float* const inc = piece.inc;
    float* const work = piece.work;

    if (sawAmount != 1.0f)
    {
        const float triWeight = 1.0f - sawAmount;

        if (symmetricTriangle)
        {
            for (int i = 0; i < n; ++i)
                out[i] = triWeight * triangle (start[i]);
        }
        else
        {
            const float a = apex, ia = invApex, ifall = invFall;

            for (int i = 0; i < n; ++i)
                out[i] = triWeight * skewedTriangle (start[i], a, ia, ifall);
        }
    }
    else
    {
        for (int i = 0; i < n; ++i)
            out[i] = 0.0f;
    }

    const bool hasPulse = pulseWeight != 0.0f;

    if (sawAmount != 0.0f || hasPulse)
        for (int i = 0; i < n; ++i)
            work[i] = voicemath::polyBlepSelect (start[i], inc[i]);

    if (sawAmount != 0.0f)
    {
        const float amount = sawAmount;

        for (int i = 0; i < n; ++i)
            out[i] += amount * saw (start[i], work[i]);
    }

    if (hasPulse)
    {
        const float width = pulseWidth, weight = pulseWeight;

        for (int i = 0; i < n; ++i)
        {
            const float p = start[i];
            const float pw = oscillatorsteps::pulseWidth (width, pwMod[i]);
            // p lies in [0, 1) and pw in [0.01, 0.99], so the shifted phase lies in [0.01, 2):
            // taking its floor away is taking 1 away from 1 on.
            float shifted = p + 1.0f - pw;
            shifted = shifted >= 1.0f ? shifted - 1.0f : shifted;
            out[i] += weight * pulse (p, pw, work[i], voicemath::polyBlepSelect (shifted, inc[i]));
        }
    }
}
