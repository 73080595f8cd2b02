/*
 * A test rig and MIDI helpers for driving one arpeggiator directly. ArpRig owns a step sequencer
 * and an arpeggiator wired to it, and fixes the sample rate, tempo and seed so that timings and
 * random draws repeat. Its run plays event lists in 512-sample blocks and keeps an absolute clock
 * in now. The free helpers build channel messages from 1-based channels, then pick note-ons, their
 * notes or the gaps between them out of what a run wrote.
 */
#pragma once

#include "layer/arp/Arpeggiator.h"
#include "support/ProcessorHarness.h"

#include <vector>

namespace testing_support
{
// One arpeggiator on its own step data at 48 kHz and 120 BPM, freely running at "1/16" with one
// seed, played in 512-sample blocks. Events carry absolute sample times.
struct ArpRig
{
    static constexpr double rigSampleRate = 48000.0;
    // 120 BPM is 24000 samples a beat at 48 kHz, so a quarter beat is 6000 samples.
    static constexpr int stepSamples = 6000; // "1/16" at 120 BPM

    ArpRig()
    {
        arp.prepare (rigSampleRate, &steps);
        arp.setSeed (7);
        arp.setTempo (120.0);
        settings.enabled = true;
        settings.patternMode = false;
        settings.rateBeats = 0.25f;
        // Settings reach the arpeggiator only through apply, so a test that edits settings must
        // call apply again afterwards.
        apply();
    }

    void apply() { arp.applySettings (settings); }

    // Plays the next numSamples samples with `input` (absolute times from now on); returns what the
    // arpeggiator wrote, with absolute times.
    std::vector<Event> run (int numSamples, const std::vector<Event>& input = {})
    {
        std::vector<Event> written;

        for (int done = 0; done < numSamples;)
        {
            const auto length = std::min (512, numSamples - done);
            juce::MidiBuffer in, out;

            // The whole input list is scanned for every block, and an event is sent only if it
            // falls inside this block's absolute window, so an event dated before now is silently
            // dropped.
            for (const auto& e : input)
                if (e.position >= now && e.position < now + length)
                    in.addEvent (juce::MidiMessage (e.status, e.data1, e.data2), e.position - now);

            arp.process (in, length, out, sustainDown, sustainedNoteMask);

            // The output positions are block-relative until now is added to them.
            for (auto e : eventsOf (out))
            {
                e.position += now;
                written.push_back (e);
            }

            // now carries over between run calls, so later input must use times at or after it.
            now += length;
            done += length;
        }

        return written;
    }

    StepSequencer steps;
    Arpeggiator arp;
    Arpeggiator::Settings settings;
    bool sustainDown = false;
    std::uint16_t sustainedNoteMask[128]{};
    int now = 0;
};

inline Event keyDown (int position, int note, int channel = 1, int velocity = 100)
{
    return {position, 0x90 | (channel - 1), note, velocity};
}

inline Event keyUp (int position, int note, int channel = 1)
{
    return {position, 0x80 | (channel - 1), note, 0};
}

inline Event controller (int position, int number, int value, int channel = 1)
{
    return {position, 0xB0 | (channel - 1), number, value};
}

inline bool isNoteOn (const Event& e)
{
    // A note-on with velocity 0 does not count.
    return (e.status & 0xF0) == 0x90 && e.data2 > 0;
}
inline bool isNoteOff (const Event& e)
{
    return (e.status & 0xF0) == 0x80;
}

inline std::vector<Event> noteOnsOf (const std::vector<Event>& events)
{
    std::vector<Event> ons;
    for (const auto& e : events)
        if (isNoteOn (e))
            ons.push_back (e);
    return ons;
}

inline std::vector<int> notesPlayed (const std::vector<Event>& events)
{
    std::vector<int> notes;
    for (const auto& e : noteOnsOf (events))
        notes.push_back (e.data1);
    return notes;
}

inline std::vector<int> gapsBetweenNoteOns (const std::vector<Event>& events)
{
    std::vector<int> gaps;
    const auto ons = noteOnsOf (events);
    // n note-ons give n - 1 gaps, and fewer than two give an empty list.
    for (size_t i = 1; i < ons.size(); ++i)
        gaps.push_back (ons[i].position - ons[i - 1].position);
    return gaps;
}
} // namespace testing_support
