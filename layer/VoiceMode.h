#pragma once

// voice_mode: how a layer plays its notes (see VoiceModeStage).
enum class VoiceMode : int
{
    poly,
    mono,
    unison,
    polyUnison // P-UNI
};

namespace voicemode
{
// Voices played per note for a voice mode and unison_voices (1..16). In POLY and MONO the count
// only tells a change apart; MONO plays one voice.
inline int voicesPerNote (VoiceMode mode, int unisonVoices) noexcept
{
    switch (mode)
    {
        case VoiceMode::unison:
            return unisonVoices >= 3 ? unisonVoices : 2;
        case VoiceMode::polyUnison:
            return unisonVoices <= 3 ? 2 : (unisonVoices <= 6 ? 4 : 8);
        case VoiceMode::poly:
        case VoiceMode::mono:
        default:
            return unisonVoices >= 2 ? unisonVoices : 1;
    }
}

// UNISON and P-UNI: several detuned, spread voices per note.
inline bool isUnison (VoiceMode mode) noexcept
{
    return mode == VoiceMode::unison || mode == VoiceMode::polyUnison;
}

// MONO and UNISON: one note at a time from the note stack.
inline bool stacksNotes (VoiceMode mode) noexcept
{
    return mode == VoiceMode::mono || mode == VoiceMode::unison;
}
} // namespace voicemode
