/*
 * Tests a box that shows one integer step of a parameter, which can be picked from a popup menu or
 * stepped with the mouse wheel. makeBox builds each box on the processor's state over a range from
 * lo to hi, with an optional prefix and labels. The tests cover the shown text, the menu items and
 * their ticks, the handler that applies a menu result, where the menu is placed, how the wheel
 * accumulator turns deltas into steps, rebinding to another parameter, the drawn arrow, and a
 * missing parameter. Each write is expected to be one gesture and one undo step.
 */
#include "ui/controls/selectors/StepPickerBox.h"

#include "support/PendingMessages.h"
#include "ui/controls/ControlsTestSupport.h"
#include "ui/controls/look/LookTestSupport.h"

#include <gtest/gtest.h>

using namespace controls_testing;
using test_support::dispatchPendingMessages;

namespace
{
// An empty list, so a case can point at it when it needs numbers with no labels.
const juce::StringArray noLabels;

class StepPickerBoxTest : public ProcessorTest
{
protected:
    // Every box is made 80 by 20 pixels, and the menu placement test relies on that width.
    std::unique_ptr<StepPickerBox> makeBox (const juce::String& id, int lo, int hi,
                                            const juce::String& prefix = {},
                                            const juce::StringArray& labels = {}, bool dark = true)
    {
        auto box = std::make_unique<StepPickerBox> (processor.apvts, id, lo, hi, prefix, labels, dark, true,
                                                    nullptr);
        box->setSize (80, 20);
        return box;
    }
};

struct MenuItem
{
    int id;
    juce::String text;
    bool ticked;
};

// Flattens the menu into id, text and tick so the tests can compare plain values.
std::vector<MenuItem> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<MenuItem> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.push_back ({it.getItem().itemID, it.getItem().text, it.getItem().isTicked});
    return items;
}
} // namespace

TEST_F (StepPickerBoxTest, DisplayPutsThePrefixBeforeTheLabelOrNumber)
{
    const juce::StringArray sixteen{"1/1", "1/2", "1/4", "1/8", "1/16", "1/32", "a", "b",
                                    "c",   "d",   "e",   "f",   "g",    "h",    "i", "j"};
    struct Case
    {
        int lo;
        juce::String prefix;
        const juce::StringArray* labels;
        int value;
        const char* shown;
    };
    // A label is chosen by value minus lo. In the last case, lo 2 and value 3 give index 1, which
    // is "1/2". A value outside the labels, such as 20 or -1, is shown as a number, and the prefix
    // is joined to the text by a space.
    const Case cases[] = {
        {1, "OCT", &noLabels, 2, "OCT 2"}, {1, "OCT", &noLabels, 4, "OCT 4"}, {0, "", &sixteen, 1, "1/2"},
        {0, "", &sixteen, 15, "j"},        {0, "", &sixteen, 20, "20"}, // beyond the labels
        {0, "", &sixteen, -1, "-1"},       {2, "X", &sixteen, 3, "X 1/2"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.shown);
        // Only lo, prefix and labels change from case to case, and the upper bound of 30 covers
        // every value tested.
        auto box = makeBox ("arp_octaves", c.lo, 30, c.prefix, *c.labels);
        EXPECT_EQ (box->displayFor (c.value), c.shown);
    }
}

TEST_F (StepPickerBoxTest, MenuListsEveryValueWithoutPrefixAndTicksTheCurrent)
{
    auto box = makeBox ("arp_octaves", 1, 4, "OCT");
    setPlainValue ("arp_octaves", 3.0f);

    // The prefix is not shown in the menu. Items 1 to 4 hold the values 1 to 4, and only the
    // current value 3 is ticked.
    const auto items = itemsOf (box->makePickerMenu());
    ASSERT_EQ (items.size(), 4u);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (items[(size_t)i].id, i + 1);
        EXPECT_EQ (items[(size_t)i].text, juce::String (i + 1));
        EXPECT_EQ (items[(size_t)i].ticked, i + 1 == 3);
    }

    // With no value set, noise_type is expected at 0, so the first label is ticked.
    auto labelled = makeBox ("noise_type", 0, 1, {}, {"WHITE", "PINK"}, false);
    const auto labelledItems = itemsOf (labelled->makePickerMenu());
    ASSERT_EQ (labelledItems.size(), 2u);
    EXPECT_EQ (labelledItems[1].text, "PINK");
    EXPECT_TRUE (labelledItems[0].ticked);
}

TEST_F (StepPickerBoxTest, MenuResultIsOneGestureAndNothingOnceTheBoxIsGone)
{
    auto box = makeBox ("arp_octaves", 1, 4, "OCT");
    auto& octaves = parameter ("arp_octaves");

    // The handler is kept apart from the box so it can still be called after the box is destroyed
    // further down.
    auto handler = box->makeMenuResultHandler();
    handler (0); // dismissed
    handler (1); // the ticked item: value 1 already
    EXPECT_EQ (gestures.totalBegins(), 0);

    const auto stepsBefore = processor.undoHistory.undoStack.size();
    // A real change writes the value once, with one gesture pair and one undo step that holds a
    // single change.
    handler (3);
    EXPECT_EQ (plainValue ("arp_octaves"), 3.0f);
    EXPECT_EQ (gestures.beginsOf (&octaves), 1);
    EXPECT_EQ (gestures.endsOf (&octaves), 1);
    ASSERT_EQ (processor.undoHistory.undoStack.size(), stepsBefore + 1) << "one choice, one undo step";
    EXPECT_EQ (processor.undoHistory.undoStack.back().changes.size(), 1u);

    // Once the box is gone, the handler's result 4 must change nothing, so the value stays 3 and
    // the total begins stay 1.
    box.reset();
    handler (4);
    EXPECT_EQ (plainValue ("arp_octaves"), 3.0f);
    EXPECT_EQ (gestures.totalBegins(), 1);

    // On a range that starts at 0 the first item is the value 0.
    setPlainValue ("noise_type", 1.0f);
    auto noise = makeBox ("noise_type", 0, 1, {}, {"White", "Pink"});
    ASSERT_EQ (itemsOf (noise->makePickerMenu())[0].text, "White");
    // The id is read from the menu rather than written as 0, because a menu result of 0 means the
    // menu was dismissed.
    noise->makeMenuResultHandler() (itemsOf (noise->makePickerMenu())[0].id);
    EXPECT_EQ (plainValue ("noise_type"), 0.0f);
}

TEST_F (StepPickerBoxTest, ShownMenuOutlivingItsBoxAppliesNothing)
{
    ASSERT_TRUE (haveDisplay());
    juce::Component window;
    window.setBounds (200, 200, 200, 100);
    auto box = makeBox ("arp_octaves", 1, 4, "OCT");
    box->setTopLeftPosition (20, 40);
    window.addAndMakeVisible (*box);
    window.addToDesktop (0);
    window.setVisible (true);

    const auto options = box->makePickerMenuOptions();
    // The window sits at 200,200 and the box at 20,40 inside it, so the box's top is at screen y
    // 240. The target area is one pixel tall at y 239, and it is as wide as the box.
    EXPECT_EQ (options.getTargetScreenArea(), juce::Rectangle<int> (220, 239, 80, 1)) << "just above the box";
    EXPECT_EQ (options.getMinimumWidth(), 80);
    EXPECT_EQ (options.getPreferredPopupDirection(), juce::PopupMenu::Options::PopupDirection::upwards);

    // The menu is shown and the box is destroyed while it is still open. Dismissing it afterwards
    // must apply nothing.
    box->showPickerMenu();
    dispatchPendingMessages();
    box.reset();
    dispatchPendingMessages();
    juce::PopupMenu::dismissAllActiveMenus();
    dispatchPendingMessages();

    EXPECT_EQ (plainValue ("arp_octaves"), 1.0f);
    EXPECT_EQ (gestures.totalBegins(), 0);
}

TEST_F (StepPickerBoxTest, WheelStepsAfterTwoTenthsAndDropsMovementAtTheEnds)
{
    struct Step
    {
        float delta;
        float value;     // after the event
        float remainder; // accumulator after the event
    };
    struct Case
    {
        const char* name;
        float start;
        std::vector<Step> steps;
    };
    // Steps come every 0.2 of accumulated delta. For example, 0.1 and 0.1 make 0.2, which gives
    // one step and leaves 0. A change of direction starts the accumulator over, so 0.1 and then
    // -0.1 leave -0.1, and a further -0.15 makes -0.25, which gives one step down and leaves
    // -0.05. A single 0.45 gives two steps and leaves 0.05. At an end of the range, a step that
    // cannot be taken clears the accumulator.
    const Case cases[] = {
        {"three tenths up", 2.0f, {{0.1f, 2.0f, 0.1f}, {0.1f, 3.0f, 0.0f}, {0.1f, 3.0f, 0.1f}}},
        {"change of direction", 2.0f, {{0.1f, 2.0f, 0.1f}, {-0.1f, 2.0f, -0.1f}, {-0.15f, 1.0f, -0.05f}}},
        {"two steps at once", 1.0f, {{0.45f, 3.0f, 0.05f}}},
        {"top of the range", 4.0f, {{0.15f, 4.0f, 0.15f}, {0.15f, 4.0f, 0.0f}}},
        {"bottom of the range", 1.0f, {{-0.5f, 1.0f, 0.0f}}},
        {"no vertical movement", 2.0f, {{0.0f, 2.0f, 0.0f}}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setPlainValue ("arp_octaves", c.start);
        auto box = makeBox ("arp_octaves", 1, 4, "OCT");
        const int beginsBefore = gestures.totalBegins();
        int expectedWrites = 0;
        float last = c.start;

        for (const auto& s : c.steps)
        {
            juce::MouseWheelDetails wheel{};
            wheel.deltaY = s.delta;
            box->mouseWheelMove (mouseEvent (*box, {5, 5}), wheel);
            EXPECT_EQ (plainValue ("arp_octaves"), s.value);
            EXPECT_NEAR (box->getWheelAccumulator(), s.remainder, 1e-6f);
            // Each unit the value moves is expected to be its own gesture, so a jump of two is two
            // gestures.
            expectedWrites += (int)std::abs (s.value - last);
            last = s.value;
        }
        EXPECT_EQ (gestures.totalBegins() - beginsBefore, expectedWrites) << "one gesture per step";
    }
}

TEST_F (StepPickerBoxTest, RebindingFollowsTheNewParameterOnly)
{
    auto box = makeBox ("arp_octaves", 1, 4, "OCT");
    // After rebinding, reads and writes use l3_arp_octaves. Value 4 ticks the fourth item, and a
    // -0.2 wheel moves it to 3, while arp_octaves keeps its 1.
    box->setParamId ("l3_arp_octaves");
    setPlainValue ("l3_arp_octaves", 4.0f);
    EXPECT_TRUE (itemsOf (box->makePickerMenu())[3].ticked);
    juce::MouseWheelDetails wheel{};
    wheel.deltaY = -0.2f;
    box->mouseWheelMove (mouseEvent (*box, {5, 5}), wheel);
    EXPECT_EQ (plainValue ("l3_arp_octaves"), 3.0f);
    EXPECT_EQ (plainValue ("arp_octaves"), 1.0f);
}

TEST_F (StepPickerBoxTest, ArrowOnlyFromFiftySixPixels)
{
    // The arrow sits in the last 11 pixels; without it the text is centred in the whole box.
    auto arrowPixels = [this] (int width)
    {
        auto box = makeBox ("arp_octaves", 1, 4, "", {"-"}); // a short label keeps the text off the edge
        box->setSize (width, 20);
        const auto image = look_testing::paintComponent (*box);
        int count = 0;
        // Counts bright pixels in a strip 2 to 8 pixels in from the right edge, where the arrow is
        // drawn.
        for (int y = 4; y < 16; ++y)
            for (int x = width - 8; x < width - 2; ++x)
                if (image.getPixelAt (x, y).getBrightness() > 0.6f)
                    ++count;
        return count;
    };
    // At 55 pixels that strip stays dark, and from 56 pixels the arrow appears in it.
    EXPECT_EQ (arrowPixels (55), 0);
    EXPECT_GT (arrowPixels (56), 4);
}

TEST_F (StepPickerBoxTest, MissingParameterShowsTheLowestValueAndWritesNothing)
{
    auto box = makeBox ("no_such_param", 1, 4, "OCT");
    // With no parameter the box behaves as if it held the lowest value. Menu results and the wheel
    // write nothing, and the box still paints.
    EXPECT_EQ (itemsOf (box->makePickerMenu())[0].ticked, true);
    box->makeMenuResultHandler() (3);
    juce::MouseWheelDetails wheel{};
    wheel.deltaY = 1.0f;
    box->mouseWheelMove (mouseEvent (*box, {5, 5}), wheel);
    EXPECT_EQ (gestures.totalBegins(), 0);
    EXPECT_FALSE (look_testing::isBlank (look_testing::paintComponent (*box)));
}
