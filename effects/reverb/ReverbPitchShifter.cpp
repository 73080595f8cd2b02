#include "effects/reverb/ReverbPitchShifter.h"

#include "dsp/TargetClones.h"
#include "effects/reverb/ReverbMath.h"

#include <algorithm>
#include <cstring>

namespace
{
using reverbmath::Floats16;
using reverbmath::Floats8;
using reverbmath::Ints16;
using reverbmath::Ints8;
typedef double Doubles8 __attribute__ ((vector_size (64)));

// Samples whose grains are read side by side.
constexpr int lanes = 16;
} // namespace

void ReverbPitchShifter::prepare (double sampleRate)
{
    size = std::max ((int)(0.11 * sampleRate), 56) + 8;
    buffer.assign ((size_t)size, 0.0f);
    writeIndex = 0;
    phase = 0.0f;
}

void ReverbPitchShifter::reset() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    phase = 0.0f;
}

ORVANE_TARGET_CLONES void ReverbPitchShifter::processRun (const float* input, float* output, int count,
                                                          float ratio, float grainLength, int grains) noexcept
{
    // A grain reads at most grainLength + 5 samples behind the newest write; the later writes of a
    // run of `lanes` samples stay that far from the reads when the buffer is longer by a margin.
    // Then a read behind the write position leaves it less than one buffer behind, so one wrap
    // does what process()'s loop does.
    const bool sideBySide = size > 0 && grains >= 1 && grainLength >= 0.0f &&
                            (double)grainLength + (double)(4 * lanes) < (double)size;
    if (!sideBySide)
    {
        for (int n = 0; n < count; ++n)
            output[n] = process (input[n], ratio, grainLength, grains);
        return;
    }

    const float phaseStep = (ratio - 1.0f) / grainLength;
    const float grainStep = 1.0f / (float)grains;
    const Doubles8 lengths = Doubles8{} + (double)grainLength;
    const Doubles8 wrap = Doubles8{} + (double)size;
    const Ints8 sizes = Ints8{} + size;
    const Ints16 lastIndex = Ints16{} + (size - 1);
    float* data = buffer.data();
    // The phasor and the write index in locals: the buffer's stores could otherwise overwrite
    // them, as far as the compiler knows, and each sample would wait for them in memory.
    float runPhase = phase;
    int write = writeIndex;

    for (int first = 0; first < count; first += lanes)
    {
        const int run = std::min (lanes, count - first);

        // The writes and the phasor as process() steps them; the lanes past the run repeat its
        // last sample.
        alignas (64) float phases[lanes];
        alignas (64) int writes[lanes];
        for (int i = 0; i < run; ++i)
        {
            data[write] = input[first + i];
            if (++write >= size)
                write = 0;
            runPhase += phaseStep;
            runPhase -= std::floor (runPhase);
            phases[i] = runPhase;
            writes[i] = write;
        }
        for (int i = run; i < lanes; ++i)
        {
            phases[i] = phases[run - 1];
            writes[i] = writes[run - 1];
        }

        Floats16 phaseLanes;
        Ints16 writeLanes;
        std::memcpy (&phaseLanes, phases, sizeof phaseLanes);
        std::memcpy (&writeLanes, writes, sizeof writeLanes);
        const Doubles8 writeHalves[2] = {
            __builtin_convertvector (__builtin_shufflevector (writeLanes, writeLanes, 0, 1, 2, 3, 4, 5, 6, 7), Doubles8),
            __builtin_convertvector (__builtin_shufflevector (writeLanes, writeLanes, 8, 9, 10, 11, 12, 13, 14, 15),
                                     Doubles8)};

        Floats16 sum = Floats16{};
        for (int g = 0; g < grains; ++g)
        {
            const Floats16 p = (float)g * grainStep + phaseLanes;
            const Floats16 f = p - __builtin_convertvector (__builtin_convertvector (p, Ints16), Floats16);
            // std::abs as it works on a float: the sign bit cleared.
            const Ints16 bend = (Ints16) (2.0f * f - 1.0f) & 0x7fffffff;
            const Floats16 window = 1.0f - (Floats16) bend;

            // Each half's positions in doubles, as process() works them out.
            const Floats8 fHalves[2] = {__builtin_shufflevector (f, f, 0, 1, 2, 3, 4, 5, 6, 7),
                                        __builtin_shufflevector (f, f, 8, 9, 10, 11, 12, 13, 14, 15)};
            Ints8 wholeHalves[2];
            Floats8 tHalves[2];
            for (int h = 0; h < 2; ++h)
            {
                const Doubles8 fraction = __builtin_convertvector (fHalves[h], Doubles8);
                Doubles8 pos = writeHalves[h] - ((1.0 - fraction) * lengths + 2.5);
                pos = pos < 0.0 ? pos + wrap : pos;
                const Ints8 whole = __builtin_convertvector (pos, Ints8);
                tHalves[h] = __builtin_convertvector (pos - __builtin_convertvector (whole, Doubles8), Floats8);
                wholeHalves[h] = whole >= sizes ? whole - sizes : whole;
            }
            const Ints16 i1 = __builtin_shufflevector (wholeHalves[0], wholeHalves[1], 0, 1, 2, 3, 4, 5, 6, 7, 8, 9,
                                                       10, 11, 12, 13, 14, 15);
            const Floats16 t = __builtin_shufflevector (tHalves[0], tHalves[1], 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11,
                                                        12, 13, 14, 15);
            const Ints16 i0 = i1 == 0 ? lastIndex : i1 - 1;
            const Ints16 i2 = i1 == lastIndex ? 0 : i1 + 1;
            const Ints16 i3 = i2 == lastIndex ? 0 : i2 + 1;

            Floats16 y0, y1, y2, y3;
            for (int j = 0; j < lanes; ++j)
            {
                y0[j] = data[i0[j]];
                y1[j] = data[i1[j]];
                y2[j] = data[i2[j]];
                y3[j] = data[i3[j]];
            }
            using reverbmath::Lanes16;
            sum += (interpolate (Lanes16 (y0), Lanes16 (y1), Lanes16 (y2), Lanes16 (y3), Lanes16 (t)) *
                    Lanes16 (window))
                       .v;
        }
        if (grains >= 3)
            sum *= 0.5f;

        alignas (64) float results[lanes];
        std::memcpy (results, &sum, sizeof sum);
        std::copy (results, results + run, output + first);
    }
    phase = runPhase;
    writeIndex = write;
}
