/*
 * Produces noise samples, white or (when type is not 0) summed from a bank of one-pole sections,
 * scaled by level. The three setters feed updateRate(), which turns pitch, track and the note
 * frequency into a hold rate.
 */
#include "engine/voice/NoiseSource.h"

#include "engine/voice/VoiceMath.h"

void NoiseSource::setPitch (float newPitch) noexcept
{
    // Pitch is held to 0..1, and unchanged values skip the pow calls in updateRate().
    newPitch = voicemath::clamp (newPitch, 0.0f, 1.0f);

    if (newPitch != pitch)
    {
        pitch = newPitch;
        updateRate();
    }
}

void NoiseSource::setTrack (float newTrack) noexcept
{
    newTrack = voicemath::clamp (newTrack, 0.0f, 1.0f);

    if (newTrack != track)
    {
        track = newTrack;
        updateRate();
    }
}

void NoiseSource::setNoteFrequency (float frequency) noexcept
{
    if (frequency != noteFrequency)
    {
        noteFrequency = frequency;
        updateRate();
    }
}

void NoiseSource::updateRate() noexcept
{
    plain = pitch >= 0.999f && track <= 0.001f;
    // Example: pitch 0 gives 120 Hz and pitch 1 gives 120 x 200 = 24000 Hz; with track 1, a note
    // at 2 x 261.63 Hz doubles that.
    holdRate = 120.0f * std::pow (200.0f, pitch);

    if (track > 0.001f && noteFrequency > 0.0f)
        holdRate *= std::pow (noteFrequency / 261.63f, track);

    holdIncrement = (float)(holdRate / sampleRate);
}

float NoiseSource::draw() noexcept
{
    // The cap keeps w below 1, so w lies in [-1, 1).
    const float w = 2.0f * std::min (random.nextFloat(), 0.9999999f) - 1.0f;
    float value = w;

    if (type != 0)
    {
        auto& b = pinkState;
        b[0] = 0.99886f * b[0] + 0.0555179f * w;
        b[1] = 0.99332f * b[1] + 0.0750759f * w;
        b[2] = 0.969f * b[2] + 0.153852f * w;
        b[3] = 0.8665f * b[3] + 0.3104856f * w;
        b[4] = 0.55f * b[4] + 0.5329522f * w;
        b[5] = -0.7616f * b[5] - 0.016898f * w;
        value = (b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + 0.5362f * w) * 0.11f;
        // b[6] is set after the sum, so each output uses the previous sample's w in that term.
        b[6] = 0.115926f * w;
    }

    return value * level;
}
