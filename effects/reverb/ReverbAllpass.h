#pragma once

#include <algorithm>
#include <vector>

// A Schroeder allpass on a circular line of `length` samples: v = d - g x, then x + g v is stored
// where d was read. It runs one sample at a time or over a run of samples in place; both give the
// same samples.
struct ReverbAllpass
{
    std::vector<float> data;
    int length = 2;
    int index = 0;
    float gain = 0.5f;

    // Sizes and zeroes the line (at least one sample). Allocates.
    void prepare (int samples, float newGain)
    {
        length = std::max (samples, 1);
        data.assign ((size_t)length, 0.0f);
        index = 0;
        gain = newGain;
    }

    void clear() noexcept
    {
        std::fill (data.begin(), data.end(), 0.0f);
        index = 0;
    }

    float process (float x) noexcept
    {
        const float v = data[(size_t)index] - gain * x;
        data[(size_t)index] = x + gain * v;
        if (++index >= length)
            index = 0;
        return v;
    }

    // The samples of one stretch up to the end of the line never read one another's writes, so
    // each stretch runs as one loop over the samples.
    void processBlock (float* x, int count) noexcept
    {
        while (count > 0)
        {
            const int run = std::min (count, length - index);
            float* d = data.data() + index;
            const float g = gain;
            for (int i = 0; i < run; ++i)
            {
                const float v = d[i] - g * x[i];
                d[i] = x[i] + g * v;
                x[i] = v;
            }
            index += run;
            if (index >= length)
                index = 0;
            x += run;
            count -= run;
        }
    }
};
