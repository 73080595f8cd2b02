/*
 * Turns the oscillator's settings into the values its per-sample code reads. Each setter stores a
 * value and reruns updateDerived() only when it changed. Pulse width is only stored, because the
 * per-sample code clamps it after adding the modulation.
 */
#include "engine/voice/OrvaneOscillator.h"

void OrvaneOscillator::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    rateRatio = (float)(44100.0 / newSampleRate);
    // Scaling the exponent by 44100 / rate keeps the smoothing per second alike: 0.44 at 44100 Hz,
    // and 1 - 0.56^0.5 (about 0.25) at 88200 Hz.
    warmthCoefficient = 1.0f - std::pow (0.56f, rateRatio);
    invSampleRate = (float)(1.0 / newSampleRate);
    maxFrequency = (float)(0.49 * newSampleRate);
    updateToneCoefficient();
}

void OrvaneOscillator::setWave (int wave) noexcept
{
    supersaw = wave == 4;

    // Waves 1..3 take their weights from the tables; every other value, wave 4 included, sets a
    // plain saw.
    if (wave >= 1 && wave <= 3)
    {
        sawWeight = sawWeights[(size_t)(wave - 1)];
        pulseWeight = pulseWeights[(size_t)(wave - 1)];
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
    pulseWidth = voicemath::clamp (width, 0.01f, 0.99f);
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
    if (cents != tuneCents)
    {
        tuneCents = cents;
        updateDerived();
    }
}

void OrvaneOscillator::setShape (float apexPosition) noexcept
{
    if (apexPosition != shape)
    {
        shape = apexPosition;
        updateDerived();
    }
}

void OrvaneOscillator::setCharacter (float newCharacter) noexcept
{
    if (newCharacter != character)
    {
        character = newCharacter;
        // The tone coefficient depends on character, so it is refreshed along with the derived
        // values.
        updateToneCoefficient();
        updateDerived();
    }
}

void OrvaneOscillator::noteOn (float frequency, bool randomPhase) noexcept
{
    baseFrequency = frequency;
    // Side phases are always random, even when the main phase starts at 0.
    phase = randomPhase ? drawUnit() : 0.0f;

    for (auto& side : sidePhases)
        side = drawUnit();

    supersawHighPassState = 0.0f;
    updateDerived();
}

void OrvaneOscillator::updateToneCoefficient() noexcept
{
    // Character 0 gives coefficient 1, so the tone filter passes the wave unchanged; character 1
    // at 44100 Hz gives 0.55.
    toneCoefficient = 1.0f - std::pow (0.45f * voicemath::clamp (character, 0.0f, 1.0f), rateRatio);
}

void OrvaneOscillator::updateDerived() noexcept
{
    const bool knownOctave = octaveIndex >= 0 && octaveIndex < (int)octaveMultipliers.size();
    const float octave = knownOctave ? octaveMultipliers[(size_t)octaveIndex] : 1.0f;
    // An octave index outside the table plays at factor 1. Example: 440 Hz with index 2 and +1200
    // cents gives 440 x 2 x 2 = 1760 Hz.
    tunedFrequency = baseFrequency * octave * std::exp2 (tuneCents / 1200.0f);

    const float c = voicemath::clamp (character, 0.0f, 1.0f);
    sawAmount = sawWeight * (1.0f - 0.25f * c);
    warmthAmount = 1.0f - c;
    warmthGain = 1.0f + 0.45f * warmthAmount;
    invWarmthGain = 1.0f / warmthGain;

    symmetricTriangle = shape == 0.5f;
    // Clamping the apex keeps both divisions finite: shape 0 gives apex 0.01, so invApex is 100.
    apex = voicemath::clamp (shape, 0.01f, 0.99f);
    invApex = 1.0f / apex;
    invFall = 1.0f / (1.0f - apex);
}
