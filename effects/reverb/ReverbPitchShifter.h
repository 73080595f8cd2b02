#pragma once

#include <cmath>
#include <vector>

// A granular pitch shifter for one channel of the reverb's shimmer: several grains read a circular
// buffer behind the write head at positions that drift with one shared phasor, each under a
// triangular window, with four-point interpolation. One sample in, one sample out per call.
class ReverbPitchShifter
{
public:
    // Sizes and zeroes the buffer (0.11 s, at least 56 samples, plus 8); write index and phase 0.
    void prepare (double sampleRate);

    // Zeroes the buffer and the phase; the write index stays.
    void reset() noexcept;

    // Writes input and returns the shifted sample. With four grains spaced a quarter apart the
    // windows sum to 2, so three or more grains are halved back to unity; fewer are not.
    float process (float input, float ratio, float grainLength, int grains) noexcept
    {
        if (size <= 0)
            return 0.0f;

        buffer[(size_t)writeIndex] = input;
        if (++writeIndex >= size)
            writeIndex = 0;

        phase += (ratio - 1.0f) / grainLength;
        phase -= std::floor (phase);

        if (grains < 1)
            return 0.0f;

        const float* data = buffer.data();
        const float grainStep = 1.0f / (float)grains;
        float sum = 0.0f;
        for (int g = 0; g < grains; ++g)
        {
            // Both offsets are non-negative here, so truncation is the floor.
            const float p = (float)g * grainStep + phase;
            const float f = p - (float)(int)p;

            double pos = (double)writeIndex - ((1.0 - f) * grainLength + 2.5);
            while (pos < 0.0)
                pos += size;

            const float window = 1.0f - std::abs (2.0f * f - 1.0f);

            int i1 = (int)pos;
            if (i1 >= size)
                i1 -= size;
            const float t = (float)(pos - (double)(int)pos);
            const int i0 = i1 == 0 ? size - 1 : i1 - 1;
            const int i2 = i1 + 1 == size ? 0 : i1 + 1;
            const int i3 = i2 + 1 == size ? 0 : i2 + 1;

            sum += interpolate (data[i0], data[i1], data[i2], data[i3], t) * window;
        }
        return grains >= 3 ? sum * 0.5f : sum;
    }

    // process() for `count` samples from `input` to `output` (which may not overlap), the same
    // samples bit for bit. When no read of the run can reach a slot that a later sample of it
    // overwrites (the grains shorter than the buffer by a margin), every input is written first and
    // the grains of many samples are read side by side; otherwise it calls process() per sample.
    void processRun (const float* input, float* output, int count, float ratio, float grainLength,
                     int grains) noexcept;

    float getPhase() const noexcept { return phase; }
    int getSize() const noexcept { return size; }
    int getWriteIndex() const noexcept { return writeIndex; }

    // The four-point interpolation at t between y1 and y2, generic in its value type: one float,
    // or the grains of many samples side by side in reverbmath lanes.
    template <typename V>
    static inline __attribute__ ((always_inline)) V interpolate (V y0, V y1, V y2, V y3, V t) noexcept
    {
        const V c1 = V (0.5f) * (y2 - y0);
        const V c2 = y0 - V (2.5f) * y1 + V (2.0f) * y2 - V (0.5f) * y3;
        const V c3 = V (0.5f) * (y3 - y0) + V (1.5f) * (y1 - y2);
        return y1 + t * (c1 + t * (c2 + t * c3));
    }

private:
    std::vector<float> buffer;
    int size = 0;
    int writeIndex = 0;
    float phase = 0.0f;
};
