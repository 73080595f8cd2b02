#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// Measurements for audio tests: level, spectrum at one frequency, pitch, onset and delay. They
// read a run of samples (a vector, a channel of a buffer, or a part of either) and never change it.
namespace testing_support
{
// A read-only run of samples.
struct Samples
{
    Samples (const float* first, int count) noexcept
        : data (first)
        , size (count)
    {
    }
    Samples (const std::vector<float>& samples) noexcept
        : data (samples.data())
        , size ((int)samples.size())
    {
    }
    Samples (const juce::AudioBuffer<float>& buffer, int channel) noexcept
        : data (buffer.getReadPointer (channel))
        , size (buffer.getNumSamples())
    {
    }

    // The part from `start` of at most `count` samples (to the end when count is negative).
    Samples part (int start, int count = -1) const noexcept;

    const float* data = nullptr;
    int size = 0;
};

float rms (Samples samples) noexcept;
float peak (Samples samples) noexcept; // largest absolute sample

// 20 log10 (gain); silence reads -300 dB rather than minus infinity.
double decibels (double gain) noexcept;

// The level of the sine component at `frequency`, in dB relative to a sine of amplitude 1 (a
// full-scale sine reads 0 dB). One Hann-windowed Fourier coefficient at exactly that frequency,
// so it need not fall on a bin; components a few hundred hertz away barely leak in once the run
// is a few thousand samples long.
double levelDbAt (Samples samples, double frequency, double sampleRate);

// The frequency of a signal that crosses zero twice per period (a sine, a triangle): rising zero
// crossings, placed between samples by linear interpolation, over the span from the first to the
// last. 0 when there are fewer than two.
double pitchByZeroCrossings (Samples samples, double sampleRate) noexcept;

// The frequency of any periodic signal, harmonics included: the shortest lag, between the limits,
// whose normalised autocorrelation comes close to the best one, refined by a parabola through
// its neighbours. 0 when nothing between the limits correlates.
double pitchByAutocorrelation (Samples samples, double sampleRate, double minFrequency = 20.0,
                               double maxFrequency = 5000.0);

// The index of the first sample whose magnitude exceeds `threshold`, or -1.
int firstNonZero (Samples samples, float threshold = 0.0f) noexcept;

// By how many samples `later` lags `reference`: the lag within ±maxLag that correlates them best
// (normalised over the overlap). Negative when `later` is in fact ahead.
int delayBetween (Samples reference, Samples later, int maxLag);
} // namespace testing_support
