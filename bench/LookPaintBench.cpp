/*
 * Measures paint time for single controls drawn by the look-and-feel. These are a lit lamp toggle,
 * a drawn and an image-based dark knob, a knob carrying the CUTOFF component ID, a dark fader and
 * a header value box. The look-hint properties set on each component decide which drawing path the
 * look-and-feel takes. Every slider case goes through paintSlider, which builds a 0 to 1 slider at
 * 0.63, applies the case's hints and repaints it in paintLoop into an offscreen image scaled by
 * windowScale.
 */
#include "BenchSupport.h"
#include "ui/controls/look/LookHintKeys.h"
#include "ui/controls/look/OrvaneLookAndFeel.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// Paint time of single controls at the largest window's scale, as a knob drag repaints one knob
// per mouse event.

namespace
{
namespace Keys = LookHintKeys;
// For example, a 66 x 46 knob gets a target of roundToInt (85.8) + 1 = 87 by roundToInt (59.8) + 1
// = 61 pixels.
constexpr float windowScale = 1.3f;

// Each benchmark calls this first. Repeat calls cost nothing because initialiseJuceOnce runs its
// body once per process.
void ensureGui()
{
    initialiseJuceOnce();
}

// A look-and-feel with a stand-in for the dark-knob image (same size, a shaded disc with a
// shadow), so the image knob is measured before the embedded image is part of the build.
class StandInImageLookAndFeel : public OrvaneLookAndFeel
{
public:
    // Paints the image once into a transparent 139 x 144 bitmap. The translucent black disc
    // (diameter 90, centre 73.5, 78.5) sits 1 px left of and 7 px below the gradient body
    // (diameter 82, centre 74.5, 71.5), so the dark disc shows as a shadow under it.
    StandInImageLookAndFeel()
        : image (juce::Image::ARGB, 139, 144, true)
    {
        juce::Graphics g (image);
        g.setColour (juce::Colours::black.withAlpha (0.3f));
        g.fillEllipse (74.5f - 46.0f, 71.5f - 38.0f, 90.0f, 90.0f);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF4B3B35), 60.0f, 30.0f,
                                                 juce::Colour (0xFF080605), 90.0f, 112.0f, false));
        g.fillEllipse (74.5f - 41.0f, 71.5f - 41.0f, 82.0f, 82.0f);
    }

protected:
    // Returns a reference to the member, which stays valid as long as this look-and-feel lives, so
    // a slider using it can draw the image knob.
    const juce::Image& darkKnobImage() override { return image; }

private:
    juce::Image image;
};

void paintLoop (benchmark::State& state, juce::Component& component)
{
    juce::Image target (juce::Image::ARGB, juce::roundToInt ((float)component.getWidth() * windowScale) + 1,
                        juce::roundToInt ((float)component.getHeight() * windowScale) + 1, true);

    for (auto _ : state)
    {
        target.clear (target.getBounds());
        juce::Graphics g (target);
        g.addTransform (juce::AffineTransform::scale (windowScale));
        component.paintEntireComponent (g, false);
        benchmark::ClobberMemory();
    }
}

// The type parameter lets BM_PaintImageKnob put StandInImageLookAndFeel in place of the default
// look-and-feel.
template <typename LookAndFeelType = OrvaneLookAndFeel>
void paintSlider (benchmark::State& state, juce::Slider::SliderStyle style, int width, int height,
                  const std::function<void (juce::Slider&)>& setUp)
{
    ensureGui();
    LookAndFeelType lookAndFeel;
    // NoTextBox keeps a text box child out, so only the slider's own drawing is timed.
    juce::Slider slider (style, juce::Slider::NoTextBox);
    slider.setLookAndFeel (&lookAndFeel);
    slider.setRange (0.0, 1.0);
    // A fixed value gives every case the same pointer position. No notification is sent, since
    // there are no listeners to run.
    slider.setValue (0.63, juce::dontSendNotification);
    slider.setSize (width, height);
    // Hints are applied after the size is set and before the first paint, so they are already in
    // place on the first pass.
    setUp (slider);
    paintLoop (state, slider);
    // Drops the slider's pointer to the local look-and-feel before the locals go.
    slider.setLookAndFeel (nullptr);
}
} // namespace

static void BM_PaintLitLampButton (benchmark::State& state)
{
    ensureGui();
    OrvaneLookAndFeel lookAndFeel;
    juce::ToggleButton lamp ("SAW");
    lamp.setLookAndFeel (&lookAndFeel);
    lamp.setSize (64, 22);
    // The hint and the toggle state are both set before painting, so every pass draws the lit
    // state.
    Keys::renderedDesignButton.set (lamp, true);
    lamp.setToggleState (true, juce::dontSendNotification);
    paintLoop (state, lamp);
    lamp.setLookAndFeel (nullptr);
}
BENCHMARK (BM_PaintLitLampButton)->Unit (benchmark::kMicrosecond);

static void BM_PaintDrawnDarkKnob (benchmark::State& state)
{
    paintSlider (state, juce::Slider::RotaryVerticalDrag, 66, 46, [] (auto& s) { Keys::dark.set (s, true); });
}
BENCHMARK (BM_PaintDrawnDarkKnob)->Unit (benchmark::kMicrosecond);

static void BM_PaintImageKnob (benchmark::State& state)
{
    paintSlider<StandInImageLookAndFeel> (state, juce::Slider::RotaryVerticalDrag, 66, 46,
                                          [] (auto& s)
                                          {
                                              Keys::dark.set (s, true);
                                              Keys::renderedDarkKnobImage.set (s, true);
                                              Keys::renderedDarkKnobOffsetX.set (s, -3.5);
                                              Keys::renderedDarkKnobOffsetY.set (s, 3.0);
                                          });
}
BENCHMARK (BM_PaintImageKnob)->Unit (benchmark::kMicrosecond);

static void BM_PaintPanelIndicatorKnob (benchmark::State& state)
{
    // No look hint is set here; only the component ID sets this knob apart from a plain rotary.
    paintSlider (state, juce::Slider::RotaryVerticalDrag, 60, 60,
                 [] (auto& s) { s.setComponentID ("CUTOFF"); });
}
BENCHMARK (BM_PaintPanelIndicatorKnob)->Unit (benchmark::kMicrosecond);

static void BM_PaintDarkFader (benchmark::State& state)
{
    paintSlider (state, juce::Slider::LinearVertical, 40, 200,
                 [] (auto& s)
                 {
                     Keys::orvaneFader.set (s, true);
                     Keys::orvaneDarkFader.set (s, true);
                 });
}
BENCHMARK (BM_PaintDarkFader)->Unit (benchmark::kMicrosecond);

static void BM_PaintHeaderValueBox (benchmark::State& state)
{
    paintSlider (state, juce::Slider::LinearBar, 70, 22,
                 [] (auto& s)
                 {
                     Keys::orvaneHeaderValueBox.set (s, true);
                     // At the slider's value of 0.63, this shows "126.0".
                     s.textFromValueFunction = [] (double v) { return juce::String (v * 200.0, 1); };
                 });
}
BENCHMARK (BM_PaintHeaderValueBox)->Unit (benchmark::kMicrosecond);
