/*
 * Builds one component that lays out buttons, toggles, combo boxes, sliders and knobs at fixed
 * positions, each with different look hints set and all drawn by a single OrvaneLookAndFeel. The
 * constructor installs the look-and-feel, then fills the left half and the right half through
 * small factory helpers that keep each child alive in owned, and only then sizes the canvas. paint
 * draws the two half backgrounds, the captions, and the bodies recorded for panel knobs and lamps.
 * Because children paint after their parent, those bodies sit beneath the controls.
 */
#pragma once

#include "ui/controls/look/LookHintKeys.h"
#include "ui/controls/look/OrvaneLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace look_testing
{
// Every drawing style of the look-and-feel on one 1064 x 798 canvas, the front panel's design
// size: a light half (panel-art styles) and a dark half (overlay styles). Knobs and lamps whose
// bodies belong to the panel art get a plain stand-in painted under them.
class LookGallery : public juce::Component
{
public:
    // No child gets a look-and-feel of its own, so each one finds the gallery's through its
    // parent.
    LookGallery()
    {
        setLookAndFeel (&lookAndFeel);
        buildLightSide();
        buildDarkSide();
        setSize (1064, 798);
    }

    // Clears the look-and-feel before the lookAndFeel member is destroyed, so the component is
    // never left pointing at a destroyed object.
    ~LookGallery() override { setLookAndFeel (nullptr); }

    void paint (juce::Graphics& g) override
    {
        // The canvas splits at x = 532: the left half gets a fixed fill and the right half gets
        // the look-and-feel's windowBackground.
        g.fillAll (juce::Colour (0xFFE6DDCD));
        g.setColour (lookAndFeel.windowBackground);
        g.fillRect (532, 0, 532, 798);

        g.setFont (juce::Font (12.0f, juce::Font::plain));
        for (const auto& caption : captions)
        {
            // Captions left of 532 use the look-and-feel's secondary text colour; those from 532
            // on use the dark-side one.
            g.setColour (caption.area.getX() < 532 ? lookAndFeel.textSecondary
                                                   : OrvaneColors::TEXT_DARK_SECONDARY);
            g.drawText (caption.text, caption.area, juce::Justification::centredLeft, false);
        }

        // Panel art under the panel knobs and lamps.
        for (const auto& knob : panelKnobBodies)
        {
            g.setColour (juce::Colour (0xFFCFC4B2));
            g.fillEllipse (knob);
            g.setColour (juce::Colour (0xFF8E8372));
            g.drawEllipse (knob, 1.0f);
        }
        for (const auto& lamp : lampBodies)
        {
            g.setColour (juce::Colour (0xFF5A5048));
            g.fillRoundedRectangle (lamp, 4.0f);
        }
    }

private:
    // Text and area of a caption. Captions are painted by the gallery itself and are not child
    // components.
    struct Caption
    {
        juce::String text;
        juce::Rectangle<int> area;
    };

    // Adds the component as a visible child at the given bounds and moves ownership into owned, so
    // it lives as long as the gallery. The reference is taken before the move because the
    // unique_ptr is empty afterwards.
    template <typename T> T& add (std::unique_ptr<T> component, juce::Rectangle<int> bounds)
    {
        auto& ref = *component;
        addAndMakeVisible (ref);
        ref.setBounds (bounds);
        owned.push_back (std::move (component));
        return ref;
    }

    // Each caption gets a 500 by 16 strip starting at the given point.
    void caption (const juce::String& text, int x, int y) { captions.push_back ({text, {x, y, 500, 16}}); }

    juce::TextButton& textButton (const juce::String& text, int x, int y)
    {
        return add (std::make_unique<juce::TextButton> (text), {x, y, 76, 22});
    }

    juce::ToggleButton& toggle (const juce::String& text, juce::Rectangle<int> bounds, bool on)
    {
        auto& t = add (std::make_unique<juce::ToggleButton> (text), bounds);
        t.setToggleState (on, juce::dontSendNotification);
        return t;
    }

    juce::ComboBox& combo (juce::Colour background, const juce::String& item, juce::Rectangle<int> bounds)
    {
        auto& box = add (std::make_unique<juce::ComboBox>(), bounds);
        box.addItem (item, 1);
        box.setSelectedId (1, juce::dontSendNotification);
        box.setColour (juce::ComboBox::backgroundColourId, background);
        return box;
    }

    // A rotary knob over 0..1 with no text box. Its value is set without notification.
    juce::Slider& knob (const juce::String& name, juce::Rectangle<int> bounds, double value)
    {
        auto& s = add (std::make_unique<juce::Slider> (name), bounds);
        s.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        s.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        s.setRange (0.0, 1.0);
        s.setValue (value, juce::dontSendNotification);
        return s;
    }

    // A slider over 0..100. The text function is installed only when one is given, so the empty
    // default leaves the slider's own formatting in place.
    juce::Slider& linear (juce::Slider::SliderStyle style, juce::Rectangle<int> bounds, double value,
                          std::function<juce::String (double)> text = {})
    {
        auto& s = add (std::make_unique<juce::Slider> (style, juce::Slider::NoTextBox), bounds);
        s.setRange (0.0, 100.0);
        s.setValue (value, juce::dontSendNotification);
        if (text)
            s.textFromValueFunction = std::move (text);
        return s;
    }

    // Two knobs side by side, 12 pixels apart, at 0.2 and 0.8, each with a circular body recorded
    // for paint. The body area uses a 14-pixel margin for names containing "character"; otherwise
    // a 10-pixel margin, or for knobs under 40 tall a box inset by 2 pixels and 8 shorter.
    void panelKnobPair (const juce::String& name, int x, int y, int w, int h)
    {
        for (int i = 0; i < 2; ++i)
        {
            const juce::Rectangle<int> bounds (x + i * (w + 12), y, w, h);
            knob (name, bounds, i == 0 ? 0.2 : 0.8);

            // A body where the panel art would have it.
            const bool character = name.containsIgnoreCase ("character");
            const int margin = character ? 14 : (h < 40 ? 0 : 10);
            auto area = h < 40 && !character ? juce::Rectangle<float> ((float)bounds.getX() + 2.0f,
                                                                       (float)bounds.getY() + 2.0f,
                                                                       (float)w - 4.0f, (float)h - 8.0f)
                                             : bounds.toFloat().reduced ((float)margin);
            // The body is the largest circle centred in the area. CUTOFF at 60 by 60 gives a 40 by
            // 40 area and r = 20. RES at 60 by 39 gives a 56 by 31 area, r = 15.5 and a 31-pixel
            // circle. CHARACTER at 80 by 80 gives 52 by 52 and r = 26.
            const float r = std::min (area.getWidth(), area.getHeight()) / 2.0f;
            panelKnobBodies.push_back (
                juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (area.getCentre()));
        }
    }

    // Two knobs 12 pixels apart at 0.2 and 0.8. Each gets the dark hint before the caller's style
    // function adds more hints. No body is recorded, so nothing is painted under them.
    void darkKnobPair (int x, int y, int w, int h, const std::function<void (juce::Slider&)>& style)
    {
        for (int i = 0; i < 2; ++i)
        {
            auto& s = knob ("DARK", {x + i * (w + 12), y, w, h}, i == 0 ? 0.2 : 0.8);
            LookHintKeys::dark.set (s, true);
            style (s);
        }
    }

    // Fills the left half. Most of the text buttons set the dark hint to false explicitly, while
    // COLOUR sets its own button colour instead.
    void buildLightSide()
    {
        namespace K = LookHintKeys;

        caption ("Text buttons, light", 20, 12);
        K::dark.set (textButton ("LIGHT", 20, 32), false);
        textButton ("COLOUR", 104, 32)
            .setColour (juce::TextButton::buttonColourId, juce::Colour (0xFFE8E0D0));
        auto& pressed = textButton ("PRESSED", 188, 32);
        K::dark.set (pressed, false);
        // setState fixes the pressed and hovered looks without any real mouse.
        pressed.setState (juce::Button::buttonDown);
        auto& hovered = textButton ("HOVER", 272, 32);
        K::dark.set (hovered, false);
        hovered.setState (juce::Button::buttonOver);
        auto& toggled = textButton ("TOGGLED", 356, 32);
        K::dark.set (toggled, false);
        toggled.setToggleState (true, juce::dontSendNotification);
        auto& disabled = textButton ("DISABLED", 440, 32);
        K::dark.set (disabled, false);
        disabled.setEnabled (false);

        caption ("Switches, lamps", 20, 72);
        toggle ("MONO", {20, 92, 70, 22}, false);
        toggle ("MONO", {98, 92, 70, 22}, true);
        for (int i = 0; i < 2; ++i)
        {
            const juce::Rectangle<int> bounds (200 + i * 80, 92, 64, 22);
            // The second design-button toggle starts on. Each of the two gets a lamp body inset 1
            // pixel from its bounds.
            K::renderedDesignButton.set (toggle (i == 0 ? "SAW" : "SQR", bounds, i == 1), true);
            lampBodies.push_back (bounds.toFloat().reduced (1.0f));
        }

        caption ("Combo box, panel value box", 20, 132);
        combo (juce::Colour (0xFFE0D8C8), "Triangle", {20, 152, 140, 22});
        // A LinearBar flagged as a panel value box, showing 64 as "64 ms" through its text
        // function.
        K::orvanePanelValueBox.set (linear (juce::Slider::LinearBar, {200, 156, 60, 14}, 64.0,
                                            [] (double v)
                                            { return juce::String (juce::roundToInt (v)) + " ms"; }),
                                    true);

        caption ("Panel knobs: plain, character, small", 20, 192);
        panelKnobPair ("CUTOFF", 20, 212, 60, 60);
        panelKnobPair ("CHARACTER", 170, 212, 80, 80);
        panelKnobPair ("RES", 370, 212, 60, 39);

        auto& light = knob ("LIGHT IND", {20, 320, 60, 60}, 0.5);
        K::renderedLightIndicator.set (light, true);
        // This body is added by hand: a 40-pixel circle at the knob's centre, (20 + 30, 320 + 30).
        panelKnobBodies.push_back (juce::Rectangle<float> (40.0f, 40.0f).withCentre ({50.0f, 350.0f}));

        caption ("Framework slider", 20, 400);
        linear (juce::Slider::LinearHorizontal, {20, 420, 200, 24}, 40.0);
    }

    // Fills the right half, starting at x = 552.
    void buildDarkSide()
    {
        namespace K = LookHintKeys;

        caption ("Text buttons, dark", 552, 12);
        textButton ("DEFAULT", 552, 32);
        textButton ("PRESSED", 636, 32).setState (juce::Button::buttonDown);
        textButton ("HOVER", 720, 32).setState (juce::Button::buttonOver);
        textButton ("TOGGLED", 804, 32).setToggleState (true, juce::dontSendNotification);
        auto& darkLight = textButton ("DARK", 888, 32);
        K::dark.set (darkLight, true);
        darkLight.setColour (juce::TextButton::buttonColourId, juce::Colour (0xFF8C7A5A));
        auto& wash = textButton ("WASH", 972, 32);
        K::transparentButton.set (wash, true);
        wash.setState (juce::Button::buttonOver);

        // Dark-side captions in white, as their owners set them.
        for (auto& component : owned)
            if (auto* button = dynamic_cast<juce::TextButton*> (component.get());
                button != nullptr && button->getX() >= 532)
            {
                // The loop walks owned as it stands at this point, so only buttons created above
                // are recoloured; the left-half ones are skipped by the x test.
                button->setColour (juce::TextButton::textColourOffId, juce::Colours::white);
                button->setColour (juce::TextButton::textColourOnId, juce::Colours::white);
            }

        caption ("Switches, combo box, cycle slider", 552, 72);
        K::dark.set (toggle ("LIMIT", {552, 92, 70, 22}, false), true);
        K::dark.set (toggle ("LIMIT", {630, 92, 70, 22}, true), true);
        combo (juce::Colour (0xFF302C28), "Square", {720, 92, 140, 22})
            .setColour (juce::ComboBox::textColourId, juce::Colours::white);
        // A cycle slider set to 37.5 of 0..100.
        K::orvaneCycleSlider.set (linear (juce::Slider::LinearHorizontal, {552, 132, 200, 16}, 37.5), true);

        caption ("Header value boxes", 780, 132);
        // A short and a long fixed text in boxes of the same 70-pixel width.
        for (auto [x, text] : {std::pair{780, "120.0"}, std::pair{870, "1234567.89 BPM"}})
        {
            auto& box = linear (juce::Slider::LinearBar, {x, 152, 70, 22}, 0.0,
                                [t = juce::String (text)] (double) { return t; });
            K::orvaneHeaderValueBox.set (box, true);
            box.setColour (juce::Slider::textBoxTextColourId, juce::Colours::white);
        }

        caption ("Dark faders", 552, 192);
        for (int i = 0; i < 2; ++i)
        {
            auto& fader =
                linear (juce::Slider::LinearVertical, {552 + i * 50, 212, 40, 200}, i == 0 ? 30.0 : 80.0);
            // Each fader carries both the fader hint and the dark-fader hint.
            K::orvaneFader.set (fader, true);
            K::orvaneDarkFader.set (fader, true);
        }

        caption ("Dark knobs: indicator only, image, drawn", 700, 192);
        darkKnobPair (700, 212, 66, 46, [] (juce::Slider& s) { K::renderedDarkIndicatorOnly.set (s, true); });
        darkKnobPair (700, 270, 66, 46,
                      [] (juce::Slider& s)
                      {
                          // These image knobs also carry fractional offsets for the image and for
                          // the indicator.
                          K::renderedDarkKnobImage.set (s, true);
                          K::renderedDarkKnobOffsetX.set (s, -3.5);
                          K::renderedDarkKnobOffsetY.set (s, 3.0);
                          K::renderedIndicatorOffsetX.set (s, -1.5);
                      });
        darkKnobPair (700, 328, 66, 46, [] (juce::Slider&) {});
        darkKnobPair (860, 212, 80, 80, [] (juce::Slider& s) { K::renderedLightIndicator.set (s, true); });
        darkKnobPair (860, 310, 60, 39, [] (juce::Slider&) {});

        caption ("Large drawn and image knobs", 552, 432);
        darkKnobPair (552, 452, 140, 140, [] (juce::Slider&) {});
        darkKnobPair (856, 452, 90, 90, [] (juce::Slider& s) { K::renderedDarkKnobImage.set (s, true); });
    }

    // Declared first among the members, so it is destroyed last, after the children in owned.
    OrvaneLookAndFeel lookAndFeel;
    // Owns every child component; the gallery's component tree holds them only by reference.
    std::vector<std::unique_ptr<juce::Component>> owned;
    std::vector<Caption> captions;
    // Ellipse bounds painted under the knobs, filled by panelKnobPair and once by hand for the
    // light indicator.
    std::vector<juce::Rectangle<float>> panelKnobBodies;
    // Rounded rectangles painted under the two design-button toggles.
    std::vector<juce::Rectangle<float>> lampBodies;
};
} // namespace look_testing
