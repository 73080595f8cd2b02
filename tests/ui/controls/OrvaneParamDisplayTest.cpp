/*
 * Tests the value texts OrvaneParamDisplay installs on sliders attached to the processor's
 * parameters. It covers the text shown for a value, the value parsed from typed text, and the
 * prefix stripping that maps prefixed ids onto one key. It also covers what an attachment made
 * after apply does to those texts. Each case builds a fresh slider and attachment against one
 * shared processor.
 */
#include "ui/controls/OrvaneParamDisplay.h"

#include "processor/OrvaneProcessor.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using Attachment = juce::AudioProcessorValueTreeState::SliderAttachment;

// One processor for the whole suite: only its parameter tree is used.
class OrvaneParamDisplayTest : public ::testing::Test
{
protected:
    // Created once before the first test and destroyed after the last, so every BoundSlider in
    // every test attaches to the same parameter tree.
    static void SetUpTestSuite() { processor = std::make_unique<OrvaneProcessor>(); }
    static void TearDownTestSuite() { processor.reset(); }

    // A slider attached to the parameter, with the value text installed as the editor does it.
    struct BoundSlider
    {
        juce::Slider slider;
        std::unique_ptr<Attachment> attachment;

        // The attachment is made first and apply second; the last test shows that attaching after
        // apply puts the parameter's own text back. Members are destroyed in reverse order, so the
        // attachment goes before the slider.
        explicit BoundSlider (const juce::String& id)
        {
            attachment = std::make_unique<Attachment> (processor->apvts, id, slider);
            OrvaneParamDisplay::apply (slider, id);
        }
    };

    static inline std::unique_ptr<OrvaneProcessor> processor;
};
} // namespace

TEST_F (OrvaneParamDisplayTest, ValuesReadInTheirUnits)
{
    struct Case
    {
        const char* id;
        double value;
        const char* text;
    };
    // Frequencies below 1000 read in whole hertz (999.6 gives 1000 Hz, not 1.0k), and from 1000 up
    // they read in k with one decimal. Wow rate keeps two decimals below 1 Hz and one from 1 Hz.
    // Decay 10.0 reads 10s, while 12.35 keeps both decimals. Mod rate 2.5 reads the same 200% as
    // 2.0.
    const Case cases[] = {
        {"eq_locut", 440.0, "440 Hz"},
        {"eq_locut", 999.6, "1000 Hz"},
        {"eq_hicut", 1000.0, "1.0k"},
        {"eq_hicut", 9500.0, "9.5k"},
        {"eq_hicut", 20000.0, "20.0k"},
        {"dist_filter", 6102.6, "6.1k"},
        {"reverb_damping", 440.5, "441 Hz"},
        {"chorus_rate", 1.05, "1.05 Hz"},
        {"vinyl_wow_rate", 0.555, "0.56 Hz"},
        {"vinyl_wow_rate", 0.999, "1.00 Hz"},
        {"vinyl_wow_rate", 1.0, "1.0 Hz"},
        {"vinyl_wow_rate", 2.0, "2.0 Hz"},
        {"delay_time", 300.0, "300 ms"},
        {"reverb_predelay", 2.5, "3 ms"},
        {"reverb_mod_depth", 1.0, "1.0 ms"},
        {"reverb_decay", 2.0, "2.0s"},
        {"reverb_decay", 9.96, "10.0s"},
        {"reverb_decay", 10.0, "10s"},
        {"reverb_decay", 12.35, "12.35s"},
        {"reverb_size", 1.0, "1.00x"},
        {"reverb_mix", 0.3, "30%"},
        {"reverb_character", 0.005, "1%"},
        {"reverb_saturation", 1.0, "100%"},
        {"reverb_mod_rate", 2.0, "200%"},
        {"reverb_mod_rate", 2.5, "200%"},
        {"l2_reverb_mix", 0.3, "30%"},
        {"l4_delay_time", 300.0, "300 ms"},
        {"m_reverb_mix", 0.3, "30%"},
        {"m_reverb_decay", 12.35, "12.35s"},
        // Every other parameter: a plain percentage of the slider's position.
        {"filter_cutoff", 9456.3, "80"},
        {"filter_cutoff", 20.0, "0"},
        {"vinyl_wow", 0.5, "50"},
        {"layer_pan", 0.0, "0"},
        {"layer_pan", -1.0, "-100"},
        {"layer_pan", 1.0, "100"},
        {"layer_pan", -0.0025, "0"},
        {"l3_layer_pan", -0.5, "-50"},
    };

    for (const auto& c : cases)
    {
        BoundSlider bound (c.id);
        EXPECT_EQ (bound.slider.getTextFromValue (c.value), c.text) << c.id << " " << c.value;
    }
}

TEST_F (OrvaneParamDisplayTest, TypedTextBecomesAValue)
{
    struct Case
    {
        const char* id;
        const char* text;
        double value;
    };
    // A leading number is read, and k or K multiplies it by 1000. Text without a leading number
    // gives 0, as with k, Hz 5k and no digits. For delay_time, 1 s gives 1, not 1000. Percentages
    // are divided by 100. Out-of-range values land on the range ends: -150 pan gives -1 and 250
    // wow gives 1.
    const Case cases[] = {
        {"eq_locut", "k", 0.0},           {"eq_locut", "1.2e3", 1200.0},
        {"eq_locut", "   440 Hz", 440.0}, {"eq_locut", "2.5k", 2500.0},
        {"eq_locut", "2.5 kHz", 2500.0},  {"eq_locut", "2.5K", 2500.0},
        {"eq_locut", "2500 Hz", 2500.0},  {"reverb_damping", "Hz 5k", 0.0},
        {"delay_time", "1 s", 1.0},       {"reverb_decay", "12.35s", 12.35},
        {"reverb_mix", "30%", 0.3},       {"reverb_mod_rate", "150", 1.5},
        {"m_reverb_mix", "45", 0.45},     {"layer_pan", "0", 0.0},
        {"layer_pan", "-150", -1.0},      {"layer_pan", "no digits", 0.0},
        {"layer_pan", "50", 0.5},         {"vinyl_wow", "250", 1.0},
        {"vinyl_wow", "-5", 0.0},         {"vinyl_wow", "25", 0.25},
    };

    for (const auto& c : cases)
    {
        BoundSlider bound (c.id);
        EXPECT_NEAR (bound.slider.getValueFromText (c.text), c.value, 1e-6)
            << c.id << " \"" << c.text << "\"";
    }
}

TEST_F (OrvaneParamDisplayTest, PercentFollowsTheParametersSkewBothWays)
{
    BoundSlider cutoff ("filter_cutoff");
    // The 80 is a percentage of the slider's position, not of the value, so with the cutoff's skew
    // it lands near 9516; reading that value back must give 80 again.
    const double typed = cutoff.slider.getValueFromText ("80");

    EXPECT_NEAR (typed, 9516.0, 1.0);
    EXPECT_EQ (cutoff.slider.getTextFromValue (typed), "80");
}

TEST_F (OrvaneParamDisplayTest, PrefixesAreRemovedOnceAndExactly)
{
    struct Case
    {
        const char* id;
        const char* key;
    };
    const Case cases[] = {
        {"m_reverb_mix", "reverb_mix"},
        {"l2_reverb_mix", "reverb_mix"},
        {"l4_x", "x"},
        {"m_l2_reverb_mix", "l2_reverb_mix"},
        {"l5_reverb_mix", "l5_reverb_mix"},
        {"M_reverb_mix", "M_reverb_mix"},
        {"m_", ""},
        {"l3_", ""},
        {"reverb_mix", "reverb_mix"},
    };

    // keyOf strips one leading m_ or l2 to l4 prefix and is case-sensitive. l5_ and M_ stay as
    // they are, and an id that is only a prefix becomes empty.
    for (const auto& c : cases)
        EXPECT_EQ (OrvaneParamDisplay::keyOf (c.id), c.key) << c.id;

    // Another prefix falls to the percentage of the slider's own range.
    juce::Slider slider;
    slider.setRange (0.0, 2.0);
    // With no known key, the text is a percentage of the slider's own 0 to 2 range, so 0.3 reads
    // as 15.
    OrvaneParamDisplay::apply (slider, "l5_reverb_mix");
    EXPECT_EQ (slider.getTextFromValue (0.3), "15");
}

TEST_F (OrvaneParamDisplayTest, AttachingAfterApplyPutsTheParametersOwnTextBack)
{
    BoundSlider reference ("reverb_mix");
    juce::Slider plain;
    const Attachment plainAttachment (processor->apvts, "reverb_mix", plain);
    // ownText is the parameter's own text for 0.3, which differs from 30%. The slider named early
    // must show ownText, because attaching after apply replaces the texts apply installed.
    const auto ownText = plain.getTextFromValue (0.3);

    juce::Slider early;
    OrvaneParamDisplay::apply (early, "reverb_mix");
    const Attachment attachment (processor->apvts, "reverb_mix", early);

    EXPECT_EQ (early.getTextFromValue (0.3), ownText);
    EXPECT_NE (ownText, "30%");
    EXPECT_EQ (reference.slider.getTextFromValue (0.3), "30%");
}
