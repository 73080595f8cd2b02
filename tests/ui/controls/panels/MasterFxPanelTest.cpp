/*
 * Checks the master effects panel against a live processor's parameters. MasterFxHost plays the
 * editor: it puts the panel in a window-sized component with the look-and-feel and writes the
 * design geometry that the panel lays out from. Each test then drives tabs, parameters, the band
 * menu, presses or painting, and checks bounds, parameter values, gestures, visibility or pixels.
 * Positions are design coordinates in a 1064 x 798 space, multiplied by the smaller of the width
 * and height ratios, so at 1064 x 798 the expected pixels equal the design numbers. The menu test
 * needs a display and pumps the message queue.
 */
#include "ui/controls/panels/MasterFxPanel.h"

#include "support/GoldenFile.h"
#include "support/PendingMessages.h"
#include "ui/controls/ControlsTestSupport.h"
#include "ui/controls/GoldenImage.h"
#include "ui/controls/look/LookTestSupport.h"
#include "ui/controls/look/OrvaneLookAndFeel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace controls_testing;
using test_support::dispatchPendingMessages;

namespace
{
// The editor's part: a component of the window's size carrying the look-and-feel, the panel a
// hidden child over all of it, and the geometry written as the editor writes it on a resize.
struct MasterFxHost
{
    // The look-and-feel is set before the panel is added, so the panel inherits it from the start;
    // resize then writes the geometry and lays out.
    MasterFxHost (juce::AudioProcessorValueTreeState& apvts, int width, int height)
        : panel (apvts, nullptr)
    {
        editor.setLookAndFeel (&lookAndFeel);
        editor.addChildComponent (panel);
        resize (width, height);
    }

    // Detaches the look-and-feel before the members are destroyed, so no component still refers to
    // it while it goes away.
    ~MasterFxHost() { editor.setLookAndFeel (nullptr); }

    // Must be called again whenever the window size changes, because every geometry field depends
    // on the scale taken from that size.
    void resize (int width, int height)
    {
        editor.setSize (width, height);
        panel.setBounds (editor.getLocalBounds());
        // At 851 x 638 the ratios are 0.7998 and 0.7995, so the scale is 0.7995; frameX 31 lands
        // at pixel 25 and frameWidth 1002 at 801, as the press test expects.
        panel.scale = std::min ((float)width / 1064.0f, (float)height / 798.0f);
        panel.designWidth = 1064;
        panel.designHeight = 798;
        panel.tabX = 39;
        panel.tabPitch = 123;
        panel.tabY = 629;
        panel.tabHeight = 20;
        panel.contentX = 39;
        panel.contentY = 656;
        panel.frameX = 31;
        panel.frameWidth = 1002;
        // setBounds ran resized before these fields were written, so the panel is laid out again
        // here to use them.
        panel.resized();
    }

    OrvaneLookAndFeel lookAndFeel;
    juce::Component editor;
    MasterFxPanel panel;
};

class MasterFxPanelTest : public ProcessorTest
{
protected:
    // The x of each control the tab shows, in layout order.
    static std::vector<int> shownXs (const MasterFxPanel& panel, int tab)
    {
        // Only visible controls count, so a tab that is not selected yields an empty list, and a
        // control hidden within the selected tab drops out and closes up the row.
        std::vector<int> xs;
        for (auto* control : panel.tabControls[(size_t)tab])
            if (control->isVisible())
                xs.push_back (control->getX());
        return xs;
    }

    static juce::Point<float> pixelOf (const MasterFxPanel& panel, float designX, float designY)
    {
        // Multiplies by the scale alone with no offset, because the panel's bounds start at the
        // editor's origin.
        return {designX * panel.scale, designY * panel.scale};
    }

    // Calls mouseDown directly with a synthetic event, which skips hit testing, so the panel's own
    // handler decides whether to hide.
    void press (MasterFxPanel& panel, juce::Point<float> at) { panel.mouseDown (mouseEvent (panel, at)); }
};
} // namespace

TEST_F (MasterFxPanelTest, EachTabLaysOutItsControlsInARow)
{
    MasterFxHost host (processor.apvts, 1064, 798);
    auto& panel = host.panel;

    struct Case
    {
        int tab;
        float reverbMode;
        std::vector<int> xs;
    };
    // At scale 1 the first switch sits at 39 and the next control at 81; knobs follow on a 54
    // pitch (135, 189, 243). Tabs 1, 5 and 6 start their knobs at 157, after a wider second
    // control. Reverb mode 4 lays out like mode 0, while mode 5 adds two controls at 157 and 211
    // and pushes the rest of the row to 287 onward.
    const Case cases[] = {
        {0, 0.0f, {39, 81, 135, 189, 243, 297}},
        {1, 0.0f, {39, 81, 157, 211, 265, 319}},
        {2, 0.0f, {39, 81, 135, 189, 243}},
        {3, 0.0f, {39, 81, 135, 189, 243, 297}},
        {4, 0.0f, {39, 81, 135, 189, 243, 297, 351, 405}},
        {5, 0.0f, {39, 81, 157, 211, 265, 319, 373, 427, 481, 535, 589, 643, 703, 779}},
        {6, 0.0f, {39, 81, 157, 211, 265, 319, 373, 427, 481, 535, 589, 643, 697, 751}},
        {6, 4.0f, {39, 81, 157, 211, 265, 319, 373, 427, 481, 535, 589, 643, 697, 751}},
        {6, 5.0f, {39, 81, 157, 211, 287, 341, 395, 449, 503, 557, 611, 665, 719, 773, 827, 881}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "tab " << c.tab << ", reverb mode " << c.reverbMode);
        // The mode is set before selectTab, because the selection reads the mode when it lays out
        // the reverb row.
        setPlainValue ("m_reverb_mode", c.reverbMode);
        panel.selectTab (c.tab);
        EXPECT_EQ (shownXs (panel, c.tab), c.xs);

        // Selecting a tab must hide every control belonging to the other six tabs.
        for (int other = 0; other < MasterFxPanel::numTabs; ++other)
        {
            if (other != c.tab)
            {
                EXPECT_TRUE (shownXs (panel, other).empty()) << "tab " << other << " shows controls";
            }
        }
    }

    // Sizes: knobs 52 x 62 at y 659, the narrow first switch, later switches and boxes at y 676.
    panel.selectTab (5);
    const auto& delay = panel.tabControls[5];
    // Index 0 is the narrow switch, 1 the box beside it, 2 the first knob and 11 a 56-wide box
    // whose right edge, plus a 4-pixel gap, gives the 703 in the row above.
    EXPECT_EQ (delay[0]->getBounds(), juce::Rectangle<int> (39, 676, 36, 20));
    EXPECT_EQ (delay[1]->getBounds(), juce::Rectangle<int> (81, 676, 72, 20));
    EXPECT_EQ (delay[2]->getBounds(), juce::Rectangle<int> (157, 659, 52, 62));
    EXPECT_EQ (delay[11]->getBounds(), juce::Rectangle<int> (643, 676, 56, 20));

    for (int i = 0; i < MasterFxPanel::numTabs; ++i)
        EXPECT_EQ (panel.tabButtons[i]->getBounds(), juce::Rectangle<int> (39 + 123 * i, 629, 121, 20));
    EXPECT_EQ (panel.masterButton.getBounds(), juce::Rectangle<int> (900, 629, 121, 20));
    EXPECT_EQ (panel.closeButton.getBounds(), juce::Rectangle<int> (1007, 610, 22, 17));
}

TEST_F (MasterFxPanelTest, ControlsAreBoundToTheMasterParameters)
{
    MasterFxHost host (processor.apvts, 1064, 798);
    auto& panel = host.panel;

    const char* const tabIds[] = {"MFX_EQ",    "MFX_OD",    "MFX_DIST",  "MFX_CHORUS",
                                  "MFX_VINYL", "MFX_DELAY", "MFX_REVERB"};
    // Each tab button's component ID names its effect, in tab order.
    for (int i = 0; i < MasterFxPanel::numTabs; ++i)
        EXPECT_EQ (panel.tabButtons[i]->getComponentID(), tabIds[i]);

    // These are totals over all seven tabs, not over the selected one.
    EXPECT_EQ (panel.knobs.size(), 46);
    EXPECT_EQ (panel.toggles.size(), 9);
    EXPECT_EQ (panel.choiceBoxes.size(), 6);

    // A knob moves its "m_" parameter and reads like its layer twin; a switch flips its own.
    auto& time = *static_cast<OrvaneKnob*> (panel.tabControls[5][2]);
    // Tab 5's third control is the delay time knob, bound to "m_delay_time".
    EXPECT_EQ (time.slider.getComponentID(), "m_delay_time");
    time.slider.setValue (250.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (plainValue ("m_delay_time"), 250.0f);
    EXPECT_EQ (time.valueText(), "250 ms");
    // The layer parameter "delay_time" keeps its value, which shows the knob writes only the
    // master ID.
    EXPECT_NE (plainValue ("delay_time"), 250.0f) << "the layer's twin stays";

    panel.toggles[0]->setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (plainValue ("m_eq_on"), 1.0f);
    EXPECT_EQ (plainValue ("eq_on"), 0.0f);
}

TEST_F (MasterFxPanelTest, ShimmerLayoutFollowsTheModeWithinATickOnlyOnTheReverbTab)
{
    MasterFxHost host (processor.apvts, 1064, 798);
    auto& panel = host.panel;
    // Making the panel visible starts its timer, and hiding it at the end of the test stops the
    // timer again.
    panel.setVisible (true);
    EXPECT_TRUE (panel.isTimerRunning());
    EXPECT_EQ (panel.getTimerInterval(), MasterFxPanel::timerIntervalMs);

    panel.selectTab (6);
    // The default reverb mode keeps the shimmer controls hidden.
    ASSERT_FALSE (panel.shimmerKnob->isVisible());

    setPlainValue ("m_reverb_mode", 5.0f);
    // The timer callback is run directly instead of waiting for the interval; one tick is enough
    // to lay out the new mode.
    panel.timerCallback();
    EXPECT_TRUE (panel.shimmerKnob->isVisible());
    EXPECT_TRUE (panel.shimmerPitchBox->isVisible());
    EXPECT_EQ (panel.shimmerKnob->getX(), 157);
    EXPECT_TRUE (panel.shimmerShown);

    // On another tab the change waits for the next selection of the reverb tab.
    panel.selectTab (2);
    setPlainValue ("m_reverb_mode", 1.0f);
    panel.timerCallback();
    // Ticks on another tab leave shimmerShown unchanged; the reverb row is only laid out again
    // when that tab is selected.
    EXPECT_TRUE (panel.shimmerShown);
    EXPECT_FALSE (panel.shimmerKnob->isVisible());
    panel.selectTab (6);
    EXPECT_FALSE (panel.shimmerKnob->isVisible());
    // Mode 1 has no shimmer knob, so the third shown control is back at 157.
    EXPECT_EQ (shownXs (panel, 6)[2], 157) << "the row closes up";

    panel.setVisible (false);
    EXPECT_FALSE (panel.isTimerRunning());
}

TEST_F (MasterFxPanelTest, BandMenuWritesOneGestureAndTheCaptionFollows)
{
    MasterFxHost host (processor.apvts, 1064, 798);
    auto& panel = host.panel;
    auto& mid = *panel.eqMidKnob;
    auto& frequency = parameter ("m_eq_mid_freq");

    // Each band's caption shows its current centre frequency, shortened with a "k" above a
    // thousand.
    EXPECT_EQ (panel.eqLoKnob->label.getText(), "LO 160");
    EXPECT_EQ (mid.label.getText(), "MID 800");
    EXPECT_EQ (panel.eqHiKnob->label.getText(), "HI 5.8k");
    // The pointing-hand cursor marks the caption as clickable, since a click opens the band menu.
    EXPECT_EQ (mid.label.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));

    const auto menu = panel.makeBandMenu ("m_eq_mid_freq", mid);
    juce::StringArray texts;
    juce::PopupMenu::MenuItemIterator it (menu);
    int ticked = -1;
    while (it.next())
    {
        texts.add (it.getItem().text);
        if (it.getItem().isTicked)
            ticked = it.getItem().itemID;
    }
    EXPECT_EQ (texts.joinIntoString (","), "400 Hz,630 Hz,800 Hz,1.2 kHz,2 kHz,3.2 kHz");
    // Item IDs are the choice index plus one: the default mid index 2 ticks item 3, "800 Hz".
    EXPECT_EQ (ticked, 3);

    auto handler = panel.makeBandMenuResultHandler (mid, "m_eq_mid_freq");
    // A result of 0 means the menu was dismissed, and it must write nothing and open no gesture.
    handler (0); // dismissed
    EXPECT_EQ (gestures.totalBegins(), 0);

    const auto stepsBefore = processor.undoHistory.undoStack.size();
    // ID 4 maps to choice index 3, "1.2 kHz", written as one begin/end gesture pair, which adds
    // exactly one undo step.
    handler (4); // "1.2 kHz"
    EXPECT_EQ (plainValue ("m_eq_mid_freq"), 3.0f);
    EXPECT_EQ (gestures.beginsOf (&frequency), 1);
    EXPECT_EQ (gestures.endsOf (&frequency), 1);
    EXPECT_EQ (processor.undoHistory.undoStack.size(), stepsBefore + 1);
    // The caption follows on the next timer tick, not at the moment the value is written.
    panel.timerCallback();
    EXPECT_EQ (mid.label.getText(), "MID 1.2k");
    EXPECT_EQ (mid.caption, "MID 1.2k");

    // Under the pointer the knob keeps its value text; the caption shows from the exit on.
    auto& knobComponent = static_cast<juce::Component&> (mid);
    // While the pointer is over the knob, its label shows value text, and timer ticks must not
    // replace it with the caption.
    knobComponent.mouseEnter (mouseEvent (mid.slider, {20.0f, 20.0f}));
    const auto valueText = mid.label.getText();
    ASSERT_NE (valueText, "MID 1.2k");
    // Index 5 is the menu's last item, "3.2 kHz", which shows once the pointer leaves.
    setPlainValue ("m_eq_mid_freq", 5.0f);
    panel.timerCallback();
    EXPECT_EQ (mid.label.getText(), valueText);
    knobComponent.mouseExit (mouseEvent (mid.slider, {80.0f, 20.0f}));
    EXPECT_EQ (mid.label.getText(), "MID 3.2k");
}

TEST_F (MasterFxPanelTest, PressesOutsideTheFrameOrOnItsButtonsHideThePanel)
{
    MasterFxHost host (processor.apvts, 851, 638);
    auto& panel = host.panel;
    // At 851 x 638 (scale 0.7995) the frame spans pixels 25 to 825 across and 485 to 579 down, and
    // both corner pixels count as inside.
    EXPECT_EQ (panel.frameInPixels(), juce::Rectangle<int> (25, 485, 801, 95));

    struct Case
    {
        const char* where;
        juce::Point<float> at;
        bool staysOpen;
    };
    const Case cases[] = {
        {"frame background", pixelOf (panel, 600.0f, 700.0f), true},
        {"frame top-left pixel", {25.0f, 485.0f}, true},
        {"frame bottom-right pixel", {825.0f, 579.0f}, true},
        {"left of the frame", {24.0f, 500.0f}, false},
        {"below the frame", {400.0f, 580.0f}, false},
        {"darkened editor above", {400.0f, 100.0f}, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.where);
        // Each case reopens the panel first, because an outside press leaves it hidden.
        panel.setVisible (true);
        press (panel, c.at);
        EXPECT_EQ (panel.isVisible(), c.staysOpen);
    }

    // Presses on the frame's background reach the panel through the content layer; a control
    // takes its own.
    panel.setVisible (true);
    // On the frame's background, hit testing resolves to the panel itself, so its mouseDown sees
    // the press and keeps the panel open.
    EXPECT_EQ (panel.getComponentAt (pixelOf (panel, 600.0f, 700.0f).toInt()), &panel);
    // The point is half the first knob's 52-pixel width in from its left edge at 81; the hit lands
    // on a child of the knob, so isParentOf is checked instead of equality.
    const auto onKnob = pixelOf (panel, 81.0f + 26.0f, 659.0f + 40.0f).toInt();
    EXPECT_TRUE (panel.knobs[0]->isParentOf (panel.getComponentAt (onKnob)));

    for (auto* button : {&panel.masterButton, &panel.closeButton})
    {
        panel.setVisible (true);
        clickButton (*button);
        EXPECT_FALSE (panel.isVisible()) << button->getButtonText();
    }
}

TEST_F (MasterFxPanelTest, NothingIsLaidOutBeforeTheGeometryAndOneTabIsSelected)
{
    // A panel built on its own has all its geometry fields unset, so resized must leave every
    // bound empty.
    MasterFxPanel panel (processor.apvts, nullptr);
    panel.setSize (1064, 798);
    panel.resized();
    EXPECT_TRUE (panel.content.getBounds().isEmpty());
    EXPECT_TRUE (panel.tabButtons[0]->getBounds().isEmpty());
    EXPECT_TRUE (panel.knobs[0]->getBounds().isEmpty());
    EXPECT_TRUE (panel.isAlwaysOnTop());

    for (int tab = 0; tab < MasterFxPanel::numTabs; ++tab)
    {
        panel.selectTab (tab);
        int selected = 0;
        for (int i = 0; i < MasterFxPanel::numTabs; ++i)
            if (panel.tabButtons[i]->findColour (juce::TextButton::buttonColourId) ==
                juce::Colour (0xFF4F3E1C))
                selected += i == tab ? 1 : 100;
        EXPECT_EQ (selected, 1) << "tab " << tab;
    }

    // A click on a tab button selects that tab through the button's own handler.
    clickButton (*panel.tabButtons[3]);
    EXPECT_EQ (panel.currentTab, 3);
}

TEST_F (MasterFxPanelTest, BandMenuResultArrivingAfterThePanelIsGoneDoesNothing)
{
    ASSERT_TRUE (haveDisplay());

    // Picks "1.2 kHz" with the keys; the framework delivers the result on a later message.
    struct Case
    {
        bool destroyFirst;
        float expectedIndex;
        int expectedGestures;
    };
    // With the panel kept, the pick writes index 3 with one gesture; with the panel destroyed, the
    // value stays at 2 and no gesture starts.
    for (const auto& c : {Case{false, 3.0f, 1}, Case{true, 2.0f, 0}})
    {
        SCOPED_TRACE (c.destroyFirst ? "panel destroyed" : "panel kept");
        // Both cases start from index 2, so the same key presses lead to the same item.
        setPlainValue ("m_eq_mid_freq", 2.0f);
        const int gesturesBefore = gestures.totalBegins();

        // The host is held in a unique_ptr so that one case can destroy it while the menu's result
        // is still queued.
        auto host = std::make_unique<MasterFxHost> (processor.apvts, 851, 638);
        host->editor.setTopLeftPosition (20, 20);
        // The editor goes on the desktop so the menu opened from the caption has a real window to
        // attach to.
        host->editor.addToDesktop (0);
        host->editor.setVisible (true);
        host->panel.setVisible (true);

        host->panel.eqMidKnob->onLabelClick();
        // The menu window may wait on the X server (and on the previous menu's closing) under load.
        ASSERT_TRUE (test_support::dispatchUntil (
            [] { return juce::Component::getCurrentlyModalComponent() != nullptr; }));
        auto* menu = juce::Component::getCurrentlyModalComponent();
        for (int i = 0; i < 4; ++i)
            menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
        // Four presses of the down key and one of return choose "1.2 kHz"; the result reaches the
        // handler only when pending messages are dispatched.
        menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));

        if (c.destroyFirst)
            host.reset();
        dispatchPendingMessages();
        // Closes any menu still open so the next case's menu becomes the modal component.
        juce::PopupMenu::dismissAllActiveMenus();
        dispatchPendingMessages();

        EXPECT_EQ (plainValue ("m_eq_mid_freq"), c.expectedIndex);
        EXPECT_EQ (gestures.totalBegins() - gesturesBefore, c.expectedGestures);
        // A second reset is harmless when the host is already gone; dispatching afterwards clears
        // messages from its teardown before the next case.
        host.reset();
        dispatchPendingMessages();
    }
}

TEST_F (MasterFxPanelTest, MatchesTheGoldenScreenshots)
{
    setPlainValue ("m_eq_on", 1.0f);
    setPlainValue ("m_eq_lo_gain", 4.5f);
    setPlainValue ("m_eq_hi_gain", -6.0f);
    setPlainValue ("m_eq_mid_freq", 3.0f);
    setPlainValue ("m_reverb_on", 1.0f);

    struct Case
    {
        int width, height;
        int tab;
        const char* file;
    };
    const Case cases[] = {
        {851, 638, 0, "MasterFxPanel-eq-851.png"},        {1064, 798, 0, "MasterFxPanel-eq-1064.png"},
        {1383, 1037, 0, "MasterFxPanel-eq-1383.png"},     {851, 638, 6, "MasterFxPanel-shimmer-851.png"},
        {1064, 798, 6, "MasterFxPanel-shimmer-1064.png"}, {1383, 1037, 6, "MasterFxPanel-shimmer-1383.png"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        // Reverb mode 5 is set for the reverb-tab shots so the shimmer controls are drawn.
        setPlainValue ("m_reverb_mode", c.tab == 6 ? 5.0f : 0.0f);
        MasterFxHost host (processor.apvts, c.width, c.height);
        host.panel.setVisible (true);
        host.panel.selectTab (c.tab);

        // The image is created cleared, and the background is filled in before the panel paints
        // over it.
        juce::Image image (juce::Image::ARGB, c.width, c.height, true);
        {
            juce::Graphics g (image);
            g.fillAll (juce::Colour (0xFFE6DDCD)); // the front panel's light art, as a stand-in
            host.panel.paintEntireComponent (g, false);
        }
        // This is the same scale the host used, so the design-space regions map onto the same
        // pixels the panel drew.
        const auto scale = std::min ((float)c.width / 1064.0f, (float)c.height / 798.0f);
        golden_testing::expectMatchesGolden (
            image, testing_support::goldenFile (juce::String ("ui/controls/panels/golden/") + c.file),
            "MasterFxPanelTest.MatchesTheGoldenScreenshots",
            {golden_testing::designRegion ("the tab row with the selected tab", {39, 629, 982, 20}, scale),
             golden_testing::designRegion ("the selected tab's controls", {39, 656, 982, 66}, scale)});
    }
}
