#include "voice/parts/OrvaneOscillator.h"
#include "dsp/TargetClones.h"
#include "voice/parts/OscillatorLanes.h"
#include "voice/parts/OscillatorPiece.h"

#include "dsp/SafeSetting.h"

#include <algorithm>
#include <cstring>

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
