#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Low cut and high cut (12 dB per octave each) followed by a low shelf, a peak and a high shelf,
// in place on a stereo pair. The band gains glide toward their targets in steps every 64
// samples; band coefficients are refreshed on that grid, cut coefficients when a cut moves.
class ThreeBandEq
{
public:
    // Band frequencies (Hz) selected by the three frequency choices.
    static constexpr std::array<float, 5> lowBandFrequencies{80.0f, 120.0f, 160.0f, 240.0f, 320.0f};
    static constexpr std::array<float, 6> midBandFrequencies{400.0f,  630.0f,  800.0f,
                                                             1200.0f, 2000.0f, 3200.0f};
    static constexpr std::array<float, 5> highBandFrequencies{3500.0f, 4500.0f, 5800.0f, 8000.0f, 12000.0f};

    // Plain parameter values as the owner reads them; setSettings applies the clamps.
    struct Settings
    {
        bool on = false;
        float lowCutHz = 20.0f;     // a non-finite value keeps the previous cut; else 1..40000
        float highCutHz = 20000.0f; // likewise
        float lowGainDb = 0.0f;     // a non-finite gain keeps the previous target; else -15..15
        float midGainDb = 0.0f;
        float highGainDb = 0.0f;
        float lowFreqChoice = 2.0f; // truncated, held to the table
        float midFreqChoice = 2.0f;
        float highFreqChoice = 2.0f;
    };

    ThreeBandEq() = default;

    // Message thread, while no block runs.
    void prepare (double sampleRate) noexcept;
    void setSettings (const Settings& settings) noexcept;
    // Clears filter memory; smoothed gains jump to their targets. Coefficients stay.
    void reset() noexcept;
    // In place; passes the signal unchanged (and keeps its memory) while switched off. Between
    // the band refreshes, a stretch whose input is all +0.0 while every filter state is zero is
    // left as it is (the output running it would give) and only its state moves on.
    void process (float* left, float* right, int numSamples) noexcept;

    // For tests: false runs every sample, silent stretches too.
    void setSkipSilence (bool skip) noexcept { skipSilence = skip; }

    bool isBypassed() const noexcept { return bypassed; }
    float getSmoothedGainDb (int band) const noexcept { return bands[(std::size_t)band].smoothedGain; }

private:
    struct Coeffs
    {
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    };
    struct State
    {
        float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
    };
    struct Band
    {
        float frequency, targetGain, q;
        float smoothedGain = 0.0f;
        Coeffs coeffs;
        std::array<State, 2> states;
        // The gain, frequency and q the coefficients were designed for (bit patterns; all ones
        // means none yet), so that a refresh with the same three keeps them.
        std::array<std::uint32_t, 3> designedFor{~0u, ~0u, ~0u};
    };

    // count samples of both channels in place through the given sections in order, the states
    // kept in registers over the segment.
    template <std::size_t Sections>
    static void runSegment (const std::array<const Coeffs*, Sections>& coeffs,
                            const std::array<std::array<State, 2>*, Sections>& states, float* left,
                            float* right, int count) noexcept;
    static bool sectionStaysSilent (const Coeffs& c, const std::array<State, 2>& states) noexcept;
    bool segmentIsSilent (const float* left, const float* right, int count, bool runLowCut,
                          bool runHighCut) const noexcept;
    void shiftInSilence (int count, bool runLowCut, bool runHighCut) noexcept;
    void designCuts() noexcept;
    void refreshBands() noexcept;

    double sampleRate = 44100.0;
    std::array<Band, 3> bands{Band{160.0f, 0.0f, 0.7f, 0.0f, {}, {}}, Band{800.0f, 0.0f, 0.65f, 0.0f, {}, {}},
                              Band{5800.0f, 0.0f, 0.7f, 0.0f, {}, {}}};
    Coeffs lowCutCoeffs, highCutCoeffs;
    std::array<State, 2> lowCutStates, highCutStates;
    int refreshCounter = 0;
    float lastLowCut = -1.0f, lastHighCut = -1.0f;
    float lowCut = 20.0f, highCut = 20000.0f;
    bool bypassed = true;
    bool skipSilence = true;
};
