/*
 * The counting covers only the per-block setters, note starts and per-sample processing of five
 * 512-sample blocks; every prepare call, each envelope's setParameters and the MIDI buffer's
 * storage happen before the probe scope opens. Each block changes waves, noise settings, filter
 * type, LFO shapes, macros and one matrix route, then renders both LFOs from the same MIDI,
 * restarts every unit and runs the chain sample by sample. The chain is three oscillators plus sub
 * and noise into the filter, scaled by an envelope. The outputs add into sink so that they are
 * used and can be checked finite.
 */
#include "voice/mod/MacroSmoother.h"
#include "voice/mod/ModMatrix.h"
#include "voice/mod/OrvaneLFO.h"
#include "voice/parts/DAHDSREnvelope.h"
#include "voice/parts/DualFilter.h"
#include "voice/parts/NoiseSource.h"
#include "voice/parts/OrvaneOscillator.h"
#include "voice/parts/SubOscillator.h"
#include "support/RealtimeProbe.h"

#include <gtest/gtest.h>

#include <vector>

// The voice's sound and modulation units on their hardest paths (note starts, supersaw, pitched
// pink noise, every filter type with its envelope moving, sample-and-hold LFOs retriggered by
// MIDI, changing routes) neither allocate nor lock once prepared.
TEST (SoundUnitsRealtimeTest, ProcessingNeitherAllocatesNorLocks)
{
    const double rate = 48000.0;
    OrvaneOscillator osc[3];
    SubOscillator sub;
    NoiseSource noise;
    DualFilter filter;
    DAHDSREnvelope env[3];
    OrvaneLFO lfo1, lfo2;
    MacroSmoother macros;
    ModMatrix matrix;

    for (auto& o : osc)
        o.prepare (rate);
    sub.prepare (rate);
    noise.prepare (rate);
    filter.prepare (rate);
    for (auto& e : env)
    {
        e.prepare (rate);
        e.setParameters (1.0f, 5.0f, 2.0f, 30.0f, 0.4f, 20.0f, 1);
    }
    lfo1.prepare (rate);
    lfo2.prepare (rate);

    std::vector<float> lfoBuffer1 (512), lfoBuffer2 (512);
    juce::MidiBuffer midi;
    // Storage is reserved and the single note-on, at sample 100, is added here, outside the probe,
    // so the buffer is only read inside it and every block's LFO render meets the same note-on.
    midi.ensureSize (1024);
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8)100), 100);
    RealtimeProbe::Counts counts;
    float sink = 0.0f;

    {
        // Everything from here to the counts call below is measured; the scope closes at the end
        // of the enclosing braces.
        RealtimeProbe::Scope probe;

        for (int block = 0; block < 5; ++block)
        {
            osc[0].setWave (OrvaneOscillator::Wave::supersaw);
            // Casting the block index modulo 4 to a wave visits the first four wave values in
            // turn: blocks 0 to 4 give 0, 1, 2, 3, 0.
            osc[1].setWave ((OrvaneOscillator::Wave) (block % 4));
            osc[2].setCharacter (0.1f * (float)block);
            noise.setType (1);
            noise.setPitch (0.5f);
            noise.setTrack (0.5f);
            noise.setLevel (0.5f);
            sub.setOn (true);
            filter.setType (DualFilter::typeOf (block));
            filter.setDrive (0.3f);
            filter.setEnvAmount (0.5f);
            lfo1.setShape (OrvaneLFO::sampleAndHold);
            lfo2.setShape (OrvaneLFO::smoothRandom);
            macros.advance ({0.1f, 0.2f, 0.3f, 0.4f}, 512, rate);
            // Each block writes a different row into route slot block, so slots 0 to 4 are filled
            // one per block and the matrix sees a changing route set.
            matrix.setRoute (block, ModRoute::fromMatrixRow ((float)block + 1.0f, 8.0f, 0.5f));

            OrvaneLFO::renderBlock (lfo1, lfo2, midi, 512, lfoBuffer1.data(), lfoBuffer2.data());

            // Every block starts new notes at 220 + 10 × block Hz, for example 250 Hz in block 3.
            for (auto& o : osc)
                o.noteOn (220.0f + 10.0f * (float)block, true);
            sub.noteOn (220.0f);
            noise.setNoteFrequency (220.0f);
            filter.setNoteFrequency (220.0f);
            filter.reset();
            for (auto& e : env)
                e.trigger();

            // env[0] drives the filter's envelope input, env[1] scales the output, and env[2] is
            // processed only so that its path runs too.
            for (int i = 0; i < 512; ++i)
            {
                const float fe = env[0].process();
                const float ae = env[1].process();
                env[2].process();
                // The LFO 1 sample is written into the matrix sources before apply, so the cutoff
                // destination read below follows LFO 1 sample by sample.
                matrix.sources[ModSource::lfo1] = lfoBuffer1[(size_t)i];
                matrix.apply();
                float x = 0.0f;
                for (auto& o : osc)
                    x += o.processRaw (0.1f * lfoBuffer2[(size_t)i], 0.3f * lfoBuffer1[(size_t)i], 0.1f);
                x += sub.process() + noise.process();
                const float cutoffMod = matrix.dest (ModDest::cutoff), resonanceMod = 0.1f;
                float y;
                // A count of 1 makes each pointer argument a one-element array for the current
                // sample.
                filter.process (&x, &cutoffMod, &resonanceMod, &fe, &y, 1);
                sink += ae * y;
            }

            // Releasing at the end of each block means the next block's trigger restarts envelopes
            // that are in their release.
            for (auto& e : env)
                e.release();
        }

        // The counts are taken while the scope is still open.
        counts = probe.counts();
    }

    EXPECT_TRUE (std::isfinite (sink));
    EXPECT_EQ (counts.allocations, 0);
    EXPECT_EQ (counts.frees, 0);
    EXPECT_EQ (counts.foreignLocks, 0);
}
