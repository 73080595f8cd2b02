#pragma once

#include "effects/reverb/ReverbAllpass.h"
#include "effects/reverb/ReverbFilters.h"
#include "effects/reverb/ReverbPatterns.h"
#include "effects/reverb/ReverbPitchShifter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>
#include <vector>

// The algorithmic reverb engine: a DC-free predelay, early reflections from a seven-tap room
// pattern per side, an input diffuser, a sixteen-line feedback delay network mixed by a Hadamard
// matrix (per-line damping, modulation, saturation and an automatic gain control on the
// feedback), an optional pitch-shifted feedback (shimmer), an output diffuser, colouring filters,
// a faint 43 ms echo and a soft clipper. It works in place on a stereo pair, one sample at a time;
// costly coefficients are recomputed on a 32-sample grid and only when their inputs moved.
//
// The owner writes the settings below before each process call; each is followed per sample by
// its own one-pole smoother. prepare sizes every buffer for its sample rate and the largest room
// size, so process never allocates.
class VeskReverb
{
public:
    using PitchShifter = ReverbPitchShifter;

    static constexpr int numLines = 16;
    static constexpr std::array<int, numLines> kPrimeDelays{1013, 1123, 1237, 1361, 1499, 1663, 1831, 2017,
                                                            2221, 2447, 2693, 2963, 3259, 3583, 3943, 4339};

    // Settings (ranges as the owner writes them).
    float character = 0.0f;   // 0..1, morphs the derived values
    float decay = 4.0f;       // RT60 in seconds, 0.2..50
    float mix = 0.35f;        // wet/dry, 0..1
    float tone = 0.0f;        // output tilt, -1..1
    float width = 1.0f;       // late stereo width, 0..2
    float colour = 0.0f;      // darkening, modulation and low end, 0..1
    float userBlend = 0.0f;   // built-in defaults (0) to the user's settings (1)
    float predelayMs = 10.0f; // 0..500
    float saturation = 0.15f; // 0..1
    int pattern = ReverbPatterns::hall;
    float size = 1.0f;         // 0.2..5
    float diffusion = 0.0f;    // input diffusion offset, -1..1
    float modDepth = 0.0f;     // modulation depth offset, -1..1
    float lowCutHz = 180.0f;   // per-line low shelf corner, 20..500
    float dampingHz = 6800.0f; // per-line low-pass corner, 2000..20000
    float shimmerAmount = 0.0f;

    // Shimmer settings that are not smoothed.
    float shimmerDetune = 0.0035f;
    float shimmerRatio = 2.0f;
    float shimmerLowpassCoef = 1.0f;
    float grainSizeMs = 80.0f;
    int grainCount = 4;
    float grainLength = 3528.0f; // samples

    // Sizes, zeroes and derives everything for the sample rate, then resets. Afterwards the blend
    // rises from where it stood to the userBlend setting (1) with its 200 ms smoother. Allocates.
    void prepare (double sampleRate);

    // Replaces the grain settings with option 0..2: 60, 80 or 100 ms grains, four of them.
    void applyGrainOption (int option) noexcept;

    // Channels 0 and 1 in place; nothing happens with fewer than two channels, no samples, or
    // before prepare. Flush-to-zero is set for the call.
    void process (juce::AudioBuffer<float>& buffer) noexcept;
    void process (float* left, float* right, int numSamples) noexcept;

    // Clears the signal state; settings, smoothers and LFO phases keep their values.
    void reset() noexcept;

    void recomputeDamping() noexcept;
    void recomputeToneFilter() noexcept;
    void applyPatternTaps (int patternToLoad) noexcept;

    bool isPrepared() const noexcept { return !lineStorage.empty(); }
    double getSampleRate() const noexcept { return sampleRate; }

    // For tests.
    float getFeedbackGain() const noexcept { return feedbackGain; }
    float getLineLength (int line) const noexcept { return lineLength[(size_t)line]; }
    float getSmoothedBlend() const noexcept { return smoothed.current[sBlend]; }
    int getCurrentPattern() const noexcept { return currentPattern; }
    float getFadeGain() const noexcept { return fadeGain; }
    const ReverbPatterns::TapDelays& getTaps() const noexcept { return taps; }
    int getPredelayLength() const noexcept { return predelayL.size(); }

private:
    // A power-of-two line written at a masked index, starting `offset` floats into its storage.
    // Lines that are written at the same index each sample start at different offsets, so that their
    // writes do not all fall into the same cache sets.
    struct MaskedLine
    {
        std::vector<float> data;
        float* start = nullptr;
        std::uint32_t mask = 0;

        void prepare (int minimumLength, int offset = 0);
        int size() const noexcept { return (int)mask + 1; }
        void clear() noexcept;
    };

    using Allpass = ReverbAllpass;

    enum SmoothedIndex : int
    {
        sCharacter,
        sDecay,
        sMix,
        sTone,
        sWidth,
        sColour,
        sBlend,
        sPredelay,
        sSaturation,
        sSize,
        sDiffusion,
        sModDepth,
        sLowCut,
        sDamping,
        sShimmer,
        sDecayMult,
        sDampMult,
        sExtraBlend,
        sSpringBlend,
        numSmoothed
    };

    // The smoothers, as one array each of current values, targets and coefficients.
    struct Smoothers
    {
        std::array<float, numSmoothed> current{}, target{}, coef{};
    };

    struct Channel
    {
        float inputLowpass = 0.0f;
        std::array<Allpass, 6> inputDiffuser;
        std::array<Allpass, 2> erDiffuser;
        std::array<Allpass, 3> outputDiffuser;
        ReverbFilters::FirstOrder erShelf, airShelf, colourShelf, toneLow, toneHigh;
        ReverbPatterns::SpringEq springEq;
        float dcX1 = 0.0f, dcY1 = 0.0f;
        std::vector<float> echo;
        int echoIndex = 0;
        PitchShifter shifter;
        float shimmerLowpass = 0.0f, shimmerDcX1 = 0.0f, shimmerDcY1 = 0.0f, shimmerFeedback = 0.0f;

        void clear() noexcept;
    };

    // Up to 32 samples from a grid point on: the settings' smoothers, the input stage, the network
    // sample by sample, then the output stage.
    static constexpr int chunkSize = 32;
    struct ChunkValues
    {
        std::array<float, chunkSize> fade, shimmer, width, extra, spring, mix;
        int tapSwitch = chunkSize; // samples from here on read the taps loaded mid-chunk
        std::array<int, ReverbPatterns::numTaps> tapReadL{}, tapReadR{};
        std::array<float, ReverbPatterns::numTaps> tapGains{};
    };
    struct ChunkSignals
    {
        std::array<float, chunkSize> dryL, dryR, tankL, tankR, erL, erR, lateL, lateR;
    };

    void setSmootherTargets() noexcept;
    void processChunk (float* left, float* right, int count) noexcept;
    void stepControls (int count, ChunkValues& values) noexcept;
    // True when a step of every smoother leaves its value unchanged.
    bool smoothersSettled() const noexcept;
    void runInput (const float* left, const float* right, int count, const ChunkValues& values,
                   ChunkSignals& signals) noexcept;
    void runNetwork (int count, const ChunkValues& values, ChunkSignals& signals,
                     bool shimmerInLoop) noexcept;
    // The network's read positions over a chunk: whole samples and fractions behind the write
    // position, per sample, for the sixteen lines and the eight modulated allpasses. They follow
    // the LFOs alone, so the whole chunk's are worked out before its first sample.
    using LineValues = std::array<float, numLines>;
    static constexpr int numModulated = 8;
    struct ChunkReads
    {
        std::array<std::array<int, numLines>, chunkSize> whole;
        std::array<LineValues, chunkSize> fraction;
        std::array<std::array<int, numModulated>, chunkSize> modulatedWhole;
        std::array<std::array<float, numModulated>, chunkSize> modulatedFraction;
        int shortest = 0; // the fewest whole samples behind of any line's read
        std::uint32_t firstWrite = 0; // the lines' write position at the chunk's first sample
    };
    void stepLineLfos (int count, ChunkReads& reads) noexcept;
    // The states of the lines' low shelves and low-passes.
    struct LineFilters
    {
        LineValues shelfX1{}, shelfY1{}, lowpass{};
    };
    // runNetwork()'s steps for one sample: the lines' reads with their shelves and low-passes,
    // then the tank input through the shimmer and the input diffusers (when the shimmer is in the
    // loop), the modulated allpasses, the shimmer on the late sums, the gain control's loop gain,
    // and the matrix, saturator and limiter into the lines.
    void readLines (LineValues& o, const ChunkReads& reads, int n, LineFilters& filters) noexcept;
    void runLoop (LineValues& o, const ChunkReads& reads, int n, const ChunkValues& values,
                  ChunkSignals& signals, bool shimmerInLoop) noexcept;
    // The late sums of the lines' values, and the shimmer and the width on them.
    void lateSums (const LineValues& o, float& sumL, float& sumR) noexcept;
    void lateStage (float& sumL, float& sumR, float shimmer, float userWidth) noexcept;
    // runLoop() for every sample of a chunk whose lines' values were all read before it.
    void runLoopOverChunk (std::array<LineValues, chunkSize>& outputs, const ChunkReads& reads, int count,
                           const ChunkValues& values, ChunkSignals& signals, bool shimmerInLoop) noexcept;
    // The tank input's diffusers over a chunk, each side in place.
    void diffuseTankInput (ChunkSignals& signals, int count) noexcept;
    void tankInput (float& tankL, float& tankR, bool shimmerOn) noexcept;
    void runModulatedAllpasses (LineValues& o, const ChunkReads& reads, int n) noexcept;
    void runShimmer (float& sumL, float& sumR, float shimmer) noexcept;
    // runShimmer() over a chunk with the shimmer on at every sample: the late sums in place, and the
    // feedback each sample leaves.
    void runShimmerOverChunk (float* lateL, float* lateR, const float* shimmer, int count, float* feedbackL,
                              float* feedbackR) noexcept;
    float loopGain (float lateL, float lateR) noexcept;
    // loopGain() on a gain control's envelope and gain kept elsewhere.
    float loopGainStep (float lateL, float lateR, float& envelope, float& gain) const noexcept;
    void feedLines (LineValues& o, float tankL, float tankR, float gain) noexcept;
    // The four samples around each line's read point, newest (y0) to oldest (y3), `whole[k]`
    // samples and more behind the write position `write`.
    void gatherNeighbours (const int* whole, std::uint32_t write, float* y0, float* y1, float* y2,
                           float* y3) const noexcept;
    // Asks for the stretch of each line that the reads of the next chunk will want.
    void prefetchReads (const int* whole, std::uint32_t write) const noexcept;
    void runOutput (float* left, float* right, int count, const ChunkValues& values,
                    const ChunkSignals& signals) noexcept;
    void recomputeCharacter() noexcept;
    void recomputeColour() noexcept;
    void recomputeLineLengths() noexcept;
    void recomputeFeedbackGain() noexcept;
    void recomputeGrid() noexcept;
    void stepFade() noexcept;
    float blend() const noexcept;

    double sampleRate = 44100.0;
    double rateScale = 44100.0 / 48000.0;

    Smoothers smoothed;

    // The feedback delay network. Its sixteen power-of-two lines share one block of storage,
    // line k from lineStart[k] on, so that one base and a vector of indices reach them all; each
    // starts three cache lines further into its cache sets than the one before.
    std::vector<float> lineStorage;
    std::array<std::uint32_t, numLines> lineStart{};
    std::array<std::uint32_t, numLines> lineMask{};
    std::array<float*, numLines> lineData{}; // the lines' starts in the storage
    std::uint32_t lineWrite = 0;
    std::array<float, numLines> lineLength{};
    std::array<float, numLines> linePhase{}, lineIncrement{};
    float shelfB0 = 1.0f, shelfB1 = 0.0f, shelfA1 = 0.0f;
    LineFilters lineFilters;
    float lineLowpassCoef = 1.0f;
    // The modulated allpasses on the outputs of lines 0 to 7, with their sine LFOs.
    std::array<MaskedLine, numModulated> modulatedLines;
    std::array<float, numModulated> modulatedBase{}, modulatedPhase{}, modulatedIncrement{};
    float feedbackGain = 0.0f;
    float agcEnvelope = 0.0f, agcGain = 1.0f;
    float agcFall = 1.0f, agcRise = 1.0f;

    // Predelay and early reflections.
    MaskedLine predelayL, predelayR;
    std::uint32_t predelayWrite = 0;
    int predelaySamples = 0;
    float inputLowpassCoef = 0.0f;
    ReverbPatterns::TapDelays taps;
    std::array<int, ReverbPatterns::numTaps> tapReadL{}, tapReadR{}; // taps plus predelay, limited
    void updateTapReads() noexcept;
    int currentPattern = ReverbPatterns::hall;
    float fadeGain = 1.0f;
    int fadeState = 0; // 0 idle, -1 fading out, +1 fading in
    float fadeStep = 1.0f;

    std::array<Channel, 2> channels;
    int echoLength = 32;
    float dcCoef = 0.9975f;

    // Derived values of the character.
    float diffusionBase = 0.45f, depthBase = 0.014f, wetGain = 6.309573f, erShelfDb = 0.0f;
    float characterWidth = 1.0f, airShelfDb = 0.0f, airShelfHz = 22000.0f, saturationBase = 0.0f;
    float erLevel = 0.0f, lateLevel = 1.0f, lineRateHz = 0.1f, bitDepth = 24.0f, quantiseSteps = 0.0f;

    // Derived values of the colour, and the values recomputed every 32 samples.
    float erTrim = 1.0f, modScale = 0.8f;
    float saturationAmount = 0.0f, modulationSamples = 0.0f;

    // The values the derived ones were last computed from.
    float lastDecay = -1.0f, lastTone = -10.0f, lastCharacter = -1.0f, lastColour = -1.0f;
    float lastSizeFactor = -1.0f, lastDampingKey = -1.0f, lastErShelfDb = -1000.0f, lastAirKey = -1.0f;
    int lastPattern = -1;
    bool colourMovedThisGrid = false;

    float toneGain = 1.0f;
};
