/*
 * Renders one voice's chunk of samples into its per-sample buffers (chunkX, chunkCutoff,
 * chunkReso, chunkEnv, chunkGain, chunkPan), either one sample at a time or in passes over the
 * whole chunk. The pass form is a three-step sequence that must run in order: beginPasses()
 * computes every control and modulation row into the voice's passes block, renderOscillators()
 * runs VCO3, VCO2 and VCO1 for a batch of voices, and endPasses() mixes the outputs and settles
 * the voice's end state. advanceControls() can first step the drift walk and wheel phase of up to
 * eight voices at once as vector lanes. beginPasses() uses those values only when controlsAhead
 * matches its chunk length, then clears controlsAhead.
 */
#include "dsp/TargetClones.h"
#include "voice/OrvaneVoice.h"
#include "voice/VoiceSteps.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>


// The voice's two chunk renderers and the per-sample controls they step through. Both renderers
// take each formula from VoiceSteps.h, so they give the same bits.

using namespace voicesteps;

// Gives zeros when the layer has no LFO values (lastLfo below zero), and zero for either missing
// buffer. Samples past the buffer's end hold its last value: with lastLfo 63, sample 70 reads
// index 63.
inline void OrvaneVoice::lfoValuesAt (const ChunkConstants& k, int sample, float& l1,
                                      float& l2) const noexcept
{
    l1 = 0.0f;
    l2 = 0.0f;

    if (k.lastLfo >= 0)
    {
        const int j = std::min (sample, k.lastLfo);
        l1 = k.lfo1 != nullptr ? k.lfo1[j] : 0.0f;
        l2 = k.lfo2 != nullptr ? k.lfo2[j] : 0.0f;
    }
}

// A linear ramp from glideStartOffset down toward zero over glideLength samples. The ratio is
// taken before the counter moves, so with length 4 and start 12 the offsets are 12, 9, 6, 3 and
// then 0.
inline float OrvaneVoice::nextGlideOffset() noexcept
{
    if (glideLength >= 1 && glideCounter < glideLength)
    {
        glideOffset = (1.0f - (float)glideCounter / (float)glideLength) * glideStartOffset;
        ++glideCounter;
    }
    else
    {
        glideOffset = 0.0f;
    }

    return glideOffset;
}

// Draws once from the voice's generator per call, so the generator's position tracks the number of
// samples the walk has taken. The clamp keeps u below 1.
inline float OrvaneVoice::nextDriftWalk (const ChunkConstants& k) noexcept
{
    const float u = std::min (random.nextFloat(), 0.9999999f);
    driftWalk = voicesteps::driftWalk (driftWalk, k.walkDecay, k.walkStep, u);
    return driftWalk;
}

// The phase advances on every call, even when the wheel's sine is off, so it stands in the same
// place whichever way the chunk was rendered. The sine is computed only when needed.
inline float OrvaneVoice::nextWheelSine (const ChunkConstants& k) noexcept
{
    wheelLfoPhase = wheelPhase (wheelLfoPhase, wheelLfoIncrement);
    return k.wheelSine ? std::sin (wheelLfoPhase) : 0.0f;
}

// Precomputes n samples of drift walk and wheel phase per voice, eight voices per vector group. It
// stores them in aheadWalks and aheadPhases and moves the live state to sample n. The n is capped
// at chunkSize because the ahead buffers are that long.
ORVANE_TARGET_CLONES void OrvaneVoice::advanceControls (OrvaneVoice* const* voices, int numVoices, int n) noexcept
{
    constexpr int lanes = 8;
    n = std::min (n, (int)chunkSize);

    for (int first = 0; first < numVoices; first += lanes)
    {
        // The last group may be partial: with 11 voices the groups hold 8 and 3.
        const int m = std::min (lanes, numVoices - first);
        OrvaneVoice* const* const group = voices + first;

        // Lanes past m run on zeros and are not written back.
        alignas (16) float walk[lanes]{}, phase[lanes]{}, decay[lanes]{}, step[lanes]{}, phaseStep[lanes]{};
        juce::int64 seeds[lanes]{};

        for (int v = 0; v < m; ++v)
        {
            auto& voice = *group[v];
            // The seed before any ahead draw, kept so beginPasses() can rewind the generator when
            // its chunk ends before n samples.
            seeds[v] = voice.seedBeforeAhead = voice.random.getSeed();
            walk[v] = voice.driftWalk;
            phase[v] = voice.wheelLfoPhase;
            decay[v] = voice.walkDecay();
            step[v] = voice.walkStep();
            phaseStep[v] = voice.wheelLfoIncrement;
        }

        alignas (16) float walks[chunkSize][lanes], phases[chunkSize][lanes];

        // SampleRandom::nextFloat() clamped as nextDriftWalk() clamps it, voicesteps::driftWalk()
        // and wheelPhase(), every lane at once in a loop the compiler vectorises: the generators'
        // integer steps are exact; the draw's conversion is one rounding, as the generator's own;
        // the division by 2^32 is exact, so a multiplication by 2^-32 gives its bits; the draw is 1
        // where nextFloat() gives 1 - epsilon, and the clamp takes the minimum with 0.9999999f,
        // which is 1 - epsilon, so the minimum alone gives the same value (and no NaN comes). The
        // drift walk's clamp is clampOrdered()'s minimum and maximum, the phase's wrap a select.
        static_assert (0.9999999f == 1.0f - std::numeric_limits<float>::epsilon());
        using Seeds = std::uint64_t __attribute__ ((vector_size (8 * lanes)));
        using Draws = std::uint32_t __attribute__ ((vector_size (4 * lanes)));
        using Values = float __attribute__ ((vector_size (4 * lanes)));
        // Ensures each memcpy between the lane arrays and the vector types moves exactly all eight
        // lanes.
        static_assert (sizeof (Seeds) == sizeof (seeds) && sizeof (Values) == sizeof (walk));

        Seeds state;
        Values w, p, d, st, ps;
        std::memcpy (&state, seeds, sizeof state);
        std::memcpy (&w, walk, sizeof w);
        std::memcpy (&p, phase, sizeof p);
        std::memcpy (&d, decay, sizeof d);
        std::memcpy (&st, step, sizeof st);
        std::memcpy (&ps, phaseStep, sizeof ps);

        for (int i = 0; i < n; ++i)
        {
            // Each lane's seed takes its generator step and keeps only the low 48 bits, through
            // the mask.
            state = (state * 0x5deece66dULL + 11) & 0xffffffffffffULL;
            // state >> 16 keeps the top 32 of those 48 bits. That value converted to float and
            // scaled by 2^-32 lies in [0, 1].
            const Values draw =
                __builtin_convertvector (__builtin_convertvector (state >> 16, Draws), Values) *
                (1.0f / 4294967296.0f);
            // A vector select acting as the minimum with 0.9999999f.
            const Values u = 0.9999999f < draw ? 0.9999999f : draw;
            // Example: walk 1, decay 0.5, step 0.2 and u 0.75 give 0.5 + 0.2 × 0.5 = 0.6. The next
            // two lines then clamp the result to [-3, 3].
            const Values next = w * d + st * (2.0f * u - 1.0f);
            const Values capped = 3.0f < next ? 3.0f : next;
            w = -3.0f > capped ? -3.0f : capped;
            std::memcpy (walks[i], &w, sizeof w);

            const Values advanced = p + ps;
            // A single subtraction of twoPi once the phase passes it; a phase exactly at twoPi is
            // left as it is.
            p = advanced > voicemath::twoPi ? advanced - voicemath::twoPi : advanced;
            std::memcpy (phases[i], &p, sizeof p);
        }

        // The lanes' final seeds, walks and phases are copied back so the loop below can hand them
        // to each voice.
        std::memcpy (seeds, &state, sizeof state);
        std::memcpy (walk, &w, sizeof w);
        std::memcpy (phase, &p, sizeof p);

        // Each voice's column of the lane arrays into its own.
        int columnsDone = 0;

#if defined(__x86_64__) || defined(__SSE__)
        // Four voices and four samples at a time.
        for (; columnsDone + 4 <= m; columnsDone += 4)
        {
            const int v = columnsDone;

            // Transposes four voices' columns, lanes v to v+3 of each row, into the member array
            // named by the pointer-to-member, for n samples.
            const auto columns =
                [&] (const float (&rows)[chunkSize][lanes], float (OrvaneVoice::*column)[chunkSize])
            {
                float* const out[4]{group[v]->*column, group[v + 1]->*column, group[v + 2]->*column,
                                    group[v + 3]->*column};
                voicemath::fourLanesToColumns ([&] (int i) { return rows[i] + v; }, out, n);
            };

            columns (walks, &OrvaneVoice::aheadWalks);
            columns (phases, &OrvaneVoice::aheadPhases);
        }
#endif

        // Voices not covered by the four-wide transposes are copied one value at a time.
        for (int v = columnsDone; v < m; ++v)
            for (int i = 0; i < n; ++i)
            {
                group[v]->aheadWalks[i] = walks[i][v];
                group[v]->aheadPhases[i] = phases[i][v];
            }

        for (int v = 0; v < m; ++v)
        {
            auto& voice = *group[v];
            voice.random.setSeed (seeds[v]);
            voice.driftWalk = walk[v];
            voice.wheelLfoPhase = phase[v];
            // Marks the ahead buffers as made for a chunk of exactly n samples; beginPasses()
            // checks this against its own n.
            voice.controlsAhead = n;
        }
    }
}

// Steps every control, oscillator and mix term one sample at a time. It returns how many samples
// it wrote. When the fade runs out at sample i, the voice is reset and i is returned, leaving that
// sample unwritten. When the amplitude envelope falls idle at sample i, the voice is made inactive
// and i + 1 is returned: with n 64 and idle at 10, 11 samples are written.
ORVANE_TARGET_CLONES int OrvaneVoice::renderChunkSampleBySample (const ChunkConstants& k, int start,
                                                                 int n) noexcept
{
    controlsAhead = 0; // the layer makes none for this form; none may stay over
    const Shared& sh = *shared;
    auto& sources = modMatrix.sources;

    int written = n;

    for (int i = 0; i < n; ++i)
    {
        float l1, l2;
        lfoValuesAt (k, start + i, l1, l2);

        const float ef = filterEnv.process();
        const float ea = ampEnv.process();
        const float em = modEnv.process();

        float dPitch = 0.0f, d1Pitch = 0.0f, d2Pitch = 0.0f, d3Pitch = 0.0f;
        float d1Pw = 0.0f, d2Pw = 0.0f, d3Pw = 0.0f;
        float dCutoff = 0.0f, dReso = 0.0f, dAmp = 0.0f, dPan = 0.0f;
        float dFm21 = 0.0f, dFm31 = 0.0f, dFm32 = 0.0f, dDepth1 = 0.0f, dDepth2 = 0.0f;

        // Without routes the matrix never runs and every modulation delta stays at zero.
        if (sh.routesUsed)
        {
            sources[ModSource::lfo1] = l1;
            sources[ModSource::lfo2] = l2;
            sources[ModSource::filterEnv] = ef;
            sources[ModSource::modEnv] = em;
            // The oscillator sources are the previous sample's outputs, because this sample's are
            // not yet made.
            sources[ModSource::vco2] = lastVco2;
            sources[ModSource::vco3] = lastVco3;
            modMatrix.apply();
            dPitch = modMatrix.dest (ModDest::pitch);
            d1Pitch = modMatrix.dest (ModDest::vco1Pitch);
            d2Pitch = modMatrix.dest (ModDest::vco2Pitch);
            d3Pitch = modMatrix.dest (ModDest::vco3Pitch);
            d1Pw = modMatrix.dest (ModDest::vco1PulseWidth);
            d2Pw = modMatrix.dest (ModDest::vco2PulseWidth);
            d3Pw = modMatrix.dest (ModDest::vco3PulseWidth);
            dCutoff = modMatrix.dest (ModDest::cutoff);
            dReso = modMatrix.dest (ModDest::resonance);
            dAmp = modMatrix.dest (ModDest::amp);
            dPan = modMatrix.dest (ModDest::pan);
            dFm21 = modMatrix.dest (ModDest::fm2to1);
            dFm31 = modMatrix.dest (ModDest::fm3to1);
            dFm32 = modMatrix.dest (ModDest::fm3to2);
            dDepth1 = modMatrix.dest (ModDest::lfo1Depth);
            dDepth2 = modMatrix.dest (ModDest::lfo2Depth);
        }

        const float d1 = lfoDepth (sh.lfo1Depth, dDepth1);
        const float d2 = lfoDepth (sh.lfo2Depth, dDepth2);

        const float glide = nextGlideOffset();
        const float walk = nextDriftWalk (k);
        const float sw = nextWheelSine (k);
        const float pitch = sharedPitch (glide, dPitch, k.staticPitch, d1, l1, k.driftScale, walk, k.vibrato,
                                         sw, k.wheelPitch);

        const float pwb = l1 * sh.pwmDepth;

        float o3 = 0.0f;

        // VCO3 runs first, then VCO2, then VCO1, so each later oscillator's FM can take this
        // sample's output of the earlier ones.
        if (k.on3)
            o3 = vco3.processRaw (
                pulseWidth (pwb, d3Pw),
                oscillatorPitch (pitch, slowDrift (k.slowDrift, k.driftFrom[2], k.driftStep[2], i), d3Pitch),
                0.0f);

        float o2 = 0.0f;

        if (k.on2)
        {
            const float fm2 =
                vco2Fm (o3, fmAmount (sh.fm3to2, dFm32), lastVco3, sh.polyModAmounts[vco3Vco2Freq]);
            // VCO2's phase falling below where it started means it wrapped this sample. With sync
            // on, VCO1's phase restarts before VCO1 runs, even when VCO1 is off.
            const float before = vco2.getPhase();
            o2 = vco2.processRaw (
                pulseWidth (pwb, d2Pw),
                oscillatorPitch (pitch, slowDrift (k.slowDrift, k.driftFrom[1], k.driftStep[1], i), d2Pitch),
                fm2);

            if (k.sync && vco2.getPhase() < before)
                vco1.resetPhase();
        }

        float o1 = 0.0f;

        if (k.on1)
        {
            const float fm1 =
                vco1Fm (o2, fmAmount (sh.fm2to1, dFm21), o3, fmAmount (sh.fm3to1, dFm31), ef,
                        sh.polyModAmounts[fegVco1Freq], lastVco2, sh.polyModAmounts[vco2Vco1Freq], lastVco3,
                        sh.polyModAmounts[vco3Vco1Freq]);
            const float pw1 = vco1PulseWidth (pwb, ef, sh.polyModAmounts[fegVco1Pw], lastVco2,
                                              sh.polyModAmounts[vco2Vco1Pw], d1Pw);
            o1 = vco1.processRaw (
                pw1,
                oscillatorPitch (pitch, slowDrift (k.slowDrift, k.driftFrom[0], k.driftStep[0], i), d1Pitch),
                fm1);
        }

        // Updated only after all three oscillators, so this sample's poly-mod terms used the
        // previous sample's outputs.
        lastVco2 = o2;
        lastVco3 = o3;

        float x = oscillatorMix (sh.vcoLevels[0], o1, sh.vcoLevels[1], o2, sh.vcoLevels[2], o3);

        if (sh.subOn)
            x += sub.process();

        if (sh.ringOn)
            x += ringModulation (ringGain * sh.ringLevel, sh.ring1x2, sh.ring1x3, o1, o2, o3);

        if (noise.isOn())
            x += noise.process();

        chunkX[i] = x;
        chunkCutoff[i] = cutoffModulation (cutoffBase (dCutoff, ef, sh.polyModAmounts[fegFilter]), o2,
                                           sh.polyModAmounts[vco2Filter], o3, sh.polyModAmounts[vco3Filter],
                                           cutoffLfo (d2, l2), k.wheelCutoff);
        chunkReso[i] = dReso;
        chunkEnv[i] = ef;

        float g = gain (ea, k.tremolo, sw, k.gainBase, dAmp);

        chunkPan[i] = pan (unisonPan, dPan);

        if (k.wobble)
            g *= wobble (k.wobbleFrom, k.wobbleStep, i);

        // The fade gain drops before it is checked. With gain 0.1 and step 0.05, sample 0 gets
        // 0.05 and sample 1 reaches 0, so the voice resets and 1 sample is written.
        if (fading)
        {
            fadeGain -= fadeStep;

            if (fadeGain <= 0.0f)
            {
                resetVoice();
                written = i;
                break;
            }

            g *= fadeGain;
        }

        chunkGain[i] = g;

        // The idle sample's own gain is already stored, so it counts as written.
        if (ampEnv.isIdle())
        {
            active = false;
            written = i + 1;
            break;
        }
    }

    return written;
}

// The pass form for one voice alone. It follows the same order the layer uses for many voices:
// begin, oscillators, end.
int OrvaneVoice::renderChunkInPasses (const ChunkConstants& k, int start, int n) noexcept
{
    beginPasses (k, start, n);
    OrvaneVoice* const self = this;
    renderOscillators (&self, 1);
    return endPasses();
}

ORVANE_TARGET_CLONES void OrvaneVoice::beginPasses (const ChunkConstants& k, int start, int n) noexcept
{
    const Shared& sh = *shared;
    auto& sources = modMatrix.sources;

    // The amplitude envelope first: the voice ends after the sample at which it falls idle. Idle
    // is where it stays, so running it over the whole chunk changes nothing past that sample; only
    // when it got there is the chunk run again sample by sample, to find the sample.
    float ea[chunkSize];
    // A copy of the envelope, to restore it if the fast whole-chunk run went idle and the idle
    // sample must be found.
    const DAHDSREnvelope ampAtStart = ampEnv;
    ampEnv.process (ea, n);
    int idleAt = n;

    if (ampEnv.isIdle())
    {
        ampEnv = ampAtStart;

        // Stops at the first idle sample, so ea and the envelope stand just after it.
        for (int i = 0; i < n && idleAt == n; ++i)
        {
            ea[i] = ampEnv.process();

            if (ampEnv.isIdle())
                idleAt = i;
        }
    }

    // How many samples every unit advances: through the sample where the envelope falls idle or
    // the hard-stop fade runs out, whichever comes first (the fade's own last sample is silent).
    int count = idleAt < n ? idleAt + 1 : n;
    int written = count;
    bool fadeEnded = false;
    const bool fadingNow = fading;
    float fadeGains[chunkSize];

    // The fade may shorten count further. Running out at sample i makes count i + 1, so every unit
    // still advances through that silent sample, but written is i.
    if (fadingNow)
    {
        for (int i = 0; i < count; ++i)
        {
            fadeGain -= fadeStep;
            fadeGains[i] = fadeGain;

            if (fadeGain <= 0.0f)
            {
                fadeEnded = true;
                count = i + 1;
                written = i;
                break;
            }
        }
    }

    // The other two envelopes for exactly those samples: a retriggered envelope starts from
    // where it stands. Only the matrix reads the modulation envelope's levels.
    float (&ef)[chunkSize] = passes.ef;
    float em[chunkSize];
    // Written into passes.ef because the oscillators' FM and pulse width and the cutoff read it
    // later.
    filterEnv.process (ef, count);

    // skip() advances the modulation envelope by count samples without producing levels that
    // nothing reads.
    if (sh.routesUsed)
        modEnv.process (em, count);
    else
        modEnv.skip (count);

    // The controls: what runs on from sample to sample first (glide, the drift walk and the
    // wheel's sine), then the matrix and everything made from them, over the whole chunk at once.
    float l1Values[chunkSize], l2Values[chunkSize], glides[chunkSize], walkValues[chunkSize],
        sines[chunkSize];
    float routeOut[ModDest::count][chunkSize];
    // A row of zeros standing for any destination no route writes.
    static constexpr float noRoute[chunkSize]{};

    // The LFO values: the layer's buffers themselves where the chunk lies inside them.
    const float* l1s = l1Values;
    const float* l2s = l2Values;

    // The whole range start to start + count - 1 lies inside both buffers, so they are read in
    // place. Otherwise each sample goes through lfoValuesAt() and its clamping.
    if (k.lfo1 != nullptr && k.lfo2 != nullptr && start >= 0 && start + count - 1 <= k.lastLfo)
    {
        l1s = k.lfo1 + start;
        l2s = k.lfo2 + start;
    }
    else
    {
        for (int i = 0; i < count; ++i)
            lfoValuesAt (k, start + i, l1Values[i], l2Values[i]);
    }

    // When no glide is running, the result matches what nextGlideOffset() returns: zeros, and
    // glideOffset left at zero.
    if (glideLength >= 1 && glideCounter < glideLength)
    {
        for (int i = 0; i < count; ++i)
            glides[i] = nextGlideOffset();
    }
    else
    {
        std::fill (glides, glides + count, 0.0f);
        glideOffset = 0.0f;
    }

    // The drift walk and the wheel's phase: made ahead by the layer, or here from locals (the
    // chains run from sample to sample).
    const float* walks = walkValues;

    // The ahead values serve only a chunk of the same n they were made for. Count may be shorter,
    // and only the first count entries are used.
    if (controlsAhead == n)
    {
        walks = aheadWalks;

        if (k.wheelSine)
            std::copy (aheadPhases, aheadPhases + count, sines);

        // The generator was moved n draws ahead. Rewinding to the saved seed and drawing count
        // times leaves it as if only count samples had run: with n 64 and count 21, 21 draws.
        if (count < n)
        {
            random.setSeed (seedBeforeAhead);
            for (int i = 0; i < count; ++i)
                random.nextFloat();
        }

        // The walk and phase are left as at the chunk's last rendered sample.
        driftWalk = aheadWalks[count - 1];
        wheelLfoPhase = aheadPhases[count - 1];
    }
    else
    {
        // Works on local copies so the loop's chain stays in registers, then stores the results
        // back after the loop.
        SampleRandom walkRandom = random;
        float walk = driftWalk, phase = wheelLfoPhase;
        const float walkDecay = k.walkDecay, walkStep = k.walkStep, phaseStep = wheelLfoIncrement;

        for (int i = 0; i < count; ++i)
        {
            const float u = std::min (walkRandom.nextFloat(), 0.9999999f);
            walk = voicesteps::driftWalk (walk, walkDecay, walkStep, u);
            walkValues[i] = walk;
            phase = wheelPhase (phase, phaseStep);
            // Holds the phase here; the loop below turns it into its sine.
            sines[i] = phase;
        }

        random = walkRandom;
        driftWalk = walk;
        wheelLfoPhase = phase;
    }

    // Cleared so ahead values are never reused for a later chunk.
    controlsAhead = 0;

    if (k.wheelSine)
        for (int i = 0; i < count; ++i)
            sines[i] = std::sin (sines[i]);
    else
        std::fill (sines, sines + count, 0.0f);

    // Matrix sources are set to the chunk's last values, so anything reading them after the chunk
    // sees its end state.
    if (sh.routesUsed)
    {
        // Only the destinations a route writes get rows; the others read noRoute (below).
        std::array<const float*, ModSource::count> perSample{};
        perSample[ModSource::lfo1] = l1s;
        perSample[ModSource::lfo2] = l2s;
        perSample[ModSource::filterEnv] = ef;
        perSample[ModSource::modEnv] = em;
        modMatrix.applyChunk (perSample, routeOut, count);

        sources[ModSource::lfo1] = l1s[count - 1];
        sources[ModSource::lfo2] = l2s[count - 1];
        sources[ModSource::filterEnv] = ef[count - 1];
        sources[ModSource::modEnv] = em[count - 1];
    }

    // Each destination resolves to its routed row, or to noRoute when routes are off or no route
    // writes it.
    const auto routed = [&] (int d) -> const float*
    { return sh.routesUsed && modMatrix.writes (d) ? routeOut[d] : noRoute; };
    const float *dPitch = routed (ModDest::pitch), *d1Pitch = routed (ModDest::vco1Pitch),
                *d2Pitch = routed (ModDest::vco2Pitch), *d3Pitch = routed (ModDest::vco3Pitch),
                *d1Pw = routed (ModDest::vco1PulseWidth), *d2Pw = routed (ModDest::vco2PulseWidth),
                *d3Pw = routed (ModDest::vco3PulseWidth), *dCutoff = routed (ModDest::cutoff),
                *dReso = routed (ModDest::resonance), *dAmp = routed (ModDest::amp),
                *dPan = routed (ModDest::pan), *dFm21 = routed (ModDest::fm2to1),
                *dFm31 = routed (ModDest::fm3to1), *dFm32 = routed (ModDest::fm3to2),
                *dDepth1 = routed (ModDest::lfo1Depth), *dDepth2 = routed (ModDest::lfo2Depth);

    // These rows live in passes because renderOscillatorsAlike() reads them after this method
    // returns.
    float (&pitch1)[chunkSize] = passes.pitch1;
    float (&pitch2)[chunkSize] = passes.pitch2;
    float (&pitch3)[chunkSize] = passes.pitch3;
    float (&pw1)[chunkSize] = passes.pw1;
    float (&pw2)[chunkSize] = passes.pw2;
    float (&pw3)[chunkSize] = passes.pw3;
    float (&fm21)[chunkSize] = passes.fm21;
    float (&fm31)[chunkSize] = passes.fm31;
    float (&fm32)[chunkSize] = passes.fm32;
    float (&cutoffBases)[chunkSize] = passes.cutoffBases;
    float (&cutoffLfos)[chunkSize] = passes.cutoffLfos;

    const float depth1 = sh.lfo1Depth, depth2 = sh.lfo2Depth, staticPitch = k.staticPitch,
                driftScale = k.driftScale, vibrato = k.vibrato, wheelPitch = k.wheelPitch, pwm = sh.pwmDepth,
                fmAmount32 = sh.fm3to2, fmAmount21 = sh.fm2to1, fmAmount31 = sh.fm3to1,
                cutoffFromEnv = sh.polyModAmounts[fegFilter], tremolo = k.tremolo, gainBase = k.gainBase;
    const bool drifting = k.slowDrift;
    const float from1 = k.driftFrom[0], from2 = k.driftFrom[1], from3 = k.driftFrom[2];
    const float step1 = k.driftStep[0], step2 = k.driftStep[1], step3 = k.driftStep[2];

    // The shared pitch, then each oscillator's own; VCO2's and VCO3's only while they are on.
    float pitches[chunkSize];

    // Each sample's shared pitch feeds all three oscillator pitches. VCO1's pitch is always
    // filled.
    for (int i = 0; i < count; ++i)
    {
        pitches[i] = sharedPitch (glides[i], dPitch[i], staticPitch, lfoDepth (depth1, dDepth1[i]), l1s[i],
                                  driftScale, walks[i], vibrato, sines[i], wheelPitch);
        pitch1[i] = oscillatorPitch (pitches[i], slowDrift (drifting, from1, step1, i), d1Pitch[i]);
    }

    // When VCO2 or VCO3 is off, its pitch and pulse-width rows are left unfilled;
    // renderOscillatorsAlike() reads them only for oscillators that are on.
    if (k.on2)
        for (int i = 0; i < count; ++i)
            pitch2[i] = oscillatorPitch (pitches[i], slowDrift (drifting, from2, step2, i), d2Pitch[i]);

    if (k.on3)
        for (int i = 0; i < count; ++i)
            pitch3[i] = oscillatorPitch (pitches[i], slowDrift (drifting, from3, step3, i), d3Pitch[i]);

    for (int i = 0; i < count; ++i)
    {
        // The base pulse width. VCO2's and VCO3's add their routed term to it. VCO1's is built
        // later from it and passes.d1Pw, together with the envelope and VCO2 terms.
        pw1[i] = l1s[i] * pwm;
        fm21[i] = fmAmount (fmAmount21, dFm21[i]);
        fm31[i] = fmAmount (fmAmount31, dFm31[i]);
    }

    if (k.on2)
        for (int i = 0; i < count; ++i)
        {
            pw2[i] = pulseWidth (pw1[i], d2Pw[i]);
            fm32[i] = fmAmount (fmAmount32, dFm32[i]);
        }

    if (k.on3)
        for (int i = 0; i < count; ++i)
            pw3[i] = pulseWidth (pw1[i], d3Pw[i]);

    for (int i = 0; i < count; ++i)
    {
        // The cutoff's oscillator terms wait for endPasses(), once the oscillator outputs exist.
        cutoffBases[i] = cutoffBase (dCutoff[i], ef[i], cutoffFromEnv);
        cutoffLfos[i] = cutoffLfo (lfoDepth (depth2, dDepth2[i]), l2s[i]);
        chunkReso[i] = dReso[i];
        chunkEnv[i] = ef[i];
    }

    for (int i = 0; i < count; ++i)
    {
        // The gain is built as base, then wobble, then fade, as the sample-by-sample path builds
        // it.
        chunkGain[i] = gain (ea[i], tremolo, sines[i], gainBase, dAmp[i]);
        chunkPan[i] = pan (unisonPan, dPan[i]);
    }

    if (k.wobble)
    {
        const float wobbleFrom = k.wobbleFrom, wobbleStep = k.wobbleStep;

        for (int i = 0; i < count; ++i)
            chunkGain[i] *= wobble (wobbleFrom, wobbleStep, i);
    }

    // fadeGains was filled for exactly the first count samples.
    if (fadingNow)
        for (int i = 0; i < count; ++i)
            chunkGain[i] *= fadeGains[i];

    // What the oscillators and the mix after them take.
    std::copy (d1Pw, d1Pw + count, passes.d1Pw);
    passes.n = n;
    passes.count = count;
    passes.written = written;
    passes.idleAt = idleAt;
    passes.fadeEnded = fadeEnded;
    passes.on1 = k.on1;
    passes.on2 = k.on2;
    passes.on3 = k.on3;
    passes.sync = k.sync;
    passes.wheelCutoff = k.wheelCutoff;
}

// Finishes a pass-form chunk after the oscillators filled passes.o1 to o3. It builds the filter
// input and the cutoff for count samples, then applies the end state beginPasses() found. It
// returns the written count that beginPasses() found.
ORVANE_TARGET_CLONES int OrvaneVoice::endPasses() noexcept
{
    const Shared& sh = *shared;
    const int count = passes.count, n = passes.n, idleAt = passes.idleAt, written = passes.written;
    const bool fadeEnded = passes.fadeEnded;
    const float* const o1 = passes.o1;
    const float* const o2 = passes.o2;
    const float* const o3 = passes.o3;
    const float* const cutoffBases = passes.cutoffBases;
    const float* const cutoffLfos = passes.cutoffLfos;

    // The mix into the filter, term by term, and the cutoff's oscillator terms.
    const float level1 = sh.vcoLevels[0], level2 = sh.vcoLevels[1], level3 = sh.vcoLevels[2];

    for (int i = 0; i < count; ++i)
        chunkX[i] = oscillatorMix (level1, o1[i], level2, o2[i], level3, o3[i]);

    // The sub, ring and noise terms are added in the same order as in the sample-by-sample path.
    if (sh.subOn)
        sub.addTo (chunkX, count);

    if (sh.ringOn)
    {
        const float ring = ringGain * sh.ringLevel, ring12 = sh.ring1x2, ring13 = sh.ring1x3;

        for (int i = 0; i < count; ++i)
            chunkX[i] += ringModulation (ring, ring12, ring13, o1[i], o2[i], o3[i]);
    }

    if (noise.isOn())
    {
        float noiseValues[chunkSize];
        noise.process (noiseValues, count);

        for (int i = 0; i < count; ++i)
            chunkX[i] += noiseValues[i];
    }

    const float cutoffFrom2 = sh.polyModAmounts[vco2Filter], cutoffFrom3 = sh.polyModAmounts[vco3Filter],
                wheelCutoff = passes.wheelCutoff;

    for (int i = 0; i < count; ++i)
        chunkCutoff[i] = cutoffModulation (cutoffBases[i], o2[i], cutoffFrom2, o3[i], cutoffFrom3,
                                           cutoffLfos[i], wheelCutoff);

    // A finished fade resets the voice. This takes precedence over an idle envelope, which only
    // makes the voice inactive.
    if (fadeEnded)
        resetVoice();
    else if (idleAt < n)
        active = false;

    return written;
}

// The oscillators of voices that began their chunk in passes, each over the whole chunk: VCO3,
// then VCO2 with FM from VCO3 (this sample's and, through the poly-mod, the previous one's), then
// VCO1 with FM from both and its phase restarted where VCO2's wrapped. Each oscillator runs beside
// the same oscillator of the other voices (whose chunks have the same length), its chains from
// sample to sample overlapping theirs.
void OrvaneVoice::renderOscillators (OrvaneVoice* const* voices, int numVoices) noexcept
{
    // Voices whose chunks run the full n samples are gathered eight at a time, to match
    // renderOscillatorsAlike()'s limit.
    constexpr int together = 8;
    OrvaneVoice* batch[together];
    int inBatch = 0;

    for (int v = 0; v < numVoices; ++v)
    {
        OrvaneVoice* const voice = voices[v];

        // A chunk cut short has a different length from the others, so its voice runs alone.
        if (voice->passes.count != voice->passes.n)
        {
            renderOscillatorsAlike (&voices[v], 1);
            continue;
        }

        batch[inBatch++] = voice;

        if (inBatch == together)
        {
            renderOscillatorsAlike (batch, inBatch);
            inBatch = 0;
        }
    }

    // Runs the last partial batch; with none left, renderOscillatorsAlike() returns at once.
    renderOscillatorsAlike (batch, inBatch);
}

// renderOscillators() for up to eight voices whose chunks have the same length.
ORVANE_TARGET_CLONES void OrvaneVoice::renderOscillatorsAlike (OrvaneVoice* const* voices,
                                                               int numVoices) noexcept
{
    if (numVoices == 0)
        return;

    // Each voice in the call is taken to share the first voice's count.
    const int count = voices[0]->passes.count;
    constexpr int most = 8;
    jassert (numVoices <= most);
    OrvaneOscillator::Job jobs[most];
    int numJobs = 0;
    float previous2[most][chunkSize], previous3[most][chunkSize], fmIn[most][chunkSize],
        pwIn[most][chunkSize];
    std::uint8_t wraps[most][chunkSize];

    for (int v = 0; v < numVoices; ++v)
    {
        auto& voice = *voices[v];
        auto& p = voice.passes;

        if (p.on3)
        {
            // VCO3 takes no FM, so its input is zeros.
            std::fill (fmIn[v], fmIn[v] + count, 0.0f);
            jobs[numJobs++] = {&voice.vco3, p.pw3, p.pitch3, fmIn[v], nullptr, p.o3, nullptr};
        }
        else
        {
            // An oscillator that is off outputs zeros, which the mix and FM terms then read.
            std::fill (p.o3, p.o3 + count, 0.0f);
        }
    }

    OrvaneOscillator::processGroup (jobs, numJobs, count);
    numJobs = 0;

    for (int v = 0; v < numVoices; ++v)
    {
        auto& voice = *voices[v];
        auto& p = voice.passes;
        const Shared& sh = *voice.shared;

        // The previous-sample row is VCO3's output shifted by one, starting from the last chunk's
        // final value. With count 4 it holds lastVco3, o3[0], o3[1] and o3[2].
        previous3[v][0] = voice.lastVco3;
        std::copy (p.o3, p.o3 + count - 1, previous3[v] + 1);

        if (p.on2)
        {
            const float fromPrevious3 = sh.polyModAmounts[vco3Vco2Freq];

            for (int i = 0; i < count; ++i)
                fmIn[v][i] = vco2Fm (p.o3[i], p.fm32[i], previous3[v][i], fromPrevious3);

            // VCO2's run records, per sample, whether it wrapped; VCO1's sync reads these flags.
            jobs[numJobs++] = {&voice.vco2, p.pw2, p.pitch2, fmIn[v], nullptr, p.o2, wraps[v]};
        }
        else
        {
            std::fill (p.o2, p.o2 + count, 0.0f);
        }
    }

    OrvaneOscillator::processGroup (jobs, numJobs, count);
    numJobs = 0;

    for (int v = 0; v < numVoices; ++v)
    {
        auto& voice = *voices[v];
        auto& p = voice.passes;
        const Shared& sh = *voice.shared;

        previous2[v][0] = voice.lastVco2;
        std::copy (p.o2, p.o2 + count - 1, previous2[v] + 1);

        // The wrap flags restart VCO1 only when sync is on.
        const std::uint8_t* restarts = p.sync ? wraps[v] : nullptr;

        if (p.on1)
        {
            const float fromEnv = sh.polyModAmounts[fegVco1Freq], fromVco2 = sh.polyModAmounts[vco2Vco1Freq],
                        fromVco3 = sh.polyModAmounts[vco3Vco1Freq], pwFrom2 = sh.polyModAmounts[vco2Vco1Pw],
                        pwFromEnv = sh.polyModAmounts[fegVco1Pw];

            for (int i = 0; i < count; ++i)
            {
                fmIn[v][i] = vco1Fm (p.o2[i], p.fm21[i], p.o3[i], p.fm31[i], p.ef[i], fromEnv,
                                     previous2[v][i], fromVco2, previous3[v][i], fromVco3);
                pwIn[v][i] =
                    vco1PulseWidth (p.pw1[i], p.ef[i], pwFromEnv, previous2[v][i], pwFrom2, p.d1Pw[i]);
            }

            jobs[numJobs++] = {&voice.vco1, pwIn[v], p.pitch1, fmIn[v], restarts, p.o1, nullptr};
        }
        else
        {
            std::fill (p.o1, p.o1 + count, 0.0f);

            // Even with VCO1 off, its phase is restarted at each flagged sample, as the
            // sample-by-sample path does.
            if (restarts != nullptr)
                for (int i = 0; i < count; ++i)
                    if (restarts[i] != 0)
                        voice.vco1.resetPhase();
        }
    }

    OrvaneOscillator::processGroup (jobs, numJobs, count);

    for (int v = 0; v < numVoices; ++v)
    {
        auto& voice = *voices[v];
        // The chunk's last outputs become the previous-sample values for the next chunk's first
        // sample.
        voice.lastVco2 = voice.passes.o2[count - 1];
        voice.lastVco3 = voice.passes.o3[count - 1];
    }
}
