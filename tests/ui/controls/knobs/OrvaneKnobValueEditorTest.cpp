/*
 * Tests the knob's typed-value editor, which opens in a CallOutBox on the desktop. It checks what
 * Return applies for a range of typed texts, and that Escape or a press outside the box applies
 * nothing. It also checks that destroying the knob closes the box and drops a late Return, and
 * that a double-click restores the value and opens the editor showing it. Opening, focusing and
 * closing run through posted messages, so every check on the box or the value first calls
 * dispatchPendingMessages.
 */
#include "ui/controls/knobs/OrvaneKnob.h"

#include "support/PendingMessages.h"
#include "ui/controls/ControlsTestSupport.h"
#include "ui/controls/OrvaneParamDisplay.h"

#include <gtest/gtest.h>

// The knob's value editor opens a call-out box on the desktop: these tests need an X server.

using namespace controls_testing;
using test_support::dispatchPendingMessages;

namespace
{
// Returns the first TextEditor among the box's direct children. It returns null for a null box or
// when no editor is found, so tests can assert on the result.
juce::TextEditor* editorIn (juce::CallOutBox* box)
{
    if (box == nullptr)
        return nullptr;
    for (auto* child : box->getChildren())
        if (auto* editor = dynamic_cast<juce::TextEditor*> (child))
            return editor;
    return nullptr;
}

// A knob on a window of its own, bound to a parameter as every owner binds it.
class ValueEditorTest : public ProcessorTest
{
protected:
    // Fails the fixture when no display is available. Otherwise it puts a fresh 60 by 60 knob on
    // the desktop at 100,100 for each test.
    void SetUp() override
    {
        ASSERT_TRUE (haveDisplay());
        knob = std::make_unique<OrvaneKnob> ("KNOB");
        knob->setBounds (100, 100, 60, 60);
        knob->addToDesktop (0);
        knob->setVisible (true);
    }

    void TearDown() override
    {
        attachment.reset(); // before the slider it is attached to
        knob.reset();
        // Drains messages the test left posted, such as the asynchronous close of a box.
        dispatchPendingMessages();
    }

    // Binds the knob to the named parameter: first the component ID, then the attachment, then the
    // display settings. When a case loop calls bind again, the new attachment replaces the old one
    // and destroys it.
    void bind (const juce::String& id)
    {
        knob->slider.setComponentID (id);
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
            processor.apvts, id, knob->slider);
        OrvaneParamDisplay::apply (knob->slider, id);
    }

    juce::TextEditor* openEditor()
    {
        knob->showValueEditor();
        dispatchPendingMessages();
        return editorIn (knob->valueEditorBox);
    }

    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    std::unique_ptr<OrvaneKnob> knob;
};
} // namespace

TEST_F (ValueEditorTest, ReturnAppliesAChangedFiniteTextThenCloses)
{
    struct Case
    {
        const char* id;
        float start;
        const char* typed;
        float expected;
    };
    const Case cases[] = {
        {"reverb_decay", 2.0f, "2.0s", 2.0f},     // unchanged
        {"reverb_decay", 2.0f, "  2.0s  ", 2.0f}, // unchanged but for blanks
        {"reverb_decay", 2.0f, "   ", 2.0f},      // empty
        {"reverb_decay", 2.0f, "5", 5.0f},
        {"reverb_decay", 2.0f, "inf", 2.0f},    // read as non-finite by the unit parser
        {"reverb_decay", 2.0f, "100", 35.0f},   // beyond the range: its end
        {"reverb_decay", 2.0f, "3.456", 3.46f}, // snapped to the interval 0.01
        {"filter_reso", 0.0f, "abc", 0.0f},     // no number: the range start
        {"filter_reso", 0.0f, "40", 0.4f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " <- '" + c.typed + "'");
        bind (c.id);
        // The synchronous notification pushes the start value through the attachment to the
        // parameter before the editor opens.
        knob->slider.setValue (c.start, juce::sendNotificationSync);

        auto* editor = openEditor();
        ASSERT_NE (editor, nullptr);
        // The editor opens holding the knob's own value text, in a field 78 wide and 24 tall.
        EXPECT_EQ (editor->getText(), knob->valueText());
        EXPECT_EQ (editor->getBounds().getWidth(), 78);
        EXPECT_EQ (editor->getBounds().getHeight(), 24);
        editor->setText (c.typed, false);
        editor->onReturnKey();
        // Return closes the box through a posted message, so messages are run before checking that
        // the box is gone.
        dispatchPendingMessages();

        EXPECT_NEAR (plainValue (c.id), c.expected, 1e-4f);
        EXPECT_EQ (knob->valueEditorBox, nullptr) << "closed";
        EXPECT_EQ (gestures.totalBegins(), 0) << "a typed value needs no gesture";
    }
}

TEST_F (ValueEditorTest, EscapeAndAClickOutsideChangeNothing)
{
    bind ("filter_reso");
    knob->slider.setValue (0.3, juce::sendNotificationSync);

    auto* editor = openEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_TRUE (editor->hasKeyboardFocus (false)) << "focus arrives through the posted call";
    editor->setText ("90", false);
    editor->onEscapeKey();
    dispatchPendingMessages();
    EXPECT_EQ (knob->valueEditorBox, nullptr);

    editor = openEditor();
    ASSERT_NE (editor, nullptr);
    editor->setText ("90", false);
    knob->valueEditorBox->inputAttemptWhenModal(); // what a press outside the box does
    dispatchPendingMessages();
    // The box may still exist but must be hidden; either way, the typed 90 has not been applied.
    EXPECT_FALSE (knob->valueEditorBox != nullptr && knob->valueEditorBox->isVisible());

    EXPECT_NEAR (plainValue ("filter_reso"), 0.3f, 1e-6f);
}

TEST_F (ValueEditorTest, DestroyingTheKnobClosesTheBoxAndALateReturnAppliesNothing)
{
    bind ("filter_reso");
    knob->slider.setValue (0.3, juce::sendNotificationSync);

    auto* editor = openEditor();
    ASSERT_NE (editor, nullptr);
    juce::Component::SafePointer<juce::CallOutBox> box (knob->valueEditorBox);
    editor->setText ("90", false);

    // The knob is destroyed while its box is still open. The SafePointer turns null only once the
    // box itself is deleted.
    attachment.reset();
    knob.reset();
    ASSERT_NE (box, nullptr) << "the box closes asynchronously";
    editor->onReturnKey(); // the key arrives before the box is gone
    dispatchPendingMessages();

    EXPECT_EQ (box, nullptr);
    EXPECT_NEAR (plainValue ("filter_reso"), 0.3f, 1e-6f);
}

TEST_F (ValueEditorTest, DoubleClickRestoresTheValueAndOpensTheEditorWithIt)
{
    bind ("filter_reso");
    auto& slider = knob->slider;
    const juce::Point<float> at (30, 30);

    slider.mouseDown (mouseEvent (slider, at));
    slider.mouseDrag (dragEvent (slider, at, {30, 5}));
    slider.mouseUp (dragEvent (slider, at, {30, 5}));
    ASSERT_GT (plainValue ("filter_reso"), 0.05f);

    const auto second = mouseEvent (slider, at, juce::ModifierKeys::leftButtonModifier, 2);
    slider.mouseDown (second);
    slider.mouseUp (second);
    slider.mouseDoubleClick (second);
    dispatchPendingMessages();

    // The value goes back to the default 0 because nothing was set before the drag. The editor
    // shows it as "0" under the integer rule.
    EXPECT_FLOAT_EQ (plainValue ("filter_reso"), 0.0f);
    auto* editor = editorIn (knob->valueEditorBox);
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getText(), "0");
}
