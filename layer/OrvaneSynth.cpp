/*
 * Extends juce::Synthesiser with per-channel tables of pitch wheel, mod wheel, expression, channel
 * pressure and poly aftertouch. Each controller handler updates its table and calls the base
 * handler. The handlers for aftertouch, pressure, note-off and CC121 then push the stored state
 * into the matching active voices through updateActivePerformanceState. noteOn lets the base class
 * choose and start a voice, then gives the started voice its unison position and channel state.
 * findVoiceToSteal chooses a victim by a cascade of widening rules. renderVoices interleaves all
 * voices chunk by chunk so that oscillator passes and ladder filters can run for several voices at
 * once, while output is still summed in voice order.
 */
#include "layer/OrvaneSynth.h"

#include "voice/OrvaneVoice.h"

namespace
{
// The framework keeps a voice's channel private; find it by asking.
int playingChannelOf (const juce::SynthesiserVoice& voice) noexcept
{
    // Returns the first channel the voice reports, or 0 when it plays none; callers skip a voice
    // that returns 0.
    for (int channel = 1; channel <= OrvaneSynth::numChannels; ++channel)
        if (voice.isPlayingChannel (channel))
            return channel;

    return 0;
}
} // namespace

OrvaneSynth::OrvaneSynth()
{
    resetControllerState();
}

void OrvaneSynth::resetControllerState() noexcept
{
    // 8192 is the centre of the 14-bit pitch-wheel range 0..16383.
    pitchWheel.fill (8192);
    expression.fill (1.0f);
    modWheel.fill (0.0f);
    channelPressure.fill (0.0f);

    for (auto& row : polyAftertouch)
        row.fill (0.0f);
}

void OrvaneSynth::pushChannelState (OrvaneVoice& voice, int channel, int note)
{
    voice.pitchWheelMoved (pitchWheel[(size_t)channel]);
    voice.modWheel = modWheel[(size_t)channel];
    voice.expression = juce::jlimit (0.0f, 1.0f, expression[(size_t)channel]);
    // A note outside 0..127 has no aftertouch row and contributes 0.
    const auto poly = (note >= 0 && note < 128) ? polyAftertouch[(size_t)channel][(size_t)note] : 0.0f;
    // The voice sees the larger of poly aftertouch and channel pressure: poly 0.3 with pressure
    // 0.5 gives 0.5.
    voice.aftertouch = juce::jmax (poly, channelPressure[(size_t)channel]);
}

void OrvaneSynth::noteOn (int midiChannel, int midiNoteNumber, float velocity)
{
    juce::Synthesiser::noteOn (midiChannel, midiNoteNumber, velocityEnabled ? velocity : 1.0f);

    // A channel outside 1..16 still sounds through the base call, but it has no table row to push.
    if (!isValidChannel (midiChannel))
        return;

    for (int i = 0; i < getNumVoices(); ++i)
    {
        auto* voice = getVoice (i);

        // After the base noteOn, any voice holding this note down on this channel gets the spread
        // position for that channel and the stored controllers.
        if (voice == nullptr || voice->getCurrentlyPlayingNote() != midiNoteNumber ||
            !voice->isPlayingChannel (midiChannel) || !voice->isKeyDown())
            continue;

        if (auto* orvaneVoice = dynamic_cast<OrvaneVoice*> (voice))
        {
            const auto position =
                unison != nullptr ? unison->positionOf (midiChannel) : UnisonSpread::Position{};
            orvaneVoice->setUnisonPosition (position.detune, position.pan);
            pushChannelState (*orvaneVoice, midiChannel, midiNoteNumber);
        }
    }
}

void OrvaneSynth::noteOff (int midiChannel, int midiNoteNumber, float velocity, bool allowTailOff)
{
    juce::Synthesiser::noteOff (midiChannel, midiNoteNumber, velocity, allowTailOff);

    // Clears the released note's aftertouch, then refreshes voices still sounding that note, such
    // as ones in their release.
    if (midiNoteNumber >= 0 && midiNoteNumber <= 127 && isValidChannel (midiChannel))
    {
        polyAftertouch[(size_t)midiChannel][(size_t)midiNoteNumber] = 0.0f;
        updateActivePerformanceState (midiChannel, midiNoteNumber);
    }
}

void OrvaneSynth::handlePitchWheel (int midiChannel, int wheelValue)
{
    if (isValidChannel (midiChannel))
        pitchWheel[(size_t)midiChannel] = juce::jlimit (0, 16383, wheelValue);

    juce::Synthesiser::handlePitchWheel (midiChannel, wheelValue);
}

void OrvaneSynth::handleController (int midiChannel, int controllerNumber, int controllerValue)
{
    // Channels outside 1..16 have no table row, so they only reach the base handler. CC121 still
    // triggers a refresh of sounding voices.
    if (!isValidChannel (midiChannel))
    {
        juce::Synthesiser::handleController (midiChannel, controllerNumber, controllerValue);

        if (controllerNumber == 121)
            updateActivePerformanceState (midiChannel, -1);

        return;
    }

    const auto c = (size_t)midiChannel;

    switch (controllerNumber)
    {
        case 1:
            // 0..127 maps to 0..1; for example, 64 gives about 0.504.
            modWheel[c] = (float)controllerValue / 127.0f;
            break;

        case 11:
            expression[c] = (float)controllerValue / 127.0f;
            break;

        // CC121 (reset all controllers) restores this channel's defaults before the base sees it,
        // then refreshes every note on the channel.
        case 121:
            pitchWheel[c] = 8192;
            modWheel[c] = 0.0f;
            expression[c] = 1.0f;
            channelPressure[c] = 0.0f;
            polyAftertouch[c].fill (0.0f);
            juce::Synthesiser::handleController (midiChannel, controllerNumber, controllerValue);
            updateActivePerformanceState (midiChannel, -1);
            return;

        default:
            break;
    }

    // CC1 and CC11 also reach the base handler after the tables are updated.
    juce::Synthesiser::handleController (midiChannel, controllerNumber, controllerValue);
}

void OrvaneSynth::handleAftertouch (int midiChannel, int midiNoteNumber, int aftertouchValue)
{
    if (midiNoteNumber >= 0 && midiNoteNumber < 128 && isValidChannel (midiChannel))
        polyAftertouch[(size_t)midiChannel][(size_t)midiNoteNumber] = (float)aftertouchValue / 127.0f;

    juce::Synthesiser::handleAftertouch (midiChannel, midiNoteNumber, aftertouchValue);
    updateActivePerformanceState (midiChannel, midiNoteNumber);
}

void OrvaneSynth::handleChannelPressure (int midiChannel, int channelPressureValue)
{
    if (isValidChannel (midiChannel))
        channelPressure[(size_t)midiChannel] = (float)channelPressureValue / 127.0f;

    juce::Synthesiser::handleChannelPressure (midiChannel, channelPressureValue);
    updateActivePerformanceState (midiChannel, -1);
}

void OrvaneSynth::updateActivePerformanceState (int midiChannel, int midiNoteNumber)
{
    for (int i = 0; i < getNumVoices(); ++i)
    {
        auto* voice = getVoice (i);

        if (voice == nullptr || !voice->isVoiceActive())
            continue;

        if (midiChannel > 0 && !voice->isPlayingChannel (midiChannel))
            continue;

        if (midiNoteNumber >= 0 && voice->getCurrentlyPlayingNote() != midiNoteNumber)
            continue;

        auto* orvaneVoice = dynamic_cast<OrvaneVoice*> (voice);
        // The channel comes from the voice itself, because midiChannel may be 0 and match every
        // channel.
        const auto channel = playingChannelOf (*voice);

        if (orvaneVoice != nullptr && channel > 0)
            pushChannelState (*orvaneVoice, channel, voice->getCurrentlyPlayingNote());
    }
}

juce::SynthesiserVoice* OrvaneSynth::findVoiceToSteal (juce::SynthesiserSound* soundToPlay, int,
                                                       int midiNoteNumber) const
{
    // A voice counts as held while its key, sustain or sostenuto keeps it.
    const auto held = [] (const juce::SynthesiserVoice& v)
    { return v.isKeyDown() || v.isSustainPedalDown() || v.isSostenutoPedalDown(); };

    // These are the voices with the lowest and highest held notes; they are spared in the first
    // three rules.
    juce::SynthesiserVoice* low = nullptr;
    juce::SynthesiserVoice* top = nullptr;

    for (auto* voice : voices)
    {
        if (!voice->canPlaySound (soundToPlay) || !voice->isVoiceActive() || !held (*voice))
            continue;

        const auto note = voice->getCurrentlyPlayingNote();

        if (low == nullptr || note < low->getCurrentlyPlayingNote())
            low = voice;

        if (top == nullptr || note > top->getCurrentlyPlayingNote())
            top = voice;
    }

    if (top == low)
        top = nullptr;

    // The oldest candidate that passes a rule; the first in voice order wins a tie.
    const auto oldestWhere = [&] (auto&& passes) -> juce::SynthesiserVoice*
    {
        juce::SynthesiserVoice* oldest = nullptr;

        // The comparison is strict, so among voices of equal age the earlier one in the list is
        // kept.
        for (auto* voice : voices)
            if (voice->canPlaySound (soundToPlay) && voice->isVoiceActive() && passes (*voice) &&
                (oldest == nullptr || voice->wasStartedBefore (*oldest)))
                oldest = voice;

        return oldest;
    };

    const auto spared = [&] (const juce::SynthesiserVoice& v)
    { return &v == low || &v == top || v.getCurrentlyPlayingNote() == midiNoteNumber; };

    // The rules widen in turn: released and unspared, then pedal-held but key-up and unspared,
    // then any unspared, then any not playing the new note, then any. With held notes 40, 52 and
    // 64 and new note 52, all three are spared, so the fourth rule takes the older of 40 and 64.
    if (auto* found = oldestWhere ([&] (const auto& v) { return !held (v) && !spared (v); }))
        return found;

    if (auto* found = oldestWhere ([&] (const auto& v) { return !v.isKeyDown() && !spared (v); }))
        return found;

    if (auto* found = oldestWhere ([&] (const auto& v) { return !spared (v); }))
        return found;

    if (auto* found =
            oldestWhere ([&] (const auto& v) { return v.getCurrentlyPlayingNote() != midiNoteNumber; }))
        return found;

    // Yields null when no active voice can play the sound.
    return oldestWhere ([] (const auto&) { return true; });
}

void OrvaneSynth::renderVoices (juce::AudioBuffer<float>& outputAudio, int startSample, int numSamples)
{
    bool allOrvane = true;

    for (auto* voice : voices)
        allOrvane = allOrvane && dynamic_cast<OrvaneVoice*> (voice) != nullptr;

    // The static_casts below require every voice to be an OrvaneVoice; otherwise the base
    // rendering is used.
    if (!allOrvane)
    {
        juce::Synthesiser::renderVoices (outputAudio, startSample, numSamples);
        return;
    }

    const int numVoices = voices.size();

    for (int v = 0; v < numVoices; ++v)
    {
        auto& voice = *static_cast<OrvaneVoice*> (voices.getUnchecked (v));
        // beginBlock tells whether the voice renders this block; a voice where it is false is
        // skipped in every chunk.
        voice.renderingBlock = voice.beginBlock (numSamples);
    }

    // Each chunk: every voice's filter input in voice order, its filter in the group where it can
    // go there (a chunk of the group's kind) and directly otherwise; the group runs when full. A
    // voice's output is added once every voice before it is added, so each sample sums the voices
    // in voice order.
    for (int done = 0; done < numSamples; done += OrvaneVoice::chunkSize)
    {
        // The last chunk may be shorter: 100 samples in chunks of 32 run as 32, 32, 32 and 4.
        const int n = std::min (OrvaneVoice::chunkSize, numSamples - done);
        const int start = startSample + done;
        int added = 0;

        // The voices rendered in passes: their drift walks side by side, their passes up to the
        // oscillators, the oscillators of several voices together, then (below) each voice's mix.
        // The voices' units are their own, so only the order within a voice counts.
        int inPasses = 0;
        const auto renderPassVoices = [&]
        {
            OrvaneVoice::advanceControls (passVoices.data(), inPasses, n);

            for (int k = 0; k < inPasses; ++k)
                passVoices[(size_t)k]->beginPasses (passVoices[(size_t)k]->beginChunk (n), start, n);

            OrvaneVoice::renderOscillators (passVoices.data(), inPasses);
            inPasses = 0;
        };

        for (int v = 0; v < numVoices; ++v)
        {
            auto* voice = static_cast<OrvaneVoice*> (voices.getUnchecked (v));

            // Voices whose routes read the oscillators are left out of the passes and produce
            // their filter input through renderFilterInput below.
            if (voice->renderingBlock && !voice->shared->routesReadOscillators)
                passVoices[(size_t)inPasses++] = voice;

            // passVoices holds 64 entries, so a full batch is rendered before more are gathered.
            if (inPasses == (int)passVoices.size())
                renderPassVoices();
        }

        renderPassVoices();

        for (int v = 0; v < numVoices; ++v)
        {
            auto& voice = *static_cast<OrvaneVoice*> (voices.getUnchecked (v));

            if (!voice.renderingBlock)
                continue;

            const int written =
                voice.shared->routesReadOscillators ? voice.renderFilterInput (start, n) : voice.endPasses();
            voice.chunkWritten = written;

            // When add returns false, the voice's filter cannot join the group and runs directly
            // at once.
            if (!ladders.add (voice.filter, voice.chunkX, voice.chunkCutoff, voice.chunkReso, voice.chunkEnv,
                              voice.chunkY, written))
                voice.filter.process (voice.chunkX, voice.chunkCutoff, voice.chunkReso, voice.chunkEnv,
                                      voice.chunkY, written);

            if (ladders.isFull())
                ladders.run();

            // Only when the group holds no pending filters is every voice up to v finished. Their
            // outputs are added then, which keeps the sum in voice order.
            if (ladders.isEmpty())
            {
                addChunks (outputAudio, start, added, v + 1);
                added = v + 1;
            }
        }

        // Filters still pending run here, and the remaining voices are added.
        ladders.run();
        addChunks (outputAudio, start, added, numVoices);
    }
}

void OrvaneSynth::addChunks (juce::AudioBuffer<float>& outputAudio, int start, int from, int to) noexcept
{
    for (int v = from; v < to; ++v)
    {
        auto& voice = *static_cast<OrvaneVoice*> (voices.getUnchecked (v));

        if (voice.renderingBlock)
            voice.renderingBlock = voice.addChunk (outputAudio, start, voice.chunkWritten);
    }
}
