/*
 * Tests the mixer's effect list by calling its mouse handlers directly and then reading the list's
 * fields and the processor. makeList builds a list for one chain, with 0 to 3 naming a layer and
 * -1 the master, and gives it seven rows of 26 pixels. A press picks a row and the unit shown
 * there. A drag reorders only the list's own copy of the order. The release then either stores
 * that order in the processor, which reports it once, or, when the movement stayed under the
 * threshold, counts as a click that flips the unit's on switch. The fixture's report counter sees
 * the stored orders, and the base fixture's gesture counter sees the switches.
 */
#include "ui/controls/panels/LayerMixerPanel.h"

#include "processor/OrvaneProcessor.h"
#include "ui/controls/ControlsTestSupport.h"
#include "ui/controls/panels/LayerMixerTestSupport.h"

#include <gtest/gtest.h>

// The mixer's effect list: row picking, the drag with its threshold and rounding, the commit of
// the order, clicks and double clicks as gestures, and the master chain's word.

namespace
{
using Order = PackedFxOrder::Order;
using controls_testing::mouseEvent;

class LayerMixerFxListTest : public controls_testing::ProcessorTest
{
protected:
    // Registered for the fixture's whole life and removed in the destructor, so the processor
    // drops its pointer to the counter before the counter is destroyed.
    LayerMixerFxListTest() { processor.addListener (&reports); }
    ~LayerMixerFxListTest() override { processor.removeListener (&reports); }

    // A list as the mixer sizes it.
    std::unique_ptr<LayerMixerPanel::FxList> makeList (int layer)
    {
        auto list = std::make_unique<LayerMixerPanel::FxList> (processor, layer);
        // 182 pixels is seven rows of 26, one row per unit. These are the bounds the panel gives
        // its master list.
        list->setBounds (0, 0, 138, 182);
        return list;
    }

    // Press at (40, pressY), drag events at each offset in turn, release at the last one.
    static void pressDragRelease (LayerMixerPanel::FxList& list, float pressY, std::initializer_list<float> offsets)
    {
        // Only y decides the row. x = 40 just keeps the point inside the 138-pixel width.
        const juce::Point<float> pressAt (40.0f, pressY);
        list.mouseDown (mouseEvent (list, pressAt));
        auto at = pressAt;
        for (float dy : offsets)
        {
            at = pressAt.translated (0.0f, dy);
            // Each drag event gets both the press point and the current point, so every offset is
            // measured from the press, not from the previous step.
            list.mouseDrag (controls_testing::dragEvent (list, pressAt, at));
        }
        // The release is delivered at the last drag point. With an empty offset list it would fall
        // on the press point itself.
        list.mouseUp (controls_testing::dragEvent (list, pressAt, at));
    }

    // Compares the parameter's getValue with the midpoint, so any value above half counts as on.
    bool isOn (const juce::String& id) { return parameter (id).getValue() > 0.5f; }

    mixer_testing::HostReportCounter reports;
};

// The middle of row index 2: 2 * 26 + 13 = 65. The drag offsets in the tests start from there.
constexpr float rowTwoCentre = 2 * 26 + 13;
} // namespace

TEST_F (LayerMixerFxListTest, PressPicksTheRowAndItsUnitInTheCurrentOrder)
{
    // A reversed order puts unit 6 - r on row r, so a mix-up between pressRow and pressUnit would
    // show.
    processor.setLayerFxOrder (0, {6, 5, 4, 3, 2, 1, 0});
    auto list = makeList (0);

    // y = 25 is the last pixel of row 0 and y = 26 the first of row 1. y = 181 is the last pixel
    // in bounds and gives row 6 (181 / 26 = 6.96). Presses above or below the list clamp to rows 0
    // and 6.
    const struct
    {
        float y;
        int row;
    } cases[] = {{25.0f, 0}, {26.0f, 1}, {181.0f, 6}, {-3.0f, 0}, {400.0f, 6}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.y);
        list->mouseDown (mouseEvent (*list, {40.0f, c.y}));
        EXPECT_EQ (list->pressRow, c.row);
        EXPECT_EQ (list->pressUnit, 6 - c.row);
        EXPECT_FALSE (list->dragging);
    }
}

TEST_F (LayerMixerFxListTest, DragsMoveByRoundedRowsOrClick)
{
    // The press lands on row 2, which holds unit 2 in the identity order. The offset in rows is
    // rounded half to even: 13 / 26 = 0.5 gives 0, 14 / 26 gives 1, and 39 / 26 = 1.5 gives 2. The
    // target row is clamped to 0..6. An offset of 6 stays under the drag threshold, but 13 already
    // counts as a drag, even though it moves nothing.
    const struct
    {
        float dy;
        Order order;
        bool switched; // the release was a click
    } cases[] = {
        {6.0f, {0, 1, 2, 3, 4, 5, 6}, true},     // below the threshold
        {-6.0f, {0, 1, 2, 3, 4, 5, 6}, true},    //
        {13.0f, {0, 1, 2, 3, 4, 5, 6}, false},   // half a row rounds to even: 0
        {14.0f, {0, 1, 3, 2, 4, 5, 6}, false},   // one row
        {39.0f, {0, 1, 3, 4, 2, 5, 6}, false},   // one and a half rows round to two
        {-26.0f, {0, 2, 1, 3, 4, 5, 6}, false},  //
        {-400.0f, {2, 0, 1, 3, 4, 5, 6}, false}, // far above: the first place
        {400.0f, {0, 1, 3, 4, 5, 6, 2}, false},  // far below: the last place
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.dy);
        // Each case stores an order on layer 1, so both the order and the switch are reset before
        // the next case.
        processor.setLayerFxOrder (1, PackedFxOrder::identity());
        setPlainValue ("l2_dist_on", 0.0f);
        // The report count grows across cases, so only the difference is checked.
        const int reportsBefore = reports.nonParameterReports;
        auto list = makeList (1);

        pressDragRelease (*list, rowTwoCentre, {c.dy});

        EXPECT_EQ (processor.getLayerFxOrder (1), c.order);
        EXPECT_EQ (isOn ("l2_dist_on"), c.switched);
        // A drag stores and reports once even when it rounds to zero rows, as in the 13-pixel
        // case. A click adds no report beyond the parameter change.
        EXPECT_EQ (reports.nonParameterReports - reportsBefore, c.switched ? 0 : 1);
        EXPECT_FALSE (list->dragging);
    }
}

TEST_F (LayerMixerFxListTest, OrderFollowsTheDragAndCommitsOnceAtTheRelease)
{
    auto list = makeList (0);
    const juce::Point<float> pressAt (40.0f, rowTwoCentre);
    list->mouseDown (mouseEvent (*list, pressAt));

    // 78 pixels is three rows, so unit 2 moves from row 2 to row 5.
    list->mouseDrag (controls_testing::dragEvent (*list, pressAt, pressAt.translated (0, 78)));
    EXPECT_TRUE (list->dragging);
    EXPECT_EQ (list->order, (Order{0, 1, 3, 4, 5, 2, 6}));
    // While the drag runs, only the list's own order changes.
    EXPECT_EQ (processor.getLayerFxOrder (0), PackedFxOrder::identity()) << "nothing stored before the release";

    list->mouseUp (controls_testing::dragEvent (*list, pressAt, pressAt.translated (0, 78)));
    EXPECT_EQ (processor.getLayerFxOrder (0), (Order{0, 1, 3, 4, 5, 2, 6}));
    EXPECT_EQ (reports.nonParameterReports, 1);

    // Back where it began: the unchanged order is committed and reported all the same.
    processor.setLayerFxOrder (0, PackedFxOrder::identity());
    // The last offset is 0, so the release rounds to zero rows. Because a drag did start, the
    // order is still stored.
    pressDragRelease (*list, rowTwoCentre, {78.0f, 30.0f, 0.0f});
    EXPECT_EQ (processor.getLayerFxOrder (0), PackedFxOrder::identity());
    // The total of 3 counts the commit before, the report from restoring the identity order, and
    // this second commit.
    EXPECT_EQ (reports.nonParameterReports, 3);
    EXPECT_EQ (gestures.totalBegins(), 0) << "a drag switches nothing";
}

TEST_F (LayerMixerFxListTest, ClickReleasedOutsideSwitchesNothing)
{
    auto list = makeList (0);
    const juce::Point<float> pressAt (40.0f, 10.0f);
    list->mouseDown (mouseEvent (*list, pressAt));
    // The fifth argument keeps the press point as the event's down position while the release
    // lands at x = -4, outside the list. A press on row 0 would otherwise switch unit 0, whose
    // switch is eq_on.
    list->mouseUp (mouseEvent (*list, {-4.0f, 14.0f}, juce::ModifierKeys::leftButtonModifier, 1, pressAt));

    EXPECT_FALSE (isOn ("eq_on"));
    EXPECT_EQ (gestures.totalBegins(), 0);
}

TEST_F (LayerMixerFxListTest, DoubleClickSwitchesThreeTimesAndOpensThePage)
{
    // Running from both starting states shows that three flips give the opposite value either way.
    for (const bool wasOn : {true, false})
    {
        SCOPED_TRACE (wasOn);
        auto list = makeList (0);
        setPlainValue ("chorus_on", wasOn ? 1.0f : 0.0f);
        // Counted after setPlainValue, so the differences hold only the list's own gestures.
        const int beginsBefore = gestures.beginsOf (&parameter ("chorus_on"));
        const int endsBefore = gestures.endsOf (&parameter ("chorus_on"));
        std::vector<std::pair<int, int>> opened;
        list->onOpen = [&] (int layer, int unit) { opened.emplace_back (layer, unit); };

        // The framework's order: press, release, press, release, then the double click.
        const juce::Point<float> at (40.0f, 3 * 26 + 10);
        const auto mods = juce::ModifierKeys::leftButtonModifier;
        list->mouseDown (mouseEvent (*list, at, mods, 1));
        list->mouseUp (mouseEvent (*list, at, mods, 1));
        list->mouseDown (mouseEvent (*list, at, mods, 2));
        list->mouseUp (mouseEvent (*list, at, mods, 2));
        list->mouseDoubleClick (mouseEvent (*list, at, mods, 2));

        EXPECT_EQ (isOn ("chorus_on"), !wasOn);
        EXPECT_EQ (gestures.beginsOf (&parameter ("chorus_on")) - beginsBefore, 3);
        EXPECT_EQ (gestures.endsOf (&parameter ("chorus_on")) - endsBefore, 3);
        EXPECT_EQ (opened, (std::vector<std::pair<int, int>>{{0, 3}}));
    }
}

TEST_F (LayerMixerFxListTest, EachChainUsesItsOwnSwitchesAndOrderWord)
{
    // Puts unit 6 on row 0 and shifts the rest down one row.
    const Order stored{6, 0, 1, 2, 3, 4, 5};
    const struct
    {
        int layer;
        const char* reverbSwitch;
    } cases[] = {{-1, "m_reverb_on"}, {2, "l3_reverb_on"}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.layer);
        // Every chain starts from its default so that a write to the wrong word would show. The
        // checks at the end read the master's default word back as the identity order.
        processor.masterFxOrder.store (PackedFxOrder::defaultOrder);
        for (int layer = 0; layer < 4; ++layer)
            processor.setLayerFxOrder (layer, PackedFxOrder::identity());

        if (c.layer < 0)
            processor.masterFxOrder.store (PackedFxOrder::encode (stored));
        else
            processor.setLayerFxOrder (c.layer, stored);

        auto list = makeList (c.layer);
        // onParams is indexed by unit. The master list takes the m_ switch, and layer index 2
        // takes the l3_ switch.
        EXPECT_EQ (list->onParams[6], &parameter (c.reverbSwitch));

        // Row 0 holds the reverb: a click switches the chain's own reverb.
        list->mouseDown (mouseEvent (*list, {40.0f, 10.0f}));
        list->mouseUp (mouseEvent (*list, {40.0f, 10.0f}));
        // The reverb starts off in every case, so a single click must leave it on.
        EXPECT_EQ (list->pressUnit, 6);
        EXPECT_TRUE (isOn (c.reverbSwitch));

        // Moving it one row down writes this chain's word only.
        const int reportsBefore = reports.nonParameterReports;
        // Moves the reverb from row 0 to row 1, giving the order in moved.
        pressDragRelease (*list, 10.0f, {26.0f});
        const Order moved{0, 6, 1, 2, 3, 4, 5};
        const auto master = processor.getMasterFxOrder();
        EXPECT_EQ (c.layer < 0 ? master : processor.getLayerFxOrder (c.layer), moved);
        EXPECT_EQ (reports.nonParameterReports - reportsBefore, 1);
        for (int layer = 0; layer < 4; ++layer)
        {
            if (layer != c.layer)
            {
                EXPECT_EQ (processor.getLayerFxOrder (layer), PackedFxOrder::identity());
            }
        }
        if (c.layer >= 0)
        {
            EXPECT_EQ (master, PackedFxOrder::identity());
        }
    }
}

TEST_F (LayerMixerFxListTest, InvalidStoredWordShowsTheDefaultUntilTheFirstDragReplacesIt)
{
    // The stored word does not decode to a valid order.
    processor.masterFxOrder.store (0x1FFFFFu); // every field 7
    auto list = makeList (-1);
    // currentOrder falls back to the identity order for the invalid word. The word itself stays in
    // place until the first release.
    EXPECT_EQ (list->currentOrder(), PackedFxOrder::identity());

    // The press on row 0 lands on unit 0 of the identity order shown. One row down gives {1, 0, 2,
    // ...}, which is written as a valid word.
    pressDragRelease (*list, 10.0f, {26.0f});
    EXPECT_TRUE (PackedFxOrder::isValid (processor.masterFxOrder.load()));
    EXPECT_EQ (processor.getMasterFxOrder(), (Order{1, 0, 2, 3, 4, 5, 6}));
    EXPECT_EQ (reports.nonParameterReports, 1);
}

TEST_F (LayerMixerFxListTest, DraggedRowCarriesTheAmberOutlineOnlyWhileDragging)
{
    auto list = makeList (0);
    // Paints the whole list into a fresh transparent 138 by 182 image and samples x = 70 two
    // pixels below the top of the given row.
    const auto amberOutlineAt = [&] (int row)
    {
        juce::Image image (juce::Image::ARGB, 138, 182, true);
        juce::Graphics g (image);
        list->paint (g);
        // The outline's top edge, mid-row: bright only in amber (the plain outlines are dark).
        return image.getPixelAt (70, 26 * row + 2).getRed() > 120;
    };

    const juce::Point<float> pressAt (40.0f, rowTwoCentre);
    list->mouseDown (mouseEvent (*list, pressAt));
    // 52 pixels is two rows, so the dragged unit is shown on row 4. The outline follows it there
    // and leaves row 2, where the press began.
    list->mouseDrag (controls_testing::dragEvent (*list, pressAt, pressAt.translated (0, 52)));
    ASSERT_TRUE (list->dragging);
    EXPECT_TRUE (amberOutlineAt (4));
    EXPECT_FALSE (amberOutlineAt (2));

    list->mouseUp (controls_testing::dragEvent (*list, pressAt, pressAt.translated (0, 52)));
    EXPECT_FALSE (amberOutlineAt (4));
}
