#pragma once

// The small filter sections of the reverb engine and their designs. Coefficients are designed on
// the reverb's recomputation grid; the sections themselves run per sample.
struct ReverbFilters
{
    // y = b0 x + b1 x1 - a1 y1.
    struct FirstOrder
    {
        float b0 = 1.0f, b1 = 0.0f, a1 = 0.0f;
        float x1 = 0.0f, y1 = 0.0f;

        float process (float x) noexcept { return firstOrderStep (b0, b1, a1, x1, y1, x); }
        void clear() noexcept { x1 = y1 = 0.0f; }
        void copyCoefficients (const FirstOrder& other) noexcept
        {
            b0 = other.b0;
            b1 = other.b1;
            a1 = other.a1;
        }
    };

    // y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2.
    struct Biquad
    {
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
        float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;

        float process (float x) noexcept { return biquadStep (b0, b1, b2, a1, a2, x1, x2, y1, y2, x); }
        void clear() noexcept { x1 = x2 = y1 = y2 = 0.0f; }
    };

    // One sample through each section, generic in the value type: a float, or the same section
    // of several channels side by side in vector lanes.
    template <typename V>
    static inline __attribute__ ((always_inline)) V firstOrderStep (V b0, V b1, V a1, V& x1, V& y1, V x) noexcept
    {
        const V y = b0 * x + b1 * x1 - a1 * y1;
        x1 = x;
        y1 = y;
        return y;
    }
    template <typename V>
    static inline __attribute__ ((always_inline)) V biquadStep (V b0, V b1, V b2, V a1, V a2, V& x1, V& x2, V& y1,
                                                                V& y2, V x) noexcept
    {
        const V y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

    // Gain 10^(dB/20) at 0 Hz, 1 at half the sample rate; the corner is limited to 0.49 sampleRate.
    static void designLowShelf (FirstOrder& section, double sampleRate, double frequency,
                                double gainDb) noexcept;

    // Gain 1 at 0 Hz, 10^(dB/20) at half the sample rate. Its transition lies near half the sample
    // rate minus the frequency given, not at the frequency itself.
    static void designUpperShelf (FirstOrder& section, double sampleRate, double frequency,
                                  double gainDb) noexcept;

    // A peaking section with amplitude factor a (the peak gain is a squared) and quality q.
    static void designPeak (Biquad& section, double sampleRate, double frequency, double a,
                            double q) noexcept;

    // Coefficient of the one-pole low-pass state += (x - state) * coefficient at a corner frequency.
    static float onePoleCoefficient (double sampleRate, double frequency) noexcept;

    // Coefficient of a per-sample smoother with time constant tau seconds (1 when tau * sampleRate
    // is not positive).
    static float smootherCoefficient (double sampleRate, double tauSeconds) noexcept;
};
