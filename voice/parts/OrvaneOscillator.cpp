#include "voice/parts/OrvaneOscillator.h"
#include "dsp/TargetClones.h"

#include "dsp/SafeSetting.h"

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
    using namespace oscillatorsteps;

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

    float inc[blockLength], start[blockLength], work[blockLength];

    // Phase increments: the pitch factor for the whole piece at once, then the same choices as
    // the one-sample form, as selects.
    for (int i = 0; i < n; ++i)
        work[i] = pitchSemitones[i] / 12.0f;

    voicemath::exp2 (work, work, n);

    const float tuned = tunedFrequency, top = maxFrequency, invRate = invSampleRate;

    for (int i = 0; i < n; ++i)
        inc[i] = increment (frequency (tuned, pitchSemitones[i], work[i], fmIn[i]), top, invRate);

    // The main phase, sample by sample.
    float ph = phase;

    for (int i = 0; i < n; ++i)
    {
        if (resetBefore != nullptr && resetBefore[i] != 0)
            ph = 0.0f;

        start[i] = ph;
        float next = ph + inc[i];

        if (next >= 1.0f)
            next -= 1.0f;

        if (wrapped != nullptr)
            wrapped[i] = next < ph ? 1 : 0;

        ph = next;
    }

    phase = ph;

    // The waveform, term by term in the one-sample form's order.
    if (!supersaw)
    {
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
    else
    {
        renderSupersaw (start, inc, pwMod, out, n);
    }

    // Tone and warmth: the one-pole recurrences sample by sample, the saturation for the whole
    // piece.
    float tone = toneState;
    const float toneK = toneCoefficient;

    if (warmthAmount > 0.001f)
    {
        float warm = warmthState;
        const float warmK = warmthCoefficient, amount = warmthAmount, lift = warmthLift * warmthAmount,
                    gain = warmthGain, invGain = invWarmthGain;

        for (int i = 0; i < n; ++i)
        {
            tone += toneK * (out[i] - tone);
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
            tone += toneK * (out[i] - tone);
            out[i] = tone;
        }
    }

    toneState = tone;
}

ORVANE_TARGET_CLONES void OrvaneOscillator::renderSupersaw (const float* start, const float* inc,
                                                            const float* pwMod, float* out, int n) noexcept
{
    using namespace oscillatorsteps;

    // The detune of every sample, its power for the whole piece (the one-sample form keeps the
    // last one to skip the power while the width stands still; either way the value is the same).
    float width[blockLength], detune[blockLength], side[blockLength], sideInc[blockLength];

    for (int i = 0; i < n; ++i)
    {
        width[i] = pulseWidth + pwMod[i];
        detune[i] = voicemath::clamp (width[i], 0.0f, 1.0f);
    }

    voicemath::log2 (detune, detune, n);

    for (int i = 0; i < n; ++i)
        detune[i] = detuneCurve * detune[i];

    voicemath::exp2 (detune, detune, n);

    for (int i = 0; i < n; ++i)
        detune[i] = detune[i] * detuneRange;

    lastDetuneWidth = width[n - 1];
    lastDetune = detune[n - 1];

    // The side saws one after another, each adding its sample into the sum in the same order.
    for (int i = 0; i < n; ++i)
        out[i] = 0.0f;

    for (int k = 0; k < numSideSaws; ++k)
    {
        const float spread = sideSpread[k];

        for (int i = 0; i < n; ++i)
            sideInc[i] = sideIncrement (sideFactor (spread, detune[i]), inc[i]);

        float q = sidePhases[(size_t)k];

        for (int i = 0; i < n; ++i)
        {
            side[i] = q;
            q += sideInc[i];

            if (q >= 1.0f)
                q -= 1.0f;
        }

        sidePhases[(size_t)k] = q;

        for (int i = 0; i < n; ++i)
            out[i] += saw (side[i], voicemath::polyBlepSelect (side[i], sideInc[i]));
    }

    // The centre saw, the mix and the high-pass that follows the pitch.
    for (int i = 0; i < n; ++i)
    {
        out[i] = supersawMix (saw (start[i], voicemath::polyBlepSelect (start[i], inc[i])), out[i]);
        sideInc[i] = supersawHighPassCoefficient (inc[i]);
    }

    float state = supersawHighPassState;

    for (int i = 0; i < n; ++i)
    {
        state += sideInc[i] * (out[i] - state);
        out[i] = out[i] - state;
    }

    supersawHighPassState = state;
}
