/*
 * Keeps the sample-and-hold rate in step with the settings: each setter stores only a changed
 * value, then recomputes the rate and its per-sample phase increment.
 */
#include "voice/parts/NoiseSource.h"

#include "voice/parts/VoiceMath.h"

void NoiseSource::setPitch (float newPitch) noexcept
{
    newPitch = safesetting::held (newPitch, 0.0f, 1.0f, 1.0f);

    if (newPitch != pitch)
    {
        pitch = newPitch;
        updateRate();
    }
}

void NoiseSource::setTrack (float newTrack) noexcept
{
    newTrack = safesetting::held (newTrack, 0.0f, 1.0f, 0.0f);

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
    // Pitch 0 gives 120 Hz and pitch 1 gives 24000 Hz; pitch 0.5 gives 120 × √200 ≈ 1697 Hz.
    holdRate = 120.0f * std::pow (200.0f, pitch);

    // With track 1, a note at 523.26 Hz doubles the rate; tracking is skipped while no note
    // frequency is set.
    if (track > 0.001f && noteFrequency > 0.0f)
        holdRate *= std::pow (noteFrequency / 261.63f, track);

    holdIncrement = (float)(holdRate / sampleRate);
}
