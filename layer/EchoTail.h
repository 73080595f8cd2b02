#pragma once

#include "dsp/NoteLengths.h"
#include "dsp/SafeSetting.h"
#include "effects/EffectChain.h"
#include "params/BoundParameter.h"

#include <algorithm>
#include <cmath>

// How long one effect chain rings on after its input stops: its reverb time and the time its
// delay echoes need to fall by 60 dB. The layer engines and the master stage build their tail
// lengths from it, each by its own rule.
struct EchoTail
{
    static constexpr double ln0001 = -6.907755278982137; // ln (0.001): 60 dB down

    bool reverbOn = false;
    double reverbSeconds = 0.0; // predelay + decay
    bool delayOn = false;
    double delaySeconds = 0.0; // one repeat: the synced note value (at most 2 s) or the free time
    double feedback = 0.0;     // limited to 0..0.95

    // Reads a chain's settings through at (EffectChain::Param) -> const BoundParameter&. A switch
    // whose parameter is not bound reads as off; a value is held to its parameter's range, and one
    // that is not finite reads as its default. Reads parameters only; any thread.
    template <typename ParamAt> static EchoTail read (ParamAt&& at, double bpm) noexcept
    {
        const auto switchedOn = [&] (EffectChain::Param p)
        {
            const BoundParameter& parameter = at (p);
            return parameter.isBound() && parameter.isOn();
        };
        const auto value = [&] (EffectChain::Param p, float lo, float hi, float fallback)
        { return (double)safesetting::held (at (p).load(), lo, hi, fallback); };

        EchoTail tail;
        tail.reverbOn = switchedOn (EffectChain::reverbOn);
        tail.reverbSeconds = value (EffectChain::reverbPredelay, 0.0f, 500.0f, 50.0f) * 0.001 +
                             value (EffectChain::reverbDecay, 0.1f, 35.0f, 2.0f);
        tail.delayOn = switchedOn (EffectChain::delayOn);
        tail.feedback = std::clamp (value (EffectChain::delayFb, 0.0f, 1.1f, 0.4f), 0.0, 0.95);
        tail.delaySeconds = value (EffectChain::delayTime, 1.0f, 2000.0f, 300.0f) * 0.001;

        if (switchedOn (EffectChain::delayBpmsync))
            tail.delaySeconds =
                std::min (2000.0, notelengths::syncedDelayMs (at (EffectChain::delayNote).load(), bpm)) *
                0.001;

        return tail;
    }

    // The time the delay echoes need to fall by 60 dB, plus `extraRepeats` delay times; 0 while the
    // delay is off or its feedback is 0.01 or less.
    double echoSeconds (int extraRepeats = 0) const noexcept
    {
        if (!delayOn || feedback <= 0.01)
            return 0.0;

        return delaySeconds * (ln0001 / std::log (feedback) + extraRepeats);
    }
};
