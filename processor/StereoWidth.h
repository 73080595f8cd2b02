#pragma once

#include <cmath>

// A smoothed mid/side stage on a stereo pair: per sample the smoothed amount s takes a one-pole
// step toward its target, then the side signal is scaled by the law's factor and the pair rebuilt
// from mid and side. Two laws serve the processor:
// - Width (a layer's width): side x s; skipped while s and the target are both 1.
// - Mono (the master mono switch): side x (1 - s); runs whenever the target is 1 or s differs from
//   it, so with mono on the side is removed in every block.
// After each block s snaps to its target when closer than 0.0001.
class StereoWidth
{
public:
    enum class Law
    {
        Width,
        Mono
    };

    explicit StereoWidth (Law lawToUse) noexcept
        : law (lawToUse)
    {
    }

    // The one-pole coefficient per sample for a 10 ms time constant, in single precision.
    static float coefficientFor (double sampleRate) noexcept
    {
        return 1.0f - std::exp (-1.0f / ((float)sampleRate * 0.01f));
    }

    void setCoefficient (float newCoefficient) noexcept { coefficient = newCoefficient; }
    float getCoefficient() const noexcept { return coefficient; }

    // Places the smoothed amount at once, so it does not glide.
    void snapTo (float amount) noexcept { smoothed = amount; }
    float getSmoothed() const noexcept { return smoothed; }

    // The law's skip rule: false when a block toward this target would change nothing.
    bool isNeeded (float target) const noexcept
    {
        if (law == Law::Width)
            return !(smoothed == target && target == 1.0f);

        return target == 1.0f || smoothed != target;
    }

    // One block in place. Null channels (a silent block) move only the smoother. Does not check
    // the skip rule; callers ask isNeeded first.
    void process (float* left, float* right, int numSamples, float target) noexcept
    {
        auto s = smoothed;

        if (left == nullptr || right == nullptr)
        {
            for (int i = 0; i < numSamples; ++i)
                s += (target - s) * coefficient;
        }
        else
        {
            for (int i = 0; i < numSamples; ++i)
            {
                s += (target - s) * coefficient;
                const auto mid = (left[i] + right[i]) * 0.5f;
                const auto side = (left[i] - right[i]) * 0.5f * (law == Law::Width ? s : 1.0f - s);
                left[i] = mid + side;
                right[i] = mid - side;
            }
        }

        if (std::abs (s - target) < 0.0001f)
            s = target;

        smoothed = s;
    }

private:
    Law law;
    float coefficient = 0.01f;
    float smoothed = 0.0f;
};
