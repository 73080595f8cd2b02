#include "effects/reverb/VeskReverb.h"
#include "dsp/TargetClones.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
constexpr float twoPi = 6.28318530717958647692f;

// The time constants of the settings' smoothers, in the order of the smoothed values.
constexpr std::array<float, 19> kSmootherTau{0.100f, 0.060f, 0.020f, 0.035f, 0.030f, 0.075f, 0.200f,
                                             0.020f, 0.025f, 0.500f, 0.050f, 0.050f, 0.040f, 0.040f,
                                             0.050f, 0.080f, 0.080f, 0.080f, 0.080f};

constexpr std::array<float, 8> kLineRateLow{1.0f, 1.07f, 0.94f, 1.13f, 0.88f, 1.05f, 0.97f, 1.11f};
constexpr std::array<float, 8> kLineRateHigh{0.91f, 1.03f, 1.09f, 0.93f, 1.06f, 0.96f, 1.12f, 0.89f};

constexpr std::array<int, 8> kModulatedAllpassLength{397, 414, 563, 580, 773, 790, 1097, 1114};
constexpr std::array<float, 8> kModulatedAllpassPhase{0.0f, 0.5f, 0.25f, 0.75f, 0.5f, 1.0f, 0.75f, 1.25f};
constexpr std::array<float, 8> kModulatedAllpassHz{0.6f, 0.65f, 0.75f, 0.78f, 0.9f, 0.91f, 1.05f, 1.04f};

constexpr std::array<int, 6> kInputDiffuserL{223, 349, 421, 659, 863, 1187};
constexpr std::array<int, 6> kInputDiffuserR{236, 362, 434, 672, 876, 1200};
constexpr std::array<int, 2> kErDiffuserL{19, 31};
constexpr std::array<int, 2> kErDiffuserR{23, 37};
constexpr std::array<int, 3> kOutputDiffuserL{1373, 2069, 2831};
constexpr std::array<int, 3> kOutputDiffuserR{1459, 2213, 2999};

inline float sanitise (float x) noexcept
{
    return std::isfinite (x) ? x : 0.0f;
}

// The per-line helpers below are written without branches, so the loops over the sixteen lines
// run four lines at a time.

// sin (2 pi p) for p in -0.5..0.5, by folding into -0.25..0.25 and an odd polynomial (error
// below 4e-6).
inline float sinOfTurn (float p) noexcept
{
    const float upper = std::min (p, 0.5f - p);
    const float q = std::max (upper, -0.5f - upper);
    const float x = q * twoPi;
    const float x2 = x * x;
    return x * (1.0f + x2 * (-1.0f / 6.0f +
                             x2 * (1.0f / 120.0f + x2 * (-1.0f / 5040.0f + x2 * (1.0f / 362880.0f)))));
}

// sin (2 pi p) for a phase p in 0..1.
inline float sinOfPhase (float p) noexcept
{
    return sinOfTurn (p - (float)(int)(p + 0.5f));
}

// A phase in 0..1 advanced by an increment below 1, wrapped back into 0..1.
inline float advancePhase (float phase, float increment) noexcept
{
    const float next = phase + increment;
    return next - (float)(int)next;
}

// sin (x) for any moderate x.
inline float fastSin (float x) noexcept
{
    float p = std::min (std::max (x * (1.0f / twoPi), -1.0e6f), 1.0e6f);
    p -= (float)(int)p;
    p -= (float)(int)(2.0f * p);
    return sinOfTurn (p);
}

// tanh by a rational approximation, limited to -1..1 (error below 1e-4).
inline float fastTanh (float x) noexcept
{
    x = std::min (std::max (x, -5.0f), 5.0f);
    const float x2 = x * x;
    const float numerator = x * (135135.0f + x2 * (17325.0f + x2 * (378.0f + x2)));
    const float denominator = 135135.0f + x2 * (62370.0f + x2 * (3150.0f + 28.0f * x2));
    return std::min (std::max (numerator / denominator, -1.0f), 1.0f);
}

// The sign of each line's input: negative for the lines with bit 1 set.
constexpr std::array<float, 8> kInputSign{1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, -1.0f, -1.0f};

// The 16-point Hadamard transform in natural (Sylvester) order, in place: H[i][j] =
// (-1)^popcount (i & j), unscaled.
void hadamard16 (float* v) noexcept
{
#if defined(__SSE2__)
    // Four vectors of four lines: the butterflies between vectors are plain sums and differences,
    // those inside a vector pair the lanes by shuffles.
    __m128 a[4] = {_mm_loadu_ps (v), _mm_loadu_ps (v + 4), _mm_loadu_ps (v + 8), _mm_loadu_ps (v + 12)};
    const __m128 alternate = _mm_set_ps (-1.0f, 1.0f, -1.0f, 1.0f);
    const __m128 halves = _mm_set_ps (-1.0f, -1.0f, 1.0f, 1.0f);
    for (auto& x : a)
    {
        x = _mm_add_ps (_mm_shuffle_ps (x, x, _MM_SHUFFLE (2, 3, 0, 1)), _mm_mul_ps (x, alternate));
        x = _mm_add_ps (_mm_shuffle_ps (x, x, _MM_SHUFFLE (1, 0, 3, 2)), _mm_mul_ps (x, halves));
    }
    const __m128 b0 = _mm_add_ps (a[0], a[1]), b1 = _mm_sub_ps (a[0], a[1]);
    const __m128 b2 = _mm_add_ps (a[2], a[3]), b3 = _mm_sub_ps (a[2], a[3]);
    _mm_storeu_ps (v, _mm_add_ps (b0, b2));
    _mm_storeu_ps (v + 4, _mm_add_ps (b1, b3));
    _mm_storeu_ps (v + 8, _mm_sub_ps (b0, b2));
    _mm_storeu_ps (v + 12, _mm_sub_ps (b1, b3));
#else
    for (int half = 1; half < 16; half <<= 1)
        for (int i = 0; i < 16; i += 2 * half)
            for (int j = i; j < i + half; ++j)
            {
                const float a = v[j], b = v[j + half];
                v[j] = a + b;
                v[j + half] = a - b;
            }
#endif
}

// The per-line saturator: th = tanh (u drive), u += ((th + 0.15 sin (3 u drive) th^2) / drive - u) s.
// Sixteen lines, four at a time where the processor has SSE2 (the same operations as the scalar
// helpers above).
ORVANE_TARGET_CLONES void saturateLines (float* lines, int count, float drive, float amount) noexcept
{
    const float inverseDrive = 1.0f / drive;
    int k = 0;
#if defined(__SSE2__)
    const auto splat = [] (float v) { return _mm_set1_ps (v); };
    const auto clamp4 = [] (__m128 v, __m128 lo, __m128 hi) { return _mm_min_ps (_mm_max_ps (v, lo), hi); };
    const auto truncate4 = [] (__m128 v) { return _mm_cvtepi32_ps (_mm_cvttps_epi32 (v)); };
    for (; k + 4 <= count; k += 4)
    {
        const __m128 u = _mm_loadu_ps (lines + k);
        const __m128 driven = _mm_mul_ps (u, splat (drive));

        const __m128 x = clamp4 (driven, splat (-5.0f), splat (5.0f));
        const __m128 x2 = _mm_mul_ps (x, x);
        __m128 numerator = _mm_add_ps (splat (378.0f), x2);
        numerator = _mm_add_ps (splat (17325.0f), _mm_mul_ps (x2, numerator));
        numerator = _mm_mul_ps (x, _mm_add_ps (splat (135135.0f), _mm_mul_ps (x2, numerator)));
        __m128 denominator = _mm_add_ps (splat (3150.0f), _mm_mul_ps (splat (28.0f), x2));
        denominator = _mm_add_ps (splat (62370.0f), _mm_mul_ps (x2, denominator));
        denominator = _mm_add_ps (splat (135135.0f), _mm_mul_ps (x2, denominator));
        const __m128 th = clamp4 (_mm_div_ps (numerator, denominator), splat (-1.0f), splat (1.0f));

        __m128 p = clamp4 (_mm_mul_ps (_mm_mul_ps (splat (3.0f), driven), splat (1.0f / twoPi)),
                           splat (-1.0e6f), splat (1.0e6f));
        p = _mm_sub_ps (p, truncate4 (p));
        p = _mm_sub_ps (p, truncate4 (_mm_mul_ps (splat (2.0f), p)));
        const __m128 upper = _mm_min_ps (p, _mm_sub_ps (splat (0.5f), p));
        const __m128 q = _mm_max_ps (upper, _mm_sub_ps (splat (-0.5f), upper));
        const __m128 w = _mm_mul_ps (q, splat (twoPi));
        const __m128 w2 = _mm_mul_ps (w, w);
        __m128 series = _mm_add_ps (splat (-1.0f / 5040.0f), _mm_mul_ps (w2, splat (1.0f / 362880.0f)));
        series = _mm_add_ps (splat (1.0f / 120.0f), _mm_mul_ps (w2, series));
        series = _mm_add_ps (splat (-1.0f / 6.0f), _mm_mul_ps (w2, series));
        series = _mm_add_ps (splat (1.0f), _mm_mul_ps (w2, series));
        const __m128 sine = _mm_mul_ps (w, series);

        const __m128 shaped =
            _mm_mul_ps (_mm_add_ps (th, _mm_mul_ps (_mm_mul_ps (splat (0.15f), sine), _mm_mul_ps (th, th))),
                        splat (inverseDrive));
        _mm_storeu_ps (lines + k, _mm_add_ps (u, _mm_mul_ps (_mm_sub_ps (shaped, u), splat (amount))));
    }
#endif
    for (; k < count; ++k)
    {
        const float driven = lines[k] * drive;
        const float th = fastTanh (driven);
        const float shaped = (th + 0.15f * fastSin (3.0f * driven) * th * th) * inverseDrive;
        lines[k] += (shaped - lines[k]) * amount;
    }
}

// True when every value is finite and no larger than `limit` in magnitude (count a multiple of 4).
inline bool allWithin (const float* values, int count, float limit) noexcept
{
#if defined(__SSE2__)
    const __m128 magnitudeMask = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    const __m128 bound = _mm_set1_ps (limit);
    __m128 outside = _mm_setzero_ps();
    for (int k = 0; k < count; k += 4)
        outside =
            _mm_or_ps (outside, _mm_cmpnle_ps (_mm_and_ps (_mm_loadu_ps (values + k), magnitudeMask), bound));
    return _mm_movemask_ps (outside) == 0;
#else
    for (int k = 0; k < count; ++k)
        if (!(std::abs (values[k]) <= limit))
            return false;
    return true;
#endif
}

inline float piecewise (float c, float atZero, float atHalf, float atOne) noexcept
{
    return c <= 0.5f ? atZero + (atHalf - atZero) * (c * 2.0f)
                     : atHalf + (atOne - atHalf) * ((c - 0.5f) * 2.0f);
}

inline float softLimit (float out) noexcept
{
    const float magnitude = std::abs (out);
    if (magnitude > 1.0f)
        out = std::copysign (1.0f + std::tanh (magnitude - 1.0f), out);
    return sanitise (out);
}

// Offsets of 3 cache lines (48 floats) apart place the lines written at the same index into
// different cache sets.
int cacheSetOffset (int line) noexcept
{
    return 48 * line + 16;
}

int nearestLength (int n, double rateScale, int minimum)
{
    return std::max ((int)std::lround (n * rateScale), minimum);
}
} // namespace

//==============================================================================
void VeskReverb::MaskedLine::prepare (int minimumLength, int offset)
{
    int length = 1;
    while (length < minimumLength)
        length <<= 1;
    data.assign ((size_t)(length + offset), 0.0f);
    start = data.data() + offset;
    mask = (std::uint32_t) (length - 1);
}

void VeskReverb::MaskedLine::clear() noexcept
{
    std::fill (data.begin(), data.end(), 0.0f);
}

ORVANE_TARGET_CLONES void VeskReverb::gatherNeighbours (const int* whole, float* y0, float* y1, float* y2,
                                                        float* y3) const noexcept
{
    for (int k = 0; k < numLines; k += 4)
    {
        // The four samples of a read lie next to each other unless they wrap around the line's end.
        // One row per line, oldest first; the rows are then turned into one array per neighbour.
#if defined(__SSE2__)
        __m128 rows[4];
#else
        std::array<std::array<float, 4>, 4> rows;
#endif
        for (int j = 0; j < 4; ++j)
        {
            const auto line = (size_t)(k + j);
            const float* data = lineData[line];
            const std::uint32_t mask = lineMask[line];
            const std::uint32_t at = lineWrite - (std::uint32_t)whole[k + j];
            const std::uint32_t oldest = (at - 3) & mask;
            const bool contiguous = oldest <= mask - 3;
#if defined(__SSE2__)
            rows[j] = contiguous ? _mm_loadu_ps (data + oldest)
                                 : _mm_setr_ps (data[oldest], data[(at - 2) & mask], data[(at - 1) & mask],
                                                data[at & mask]);
#else
            auto& row = rows[(size_t)j];
            row = contiguous ? std::array<float, 4>{data[oldest], data[oldest + 1], data[oldest + 2],
                                                    data[oldest + 3]}
                             : std::array<float, 4>{data[oldest], data[(at - 2) & mask],
                                                    data[(at - 1) & mask], data[at & mask]};
#endif
        }
#if defined(__SSE2__)
        _MM_TRANSPOSE4_PS (rows[0], rows[1], rows[2], rows[3]);
        _mm_storeu_ps (y3 + k, rows[0]);
        _mm_storeu_ps (y2 + k, rows[1]);
        _mm_storeu_ps (y1 + k, rows[2]);
        _mm_storeu_ps (y0 + k, rows[3]);
#else
        for (size_t j = 0; j < 4; ++j)
        {
            y3[k + (int)j] = rows[j][0];
            y2[k + (int)j] = rows[j][1];
            y1[k + (int)j] = rows[j][2];
            y0[k + (int)j] = rows[j][3];
        }
#endif
    }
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
    shifter.reset();
    shimmerLowpass = shimmerDcX1 = shimmerDcY1 = shimmerFeedback = 0.0f;
}

//==============================================================================
void VeskReverb::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    rateScale = sampleRate / 48000.0;

    // Buffers: every line long enough for the largest size and the deepest modulation.
    for (size_t k = 0; k < numLines; ++k)
    {
        lines[k].prepare ((int)(kPrimeDelays[k] * rateScale * 5.5) + 264, cacheSetOffset ((int)k));
        lineData[k] = lines[k].start;
        lineMask[k] = lines[k].mask;
    }
    lineWrite = 0;

    const int predelayMinimum = (int)(0.5854 * sampleRate) + 72;
    predelayL.prepare (predelayMinimum, cacheSetOffset (numLines + numModulated));
    predelayR.prepare (predelayMinimum, cacheSetOffset (numLines + numModulated + 1));
    predelayWrite = 0;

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
        modulatedBase[j] = (float)nearestLength (kModulatedAllpassLength[j], rateScale, 4);
        modulatedLines[j].prepare ((int)modulatedBase[j] + 64, cacheSetOffset (numLines + (int)j));
        modulatedPhase[j] = kModulatedAllpassPhase[j];
        modulatedIncrement[j] = (float)(kModulatedAllpassHz[j] / sampleRate);
    }

    echoLength = std::max ((int)(0.043 * sampleRate), 32);
    for (auto& channel : channels)
    {
        channel.echo.assign ((size_t)(echoLength + 4), 0.0f);
        channel.echoIndex = 0;
        channel.shifter.prepare (sampleRate);
    }

    grainSizeMs = std::clamp (grainSizeMs, 20.0f, 100.0f);
    grainCount = std::clamp (grainCount, 2, 4);
    grainLength = std::max ((float)(grainSizeMs * 0.001 * sampleRate), 16.0f);

    // Taps and fade.
    applyPatternTaps (ReverbPatterns::hall);
    currentPattern = ReverbPatterns::hall;
    fadeGain = 1.0f;
    fadeState = 0;
    fadeStep = (float)(1.0 / std::max (0.025 * sampleRate, 1.0));

    // Fixed coefficients.
    for (auto& channel : channels)
        ReverbPatterns::designSpringEq (channel.springEq, sampleRate);
    inputLowpassCoef = ReverbFilters::onePoleCoefficient (sampleRate, 25.0);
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

    reset();

    // The unit drives the user settings from here on: the blend rises to 1 and the colour stays 0.
    colour = 0.0f;
    userBlend = 1.0f;
    smoothed.target[sColour] = colour;
    smoothed.target[sBlend] = userBlend;
}

void VeskReverb::applyGrainOption (int option) noexcept
{
    if (option < 0 || option > 2)
        return;
    static constexpr std::array<float, 3> sizesMs{60.0f, 80.0f, 100.0f};
    grainSizeMs = sizesMs[(size_t)option];
    grainLength = std::max ((float)(sampleRate * grainSizeMs * 0.001), 16.0f);
    grainCount = 4;
}

void VeskReverb::reset() noexcept
{
    for (auto& line : lines)
        line.clear();
    lineWrite = 0;
    predelayL.clear();
    predelayR.clear();
    predelayWrite = 0;
    for (auto& line : modulatedLines)
        line.clear();
    shelfX1.fill (0.0f);
    shelfY1.fill (0.0f);
    lineLowpass.fill (0.0f);
    for (auto& channel : channels)
        channel.clear();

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
    lastCharacter = c;

    diffusionBase = piecewise (c, 0.45f, 0.68f, 0.80f);
    depthBase = piecewise (c, 0.014f, 0.083f, 0.5f);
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
    quantiseSteps = std::exp2 (bitDepth);
}

void VeskReverb::recomputeColour() noexcept
{
    const float w = std::clamp (smoothed.current[sColour], 0.0f, 1.0f);
    lastColour = w;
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
    const double f = smoothed.current[sDampMult] * ((1.0 - b) * 20000.0 + b * userDamping) * (1.15 - 0.3 * w);

    if (f >= 18000.0)
        lineLowpassCoef = 1.0f;
    else
        lineLowpassCoef = ReverbFilters::onePoleCoefficient (sampleRate, std::max (f, 20.0));

    const double lowCut = std::clamp (smoothed.current[sLowCut], 20.0f, 500.0f);
    const double shelfDb = b * ((s - 1.0) * (s >= 1.0 ? -0.25 : -1.25) - 2.0);
    ReverbFilters::FirstOrder shelf;
    ReverbFilters::designLowShelf (shelf, sampleRate, lowCut, shelfDb);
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

    const float sizeFactor = 1.0f + b * (smoothed.current[sSize] - 1.0f);
    if (std::abs (sizeFactor - lastSizeFactor) > 0.001f)
    {
        lastSizeFactor = sizeFactor;
        recomputeLineLengths();
        recomputeFeedbackGain();
    }

    const float predelay = (1.0f - b) * 10.0f + b * smoothed.current[sPredelay];
    predelaySamples = std::clamp ((int)(predelay * 0.001 * sampleRate), 0, predelayL.size() - 16);
    updateTapReads();

    saturationAmount =
        (1.0f - b) * saturationBase + b * std::clamp (smoothed.current[sSaturation], 0.0f, 1.0f);

    const float d = std::clamp (smoothed.current[sDiffusion], -1.0f, 1.0f);
    const float diffusionGain = std::clamp (diffusionBase + b * 1.5f * d, 0.0f, 0.95f);
    for (auto& channel : channels)
        for (auto& allpass : channel.inputDiffuser)
            allpass.gain = diffusionGain;

    const float m = std::clamp (smoothed.current[sModDepth], -1.0f, 1.0f);
    const float depth = std::clamp (depthBase + b * m, 0.0f, 1.0f);
    const float s = std::clamp (smoothed.current[sSize], 0.2f, 5.0f);
    modulationSamples = (float)(54.0 * depth * rateScale * (1.0 + (s - 1.0) * (s < 1.0f ? 0.5 : 0.075)));

    const float r = lineRateHz;
    const float h = std::clamp (2.0f * (b * m - 0.5f), 0.0f, 1.0f);
    const auto perSample = (float)(1.0 / sampleRate);
    for (size_t j = 0; j < 8; ++j)
    {
        lineIncrement[j] = r * kLineRateLow[j] * perSample;
        lineIncrement[8 + j] = ((1.0f - h) * r * kLineRateHigh[j] + h * 2.5f) * perSample;
    }

    const auto index = (size_t)ReverbPatterns::clampIndex (pattern);
    smoothed.target[sDecayMult] = ReverbPatterns::kPatternDecayMult[index];
    smoothed.target[sDampMult] = ReverbPatterns::kPatternDampMult[index];
    smoothed.target[sExtraBlend] = ReverbPatterns::kPatternExtraBlend[index];
    smoothed.target[sSpringBlend] = ReverbPatterns::kPatternSpringBlend[index];

    const float dampingKey = smoothed.current[sDampMult] * 0.05f + smoothed.current[sSize] * 0.01f +
                             b * 0.001f + smoothed.current[sLowCut] * 0.001f +
                             smoothed.current[sDamping] * 0.00001f;
    const bool patternChanged = currentPattern != lastPattern;
    const bool decayMultMoving =
        std::abs (smoothed.target[sDecayMult] - smoothed.current[sDecayMult]) > 0.0001f;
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

//==============================================================================
void VeskReverb::process (juce::AudioBuffer<float>& buffer) noexcept
{
    if (buffer.getNumChannels() < 2 || buffer.getNumSamples() < 1)
        return;
    process (buffer.getWritePointer (0), buffer.getWritePointer (1), buffer.getNumSamples());
}

void VeskReverb::process (float* left, float* right, int numSamples) noexcept
{
    if (left == nullptr || right == nullptr || numSamples < 1 || !isPrepared())
        return;

    const juce::ScopedNoDenormals noDenormals;

    setSmootherTargets();
    if (fadeState == 0 && pattern != currentPattern)
        fadeState = -1;

    // The coefficients are recomputed every 32 samples from the start of the call.
    for (int start = 0; start < numSamples; start += chunkSize)
        processChunk (left + start, right + start, std::min (chunkSize, numSamples - start));
}

void VeskReverb::processChunk (float* left, float* right, int count) noexcept
{
    ChunkValues values;
    stepControls (count, values);

    ChunkSignals signals;
    runInput (left, right, count, values, signals);

    // Without the shimmer in this chunk the tank input needs nothing from the network, and its
    // diffusers run over the whole chunk first.
    bool shimmerInChunk = false;
    for (int n = 0; n < count; ++n)
        shimmerInChunk = shimmerInChunk || values.shimmer[(size_t)n] > 0.0005f;
    if (!shimmerInChunk)
    {
        for (size_t i = 0; i < channels[0].inputDiffuser.size(); ++i)
        {
            channels[0].inputDiffuser[i].processBlock (signals.tankL.data(), count);
            channels[1].inputDiffuser[i].processBlock (signals.tankR.data(), count);
        }
    }

    runNetwork (count, values, signals, shimmerInChunk);
    runOutput (left, right, count, values, signals);
}

void VeskReverb::stepControls (int count, ChunkValues& values) noexcept
{
    for (int n = 0; n < count; ++n)
    {
        for (size_t i = 0; i < numSmoothed; ++i)
            smoothed.current[i] += (smoothed.target[i] - smoothed.current[i]) * smoothed.coef[i];

        if (fadeState != 0)
        {
            const int before = fadeState;
            stepFade();
            if (n > 0 && before < 0 && fadeState > 0)
                values.tapSwitch = n;
        }

        if (n == 0)
        {
            recomputeGrid();
            values.tapReadL = tapReadL;
            values.tapReadR = tapReadR;
            values.tapGains = taps.gains;
        }

        const auto i = (size_t)n;
        values.fade[i] = fadeGain;
        values.shimmer[i] = smoothed.current[sShimmer];
        values.width[i] = std::clamp (smoothed.current[sWidth], 0.0f, 2.0f);
        values.extra[i] = std::clamp (smoothed.current[sExtraBlend], 0.0f, 1.0f);
        values.spring[i] = std::clamp (smoothed.current[sSpringBlend], 0.0f, 1.0f);
        values.mix[i] = std::clamp (smoothed.current[sMix], 0.0f, 1.0f);
    }
}

ORVANE_TARGET_CLONES void VeskReverb::runInput (const float* left, const float* right, int count,
                                                const ChunkValues& values, ChunkSignals& signals) noexcept
{
    auto& chL = channels[0];
    auto& chR = channels[1];
    const std::uint32_t predelayMask = predelayL.mask;
    float* preL = predelayL.start;
    float* preR = predelayR.start;
    const int readDelay = std::max (predelaySamples, 1);

    for (int n = 0; n < count; ++n)
    {
        const auto i = (size_t)n;

        // Input: a sample that is not finite counts as silence, for the reverb and the dry path.
        const float dryL = sanitise (left[n]);
        const float dryR = sanitise (right[n]);
        signals.dryL[i] = dryL;
        signals.dryR[i] = dryR;

        // Predelay: the lines hold the input without its content below 25 Hz.
        chL.inputLowpass += (dryL - chL.inputLowpass) * inputLowpassCoef;
        chR.inputLowpass += (dryR - chR.inputLowpass) * inputLowpassCoef;
        preL[predelayWrite & predelayMask] = dryL - chL.inputLowpass;
        preR[predelayWrite & predelayMask] = dryR - chR.inputLowpass;
        ++predelayWrite;
        // Whole-sample reads of the predelay lines, `delay` samples behind the newest one.
        const std::uint32_t newest = predelayWrite - 1;
        const auto delayed = [newest, predelayMask] (const float* line, int delay) noexcept
        { return line[(newest - (std::uint32_t)delay) & predelayMask]; };

        signals.tankL[i] = delayed (preL, readDelay);
        signals.tankR[i] = delayed (preR, readDelay);

        // Early reflections, from the taps loaded at this sample.
        const bool switched = n >= values.tapSwitch;
        const int* readL = switched ? tapReadL.data() : values.tapReadL.data();
        const int* readR = switched ? tapReadR.data() : values.tapReadR.data();
        const float* gains = switched ? taps.gains.data() : values.tapGains.data();
        float erL = 0.0f, erR = 0.0f;
        for (size_t t = 0; t < ReverbPatterns::numTaps; ++t)
        {
            erL += gains[t] * delayed (preL, readL[t]);
            erR += gains[t] * delayed (preR, readR[t]);
        }
        const float erScale = erLevel * 0.22f * erTrim * values.fade[i];
        signals.erL[i] = erL * erScale;
        signals.erR[i] = erR * erScale;
    }

    for (auto* ch : {&chL, &chR})
    {
        float* er = ch == &chL ? signals.erL.data() : signals.erR.data();
        ch->erDiffuser[0].processBlock (er, count);
        ch->erDiffuser[1].processBlock (er, count);
        for (int n = 0; n < count; ++n)
            er[n] = ch->erShelf.process (er[n]);
    }
}

ORVANE_TARGET_CLONES void VeskReverb::runNetwork (int count, const ChunkValues& values, ChunkSignals& signals,
                                                  bool shimmerInLoop) noexcept
{
    auto& chL = channels[0];
    auto& chR = channels[1];

    for (int n = 0; n < count; ++n)
    {
        const auto i = (size_t)n;

        // Tank input: with the shimmer, the pitch-shifted feedback of the previous sample joins it
        // before the diffusers.
        float tankL = signals.tankL[i];
        float tankR = signals.tankR[i];
        const float shimmer = values.shimmer[i];
        const bool shimmerOn = shimmer > 0.0005f;
        if (shimmerInLoop)
        {
            if (shimmerOn)
            {
                tankL += chL.shimmerFeedback;
                tankR += chR.shimmerFeedback;
            }
            for (size_t d = 0; d < chL.inputDiffuser.size(); ++d)
            {
                tankL = chL.inputDiffuser[d].process (tankL);
                tankR = chR.inputDiffuser[d].process (tankR);
            }
        }

        // Line outputs: modulated read, low shelf, low-pass.
        std::array<float, numLines> o;
        std::array<float, numLines> readDelays;
        const float modulation = modulationSamples * modScale;
        for (size_t k = 0; k < numLines; ++k)
        {
            const float phase = advancePhase (linePhase[k], lineIncrement[k]);
            linePhase[k] = phase;
            readDelays[k] = std::max (lineLength[k] + sinOfPhase (phase) * modulation, 4.0f);
        }
        // The four neighbours of each read are gathered first; the interpolation then runs over all
        // lines at once.
        std::array<float, numLines> y0, y1, y2, y3, fraction;
        std::array<int, numLines> whole;
        for (size_t k = 0; k < numLines; ++k)
        {
            whole[k] = (int)readDelays[k];
            fraction[k] = readDelays[k] - (float)whole[k];
        }
        gatherNeighbours (whole.data(), y0.data(), y1.data(), y2.data(), y3.data());
        for (size_t k = 0; k < numLines; ++k)
        {
            const float c1 = 0.5f * (y2[k] - y0[k]);
            const float c2 = y0[k] - 2.5f * y1[k] + 2.0f * y2[k] - 0.5f * y3[k];
            const float c3 = 0.5f * (y3[k] - y0[k]) + 1.5f * (y1[k] - y2[k]);
            const float t = fraction[k];
            o[k] = y1[k] + t * (c1 + t * (c2 + t * c3));
        }
        for (size_t k = 0; k < numLines; ++k)
        {
            const float shelved = shelfB0 * o[k] + shelfB1 * shelfX1[k] - shelfA1 * shelfY1[k];
            shelfX1[k] = o[k];
            shelfY1[k] = shelved;
            lineLowpass[k] += (shelved - lineLowpass[k]) * lineLowpassCoef;
            o[k] = lineLowpass[k];
        }

        // Modulated allpasses on lines 0 to 7.
        std::array<float, numModulated> modulatedDelays;
        for (size_t j = 0; j < numModulated; ++j)
        {
            const float phase = advancePhase (modulatedPhase[j], modulatedIncrement[j]);
            modulatedPhase[j] = phase;
            modulatedDelays[j] = std::max (modulatedBase[j] + 1.8f * sinOfPhase (phase), 1.0f);
        }
        // Reads first (never at the write position, as every delay is at least one sample), then
        // the arithmetic over all eight, then the writes.
        std::array<float, numModulated> newer, older, fractions, written;
        for (size_t j = 0; j < numModulated; ++j)
        {
            const float delay = modulatedDelays[j];
            const int samples = (int)delay;
            fractions[j] = delay - (float)samples;
            const float* data = modulatedLines[j].start;
            const std::uint32_t mask = modulatedLines[j].mask;
            const std::uint32_t at = lineWrite - (std::uint32_t)samples;
            newer[j] = data[at & mask];
            older[j] = data[(at - 1) & mask];
        }
        for (size_t j = 0; j < numModulated; ++j)
        {
            const float a = newer[j];
            const float value = a + fractions[j] * (older[j] - a);
            const float v = value - 0.5f * o[j];
            written[j] = o[j] + 0.5f * v;
            o[j] = v;
        }
        for (size_t j = 0; j < numModulated; ++j)
            modulatedLines[j].start[lineWrite & modulatedLines[j].mask] = written[j];

        // Late sums.
        float sumL = 0.1875f * (o[0] + o[3] + o[4] + o[7] + o[8] + o[11] + o[12] + o[15]);
        float sumR = 0.1875f * (o[1] + o[2] + o[5] + o[6] + o[9] + o[10] + o[13] + o[14]);

        // Shimmer.
        if (shimmerOn)
        {
            const float ratios[2] = {shimmerRatio * (1.0f + shimmerDetune),
                                     shimmerRatio * (1.0f - shimmerDetune)};
            float* sums[2] = {&sumL, &sumR};
            for (size_t c = 0; c < 2; ++c)
            {
                auto& ch = channels[c];
                ch.shimmerLowpass += (*sums[c] - ch.shimmerLowpass) * shimmerLowpassCoef;
                const float shifted =
                    ch.shifter.process (ch.shimmerLowpass, ratios[c], grainLength, grainCount);
                float y = shifted - ch.shimmerDcX1 + dcCoef * ch.shimmerDcY1;
                ch.shimmerDcX1 = shifted;
                if (!std::isfinite (y))
                    y = ch.shimmerDcX1 = 0.0f;
                ch.shimmerDcY1 = y;
                *sums[c] += 0.8f * shimmer * y;
                ch.shimmerFeedback = 0.9f * shimmer * y;
            }
        }
        else
        {
            chL.shimmerFeedback = chR.shimmerFeedback = 0.0f;
        }

        // Width: the character's stage, then the user's.
        for (const float stageWidth : {characterWidth, values.width[i]})
        {
            const float mid = 0.5f * (sumL + sumR);
            const float side = 0.5f * (sumL - sumR) * stageWidth;
            sumL = mid + side;
            sumR = mid - side;
        }
        const float lateL = sumL, lateR = sumR;
        signals.lateL[i] = lateL;
        signals.lateR[i] = lateR;

        // Automatic gain control on the feedback.
        const float peak = std::max (lateL * lateL, lateR * lateR);
        agcEnvelope += (peak - agcEnvelope) * agcFall;
        const float agcTarget = agcEnvelope > 2.0f ? 0.5f : (agcEnvelope < 1.0f ? 1.0f : agcGain);
        agcGain += (agcTarget - agcGain) * (agcTarget < agcGain ? agcFall : agcRise);
        const float loopGain = agcGain * feedbackGain * 0.25f; // the matrix's 1/4 folded in

        // Feedback matrix: a 16-point Hadamard transform in natural order.
        hadamard16 (o.data());

        const float q = saturationAmount;
        const bool saturate = q >= 0.0001f;
        const float s = std::min (q, 1.0f);
        const float drive = 1.0f + 8.0f * s;
        const float inScaledL = 0.18f * tankL, inScaledR = 0.18f * tankR;
        for (size_t k = 0; k < 8; ++k)
        {
            o[k] = loopGain * o[k] + kInputSign[k] * inScaledL;
            o[k + 8] = loopGain * o[k + 8] + kInputSign[k] * inScaledR;
        }
        if (saturate)
            saturateLines (o.data(), numLines, drive, s);
        if (!allWithin (o.data(), numLines, 0.85f))
        {
            for (size_t k = 0; k < numLines; ++k)
            {
                const float magnitude = std::abs (o[k]);
                if (magnitude > 0.85f)
                    o[k] = std::copysign (0.85f + 0.35f * std::tanh ((magnitude - 0.85f) / 0.35f), o[k]);
                o[k] = sanitise (o[k]);
            }
        }
        for (size_t k = 0; k < numLines; ++k)
            lineData[k][lineWrite & lineMask[k]] = o[k];
        ++lineWrite;
    }
}

ORVANE_TARGET_CLONES void VeskReverb::runOutput (float* left, float* right, int count,
                                                 const ChunkValues& values,
                                                 const ChunkSignals& signals) noexcept
{
    const bool quantise = bitDepth < 23.9f;

    for (size_t c = 0; c < 2; ++c)
    {
        auto& ch = channels[c];
        const float* ers = c == 0 ? signals.erL.data() : signals.erR.data();
        const float* lates = c == 0 ? signals.lateL.data() : signals.lateR.data();
        const float* drys = c == 0 ? signals.dryL.data() : signals.dryR.data();
        float* outs = c == 0 ? left : right;

        // Output diffusion over the chunk.
        std::array<float, chunkSize> p, diffused;
        for (int n = 0; n < count; ++n)
            p[(size_t)n] = ers[n] + lates[n] * lateLevel;
        diffused = p;
        for (auto& allpass : ch.outputDiffuser)
            allpass.processBlock (diffused.data(), count);

        for (int n = 0; n < count; ++n)
        {
            const auto i = (size_t)n;
            const float extra = values.extra[i];
            const float spring = values.spring[i];
            const float wetMix = values.mix[i];
            const float wetScale = wetMix * wetGain;

            float y = (1.0f - extra) * p[i] + extra * diffused[i];

            // Colouring.
            y = (1.0f - spring) * y + spring * ch.springEq.process (y);
            if (quantise)
                y = std::round (y * quantiseSteps) / quantiseSteps;
            y = ch.toneHigh.process (ch.toneLow.process (ch.colourShelf.process (ch.airShelf.process (y))));
            y *= toneGain;
            const float blocked = y - ch.dcX1 + dcCoef * ch.dcY1;
            ch.dcX1 = y;
            ch.dcY1 = blocked;
            y = blocked;

            // Echo and mix.
            float& slot = ch.echo[(size_t)ch.echoIndex];
            const float e = slot;
            slot = std::clamp (y + 0.62f * e, -1.5f, 1.5f);
            if (++ch.echoIndex >= echoLength)
                ch.echoIndex = 0;

            outs[n] = softLimit (drys[n] * (1.0f - wetMix) + (y + 0.075f * e) * wetScale);
        }
    }
}
