/*
 * Sets up and keeps up VeskReverb's state outside the per-sample code. prepare sizes every buffer
 * for the sample rate, derives the fixed coefficients, starts each smoother at its setting with no
 * glide, and ends with reset. recomputeGrid rebuilds derived values only when their inputs moved
 * past a small tolerance since the last build, comparing against the last* fields; prepare sets
 * those fields to out-of-range sentinels so that the first grid rebuilds them. stepFade crossfades
 * a pattern change: it fades to zero, loads the new taps while silent, then fades back in.
 */
#include "effects/reverb/VeskReverb.h"

#include <algorithm>
#include <cmath>

namespace
{
// The time constants of the settings' smoothers, in the order of the smoothed values.
constexpr std::array<float, 19> kSmootherTau{0.100f, 0.060f, 0.020f, 0.035f, 0.030f, 0.075f, 0.200f,
                                             0.020f, 0.025f, 0.500f, 0.050f, 0.050f, 0.040f, 0.040f,
                                             0.050f, 0.080f, 0.080f, 0.080f, 0.080f};

constexpr std::array<float, 8> kLineRateLow{1.0f, 1.07f, 0.94f, 1.13f, 0.88f, 1.05f, 0.97f, 1.11f};
constexpr std::array<float, 8> kLineRateHigh{0.91f, 1.03f, 1.09f, 0.93f, 1.06f, 0.96f, 1.12f, 0.89f};

// Lengths at 48 kHz, scaled by rateScale; phases are the LFOs' starting phases, and Hz over the
// sample rate gives each LFO's per-sample increment.
constexpr std::array<int, 8> kModulatedAllpassLength{397, 414, 563, 580, 773, 790, 1097, 1114};
constexpr std::array<float, 8> kModulatedAllpassPhase{0.0f, 0.5f, 0.25f, 0.75f, 0.5f, 1.0f, 0.75f, 1.25f};
constexpr std::array<float, 8> kModulatedAllpassHz{0.6f, 0.65f, 0.75f, 0.78f, 0.9f, 0.91f, 1.05f, 1.04f};

// Diffuser lengths at 48 kHz; each right input diffuser is 13 samples longer than its left one, so
// the two sides differ.
constexpr std::array<int, 6> kInputDiffuserL{223, 349, 421, 659, 863, 1187};
constexpr std::array<int, 6> kInputDiffuserR{236, 362, 434, 672, 876, 1200};
constexpr std::array<int, 2> kErDiffuserL{19, 31};
constexpr std::array<int, 2> kErDiffuserR{23, 37};
constexpr std::array<int, 3> kOutputDiffuserL{1373, 2069, 2831};
constexpr std::array<int, 3> kOutputDiffuserR{1459, 2213, 2999};

inline float piecewise (float c, float atZero, float atHalf, float atOne) noexcept
{
    return c <= 0.5f ? atZero + (atHalf - atZero) * (c * 2.0f)
                     : atHalf + (atOne - atHalf) * ((c - 0.5f) * 2.0f);
}

// Offsets of 3 cache lines (48 floats) apart place the lines written at the same index into
// different cache sets.
int cacheSetOffset (int line) noexcept
{
    return 48 * line + 16;
}

// A table length scaled to the rate and rounded, never below minimum; 223 at 44.1 kHz is 223 *
// 0.91875 = 204.9, so 205.
int nearestLength (int n, double rateScale, int minimum)
{
    return std::max ((int)std::lround (n * rateScale), minimum);
}
} // namespace

//==============================================================================
void VeskReverb::MaskedLine::prepare (int minimumLength, int offset)
{
    // The smallest power of two not below minimumLength, so the index can wrap with the mask; 1000
    // gives 1024 and mask 1023, and a minimum of 1 or less gives 1.
    int length = 1;
    while (length < minimumLength)
        length <<= 1;
    // The offset floats sit before start and are never indexed through the mask.
    data.assign ((size_t)(length + offset), 0.0f);
    start = data.data() + offset;
    mask = (std::uint32_t) (length - 1);
}

void VeskReverb::MaskedLine::clear() noexcept
{
    // Zeroes the padding too; start and mask keep their values.
    std::fill (data.begin(), data.end(), 0.0f);
}

void VeskReverb::Channel::clear() noexcept
{
    inputLowpass = 0.0f;
    for (auto& allpass : inputDiffuser)
        allpass.clear();
    for (auto& allpass : erDiffuser)
        allpass.clear();
    for (auto& allpass : outputDiffuser)
        allpass.clear();
    for (auto* section : {&erShelf, &airShelf, &colourShelf, &toneLow, &toneHigh})
        section->clear();
    springEq.clear();
    dcX1 = dcY1 = 0.0f;
    std::fill (echo.begin(), echo.end(), 0.0f);
    echoIndex = 0;
    // The shifter's reset keeps its write index; only the buffer and the phase are zeroed.
    shifter.reset();
    shimmerLowpass = shimmerDcX1 = shimmerDcY1 = shimmerFeedback = 0.0f;
}

//==============================================================================
void VeskReverb::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    // The tables are in samples at 48 kHz; 44.1 kHz gives 0.91875.
    rateScale = sampleRate / 48000.0;

    // Buffers: every line long enough for the largest size and the deepest modulation.
    // Line k starts after the lines before it, cacheSetOffset (k) floats in.
    std::uint32_t linesBefore = 0;
    for (size_t k = 0; k < numLines; ++k)
    {
        const int minimumLength = (int)(kPrimeDelays[k] * rateScale * 5.5) + 264;
        std::uint32_t length = 1;
        while (length < (std::uint32_t)minimumLength)
            length <<= 1;
        // Each line starts after all the earlier lines' lengths plus its own offset. The offsets
        // grow by 48 per line, so the lines never overlap and 48 spare floats lie between
        // neighbours.
        lineStart[k] = linesBefore + (std::uint32_t)cacheSetOffset ((int)k);
        lineMask[k] = length - 1;
        linesBefore += length;
    }
    // The storage ends exactly at the last line's last slot.
    lineStorage.assign ((size_t)(lineStart[numLines - 1] + lineMask[numLines - 1] + 1), 0.0f);
    for (size_t k = 0; k < numLines; ++k)
        lineData[k] = lineStorage.data() + lineStart[k];
    lineWrite = 0;

    // Covers a 500 ms predelay plus the longest tap in the pattern tables (75.4 ms), with slack.
    const int predelayMinimum = (int)(0.5854 * sampleRate) + 72;
    // The offsets continue past the 16 lines and the 8 modulated allpasses, as 24 and 25.
    predelayL.prepare (predelayMinimum, cacheSetOffset (numLines + numModulated));
    predelayR.prepare (predelayMinimum, cacheSetOffset (numLines + numModulated + 1));
    predelayWrite = 0;

    // The input diffusers' 0.625 holds only until the first grid, which sets their gain from the
    // diffusion.
    for (size_t i = 0; i < 6; ++i)
    {
        channels[0].inputDiffuser[i].prepare (nearestLength (kInputDiffuserL[i], rateScale, 2), 0.625f);
        channels[1].inputDiffuser[i].prepare (nearestLength (kInputDiffuserR[i], rateScale, 2), 0.625f);
    }
    for (size_t i = 0; i < 2; ++i)
    {
        channels[0].erDiffuser[i].prepare (nearestLength (kErDiffuserL[i], rateScale, 2), 0.55f);
        channels[1].erDiffuser[i].prepare (nearestLength (kErDiffuserR[i], rateScale, 2), 0.55f);
    }
    for (size_t i = 0; i < 3; ++i)
    {
        channels[0].outputDiffuser[i].prepare (nearestLength (kOutputDiffuserL[i], rateScale, 2), 0.55f);
        channels[1].outputDiffuser[i].prepare (nearestLength (kOutputDiffuserR[i], rateScale, 2), 0.55f);
    }

    for (size_t j = 0; j < numModulated; ++j)
    {
        // A base of at least 4 samples; its line holds 64 more for the modulation to swing into.
        modulatedBase[j] = (float)nearestLength (kModulatedAllpassLength[j], rateScale, 4);
        modulatedLines[j].prepare ((int)modulatedBase[j] + 64, cacheSetOffset (numLines + (int)j));
        modulatedPhase[j] = kModulatedAllpassPhase[j];
        modulatedIncrement[j] = (float)(kModulatedAllpassHz[j] / sampleRate);
    }

    // At least 32 samples; the buffer has 4 more slots.
    echoLength = std::max ((int)(0.043 * sampleRate), 32);
    for (auto& channel : channels)
    {
        channel.echo.assign ((size_t)(echoLength + 4), 0.0f);
        channel.echoIndex = 0;
        channel.shifter.prepare (sampleRate);
    }

    grainSizeMs = std::clamp (grainSizeMs, 20.0f, 100.0f);
    grainCount = std::clamp (grainCount, 2, 4);
    // 80 ms at 44.1 kHz is 3528 samples; the length never drops below 16.
    grainLength = std::max ((float)(grainSizeMs * 0.001 * sampleRate), 16.0f);

    // Taps and fade.
    applyPatternTaps (ReverbPatterns::hall);
    currentPattern = ReverbPatterns::hall;
    fadeGain = 1.0f;
    fadeState = 0;
    // One full fade out or in lasts 25 ms: at 48 kHz that is 1200 steps of about 0.00083.
    fadeStep = (float)(1.0 / std::max (0.025 * sampleRate, 1.0));

    // Fixed coefficients.
    for (auto& channel : channels)
        ReverbPatterns::designSpringEq (channel.springEq, sampleRate);
    inputLowpassCoef = ReverbFilters::onePoleCoefficient (sampleRate, 25.0);
    // Keeps the pole's time constant the same at any rate; at 96 kHz this is 0.9975^0.5, about
    // 0.99875.
    dcCoef = (float)std::pow (0.9975, 48000.0 / sampleRate);
    for (size_t i = 0; i < numSmoothed; ++i)
        smoothed.coef[i] = ReverbFilters::smootherCoefficient (sampleRate, kSmootherTau[i]);
    agcFall = ReverbFilters::smootherCoefficient (sampleRate, 0.010);
    agcRise = ReverbFilters::smootherCoefficient (sampleRate, 0.050);
    for (size_t k = 0; k < numLines; ++k)
        linePhase[k] = (float)k / (float)numLines;

    // Every smoother starts at its present setting.
    setSmootherTargets();
    const int index = ReverbPatterns::clampIndex (pattern);
    smoothed.target[sDecayMult] = ReverbPatterns::kPatternDecayMult[(size_t)index];
    smoothed.target[sDampMult] = ReverbPatterns::kPatternDampMult[(size_t)index];
    smoothed.target[sExtraBlend] = ReverbPatterns::kPatternExtraBlend[(size_t)index];
    smoothed.target[sSpringBlend] = ReverbPatterns::kPatternSpringBlend[(size_t)index];
    // Current equals target, so no smoother glides on the first block.
    smoothed.current = smoothed.target;

    // Derived values from the current ones.
    recomputeColour();
    recomputeCharacter();
    lastSizeFactor = 1.0f + blend() * (smoothed.current[sSize] - 1.0f);
    recomputeLineLengths();
    recomputeFeedbackGain();
    recomputeDamping();
    recomputeToneFilter();
    lastAirKey = airShelfDb * 0.1f + airShelfHz * 0.00001f;
    for (auto& channel : channels)
        ReverbFilters::designUpperShelf (channel.airShelf, sampleRate, airShelfHz, airShelfDb);

    // The first block recomputes everything but the air shelf.
    lastDecay = -1.0f;
    lastTone = -10.0f;
    lastCharacter = -1.0f;
    lastColour = -1.0f;
    lastSizeFactor = -1.0f;
    lastDampingKey = -1.0f;
    lastErShelfDb = -1000.0f;
    lastPattern = -1;

    // reset loads the taps of `pattern`, replacing the hall taps loaded above.
    reset();

    // The unit drives the user settings from here on: the blend rises to 1 and the colour stays 0.
    colour = 0.0f;
    userBlend = 1.0f;
    smoothed.target[sColour] = colour;
    smoothed.target[sBlend] = userBlend;
}

void VeskReverb::applyGrainOption (int option) noexcept
{
    // Options outside 0..2 leave the grain settings unchanged. The length uses the present sample
    // rate, which is 44100 until prepare.
    if (option < 0 || option > 2)
        return;
    static constexpr std::array<float, 3> sizesMs{60.0f, 80.0f, 100.0f};
    grainSizeMs = sizesMs[(size_t)option];
    grainLength = std::max ((float)(sampleRate * grainSizeMs * 0.001), 16.0f);
    grainCount = 4;
}

void VeskReverb::reset() noexcept
{
    std::fill (lineStorage.begin(), lineStorage.end(), 0.0f);
    lineWrite = 0;
    predelayL.clear();
    predelayR.clear();
    predelayWrite = 0;
    for (auto& line : modulatedLines)
        line.clear();
    lineFilters = {};
    for (auto& channel : channels)
        channel.clear();

    // Any fade in progress is dropped and the current pattern's taps load at once.
    fadeGain = 1.0f;
    fadeState = 0;
    currentPattern = pattern;
    applyPatternTaps (pattern);

    agcEnvelope = 0.0f;
    agcGain = 1.0f;
}

void VeskReverb::applyPatternTaps (int patternToLoad) noexcept
{
    taps = ReverbPatterns::tapDelays (patternToLoad, sampleRate);
    updateTapReads();
}

void VeskReverb::updateTapReads() noexcept
{
    // Reads stay between 1 and the predelay length minus 16 samples, whatever the predelay and
    // taps add up to.
    const int maxTap = std::max (predelayL.size() - 16, 1);
    for (size_t i = 0; i < ReverbPatterns::numTaps; ++i)
    {
        tapReadL[i] = std::clamp (taps.left[i] + predelaySamples, 1, maxTap);
        tapReadR[i] = std::clamp (taps.right[i] + predelaySamples, 1, maxTap);
    }
}

//==============================================================================
float VeskReverb::blend() const noexcept
{
    // The target is userBlend as written, so the smoothed value can leave 0..1; it is clamped
    // here.
    return std::clamp (smoothed.current[sBlend], 0.0f, 1.0f);
}

void VeskReverb::setSmootherTargets() noexcept
{
    smoothed.target[sCharacter] = character;
    smoothed.target[sDecay] = decay;
    smoothed.target[sMix] = mix;
    smoothed.target[sTone] = tone;
    smoothed.target[sWidth] = width;
    smoothed.target[sColour] = colour;
    smoothed.target[sBlend] = userBlend;
    smoothed.target[sPredelay] = predelayMs;
    smoothed.target[sSaturation] = saturation;
    smoothed.target[sSize] = size;
    smoothed.target[sDiffusion] = diffusion;
    smoothed.target[sModDepth] = modDepth;
    smoothed.target[sLowCut] = lowCutHz;
    smoothed.target[sDamping] = dampingHz;
    smoothed.target[sShimmer] = shimmerAmount;
}

void VeskReverb::recomputeCharacter() noexcept
{
    const float c = std::clamp (smoothed.current[sCharacter], 0.0f, 1.0f);
    // The clamped value is stored, and recomputeGrid compares against the clamped value too, so an
    // out-of-range setting does not trigger a rebuild every grid.
    lastCharacter = c;

    diffusionBase = piecewise (c, 0.45f, 0.68f, 0.80f);
    depthBase = piecewise (c, 0.014f, 0.083f, 0.5f);
    // 6.309573 is +16 dB; the character takes 0 to 2 dB off it.
    wetGain = 6.309573f * std::pow (10.0f, piecewise (c, 0.0f, -1.0f, -2.0f) / 20.0f);
    erShelfDb = piecewise (c, 0.0f, 0.0f, 2.0f);
    characterWidth = piecewise (c, 1.0f, 1.05f, 1.15f);
    airShelfDb = piecewise (c, 0.0f, -3.0f, -12.0f);
    airShelfHz = piecewise (c, 22000.0f, 12000.0f, 5000.0f);
    saturationBase = piecewise (c, 0.0f, 0.05f, 0.2f);
    erLevel = piecewise (c, 0.0f, 0.1f, 0.05f);
    lateLevel = piecewise (c, 1.0f, 0.95f, 1.0f);
    lineRateHz = piecewise (c, 0.1f, 0.3f, 0.6f);
    bitDepth = piecewise (c, 24.0f, 24.0f, 14.0f);
    // Character 1 gives 14 bits, 16384 steps; 0.75 gives 19 bits, 524288 steps.
    quantiseSteps = std::exp2 (bitDepth);
}

void VeskReverb::recomputeColour() noexcept
{
    const float w = std::clamp (smoothed.current[sColour], 0.0f, 1.0f);
    lastColour = w;
    // The ER trim runs from +1.5 dB at w = 0 to -1.5 dB at w = 1, and the colour shelf from -1 to
    // +1 dB at 200 Hz.
    erTrim = std::pow (10.0f, (1.5f - 3.0f * w) / 20.0f);
    modScale = 0.8f + 0.45f * w;
    for (auto& channel : channels)
        ReverbFilters::designLowShelf (channel.colourShelf, sampleRate, 200.0, 2.0 * w - 1.0);
}

void VeskReverb::recomputeLineLengths() noexcept
{
    for (size_t k = 0; k < numLines; ++k)
        lineLength[k] = (float)(kPrimeDelays[k] * rateScale * lastSizeFactor);
}

void VeskReverb::recomputeFeedbackGain() noexcept
{
    // The loop gain that makes the mean delay lose 60 dB in t seconds. The 48 kHz primes average
    // 2324.5 samples (0.0484 s); decay 4 with the hall's 1.2 gives t = 4.8 and 10^(-3 * 0.0484 /
    // 4.8), about 0.933. Sizes below 1 shorten t steeply (slope 0.875) and sizes above lengthen it
    // gently (0.125); the gain is capped at 0.998.
    double sum = 0.0;
    for (const float length : lineLength)
        sum += length;
    const double meanLength = sum / numLines;

    lastDecay = smoothed.current[sDecay];
    const double s = std::clamp (smoothed.current[sSize], 0.2f, 5.0f);
    const double t = std::clamp (lastDecay, 0.2f, 50.0f) * smoothed.current[sDecayMult] *
                     (1.0 + (s - 1.0) * (s < 1.0 ? 0.875 : 0.125));
    feedbackGain = (float)std::min (std::pow (10.0, -3.0 * (meanLength / sampleRate) / t), 0.998);
}

void VeskReverb::recomputeDamping() noexcept
{
    const float b = blend();
    const double w = std::clamp (smoothed.current[sColour], 0.0f, 1.0f);
    const double s = std::clamp (smoothed.current[sSize], 0.2f, 5.0f);
    const double userDamping = std::clamp (smoothed.current[sDamping], 2000.0f, 20000.0f);
    // Blend 0 uses 20 kHz and blend 1 the user's corner, then the pattern multiplier and a colour
    // factor from 1.15 down to 0.85 apply; hall, blend 1, 6800 Hz and w = 0 give 7820 Hz. From 18
    // kHz up, the coefficient is set to 1 rather than designed.
    const double f = smoothed.current[sDampMult] * ((1.0 - b) * 20000.0 + b * userDamping) * (1.15 - 0.3 * w);

    if (f >= 18000.0)
        lineLowpassCoef = 1.0f;
    else
        lineLowpassCoef = ReverbFilters::onePoleCoefficient (sampleRate, std::max (f, 20.0));

    const double lowCut = std::clamp (smoothed.current[sLowCut], 20.0f, 500.0f);
    // At blend 1 this is -2 dB at size 1, -3 dB at size 5 and -1 dB at size 0.2; blend 0 gives 0
    // dB.
    const double shelfDb = b * ((s - 1.0) * (s >= 1.0 ? -0.25 : -1.25) - 2.0);
    ReverbFilters::FirstOrder shelf;
    ReverbFilters::designLowShelf (shelf, sampleRate, lowCut, shelfDb);
    // One set of shelf coefficients is shared by all sixteen lines.
    shelfB0 = shelf.b0;
    shelfB1 = shelf.b1;
    shelfA1 = shelf.a1;
}

void VeskReverb::recomputeToneFilter() noexcept
{
    lastTone = smoothed.current[sTone];
    const double t = std::clamp (lastTone, -1.0f, 1.0f);
    for (auto& channel : channels)
    {
        // t = -1 gives +12.5 dB low and -13.5 dB high, t = 0 gives +0.5 and -1.5, and t = 1 gives
        // -11.5 and +10.5. Positive t adds up to 6 dB of toneGain.
        ReverbFilters::designLowShelf (channel.toneLow, sampleRate, 500.0, 0.5 - 12.0 * t);
        ReverbFilters::designUpperShelf (channel.toneHigh, sampleRate, 10000.0, 12.0 * t - 1.5);
    }
    toneGain = (float)std::pow (10.0, std::max (t, 0.0) * 6.0 / 20.0);
}

void VeskReverb::recomputeGrid() noexcept
{
    const float b = blend();

    if (std::abs (smoothed.current[sDecay] - lastDecay) > 0.001f)
        recomputeFeedbackGain();

    if (std::abs (smoothed.current[sTone] - lastTone) > 0.0001f)
        recomputeToneFilter();

    if (std::abs (std::clamp (smoothed.current[sCharacter], 0.0f, 1.0f) - lastCharacter) > 0.001f)
    {
        recomputeCharacter();
        recomputeDamping();
    }

    const bool colourMoved =
        std::abs (std::clamp (smoothed.current[sColour], 0.0f, 1.0f) - lastColour) > 0.001f;
    if (colourMoved)
        recomputeColour();

    // Blend 0 keeps the factor at 1; b = 0.5 with size 3 gives 2.
    const float sizeFactor = 1.0f + b * (smoothed.current[sSize] - 1.0f);
    if (std::abs (sizeFactor - lastSizeFactor) > 0.001f)
    {
        lastSizeFactor = sizeFactor;
        recomputeLineLengths();
        recomputeFeedbackGain();
    }

    // Blend 0 gives 10 ms. The taps are re-read every grid because the predelay under them can
    // move.
    const float predelay = (1.0f - b) * 10.0f + b * smoothed.current[sPredelay];
    predelaySamples = std::clamp ((int)(predelay * 0.001 * sampleRate), 0, predelayL.size() - 16);
    updateTapReads();

    saturationAmount =
        (1.0f - b) * saturationBase + b * std::clamp (smoothed.current[sSaturation], 0.0f, 1.0f);

    const float d = std::clamp (smoothed.current[sDiffusion], -1.0f, 1.0f);
    // Character 0 (base 0.45), blend 1 and diffusion 0.2 give 0.75; the gain stays within 0..0.95.
    const float diffusionGain = std::clamp (diffusionBase + b * 1.5f * d, 0.0f, 0.95f);
    for (auto& channel : channels)
        for (auto& allpass : channel.inputDiffuser)
            allpass.gain = diffusionGain;

    const float m = std::clamp (smoothed.current[sModDepth], -1.0f, 1.0f);
    const float depth = std::clamp (depthBase + b * m, 0.0f, 1.0f);
    const float s = std::clamp (smoothed.current[sSize], 0.2f, 5.0f);
    modulationSamples = (float)(54.0 * depth * rateScale * (1.0 + (s - 1.0) * (s < 1.0f ? 0.5 : 0.075)));

    const float r = lineRateHz;
    // The high lines' rates move toward 2.5 Hz only once b * m passes 0.5; b * m = 0.75 gives h =
    // 0.5.
    const float h = std::clamp (2.0f * (b * m - 0.5f), 0.0f, 1.0f);
    const auto perSample = (float)(1.0 / sampleRate);
    for (size_t j = 0; j < 8; ++j)
    {
        lineIncrement[j] = r * kLineRateLow[j] * perSample;
        lineIncrement[8 + j] = ((1.0f - h) * r * kLineRateHigh[j] + h * 2.5f) * perSample;
    }

    // Refreshed every grid, so a pattern change glides the four multipliers through their
    // smoothers.
    const auto index = (size_t)ReverbPatterns::clampIndex (pattern);
    smoothed.target[sDecayMult] = ReverbPatterns::kPatternDecayMult[index];
    smoothed.target[sDampMult] = ReverbPatterns::kPatternDampMult[index];
    smoothed.target[sExtraBlend] = ReverbPatterns::kPatternExtraBlend[index];
    smoothed.target[sSpringBlend] = ReverbPatterns::kPatternSpringBlend[index];

    // Several inputs folded into one weighted float; a move in any of them usually changes the key
    // past the tolerance.
    const float dampingKey = smoothed.current[sDampMult] * 0.05f + smoothed.current[sSize] * 0.01f +
                             b * 0.001f + smoothed.current[sLowCut] * 0.001f +
                             smoothed.current[sDamping] * 0.00001f;
    // currentPattern changes only when the taps are loaded, so the filters follow the audible
    // pattern, not the setting.
    const bool patternChanged = currentPattern != lastPattern;
    const bool decayMultMoving =
        std::abs (smoothed.target[sDecayMult] - smoothed.current[sDecayMult]) > 0.0001f;
    // While the decay multiplier glides, damping and feedback are rebuilt on every grid.
    if (colourMoved || std::abs (dampingKey - lastDampingKey) > 0.0001f || patternChanged || decayMultMoving)
        recomputeDamping();
    if (patternChanged || decayMultMoving)
    {
        recomputeFeedbackGain();
        lastPattern = currentPattern;
    }
    lastDampingKey = dampingKey;

    if (std::abs (erShelfDb - lastErShelfDb) > 0.001f)
    {
        lastErShelfDb = erShelfDb;
        for (auto& channel : channels)
            ReverbFilters::designUpperShelf (channel.erShelf, sampleRate, 4000.0, erShelfDb);
    }

    // The air shelf is redesigned only when its gain or corner, folded into one key, moves.
    const float airKey = airShelfDb * 0.1f + airShelfHz * 0.00001f;
    if (std::abs (airKey - lastAirKey) > 0.0001f)
    {
        lastAirKey = airKey;
        for (auto& channel : channels)
            ReverbFilters::designUpperShelf (channel.airShelf, sampleRate, airShelfHz, airShelfDb);
    }
}

void VeskReverb::stepFade() noexcept
{
    // Each call moves the gain by one fadeStep. At zero the pattern's taps load and the fade turns
    // round; at one the fade goes idle.
    if (fadeState < 0)
    {
        fadeGain -= fadeStep;
        if (fadeGain <= 0.0f)
        {
            fadeGain = 0.0f;
            currentPattern = pattern;
            applyPatternTaps (pattern);
            fadeState = 1;
        }
    }
    else if (fadeState > 0)
    {
        fadeGain += fadeStep;
        if (fadeGain >= 1.0f)
        {
            fadeGain = 1.0f;
            fadeState = 0;
        }
    }
}
