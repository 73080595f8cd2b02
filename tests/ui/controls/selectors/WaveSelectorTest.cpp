/*
 * Tests a four-button wave selector bound to an oscillator wave parameter. The first button
 * switches between two wave values, 0 and 4, and changes its caption to match. The fixture keeps
 * one selector that is 200 pixels wide and counts onChange calls. It clicks by sending press and
 * release events the way the framework would. The tests cover toggling, clicks on a button that is
 * already lit, following outside writes, rebinding the attachment to a layer's parameter, layout
 * and look hints, the radio group id, and a missing parameter.
 */
#include "ui/controls/selectors/WaveSelector.h"

#include "ui/controls/ControlsTestSupport.h"
#include "ui/controls/look/LookHintKeys.h"
#include "ui/controls/selectors/SelectorParameter.h"

#include <gtest/gtest.h>

using namespace controls_testing;

namespace
{
class WaveSelectorTest : public ProcessorTest
{
protected:
    WaveSelectorTest()
    {
        selector.setSize (200, 22);
        selector.onChange = [this] { ++changes; };
    }

    // A click as the framework delivers it: the press reaches the selector as listener of the
    // first button.
    void click (int k)
    {
        // The events are sent through the Component base of the chosen button, so the button's own
        // mouse handlers get them.
        auto& b = selector.buttons[(size_t)k];
        juce::Component& target = b;
        const auto centre = b.getLocalBounds().getCentre().toFloat();
        target.mouseDown (mouseEvent (b, centre));
        if (k == 0)
            selector.mouseDown (mouseEvent (b, centre));
        target.mouseUp (mouseEvent (b, centre));
    }

    // Returns the index of the only lit button, or -1 when none is lit. It fails the test if two
    // buttons are lit.
    int lit() const
    {
        int found = -1;
        for (int k = 0; k < 4; ++k)
            if (selector.buttons[(size_t)k].getToggleState())
            {
                EXPECT_EQ (found, -1) << "two lit buttons";
                found = k;
            }
        return found;
    }

    // A fixture member, so every test begins from a fresh selector on vco1_wave.
    WaveSelector selector{processor.apvts, "vco1_wave", nullptr};
    int changes = 0;
};
} // namespace

TEST_F (WaveSelectorTest, FirstButtonAlternatesBetweenSawAndAlternateSaw)
{
    auto& wave = parameter ("vco1_wave");
    ASSERT_EQ (plainValue ("vco1_wave"), 0.0f);
    EXPECT_EQ (selector.buttons[0].getButtonText(), "SAW+");

    // From value 0, the first button writes 4 and its caption changes. A second click writes 0
    // again.
    click (0);
    EXPECT_EQ (plainValue ("vco1_wave"), 4.0f);
    EXPECT_EQ (selector.buttons[0].getButtonText(), "SSAW");
    EXPECT_EQ (lit(), 0);

    click (0);
    EXPECT_EQ (plainValue ("vco1_wave"), 0.0f);
    EXPECT_EQ (selector.buttons[0].getButtonText(), "SAW+");

    // From any other wave, the first button always writes 0, not 4.
    setPlainValue ("vco1_wave", 2.0f);
    const int beginsBefore = gestures.beginsOf (&wave);
    click (0);
    EXPECT_EQ (plainValue ("vco1_wave"), 0.0f) << "from another wave the first button gives SAW";

    EXPECT_EQ (gestures.beginsOf (&wave), beginsBefore + 1);
    EXPECT_EQ (gestures.beginsOf (&wave), 3) << "one gesture per write";
    EXPECT_EQ (gestures.endsOf (&wave), 3);
}

TEST_F (WaveSelectorTest, LitButtonsWriteNothingButReport)
{
    click (1);
    ASSERT_EQ (plainValue ("vco1_wave"), 1.0f);
    ASSERT_EQ (gestures.totalBegins(), 1);

    for (int k : {1, 2, 3})
    {
        SCOPED_TRACE (k);
        click (k);
        // Clicking a lit button again writes nothing but still calls onChange, so changes goes up
        // while the gesture count stays the same.
        const int writesBefore = gestures.totalBegins(), changesBefore = changes;
        click (k);
        EXPECT_EQ (gestures.totalBegins(), writesBefore) << "lit button clicked again";
        EXPECT_EQ (plainValue ("vco1_wave"), (float)k);
        EXPECT_EQ (lit(), k);
        EXPECT_GT (changes, changesBefore);
    }
}

TEST_F (WaveSelectorTest, FollowsUpdatesFromElsewhereAndRebinds)
{
    // An outside write of 4 lights the first button with its other caption, and a write of 3 moves
    // the light to button 3. Neither write starts a gesture.
    setPlainValue ("vco1_wave", 4.0f);
    EXPECT_EQ (lit(), 0);
    EXPECT_EQ (selector.buttons[0].getButtonText(), "SSAW");
    EXPECT_GT (changes, 0);

    setPlainValue ("vco1_wave", 3.0f);
    EXPECT_EQ (lit(), 3);
    EXPECT_EQ (selector.buttons[0].getButtonText(), "SAW+");
    EXPECT_EQ (gestures.totalBegins(), 0);

    // A layer switch as the editor does it.
    setPlainValue ("l2_vco1_wave", 2.0f);
    // The attachment is dropped before paramId changes. It is then rebuilt, and sendInitialUpdate
    // lights button 2 from the value already stored in l2_vco1_wave.
    selector.attachment.reset();
    selector.paramId = "l2_vco1_wave";
    selector.makeAttachment();
    selector.attachment->sendInitialUpdate();
    EXPECT_EQ (lit(), 2);

    click (1);
    EXPECT_EQ (plainValue ("l2_vco1_wave"), 1.0f);
    EXPECT_EQ (plainValue ("vco1_wave"), 3.0f);
    setPlainValue ("vco1_wave", 0.0f);
    EXPECT_EQ (lit(), 1) << "the old parameter no longer reaches it";
}

TEST_F (WaveSelectorTest, LampStyleAndEqualQuarters)
{
    for (int k = 0; k < 4; ++k)
    {
        const auto& b = selector.buttons[(size_t)k];
        // 200 pixels split into four buttons of 50. Only the last button gets the smaller
        // horizontal inset hint.
        EXPECT_EQ (b.getBounds(), juce::Rectangle<int> (50 * k, 0, 50, 22));
        EXPECT_TRUE (LookHintKeys::renderedDesignButton.of (b));
        EXPECT_FLOAT_EQ (LookHintKeys::renderedButtonInsetX.of (b), k == 3 ? 1.15f : 1.35f);
        EXPECT_EQ (b.getRadioGroupId(), SelectorParameter::radioGroupIdFor ("vco1_wave"));
    }
    // The buttons stay 50 wide at 203 pixels, so the 3 extra pixels go to no button.
    selector.setSize (203, 22);
    EXPECT_EQ (selector.buttons[3].getBounds(), juce::Rectangle<int> (150, 0, 50, 22));
}

TEST (SelectorParameterTest, RadioGroupKeepsTheSignOfTheHash)
{
    // Each expected id matches 10000 plus the hash's remainder by 10000, which keeps its sign.
    // -863832023 leaves -2023, which gives 7977, and 238749320 leaves 9320, which gives 19320.
    EXPECT_EQ (SelectorParameter::radioGroupIdFor (""), 10000);
    EXPECT_EQ (SelectorParameter::radioGroupIdFor ("a"), 10097);
    EXPECT_EQ (SelectorParameter::radioGroupIdFor ("vco1_wave"), 7977);      // hash -863832023
    EXPECT_EQ (SelectorParameter::radioGroupIdFor ("l3_voice_mode"), 19320); // hash 238749320
}

TEST_F (WaveSelectorTest, MissingParameterShowsTheFirstButtonAndWritesNothing)
{
    WaveSelector orphan (processor.apvts, "no_such_wave", nullptr);
    orphan.setSize (200, 22);
    // Without the parameter there is no attachment, the first button shows as lit, and clicks
    // write nothing.
    EXPECT_TRUE (orphan.buttons[0].getToggleState());
    EXPECT_EQ (orphan.attachment, nullptr);
    clickButton (orphan.buttons[2]);
    EXPECT_EQ (gestures.totalBegins(), 0);
}
