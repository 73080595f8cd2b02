#pragma once

#include "ui/controls/look/KnobCalibration.h"
#include "ui/controls/look/OrvaneColors.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

// The system's look: text buttons, switch and lamp toggles, combo boxes, the popup-menu font,
// linear sliders and knobs, each steered per component by the LookHintKeys properties. The editor
// owns one and installs it on itself, so every component below the editor draws through it; it is
// never made the framework's default.
class OrvaneLookAndFeel : public juce::LookAndFeel_V4
{
public:
    OrvaneLookAndFeel();
    ~OrvaneLookAndFeel() override;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool) override;
    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool) override;
    juce::Font getPopupMenuFont() override;
    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox& box) override;
    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                           juce::Slider& slider) override;
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                           juce::Slider& slider) override;

    // The indicator offset the calibration file gives this component ID, or nothing. The first
    // call reads the file named by ORVANE_KNOB_CALIB; the table then lives for the whole process.
    static std::optional<juce::Point<float>> findCalibOverride (const juce::String& componentID);

    // The decoded dark-knob image, or an invalid image while it cannot be decoded (the decode is
    // tried again at the next call).
    static const juce::Image& embeddedDarkKnobImage();

    // Colours the editor reads for its own labels; the drawing routines use some of them.
    juce::Colour windowBackground{0xFF1C1B1B}; // default window background
    juce::Colour panelFill{OrvaneColors::PANEL_BG};
    juce::Colour darkOutline{0xFF3A3530}; // outline of dark buttons, toggles and combo boxes
    juce::Colour accent{0xFFD4A843};      // amber: toggled outlines, lit fills, cycle fill, lamp rim
    juce::Colour accentAlt{0xFF8CAABC};   // steel blue, for the editor's tint
    juce::Colour thumbFill{OrvaneColors::PANEL_BG};
    juce::Colour textPrimary{OrvaneColors::TEXT_PRIMARY};
    juce::Colour textSecondary{OrvaneColors::TEXT_SECONDARY};

protected:
    // Where knob drawing takes the dark-knob image and the calibration table; tests substitute
    // their own.
    virtual const juce::Image& darkKnobImage();
    virtual const KnobCalibration::Map& knobCalibration();

private:
    void drawLampButton (juce::Graphics& g, juce::ToggleButton& button);
    void drawSwitchButton (juce::Graphics& g, juce::ToggleButton& button);

    void drawCycleSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos);
    void drawPanelValueBox (juce::Graphics& g, int x, int y, int width, int height, juce::Slider& slider);
    void drawHeaderValueBox (juce::Graphics& g, int x, int y, int width, int height, juce::Slider& slider);
    void drawDarkFader (juce::Graphics& g, int x, int y, int width, int height, float sliderPos);

    void drawPanelIndicatorKnob (juce::Graphics& g, juce::Slider& slider, juce::Point<float> centre,
                                 float radius, float angle, bool character, bool tall);
    void drawDarkIndicatorKnob (juce::Graphics& g, juce::Slider& slider, juce::Point<float> centre,
                                float radius, float angle);
    void drawImageKnob (juce::Graphics& g, juce::Slider& slider, const juce::Image& image,
                        juce::Point<float> centre, float radius, float angle);
    void drawDarkKnob (juce::Graphics& g, juce::Slider& slider, juce::Point<float> centre, float radius,
                       float angle);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvaneLookAndFeel)
};
