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

            const float y0 = data[i0], y1 = data[i1], y2 = data[i2], y3 = data[i3];
            const float c1 = 0.5f * (y2 - y0);
            const float c2 = y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3;
            const float c3 = 0.5f * (y3 - y0) + 1.5f * (y1 - y2);
            sum += (y1 + t * (c1 + t * (c2 + t * c3))) * window;
        }
        return grains >= 3 ? sum * 0.5f : sum;
    }

    float getPhase() const noexcept { return phase; }
    int getSize() const noexcept { return size; }
    int getWriteIndex() const noexcept { return writeIndex; }

private:
    std::vector<float> buffer;
    int size = 0;
    int writeIndex = 0;
    float phase = 0.0f;
};
