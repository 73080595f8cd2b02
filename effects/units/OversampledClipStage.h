#pragma once

#include "effects/units/HalfBandOversampler.h"
#include "effects/units/UnitMath.h"

#include <algorithm>
#include <vector>

// The raised-rate stage of the drive units: a 2-channel half-band polyphase IIR oversampler (4x below
// 88.2 kHz, 2x from there), a latency line that delays the dry and the switched-off path by the
// oversampler's whole-sample latency, and the chunk's aligned dry buffers. Everything is sized in
// prepare for max(maximum block, 8192) samples per chunk.
class OversampledClipStage
{
public:
    OversampledClipStage() = default;

    // Message thread. Builds a new oversampler and sizes and clears the lines and buffers.
    void prepare (double sampleRate, int maximumBlockSize);
    // Clears the oversampler's filters and the latency lines.
    void reset() noexcept;

    bool isPrepared() const noexcept { return !dryLeft.empty(); }
    int getLatency() const noexcept { return latency; }
    int getFactor() const noexcept { return factor; }
    int getChunkSize() const noexcept { return (int)dryLeft.size(); }

    // Takes one sample pair through the latency line.
    void delayPair (float& l, float& r) noexcept
    {
        if (delayLength <= 0)
            return;
        const float outL = delayLeft[(size_t)delayPos], outR = delayRight[(size_t)delayPos];
        delayLeft[(size_t)delayPos] = l;
        delayRight[(size_t)delayPos] = r;
        if (++delayPos >= delayLength)
            delayPos = 0;
        l = outL;
        r = outR;
    }

    // The switched-off path: the block only goes through the latency line (non-finite samples
    // enter it as 0).
    void delayBlock (float* left, float* right, int numSamples) noexcept;

    // Upsamples at most getChunkSize() samples of both channels, lets clip (left, right, count)
    // replace the raised-rate samples of both channels in place, and downsamples back in place.
    template <typename Clip> void process (float* left, float* right, int numSamples, Clip&& clip) noexcept
    {
        if (numSamples < 1 || !oversampler.isPrepared())
            return;
        oversampler.processUp (left, right, numSamples);
        clip (oversampler.getRaised (0), oversampler.getRaised (1), factor * numSamples);
        oversampler.processDown (left, right, numSamples);
    }

    // The block structure every voicing shares, chunk by chunk: each input pair (non-finite
    // samples as 0) goes through the latency line into the dry buffers and is replaced by
    // pre (channel, x); the raised-rate clip runs on both channels' runs; each sample becomes
    // post (channel, y, dry).
    template <typename Pre, typename Clip, typename Post>
    void run (float* left, float* right, int numSamples, Pre&& pre, Clip&& clip, Post&& post) noexcept
    {
        const int chunk = getChunkSize();
        for (int start = 0; start < numSamples; start += chunk)
        {
            const int n = std::min (chunk, numSamples - start);
            float* l = left + start;
            float* r = right + start;
            for (int i = 0; i < n; ++i)
            {
                const float inL = unitmath::finiteOrZero (l[i]), inR = unitmath::finiteOrZero (r[i]);
                float dl = inL, dr = inR;
                delayPair (dl, dr);
                dryLeft[(size_t)i] = dl;
                dryRight[(size_t)i] = dr;
                l[i] = pre (0, inL);
                r[i] = pre (1, inR);
            }
            process (l, r, n, clip);
            for (int i = 0; i < n; ++i)
            {
                l[i] = post (0, l[i], dryLeft[(size_t)i]);
                r[i] = post (1, r[i], dryRight[(size_t)i]);
            }
        }
    }

private:
    HalfBandOversampler oversampler;
    int maxBlock = 0;
    int factor = 4;
    int latency = 0;
    std::vector<float> delayLeft, delayRight;
    int delayLength = 0;
    int delayPos = 0;
    std::vector<float> dryLeft, dryRight;
};
