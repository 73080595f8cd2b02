/*
 * A per-sample run of the voice filter. process() turns the modulation inputs and the envelope
 * into a cutoff, a resonance and a final frequency. From that frequency it derives up to two
 * prewarped gains, plus a formant weight for vowel. It then runs either the two ladders or one or
 * two state-variable sections, followed by the post stages. The settings copy is only read, and
 * every state the run changes lives in the private states. The getters report the last process()
 * call's values.
 */
#pragma once

#include "voice/parts/DualFilter.h"
#include "voice/parts/FilterSteps.h"

#include <cmath>

// The voice filter one sample at a time, the tests' reference model of DualFilter::process():
// each sample's controls, coefficients, driven input, filter and post stages in turn, from the
// same steps (FilterSteps.h, PostFilterStages.h) but without the chunk passes, the coefficient
// cache, the lane group or the chunk-wide guard. The filter held in `settings` supplies the
// settings (it is never run); the model keeps its own states.
class DualFilterModel
{
public:
    explicit DualFilterModel (const DualFilter& settingsFrom)
        : settings (settingsFrom)
    {
    }

    // A copy of the given filter. Tests may change its settings between process() calls, and the
    // next sample reads them through getSettings().
    DualFilter settings;

    // Prepares the settings' filter and clears the model's states.
    void prepare (double sampleRate)
    {
        settings.prepare (sampleRate);
        // Clears both ladders, the low average, all three state-variable sections and the post
        // state together.
        states = {};
    }

    float process (float x, float cutoffMod, float resonanceMod, float env) noexcept
    {
        using namespace filtersteps;
        using voicemath::clamp;
        const auto& s = settings.getSettings();

        // The controls.
        cutoff = cutoffMod == 0.0f ? s.heldCutoff
                                   : clamp (s.cutoff * voicemath::exp2 (cutoffModOctaves * cutoffMod),
                                            minFrequency, maxCutoff);
        // The scaled modulation is added and the sum is held to 0..1. The tests expect 0.8 from a
        // base of 0.5 and a modulation of 0.5, and 1 or 0 for larger swings.
        resonance = clamp (s.resonance + resonanceModAmount * resonanceMod, 0.0f, 1.0f);

        float fc = cutoff;
        // The envelope moves the frequency in octaves. In the tests, an envelope of 1 at amount
        // 0.1 doubles it.
        const float envOctaves = envelopeOctaves * s.envAmount * env;

        // Skipping exp2 when the envelope adds nothing leaves fc exactly at the cutoff.
        if (envOctaves != 0.0f)
            fc *= voicemath::exp2 (envOctaves);

        // The note factor is applied after the envelope, and only then is the result clamped. In
        // the tests, 15 kHz with a full envelope ends at 20 kHz.
        frequency = fc = clamp (fc * s.noteFactor, minFrequency, maxCutoff);

        // The coefficients.
        float g1 = 0.0f, g2 = 0.0f, a2 = 0.0f;

        if (s.type == DualFilter::lp24)
        {
            // The clean ladder runs at fc times cleanFrequencyScale, clamped again, while the
            // character ladder runs at fc itself.
            g1 = prewarp<true> (clamp (fc * s.cleanFrequencyScale, minFrequency, maxCutoff),
                                s.piOverSampleRate, s.maxFrequency);
            g2 = prewarp<true> (fc, s.piOverSampleRate, s.maxFrequency);
        }
        else if (s.type == DualFilter::vowel)
        {
            float f1, f2;
            // The vowel position comes from the number of octaves fc lies above minFrequency. In
            // the tests, 20 kHz lands on vowel 4 and 20 Hz on vowel 0.
            vowelFormantsAt (voicemath::log2 (fc / minFrequency), f1, f2, a2);
            g1 = prewarp<false> (f1, s.piOverSampleRate, s.maxFrequency);
            g2 = prewarp<false> (f2, s.piOverSampleRate, s.maxFrequency);
        }
        else
            g1 = prewarp<false> (fc, s.piOverSampleRate, s.maxFrequency);

        // The driven input and the filter.
        const auto driven = [x] (bool on, float gain) { return on ? voicemath::tanh (gain * x) : x; };
        float y;

        if (s.type == DualFilter::lp24)
        {
            // With zero clean feedback, the sample carries tanh(in1) precomputed in its second
            // field; otherwise that field is 0.
            const float kClean = resonance * s.cleanResonanceScale * ladderFeedback;
            const float in1 = driven (s.cleanDrive > 0.0f, driveGain (s.cleanDrive));
            const LadderSample sample{in1,
                                      kClean == 0.0f ? voicemath::tanh (in1) : 0.0f,
                                      kClean,
                                      driven (s.routing != DualFilter::serial && s.characterDrive > 0.0f,
                                              characterDriveGain (s.characterDrive)),
                                      resonance * s.characterResonanceScale * ladderFeedback,
                                      g1,
                                      g2,
                                      characterGain (resonance),
                                      averageAmount (resonance, s.clampedCharacter),
                                      averageOn (resonance, s.clampedCharacter)};
            // In parallel routings the character ladder takes its own driven input. In serial
            // routing it takes the clean ladder's output, driven only when characterDrive is above
            // 0.
            const auto characterInput = [&s] (float in2, float outClean)
            {
                if (s.routing != DualFilter::serial)
                    return in2;

                return s.characterDrive > 0.0f
                           ? voicemath::tanh (characterDriveGain (s.characterDrive) * outClean)
                           : outClean;
            };
            y = ladderPair<true, true, false> (
                states.clean.s, states.character.s, states.character.lastOutput, states.lowAverage, sample,
                s.cleanGain, s.clampedCharacter, [] (float v) { return voicemath::tanh (v); },
                characterInput);
        }
        else
        {
            const float in = driven (s.drive > 0.0f, driveGain (s.drive));
            float low;

            if (s.type == DualFilter::vowel)
            {
                // Both formant sections share one damping and the same input. Their band outputs
                // are then mixed using a2 and the vowel gain.
                const float k = svfDamping (vowelQ (resonance));
                auto& b1 = states.vowelBand1;
                auto& b2 = states.vowelBand2;
                const float band1 = svfStep (b1.ic1, b1.ic2, in, g1, svfDenominator (g1, k), low);
                const float band2 = svfStep (b2.ic1, b2.ic2, in, g2, svfDenominator (g2, k), low);
                y = vowelOutput (k, band1, band2, a2, vowelGain (resonance));
            }
            else
            {
                const float k = svfDamping (resonance);
                const float band =
                    svfStep (states.svf.ic1, states.svf.ic2, in, g1, svfDenominator (g1, k), low);
                // Any type other than high-pass, band-pass, lp24 and vowel takes the low output,
                // so type 5 plays as LP12.
                y = s.type == DualFilter::highPass   ? svfHighPass (in, k, band, low)
                    : s.type == DualFilter::bandPass ? svfBandPass (k, band)
                                                     : low;
            }
        }

        // The post stages, with the settings' amounts, and the guard.
        auto post = settings.getStates().post;
        // The amounts come from the settings' post stages, but this copy is loaded with the
        // model's own state and saved back afterwards.
        post.setState (states.post);
        y = post.process (y);
        states.post = post.getState();

        // A NaN or infinity reaching the output clears all states and gives 0 for that sample, so
        // the next sample starts from cleared states.
        if (!std::isfinite (y))
        {
            states = {};
            return 0.0f;
        }

        return y;
    }

    float getCutoff() const noexcept { return cutoff; }
    float getResonance() const noexcept { return resonance; }
    float getFrequency() const noexcept { return frequency; }

private:
    struct States
    {
        DualFilter::Ladder clean, character;
        float lowAverage = 0.0f;
        DualFilter::SvfSection svf, vowelBand1, vowelBand2;
        PostFilterStages::State post;
    };

    States states;
    // Until the first process() call, the getters report a cutoff and frequency of 20 kHz and a
    // resonance of 0.
    float cutoff = 20000.0f, resonance = 0.0f, frequency = 20000.0f;
};
