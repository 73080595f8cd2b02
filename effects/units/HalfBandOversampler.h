#pragma once

#include <array>
#include <vector>

// Stereo 2x or 4x oversampling through cascaded half-band polyphase all-pass stages, with a
// first-order all-pass fraction delay after the way down that makes the total latency a whole
// number of samples. It computes exactly what juce::dsp::Oversampling<float> computes for two
// channels, half-band polyphase IIR stages (0.05 / -90 dB up, 0.06 / -75 dB down for the first
// stage; 0.10 / -80 dB and 0.12 / -65 dB for the second) and integer latency, sample for sample,
// but runs both channels and both polyphase paths of a stage side by side in one 4-lane vector.
class HalfBandOversampler
{
public:
    // Message thread: designs the stages for factor 2 or 4, sizes the raised-rate buffers for
    // blocks of up to maximumBlockSize samples and clears every state.
    void prepare (int factor, int maximumBlockSize);
    void reset() noexcept;

    bool isPrepared() const noexcept { return maxBlock > 0; }
    int getFactor() const noexcept { return factor; }
    // The whole latency in samples, as a float (it is integral up to rounding).
    float getLatencyInSamples() const noexcept { return latency; }

    // Raises numSamples (1..maximum block) samples of both channels to the raised rate; the
    // result is in getRaised (0 / 1), factor * numSamples samples each.
    void processUp (const float* left, const float* right, int numSamples) noexcept;
    float* getRaised (int channel) noexcept;
    // Brings the raised-rate buffers back down to numSamples samples per channel, written to
    // left and right.
    void processDown (float* left, float* right, int numSamples) noexcept;

    typedef float Lanes __attribute__ ((vector_size (16)));

    // One 2x stage: both directions' all-pass cascades. Lanes: left direct path, left delayed
    // path, right direct path, right delayed path. The direct path may have one section more
    // than the delayed one; the delayed lanes then pass that last section unchanged.
    struct Stage
    {
        static constexpr int maxSections = 8;
        struct Cascade
        {
            int sections = 0;
            bool lastIsDirectOnly = false;
            std::array<Lanes, maxSections> coefficients{};
            std::array<Lanes, maxSections> states{};
        };
        Cascade up, down;
        Lanes downDelay{};              // lanes 0 and 2: each channel's previous delayed-path output
        std::vector<float> left, right; // this stage's raised-rate output
    };

private:
    std::array<Stage, 2> stages;
    int factor = 0;
    int maxBlock = 0;
    float latency = 0.0f;
    // The fraction delay after the way down (first-order Thiran all-pass).
    bool runFraction = false;
    bool fractionIsWhole = false;
    int fractionDelayInt = 0;
    float fractionAlpha = 0.0f;
    std::array<std::array<float, 2>, 2> fractionHistory{}; // [channel]: x(t-1), x(t-2)
    std::array<float, 2> fractionState{};
};
