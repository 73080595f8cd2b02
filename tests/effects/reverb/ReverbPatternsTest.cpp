#include "effects/reverb/ReverbPatterns.h"
#include "effects/reverb/VeskReverb.h"

#include "effects/reverb/ReverbMeasure.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

using Delays = std::array<int, ReverbPatterns::numTaps>;

// Taps lie relative to the pattern's first left tap, truncated to whole samples.
TEST (ReverbPatternsTest, TapPositionsAtTwoRates)
{
    struct Case
    {
        int pattern;
        double rate;
        Delays left, right;
    };
    const Case cases[] = {
        {ReverbPatterns::hall,
         48000.0,
         {0, 403, 892, 1334, 1843, 2352, 2870},
         {115, 576, 1084, 1536, 2006, 2515, 3072}},
        {ReverbPatterns::hall,
         44100.0,
         {0, 370, 820, 1225, 1693, 2160, 2637},
         {105, 529, 996, 1411, 1843, 2310, 2822}},
        {ReverbPatterns::chamber,
         48000.0,
         {0, 499, 1276, 2064, 2371, 2697, 3196},
         {124, 768, 1065, 1747, 2188, 2928, 3427}},
        {ReverbPatterns::plate, 44100.0, {0, 61, 114, 167, 220, 255, 291}, {8, 70, 123, 176, 229, 264, 299}},
        {7,
         48000.0,
         {0, 403, 892, 1334, 1843, 2352, 2870},
         {115, 576, 1084, 1536, 2006, 2515, 3072}}, // reads as Hall
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "pattern " << c.pattern << " at " << c.rate);
        const auto taps = ReverbPatterns::tapDelays (c.pattern, c.rate);
        EXPECT_EQ (taps.left, c.left);
        EXPECT_EQ (taps.right, c.right);
        EXPECT_EQ (taps.gains, ReverbPatterns::kTaps[(size_t)ReverbPatterns::sanitise (c.pattern)].gains);
    }
}

namespace
{
struct FadeRig
{
    VeskReverb engine;
    std::vector<float> left, right;

    FadeRig()
    {
        engine.character = 0.5f; // early reflections audible
        engine.mix = 1.0f;
        engine.prepare (48000.0);
    }

    // Renders a 100 Hz sine for the given number of samples, appending the left output.
    void render (int samples, std::vector<float>& out)
    {
        std::vector<float> l ((size_t)samples), r ((size_t)samples);
        for (int i = 0; i < samples; ++i)
        {
            const auto t = (double)(out.size() + (size_t)i) / 48000.0;
            l[(size_t)i] = r[(size_t)i] = 0.5f * (float)std::sin (2.0 * reverb_measure::pi * 100.0 * t);
        }
        for (int start = 0; start < samples; start += 480)
            engine.process (l.data() + start, r.data() + start, std::min (480, samples - start));
        out.insert (out.end(), l.begin(), l.end());
    }
};
} // namespace

// Hall to Room and back within the 25 ms fade-out ends on the Hall: the fade-out completes and
// loads the pattern current at that moment, then fades in.
TEST (ReverbPatternsTest, FadeLoadsThePatternCurrentAtItsSwitchPoint)
{
    FadeRig rig;
    std::vector<float> out;
    rig.render (4800, out);

    rig.engine.pattern = ReverbPatterns::room;
    rig.render (480, out); // 10 ms into the fade-out
    EXPECT_NEAR (rig.engine.getFadeGain(), 0.6f, 0.01f);
    EXPECT_EQ (rig.engine.getCurrentPattern(), ReverbPatterns::hall);

    rig.engine.pattern = ReverbPatterns::hall;
    rig.render (2400, out);
    EXPECT_EQ (rig.engine.getCurrentPattern(), ReverbPatterns::hall);
    EXPECT_EQ (rig.engine.getFadeGain(), 1.0f);
    EXPECT_EQ (rig.engine.getTaps().left, ReverbPatterns::tapDelays (ReverbPatterns::hall, 48000.0).left);

    // A change that sticks switches after 25 ms and is faded in after 50 ms.
    rig.engine.pattern = ReverbPatterns::room;
    rig.render (1190, out);
    EXPECT_EQ (rig.engine.getCurrentPattern(), ReverbPatterns::hall);
    rig.render (20, out);
    EXPECT_EQ (rig.engine.getCurrentPattern(), ReverbPatterns::room);
    rig.render (1200, out);
    EXPECT_EQ (rig.engine.getFadeGain(), 1.0f);
}

// A pattern change cross-fades the early reflections: the largest step between neighbouring
// samples stays near that of the steady sound, where loading the taps at once jumps.
TEST (ReverbPatternsTest, PatternChangeDoesNotClick)
{
    const auto stepAround = [] (bool hardSwitch)
    {
        FadeRig rig;
        std::vector<float> out;
        rig.render (48000, out);
        const float steady = reverb_measure::largestStep (out, 24000, 48000);
        const size_t switchAt = out.size();
        if (hardSwitch)
            rig.engine.applyPatternTaps (ReverbPatterns::room);
        rig.engine.pattern = ReverbPatterns::room;
        rig.render (9600, out);
        return reverb_measure::largestStep (out, switchAt - 1, out.size()) / steady;
    };

    EXPECT_LT (stepAround (false), 1.3f);
    EXPECT_GT (stepAround (true), 1.3f); // the measure sees a click when there is one
}
