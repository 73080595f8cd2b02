/*
 * Each fixture test builds a visible 460 × 206 panel that checks against a loopback server and
 * records launches instead of running them. A test presses onUpdateButton, then pumps the message
 * loop until checking goes false, and reads statusText, updateAvailable and the button caption.
 * The lifetime tests swap in a silent server, a stalled network or a thread starter that refuses
 * or never runs. They time how long the message thread is held while a check runs or the panel is
 * destroyed. The paint test compares two regions of each state against committed images.
 */
#include "ui/editor/UpdateCheckPanel.h"
#include "ui/editor/UpdateTestServer.h"

#include "support/GoldenFile.h"
#include "ui/controls/ControlsTestSupport.h"
#include "ui/controls/GoldenImage.h"
#include "ui/controls/look/LookHintKeys.h"
#include "ui/controls/look/LookTestSupport.h"

#include <gtest/gtest.h>

// The update panel headless: its states through a loopback server, its keys and presses, what
// OPEN WEBSITE hands to the launcher, and its four states painted.

namespace update_panel_testing
{
using namespace update_testing;
using controls_testing::mouseEvent;

constexpr const char* upToDateText = "You have the latest version (0.9.0).";
constexpr const char* unreachableText = "Could not reach the update server. Check your connection and try again.";
constexpr const char* unexpectedText = "The update server sent an unexpected reply. Please try again later.";

class UpdateCheckPanelTest : public ::testing::Test
{
protected:
    UpdateCheckPanelTest()
    {
        panel.setLookAndFeel (&lookAndFeel);
        panel.setBounds (0, 0, 460, 206);
        panel.setVisible (true);
    }
    ~UpdateCheckPanelTest() override { panel.setLookAndFeel (nullptr); }

    // The server's handler takes the same lock, on whatever thread the server calls it from, so a
    // reply swapped between checks is never read half-written.
    void serve (const Reply& r)
    {
        const juce::ScopedLock lock (replyLock);
        reply = r;
    }

    // A press of the update button and the result it brings.
    void pressAndWait()
    {
        panel.onUpdateButton();
        // An ASSERT here leaves only this helper; the calling test continues.
        ASSERT_TRUE (test_support::dispatchUntil ([this] { return !panel.checking; }, replyWaitMs));
    }

    juce::CriticalSection replyLock;
    // The default reply names 0.9.0, the version in upToDateText.
    Reply reply = Reply::json (R"({"version": "0.9.0"})");
    LoopbackServer server{[this] (const juce::String&)
                          {
                              const juce::ScopedLock lock (replyLock);
                              return reply;
                          }};
    RecordedLaunches launches;
    OrvaneLookAndFeel lookAndFeel;
    // Declared last, the panel is built after the server and the launch recorder it uses, and
    // destroyed before them.
    UpdateCheckPanel panel{server.url (versionPath), loopbackPolicy (&launches)};
};

TEST_F (UpdateCheckPanelTest, StartsIdleAndLaysOutItsButtonsUnderTheBox)
{
    // The box is inset 20 px on each side: 460 − 40 = 420 wide, 206 − 40 = 166 high.
    EXPECT_EQ (panel.boxBounds(), juce::Rectangle<int> (20, 20, 420, 166));
    // The two buttons span 109..351, 242 px with a 10 px gap, centred on 230, the panel's middle.
    EXPECT_EQ (panel.closeButton.getBounds(), juce::Rectangle<int> (109, 140, 96, 30));
    EXPECT_EQ (panel.updateButton.getBounds(), juce::Rectangle<int> (215, 140, 136, 30));
    EXPECT_EQ (panel.closeButton.getButtonText(), "CLOSE");
    EXPECT_EQ (panel.updateButton.getButtonText(), "CHECK FOR UPDATES");
    EXPECT_EQ (panel.updateButton.getComponentID(), "CHECK_UPDATES");
    for (auto* b : {&panel.closeButton, &panel.updateButton})
    {
        EXPECT_TRUE (LookHintKeys::dark.of (*b));
        EXPECT_EQ (b->findColour (juce::TextButton::buttonColourId), juce::Colour (0xFF3A3630));
        EXPECT_EQ (b->findColour (juce::TextButton::textColourOffId), juce::Colour (0xFFD8D2C8));
    }
    EXPECT_TRUE (panel.statusText.isEmpty());
    EXPECT_FALSE (panel.checking || panel.updateAvailable);
    EXPECT_TRUE (panel.isAlwaysOnTop());
    EXPECT_TRUE (panel.getWantsKeyboardFocus());
}

TEST_F (UpdateCheckPanelTest, APressChecksOnceAndEachStatusSetsItsTextAndCaption)
{
    struct Case
    {
        Reply reply;
        juce::String text, caption;
        bool available;
    };
    // "0.9" counts as the latest version. An http url still marks an update available but keeps
    // the check caption, while the https url turns the caption into OPEN WEBSITE.
    const Case cases[] = {
        {Reply::json (R"({"version": "0.9"})"), upToDateText, "CHECK FOR UPDATES", false},
        {Reply::json (R"({"version": "1.1", "url": "https://a.example/d", "notes": "Faster."})"),
         "Version 1.1 is available.  Faster.", "OPEN WEBSITE", true},
        {Reply::json (R"({"version": "1.1", "url": "http://a.example/d"})"), "Version 1.1 is available.",
         "CHECK FOR UPDATES", true},
        {Reply::withStatus (503), unreachableText, "CHECK FOR UPDATES", false},
        {Reply::json ("[]"), unexpectedText, "CHECK FOR UPDATES", false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        serve (c.reply);
        panel.updateAvailable = false; // a kept url would open instead of checking
        const int before = server.requestCount();

        panel.onUpdateButton();
        EXPECT_TRUE (panel.checking);
        EXPECT_EQ (panel.statusText, "Checking for updates...");
        EXPECT_FALSE (panel.updateButton.isEnabled());
        panel.onUpdateButton(); // refused while checking
        ASSERT_TRUE (test_support::dispatchUntil ([this] { return !panel.checking; }, replyWaitMs));

        // Only one request arrives for the two presses.
        EXPECT_EQ (server.requestCount(), before + 1);
        EXPECT_EQ (panel.statusText, c.text);
        EXPECT_EQ (panel.updateButton.getButtonText(), c.caption);
        EXPECT_EQ (panel.updateAvailable, c.available);
        EXPECT_TRUE (panel.updateButton.isEnabled());
    }
    EXPECT_TRUE (launches.calls.isEmpty());
}

TEST_F (UpdateCheckPanelTest, OpenWebsiteHandsTheUrlToTheLauncherAndChangesNothingElse)
{
    // The url reaches the launcher as one argument, exactly as served, $(id) included.
    serve (Reply::json (R"js({"version": "2.0", "url": "https://a.example/get?x=$(id)", "notes": "N"})js"));
    pressAndWait();
    ASSERT_EQ (panel.updateButton.getButtonText(), "OPEN WEBSITE");
    const auto text = panel.statusText;
    const int requests = server.requestCount();

    panel.onUpdateButton();
    ASSERT_EQ (launches.calls.size(), 1);
    EXPECT_EQ (launches.calls[0], juce::StringArray ({"xdg-open", "https://a.example/get?x=$(id)"}));
    EXPECT_EQ (panel.statusText, text);
    EXPECT_FALSE (panel.checking);
    EXPECT_EQ (panel.updateButton.getButtonText(), "OPEN WEBSITE");
    // Pending messages are delivered first, so a check posted by the press would already have
    // reached the server.
    test_support::dispatchPendingMessages();
    EXPECT_EQ (server.requestCount(), requests);
}

TEST_F (UpdateCheckPanelTest, EscapeOrAPressOutsideHidesAndTheResultOfAHiddenCheckIsKept)
{
    // Escape with a modifier, or any other key, is not consumed.
    for (const auto mods : {juce::ModifierKeys::shiftModifier, juce::ModifierKeys::ctrlModifier,
                            juce::ModifierKeys::altModifier})
        EXPECT_FALSE (panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, mods, 0)));
    EXPECT_FALSE (panel.keyPressed (juce::KeyPress ('a')));
    EXPECT_TRUE (panel.isVisible());

    // x = 30 lies inside the box, which starts at x = 20.
    panel.mouseDown (mouseEvent (panel, {30, 100})); // inside the box
    EXPECT_TRUE (panel.isVisible());

    serve (Reply::json (R"({"version": "0.9.0"})"));
    panel.onUpdateButton();
    // Escape hides the panel mid-check. The check still completes, and its text is there when the
    // panel is shown again.
    EXPECT_TRUE (panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (panel.isVisible());
    ASSERT_TRUE (test_support::dispatchUntil ([this] { return !panel.checking; }, replyWaitMs));
    panel.setVisible (true);
    EXPECT_EQ (panel.statusText, upToDateText);

    // x = 19 is one pixel left of the box.
    panel.mouseDown (mouseEvent (panel, {19, 100})); // just left of the box
    EXPECT_FALSE (panel.isVisible());
}

TEST (UpdateHitAreaTest, PaintsNothingAndShowsThePointingHand)
{
    UpdateHitArea area;
    area.setBounds (0, 0, 90, 13);
    const auto image = look_testing::paintComponent (area);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0);
    EXPECT_EQ (area.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}

TEST (UpdateCheckPanelLifetime, DestroyingThePanelDuringAStallReturnsSoon)
{
    LoopbackServer server ([] (const juce::String&) { return Reply::behaving (Reply::Kind::silent); });
    auto panel = std::make_unique<UpdateCheckPanel> (server.url (versionPath), loopbackPolicy (nullptr, 20000));
    panel->onUpdateButton();
    // Waits until the request reaches the server, then sleeps so the worker is inside its wait
    // when the panel dies.
    ASSERT_TRUE (test_support::dispatchUntil ([&server] { return server.requestCount() == 1; }));
    juce::Thread::sleep (100);

    const auto started = juce::Time::getMillisecondCounter();
    panel.reset();
    // Destruction must return within 100 ms even though the server never answers.
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 100u);
    test_support::dispatchPendingMessages();
}

// The product's policy against a name server that never answers (behind the worker's opener, whose
// open and cancel block for seconds): the unreachable text shows at the ten-second deadline, the
// window's thread never waits, and closing the window during a second stalled check returns at once.
TEST (UpdateCheckPanelLifetime, AStalledLookupShowsUnreachableAtTheDeadlineWithoutFreezingTheWindow)
{
    StalledNetwork network (20000, 5000);
    auto panel = std::make_unique<UpdateCheckPanel> (orvane::update::productEndpoint(),
                                                     network.apply (orvane::update::productPolicy()));
    StallMeter meter;

    // (Each wait only expects, so that the stalls are measured to the end whatever fails.)
    const auto pressed = juce::Time::getMillisecondCounterHiRes();
    // meter.time measures how long the press blocks the message thread.
    meter.time ([&panel] { panel->onUpdateButton(); });
    EXPECT_TRUE (panel->checking);
    EXPECT_TRUE (meter.dispatchUntil ([&panel] { return !panel->checking; }, 30000));
    // At the deadline, and before the stalled lookup ends by itself: the deadline ended the check.
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - pressed;
    EXPECT_GE (elapsed, 10000.0);
    EXPECT_LT (elapsed, 20000.0);
    EXPECT_EQ (panel->statusText, unreachableText);
    EXPECT_TRUE (panel->updateButton.isEnabled());

    meter.time ([&panel] { panel->onUpdateButton(); });
    // Waits for the second open, so the panel is destroyed while that check is stalled.
    EXPECT_TRUE (meter.dispatchUntil ([&network] { return network.opened() == 2; }, 2000));
    meter.time ([&panel] { panel.reset(); });
    // The condition never holds, so messages are pumped for the full 500 ms and anything the dying
    // check posted is delivered under the meter.
    meter.dispatchUntil ([] { return false; }, 500);

    // Records the longest stall as a property in the test's output.
    RecordProperty ("longestMessageThreadStallMs", juce::String (meter.longestMs, 1).toStdString());
    EXPECT_LT (meter.longestMs, stallBoundMs);
}

TEST (UpdateCheckPanelLifetime, AWorkerThatCannotStartShowsTheUnreachableText)
{
    auto policy = loopbackPolicy();
    // A starter that reports failure must still end the check, with the unreachable text and the
    // button enabled again.
    policy.startThread = [] (std::function<void()>) { return false; };
    UpdateCheckPanel panel ("http://127.0.0.1:1/x", policy);
    panel.onUpdateButton();
    test_support::dispatchPendingMessages();
    EXPECT_FALSE (panel.checking);
    EXPECT_EQ (panel.statusText, unreachableText);
    EXPECT_TRUE (panel.updateButton.isEnabled());
}

// The four states against committed screenshots. The checking state is held by a worker that is
// never started.
TEST_F (UpdateCheckPanelTest, PaintsItsFourStates)
{
    const auto golden = [] (const char* name)
    { return testing_support::goldenFile (juce::String ("ui/editor/golden/") + name); };
    const auto filter = "UpdateCheckPanelTest.PaintsItsFourStates";
    // The box of the 460 x 206 panel lies at (20, 20): the status line and the two buttons.
    const std::vector<golden_testing::Region> states{{"status line", {40, 110, 380, 28}},
                                                     {"CLOSE and the update button", {109, 140, 242, 30}}};

    golden_testing::expectMatchesGolden (look_testing::paintComponent (panel), golden ("update-idle.png"), filter,
                                         states);

    {
        auto policy = loopbackPolicy();
        // Reports success without running the worker, so the check never ends and the panel stays
        // in its checking state for the image.
        policy.startThread = [] (std::function<void()>) { return true; };
        UpdateCheckPanel held ("http://127.0.0.1:1/x", policy);
        held.setLookAndFeel (&lookAndFeel);
        held.setBounds (panel.getBounds());
        held.onUpdateButton();
        golden_testing::expectMatchesGolden (look_testing::paintComponent (held), golden ("update-checking.png"),
                                             filter, states);
        // Detached before the block ends and destroys the panel.
        held.setLookAndFeel (nullptr);
    }

    serve (Reply::json (R"({"version": "0.9.0"})"));
    pressAndWait();
    golden_testing::expectMatchesGolden (look_testing::paintComponent (panel), golden ("update-latest.png"), filter,
                                         states);

    serve (Reply::json (R"({"version": "1.4.2", "url": "https://a.example/d", "notes": "Four new )"
                        R"(effect types, a faster preset browser and many small fixes across the panels."})"));
    pressAndWait();
    golden_testing::expectMatchesGolden (look_testing::paintComponent (panel), golden ("update-available.png"),
                                         filter, states);
}
} // namespace update_panel_testing
