/*
 * Checks the editor's window frame through EditorRig. It covers the fixed 1064 by 798 design
 * canvas scaled into the window's size, the constrainer's limits and aspect ratio, and the overlay
 * and resize corner placed above the canvas in window pixels. It also checks the design positions
 * of controls, and how the EDIT toggle swaps the keyboard area for a taller dark area. EDIT is
 * switched by setting the toggle without notification and calling resized, so layout follows the
 * toggle's state at the time of resized. Controls found in the dark area are marked through
 * LookHintKeys::dark, and the mark is never removed.
 */
#include "ui/editor/EditorTestAccess.h"

#include "ui/controls/look/LookHintKeys.h"

#include <gtest/gtest.h>

// The editor's frame: its size limits, the design canvas's scale, the layout's positions and the
// dark restyle, on the real processor without a window.

namespace
{
// Sets EDIT without running its callbacks and relays out by hand, so only resized reacts to the
// new state.
void setEditorEditOn (EditorRig& rig, bool on)
{
    rig.access.editToggle().setToggleState (on, juce::dontSendNotification);
    rig.editor->resized();
}

bool knobIsDark (OrvaneKnob& knob)
{
    // The dark hint is read from the slider inside the knob, not from the wrapper.
    return LookHintKeys::dark.of (knob.slider);
}
} // namespace

TEST (OrvaneEditorFrame, ScalesTheCanvasByTheSmallerQuotientAndCoversTheWindowWithTheOverlay)
{
    EditorRig rig;
    EXPECT_EQ (rig.editor->getWidth(), 1064);
    EXPECT_EQ (rig.editor->getHeight(), 798);

    struct Case
    {
        int width, height;
        float scale;
    };
    // The scale is the smaller of width over 1064 and height over 798. For 1383 by 1037 that is
    // 1.29981 against 1.29950, so 1.29950; 1200 by 798 stays at 1.0 because the height quotient is
    // the smaller.
    const Case cases[] = {{1064, 798, 1.0f}, {1383, 1037, 1.29950f}, {851, 638, 0.79950f}, {1200, 798, 1.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        rig.editor->setSize (c.width, c.height);
        auto& canvas = rig.access.canvas();
        // The canvas keeps its design bounds at every size; only its transform scales it, with no
        // shear and no horizontal offset.
        EXPECT_EQ (canvas.getBounds(), juce::Rectangle<int> (0, 0, 1064, 798));
        const auto t = canvas.getTransform();
        EXPECT_NEAR (t.mat00, c.scale, 1e-4);
        EXPECT_NEAR (t.mat11, c.scale, 1e-4);
        EXPECT_EQ (t.mat01, 0.0f);
        EXPECT_EQ (t.mat02, 0.0f);
        EXPECT_EQ (rig.access.overlay().getBounds(), rig.editor->getLocalBounds());
    }
}

TEST (OrvaneEditorFrame, ResizesWithinItsLimitsAtFourToThree)
{
    EditorRig rig;
    auto& editor = *rig.editor;
    ASSERT_NE (editor.getConstrainer(), nullptr);
    // The design size 1064 by 798 reduces to 4:3, so the locked ratio is 4:3.
    EXPECT_NEAR (editor.getConstrainer()->getFixedAspectRatio(), 1064.0 / 798.0, 1e-9);

    // Oversized requests clamp to 1383 by 1037 and undersized ones to 851 by 638, about 1.3 and
    // 0.8 times the design size.
    editor.setBoundsConstrained ({0, 0, 2000, 2000});
    EXPECT_EQ (editor.getWidth(), 1383);
    EXPECT_EQ (editor.getHeight(), 1037);

    editor.setBoundsConstrained ({0, 0, 100, 100});
    EXPECT_EQ (editor.getWidth(), 851);
    EXPECT_EQ (editor.getHeight(), 638);

    editor.setBoundsConstrained ({0, 0, 1200, 700});
    // A request off the ratio is brought back to 4:3, allowing a few pixels of rounding.
    EXPECT_NEAR (editor.getWidth() * 3.0, editor.getHeight() * 4.0, 4.0);
}

TEST (OrvaneEditorFrame, OverlayAndCornerLieOverTheCanvasInWindowPixels)
{
    EditorRig rig;
    auto& overlay = rig.access.overlay();
    bool clicksSelf = true, clicksChildren = true;
    // The overlay lets every click through, and because it comes after the canvas in child order
    // it paints above it.
    overlay.getInterceptsMouseClicks (clicksSelf, clicksChildren);
    EXPECT_FALSE (clicksSelf);
    EXPECT_FALSE (clicksChildren);
    EXPECT_EQ (overlay.getParentComponent(), rig.editor.get());
    EXPECT_GT (rig.editor->getIndexOfChildComponent (&overlay),
               rig.editor->getIndexOfChildComponent (&rig.access.canvas()));

    rig.editor->setSize (1200, 900);
    int corners = 0;
    for (auto* child : rig.editor->getChildren())
        if (dynamic_cast<juce::ResizableCornerComponent*> (child) != nullptr)
        {
            ++corners;
            // The corner is 10 by 10 window pixels in the bottom-right corner at any size, not
            // scaled with the canvas.
            EXPECT_EQ (child->getBounds(), juce::Rectangle<int> (1190, 890, 10, 10));
        }
    EXPECT_EQ (corners, 1);
}

TEST (OrvaneEditorFrame, PlacesTheControlsAtTheirDesignBounds)
{
    EditorRig rig;
    auto& a = rig.access;

    // Every front-panel control is a visible child of the canvas; the no-audio notice only shows
    // in the standalone window while no device plays.
    for (auto* child : a.canvas().getChildren())
    {
        if (child != &a.noAudioNotice())
        {
            EXPECT_TRUE (child->isVisible()) << child->getName();
        }
    }
    EXPECT_GT (a.canvas().getNumChildComponents(), 150);

    // EQ knobs are 52 wide on a 54 pixel pitch starting at x 81.
    const int eqX[] = {81, 135, 189, 243, 297};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (a.eqKnob (i).getBounds(), juce::Rectangle<int> (eqX[i], 659, 52, 62)) << "EQ knob " << i;

    EXPECT_EQ (a.stepArpLabel().getBounds(), juce::Rectangle<int> (753, 588, 244, 10));
    EXPECT_EQ (a.volKnob().getBounds(), juce::Rectangle<int> (974, 4, 58, 38));
    // The slider's bounds are relative to its knob wrapper.
    EXPECT_EQ (a.volKnob().slider.getBounds(), juce::Rectangle<int> (11, 0, 36, 26));
    EXPECT_EQ (a.characterKnob().slider.getBounds(), juce::Rectangle<int> (0, 23, 190, 178));

    auto& keyboard = a.keyboard();
    EXPECT_EQ (keyboard.getBounds(), juce::Rectangle<int> (108, 725, 928, 73));
    // The key width is chosen so that 42 key widths fill the keyboard's 928 pixels.
    EXPECT_NEAR (keyboard.getKeyWidth() * 42.0f, 928.0f, 1e-3f);
    // The keyboard is placed but fully transparent.
    EXPECT_EQ (keyboard.getAlpha(), 0.0f);

    EXPECT_EQ (a.sectionHeaders()[1], juce::Rectangle<float> (408, 49, 356, 530));

    // A page never selected has never been placed: visible, but with no area.
    EXPECT_TRUE (a.odDriveKnob().isVisible());
    EXPECT_TRUE (a.odDriveKnob().getBounds().isEmpty());
}

TEST (OrvaneEditorFrame, EditSwapsTheKeyboardForTheTallerDarkArea)
{
    EditorRig rig;
    auto& a = rig.access;
    juce::Component* lowerHalf[] = {&a.keyboard(), &a.pitchWheel(), &a.modWheel(), &a.pitchWheelLabel(),
                                    &a.modWheelLabel()};

    struct Case
    {
        bool editOn;
        juce::Rectangle<float> darkArea;
    };
    // Turning EDIT off again must bring back the shorter area, 142 high instead of 219, and show
    // the lower half once more.
    for (const Case c : {Case{false, {28, 579, 1008, 142}}, Case{true, {28, 579, 1008, 219}},
                         Case{false, {28, 579, 1008, 142}}})
    {
        setEditorEditOn (rig, c.editOn);
        EXPECT_EQ (a.darkArea(), c.darkArea);
        for (auto* component : lowerHalf)
            EXPECT_EQ (component->isVisible(), !c.editOn);
    }

    // The step screen was placed while EDIT was on and keeps its bounds.
    EXPECT_EQ (a.arpNoteLengthKnob().getBounds(), juce::Rectangle<int> (245, 756, 54, 38));
    EXPECT_EQ (a.cycleLabel().getBounds(), juce::Rectangle<int> (39, 764, 36, 14));
}

TEST (OrvaneEditorFrame, DarkRestyleFollowsTheDarkAreaAndNeverClears)
{
    EditorRig rig;
    auto& a = rig.access;
    // The arpeggiator's captions keep their own gold on the dark area, in both states of EDIT.
    std::vector<juce::Label*> goldCaptions{&a.stepArpLabel()};
    // Picks the four arpeggiator captions by their text and adds the step label, which makes the
    // five asserted below.
    for (auto* c : a.arpScreen())
        if (auto* label = dynamic_cast<juce::Label*> (c);
            label != nullptr &&
            juce::StringArray{"PATTERN", "TIMING", "VELOCITY", "LATCH"}.contains (label->getText()))
            goldCaptions.push_back (label);
    ASSERT_EQ (goldCaptions.size(), 5u);
    const auto expectGold = [&goldCaptions] (const char* when)
    {
        for (auto* label : goldCaptions)
            EXPECT_EQ (label->findColour (juce::Label::textColourId), juce::Colour (0xEBD4A843))
                << label->getText() << " " << when;
    };
    expectGold ("at construction");

    // Restyling depends on placement: a control inside the dark area is marked dark, a light-panel
    // one is not, and one without bounds yet is not.
    EXPECT_TRUE (knobIsDark (a.detuneKnob())) << "centred in the dark area";
    EXPECT_EQ (a.detuneKnob().label.findColour (juce::Label::textColourId), juce::Colours::white);
    EXPECT_TRUE (LookHintKeys::dark.of (a.arpLatchToggle()));
    EXPECT_FALSE (knobIsDark (a.characterKnob())) << "on the light panel";
    EXPECT_FALSE (knobIsDark (a.arpNoteLengthKnob())) << "not placed yet";
    EXPECT_NE (a.pitchWheelLabel().findColour (juce::Label::textColourId), juce::Colours::white)
        << "below the dark area";

    // EDIT on places the step screen inside the taller dark area, which restyles it.
    setEditorEditOn (rig, true);
    EXPECT_TRUE (knobIsDark (a.arpNoteLengthKnob())) << "the step screen lies in the taller dark area";
    EXPECT_EQ (a.cycleLabel().findColour (juce::Label::textColourId), juce::Colours::white);
    expectGold ("with EDIT on");

    // Switching EDIT off again clears nothing: BEND and MOD under the wheels stay white.
    setEditorEditOn (rig, false);
    EXPECT_EQ (a.pitchWheelLabel().findColour (juce::Label::textColourId), juce::Colours::white);
    EXPECT_EQ (a.modWheelLabel().findColour (juce::Label::textColourId), juce::Colours::white);
    EXPECT_TRUE (knobIsDark (a.arpNoteLengthKnob()));
    expectGold ("with EDIT off again");
}
