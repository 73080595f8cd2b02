#include "voice/parts/OrvaneOscillator.h"
#include "dsp/TargetClones.h"
#include "voice/parts/OscillatorLanes.h"

#include "dsp/SafeSetting.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

using namespace oscillatorlanes;

void OrvaneOscillator::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    rateRatio = (float)(44100.0 / newSampleRate);
    warmthCoefficient = 1.0f - std::pow (0.56f, rateRatio);
    invSampleRate = (float)(1.0 / newSampleRate);
    maxFrequency = (float)(0.49 * newSampleRate);
    updateToneCoefficient();
}

void OrvaneOscillator::setWave (Wave wave) noexcept
{
    supersaw = wave == Wave::supersaw;

    if (wave == Wave::triangle || wave == Wave::pulse || wave == Wave::sawPulse)
    {
        const auto mix = (size_t)((int)wave - (int)Wave::triangle);
        sawWeight = sawWeights[mix];
        pulseWeight = pulseWeights[mix];
    }
    else
    {
        sawWeight = 1.0f;
        pulseWeight = 0.0f;
    }

    updateDerived();
}

void OrvaneOscillator::setPulseWidth (float width) noexcept
{
    pulseWidth = safesetting::held (width, 0.01f, 0.99f, 0.5f);
}

void OrvaneOscillator::setOctaveIndex (int index) noexcept
{
    if (index != octaveIndex)
    {
        octaveIndex = index;
        updateDerived();
    }
}

void OrvaneOscillator::setTuneCents (float cents) noexcept
{
    cents = safesetting::held (cents, -9600.0f, 9600.0f, 0.0f);

    if (cents != tuneCents)
    {
        tuneCents = cents;
        updateDerived();
    }
}

void OrvaneOscillator::setShape (float apexPosition) noexcept
{
    apexPosition = safesetting::held (apexPosition, 0.0f, 1.0f, 0.5f);

    if (apexPosition != shape)
    {
        shape = apexPosition;
        updateDerived();
    }
}

void OrvaneOscillator::setCharacter (float newCharacter) noexcept
{
    newCharacter = safesetting::held (newCharacter, 0.0f, 1.0f, 0.5f);

    if (newCharacter != character)
    {
        character = newCharacter;
        updateToneCoefficient();
        updateDerived();
    }
}

void OrvaneOscillator::noteOn (float frequency, bool randomPhase) noexcept
{
    baseFrequency = frequency;
    phase = randomPhase ? drawUnit() : 0.0f;

    for (auto& side : sidePhases)
        side = drawUnit();

    supersawHighPassState = 0.0f;

    // A state that went non-finite would silence every later note of the voice.
    if (!std::isfinite (toneState) || !std::isfinite (warmthState))
        toneState = warmthState = 0.0f;

    updateDerived();
}

void OrvaneOscillator::updateToneCoefficient() noexcept
{
    toneCoefficient = 1.0f - std::pow (0.45f * voicemath::clamp (character, 0.0f, 1.0f), rateRatio);
}

void OrvaneOscillator::updateDerived() noexcept
{
    const bool knownOctave = octaveIndex >= 0 && octaveIndex < (int)octaveMultipliers.size();
    const float octave = knownOctave ? octaveMultipliers[(size_t)octaveIndex] : 1.0f;
    tunedFrequency = baseFrequency * octave * std::exp2 (tuneCents / 1200.0f);

    const float c = voicemath::clamp (character, 0.0f, 1.0f);
    sawAmount = sawWeight * (1.0f - 0.25f * c);
    warmthAmount = 1.0f - c;
    warmthGain = 1.0f + 0.45f * warmthAmount;
    invWarmthGain = 1.0f / warmthGain;

    symmetricTriangle = shape == 0.5f;
    apex = voicemath::clamp (shape, 0.01f, 0.99f);
    invApex = 1.0f / apex;
    invFall = 1.0f / (1.0f - apex);
}

struct OrvaneOscillator::Piece
{
    alignas (32) float laneInc[blockLength * lanes];   // the supersaw's increments, sample-major
    alignas (32) float lanePhase[blockLength * lanes]; // its phases before each sample's step
    float inc[blockLength], start[blockLength], work[blockLength], highPass[blockLength];
    float detune[blockLength]; // the supersaw's detune of every sample
};

ORVANE_TARGET_CLONES void OrvaneOscillator::process (const float* pwMod, const float* pitchSemitones,
                                                     const float* fmIn, const std::uint8_t* resetBefore,
                                                     float* out, std::uint8_t* wrapped, int n) noexcept
{
    for (int done = 0; done < n; done += blockLength)
    {
        const int m = std::min (blockLength, n - done);
        processPiece (pwMod + done, pitchSemitones + done, fmIn + done,
                      resetBefore != nullptr ? resetBefore + done : nullptr, out + done,
                      wrapped != nullptr ? wrapped + done : nullptr, m);
    }
}

ORVANE_TARGET_CLONES void OrvaneOscillator::processPiece (const float* pwMod, const float* pitchSemitones,
                                                          const float* fmIn, const std::uint8_t* resetBefore,
                                                          float* out, std::uint8_t* wrapped, int n) noexcept
{
    if (!on)
    {
        for (int i = 0; i < n; ++i)
            out[i] = 0.0f;

        if (wrapped != nullptr)
            for (int i = 0; i < n; ++i)
                wrapped[i] = 0;

        if (resetBefore != nullptr)
            for (int i = 0; i < n; ++i)
                if (resetBefore[i] != 0)
                    phase = 0.0f;

        return;
    }

    Piece piece;
    beginPiece (piece, pwMod, pitchSemitones, fmIn, n);

    if (supersaw)
    {
        // The main phase steps beside the side saws; out receives the mix before the high-pass,
        // the piece's highPass the high-pass's coefficients.
        laneIncrements (piece, n);
        stepSupersawLanes (piece, resetBefore, n);
        shapeSupersaw (piece, resetBefore, wrapped, out, n);
    }
    else
    {
        stepMainPhase (piece, resetBefore, wrapped, n);
        shapePlain (piece, pwMod, out, n);
    }

    finishPiece (piece, out, n);
}

// The phase increments and, for the supersaw, the detune of every sample: beginPieces() for one.
__attribute__ ((always_inline)) inline void OrvaneOscillator::beginPiece (Piece& piece, const float* pwMod,
                                                                          const float* pitchSemitones,
                                                                          const float* fmIn, int n) noexcept
{
    OrvaneOscillator* const self = this;
    beginPieces (&self, &piece, &pwMod, &pitchSemitones, &fmIn, 1, n);
}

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

// The supersaw's increments, one vector a sample: sideIncrement (sideFactor (spread, d), inc) lane
// by lane (the spread's size times d taken from 1 or added to it, the product with inc held to
// 0.49), and the main phase's own increment in its lane.
__attribute__ ((always_inline)) inline void OrvaneOscillator::laneIncrements (Piece& piece, int n) noexcept
{
    using namespace oscillatorsteps;

    constexpr float laneSpread[lanes] = {sideSpread[0], sideSpread[1], sideSpread[2], sideSpread[3],
                                         sideSpread[4], sideSpread[5], 0.0f,          0.0f};
    constexpr auto size = [] (float spread) { return spread < 0.0f ? -spread : spread; };
    constexpr auto below = [] (float spread) { return spread < 0.0f ? -1 : 0; };
    const LaneVector spreadSize{size (laneSpread[0]), size (laneSpread[1]), size (laneSpread[2]),
                                size (laneSpread[3]), size (laneSpread[4]), size (laneSpread[5]),
                                size (laneSpread[6]), size (laneSpread[7])};
    const LaneBits spreadBelow{below (laneSpread[0]), below (laneSpread[1]), below (laneSpread[2]),
                               below (laneSpread[3]), below (laneSpread[4]), below (laneSpread[5]),
                               below (laneSpread[6]), below (laneSpread[7])};
    const LaneBits isMain{0, 0, 0, 0, 0, 0, -1, 0};

    for (int i = 0; i < n; ++i)
    {
        const float d = piece.detune[i], incI = piece.inc[i];
        const LaneVector dV{d, d, d, d, d, d, d, d}, incV{incI, incI, incI, incI, incI, incI, incI, incI};
        const LaneVector cap{0.49f, 0.49f, 0.49f, 0.49f, 0.49f, 0.49f, 0.49f, 0.49f};
        const LaneVector sizeTimesD = spreadSize * dV;
        const LaneVector factor = spreadBelow != 0 ? 1.0f - sizeTimesD : 1.0f + sizeTimesD;
        const LaneVector product = factor * incV;
        const LaneVector held = cap < product ? cap : product;
        const LaneVector step = isMain != 0 ? incV : held;
        std::memcpy (piece.laneInc + i * lanes, &step, sizeof step);
    }
}

// The main phase of a wave other than the supersaw, sample by sample, with the restarts and the
// wrap flags.
__attribute__ ((always_inline)) inline void OrvaneOscillator::stepMainPhase (Piece& piece,
                                                                             const std::uint8_t* resetBefore,
                                                                             std::uint8_t* wrapped,
                                                                             int n) noexcept
{
    float ph = phase;

    for (int i = 0; i < n; ++i)
    {
        if (resetBefore != nullptr && resetBefore[i] != 0)
            ph = 0.0f;

        piece.start[i] = ph;
        float next = ph + piece.inc[i];

        if (next >= 1.0f)
            next -= 1.0f;

        if (wrapped != nullptr)
            wrapped[i] = next < ph ? 1 : 0;

        ph = next;
    }

    phase = ph;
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

// The supersaw's phases, all stepped together each sample.
__attribute__ ((always_inline)) inline void
OrvaneOscillator::stepSupersawLanes (Piece& piece, const std::uint8_t* resetBefore, int n) noexcept
{
    LaneVector q{sidePhases[0], sidePhases[1], sidePhases[2], sidePhases[3],
                 sidePhases[4], sidePhases[5], phase,         0.0f};

    const bool restarts = resetBefore != nullptr;

    for (int i = 0; i < n; ++i)
    {
        if (restarts && resetBefore[i] != 0)
            q = (LaneVector)((LaneBits)q & keepOnRestart);

        LaneVector step;
        std::memcpy (&step, piece.laneInc + i * lanes, sizeof step);
        std::memcpy (piece.lanePhase + i * lanes, &q, sizeof q);
        advanceLanes (q, step);
    }

    for (int k = 0; k < numSideSaws; ++k)
        sidePhases[(size_t)k] = q[k];

    phase = q[mainLane];
}

// The supersaw's piece before its high-pass, from its lanes' phases: the wrap flags, the saws, their
// mix and the high-pass's coefficients.
__attribute__ ((always_inline)) inline void OrvaneOscillator::shapeSupersaw (Piece& piece,
                                                                             const std::uint8_t* resetBefore,
                                                                             std::uint8_t* wrapped,
                                                                             float* mix, int n) noexcept
{
    using namespace oscillatorsteps;

    const float* const inc = piece.inc;
    const float* const laneInc = piece.laneInc;
    const float* const lanePhase = piece.lanePhase;
    float* const start = piece.start;
    const bool restarts = resetBefore != nullptr;

    for (int i = 0; i < n; ++i)
        start[i] = lanePhase[i * lanes + mainLane];

    if (wrapped != nullptr)
    {
        for (int i = 0; i + 1 < n; ++i)
        {
            // The phase the step left: the next sample's start unless that one restarts.
            const float next = lanePhase[(i + 1) * lanes + mainLane];
            const float stepped = start[i] + inc[i];
            const float kept = stepped >= 1.0f ? stepped - 1.0f : stepped;
            wrapped[i] = (restarts && resetBefore[i + 1] != 0 ? kept : next) < start[i] ? 1 : 0;
        }

        wrapped[n - 1] = phase < start[n - 1] ? 1 : 0;
    }

    // The saws. Away from its wrap (neither p < inc nor p > 1 - inc) a saw's residual is exactly 0,
    // so the divisions of the residual are only made for the samples where some lane is near its
    // wrap: the saws of every sample without residuals first, then those samples again with them.
    alignas (32) float saws[blockLength * lanes];
    std::uint8_t nearWrap[blockLength * lanes];
    static_assert (lanes == sizeof (std::uint64_t));

    for (int j = 0; j < n * lanes; ++j)
    {
        const float p = lanePhase[j], step = laneInc[j];
        saws[j] = saw (p, 0.0f);
        nearWrap[j] = (p < step) | (p > 1.0f - step) ? 1 : 0;
    }

    int nearSamples[blockLength], numNear = 0;

    // A sample's flags read as one word, without the idle lane's (never read).
    constexpr std::uint8_t readLanes[lanes] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0};
    std::uint64_t readMask;
    std::memcpy (&readMask, readLanes, sizeof readMask);

    for (int i = 0; i < n; ++i)
    {
        std::uint64_t flags;
        std::memcpy (&flags, nearWrap + i * lanes, sizeof flags);
        nearSamples[numNear] = i;
        numNear += (flags & readMask) != 0 ? 1 : 0;
    }

    // saw (p, voicemath::polyBlepSelect (p, step)) lane by lane, as vector operations (as a plain
    // loop the compiler makes it scalar, with branches).
    for (int c = 0; c < numNear; ++c)
    {
        const int first = nearSamples[c] * lanes;
        LaneVector p, step;
        std::memcpy (&p, lanePhase + first, sizeof p);
        std::memcpy (&step, laneInc + first, sizeof step);
        const LaneVector x = p / step;
        const LaneVector rising = 2.0f * x - x * x - 1.0f;
        const LaneVector y = (p - 1.0f) / step;
        const LaneVector falling = y * y + 2.0f * y + 1.0f;
        const LaneVector none{};
        const LaneVector blep = p < step ? rising : (p > 1.0f - step ? falling : none);
        const LaneVector sawWithBlep = 2.0f * p - 1.0f - blep;
        std::memcpy (saws + first, &sawWithBlep, sizeof sawWithBlep);
    }

    // The sum side saw by side saw, in their order, the mix with the centre saw (lane 6) and the
    // high-pass's coefficients.
    for (int i = 0; i < n; ++i)
    {
        float sides = 0.0f;

        for (int k = 0; k < numSideSaws; ++k)
            sides += saws[i * lanes + k];

        mix[i] = supersawMix (saws[i * lanes + mainLane], sides);
        piece.highPass[i] = supersawHighPassCoefficient (inc[i]);
    }
}

// The supersaw's high-pass (when it plays), tone and warmth: the one-pole recurrences sample by
// sample in one loop, so that their chains overlap; the saturation for the whole piece. out holds
// the wave before them and receives the oscillator's output.
__attribute__ ((always_inline)) inline void OrvaneOscillator::finishPiece (Piece& piece, float* out,
                                                                           int n) noexcept
{
    using namespace oscillatorsteps;

    float* const work = piece.work;
    const float* const highPass = piece.highPass;

    // (The lambdas are inlined by force: out of line they would be compiled for the baseline.)
    const auto toneAndWarmth = [&](auto input) __attribute__ ((always_inline))
    {
        float tone = toneState;
        const float toneK = toneCoefficient;

        if (warmthOn())
        {
            float warm = warmthState;
            const float warmK = warmthCoefficient, amount = warmthAmount, lift = warmthLift * warmthAmount,
                        gain = warmthGain, invGain = invWarmthGain;

            for (int i = 0; i < n; ++i)
            {
                tone += toneK * (input (i) - tone);
                const float b = warmthStep (tone, warm, warmK, lift);
                out[i] = b;
                work[i] = gain * b;
            }

            warmthState = warm;
            voicemath::tanh (work, work, n);

            for (int i = 0; i < n; ++i)
                out[i] = warmthOutput (out[i], work[i], amount, invGain);
        }
        else
        {
            for (int i = 0; i < n; ++i)
            {
                tone += toneK * (input (i) - tone);
                out[i] = tone;
            }
        }

        toneState = tone;
    };

    if (supersaw)
    {
        float state = supersawHighPassState;

        toneAndWarmth ([&](int i) __attribute__ ((always_inline)) {
            state += highPass[i] * (out[i] - state);
            return out[i] - state;
        });

        supersawHighPassState = state;
    }
    else
    {
        toneAndWarmth ([&](int i) __attribute__ ((always_inline)) { return out[i]; });
    }
}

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
