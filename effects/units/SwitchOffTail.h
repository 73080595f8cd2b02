#pragma once

// The on/off state of an effect unit that rings on after it is switched off: the chorus, the
// vinyl, the delay and the reverb. Switched off, such a unit stops contributing at once and, for
// a while, runs its lines on silence in the background: its tail. Switching on during the tail
// ends it and keeps the lines; the unit's reset ends it and clears them. The units differ only in
// the rule that ends the tail:
// - FixedTail: a fixed time after the switch-off (the lines are flushed by then);
// - SilentTail: once the tail has run its minimum time and the unit's output has stayed below a
//   threshold for a span of silence, and always at its maximum time.
//
// The unit feeds the tail each block it runs while switched off (advance) and, once the rule
// says the tail is over, clears its own state. Sample counts are whole samples at the rate given
// to prepare, as (int) (seconds * rate).

// Ends a tail `seconds` after the switch-off.
struct FixedTail
{
    double seconds;

    void prepare (double sampleRate) noexcept { length = (int)(seconds * sampleRate); }
    void start() noexcept { run = 0; }
    // Counts numSamples more; true once the tail has run its length.
    bool advance (int numSamples) noexcept
    {
        run += numSamples;
        return run >= length;
    }
    int samplesRun() const noexcept { return run; }

    int length = (int)(seconds * 44100.0);
    int run = 0;
};

// Ends a tail once it has run minimumSeconds and its output has stayed below `threshold` (peak
// magnitude) for silenceSeconds, and always after maximumSeconds.
struct SilentTail
{
    double minimumSeconds, silenceSeconds, maximumSeconds;
    float threshold;

    void prepare (double sampleRate) noexcept
    {
        minimum = (int)(minimumSeconds * sampleRate);
        silenceNeeded = (int)(silenceSeconds * sampleRate);
        maximum = (int)(maximumSeconds * sampleRate);
    }
    void start() noexcept { run = silent = 0; }
    // Counts numSamples more whose output peaked at `peak`; true once the tail is over.
    bool advance (int numSamples, float peak) noexcept
    {
        run += numSamples;
        silent = peak < threshold ? silent + numSamples : 0;
        return (run >= minimum && silent >= silenceNeeded) || run >= maximum;
    }
    int samplesRun() const noexcept { return run; }

    int minimum = (int)(minimumSeconds * 44100.0), silenceNeeded = (int)(silenceSeconds * 44100.0),
        maximum = (int)(maximumSeconds * 44100.0);
    int run = 0, silent = 0;
};

// What a block's on/off setting changed.
enum class OnOffChange
{
    none,
    switchedOn,
    switchedOff
};

template <typename EndRule> class SwitchOffTail
{
public:
    explicit SwitchOffTail (EndRule endRule) noexcept
        : rule (endRule)
    {
    }

    // Message thread: the rule's sample counts at the rate. Leaves the state as it is.
    void prepare (double sampleRate) noexcept { rule.prepare (sampleRate); }

    // Takes the block's on/off setting: switching on ends a running tail, switching off starts one.
    OnOffChange setOn (bool on) noexcept
    {
        const bool wasOn = isOn();
        bypassed = !on;
        if (!wasOn && on)
        {
            active = false;
            return OnOffChange::switchedOn;
        }
        if (wasOn && !on)
        {
            active = true;
            rule.start();
            return OnOffChange::switchedOff;
        }
        return OnOffChange::none;
    }

    // Ends the tail and clears its counts; the on/off state stays.
    void end() noexcept
    {
        active = false;
        rule.start();
    }

    // Counts a block run while switched off (with what the rule measures, for SilentTail the
    // output's peak). True when the tail is over: it is no longer active, and the unit clears
    // its lines.
    template <typename... Measured> bool advance (int numSamples, Measured... measured) noexcept
    {
        if (!rule.advance (numSamples, measured...))
            return false;
        active = false;
        return true;
    }

    bool isOn() const noexcept { return !bypassed; }
    bool isBypassed() const noexcept { return bypassed; }
    // Switched off with the lines still ringing.
    bool isActive() const noexcept { return active; }
    int samplesRun() const noexcept { return rule.samplesRun(); }

private:
    EndRule rule;
    bool bypassed = true, active = false;
};
