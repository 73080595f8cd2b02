/*
 * Drives the editor's effect tabs and pages through EditorTestAccess, with a fresh EditorRig per
 * case. A tab drag only reorders the tabs on screen; its release writes layer 0's effect order
 * once and sends exactly one non-parameter report. The tab-order refresh adopts the processor's
 * order except while a drag is in progress. Each page's visible controls sit at fixed x positions
 * that depend on the selected unit and on reverb_mode, and a selection outside 0..6 shows no page.
 */
#include "ui/editor/EditorTestAccess.h"

#include <gtest/gtest.h>

// The effect tabs and pages of the edited layer: tab drags against the processor's effect order,
// the row positions of a page, the shimmer row, selections out of range.

namespace
{
using FxOrder = std::array<int, 7>;
// The order a fresh rig starts with, which the processor must still hold while a drag is under
// way.
constexpr FxOrder kUnitOrder{0, 1, 2, 3, 4, 5, 6};

// Counts the processor's reports of a non-parameter change.
struct NonParameterReports : juce::AudioProcessorListener
{
    int count = 0;
    // Parameter changes are ignored, so only non-parameter reports are counted.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.nonParameterStateChanged)
            ++count;
    }
};

// Maps a tab's x to its slot, with tabs starting at x 39 and 123 pixels apart. For example, x 285
// gives (285 - 39) / 123 = 2, and integer division keeps any x inside a slot on that slot.
int tabSlot (EditorTestAccess& a, int unit)
{
    return (a.fxTab (unit).getX() - 39) / 123;
}
} // namespace

TEST (EditorFxTabs, DragsMoveTheUnitOnScreenAndWriteTheOrderOnRelease)
{
    struct Case
    {
        int unit;
        std::vector<int> drags;
        FxOrder expected;
    };
    // Offsets are pixels from the press point, and the cases agree with the unit landing in the
    // nearest slot: 150 / 123 ≈ 1.22 moves one slot, 190 ≈ 1.54 moves two, 61 stays just under
    // half, and -62 is just past half back. A huge offset stops at either end. Only the last
    // offset of a drag counts.
    const Case cases[] = {
        {0, {150}, {1, 0, 2, 3, 4, 5, 6}},
        {0, {190}, {1, 2, 0, 3, 4, 5, 6}},
        {0, {61}, kUnitOrder},
        {6, {10000}, kUnitOrder},
        {4, {-10000}, {4, 0, 1, 2, 3, 5, 6}},
        {2, {8, 0}, kUnitOrder}, // a drag back to the press point writes the same order again
        {3, {-62}, {0, 1, 3, 2, 4, 5, 6}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.unit);
        EditorRig rig;
        auto& a = rig.access;
        // Selects unit 3 so that the colour check can follow that unit wherever its tab moves.
        a.selectFxTab (3);
        NonParameterReports reports;
        rig.processor.addListener (&reports);

        for (int dx : c.drags)
            a.fxTab (c.unit).onDrag (dx);
        EXPECT_EQ (rig.processor.getLayerFxOrder (0), kUnitOrder); // nothing written during the drag
        EXPECT_EQ (a.fxTabOrderShown(), c.expected);
        EXPECT_EQ (reports.count, 0);

        a.fxTab (c.unit).onDragEnd();
        EXPECT_EQ (rig.processor.getLayerFxOrder (0), c.expected);
        // Each release reports once, even when the order it writes is unchanged.
        EXPECT_EQ (reports.count, 1);
        // Every tab sits in the slot its unit holds in the expected order.
        for (int slot = 0; slot < 7; ++slot)
            EXPECT_EQ (tabSlot (a, c.expected[(size_t)slot]), slot);

        // The selection stays with unit 3, coloured wherever it went; nothing else is lit.
        EXPECT_EQ (a.selectedFxTab(), 3);
        for (int k = 0; k < 7; ++k)
            EXPECT_EQ (a.fxTab (k).findColour (juce::TextButton::buttonColourId),
                       juce::Colour (k == 3 ? 0xFF4F3E1Cu : 0xFF302C28u));
        // The listener is removed because it is destroyed before the rig's processor.
        rig.processor.removeListener (&reports);
    }
}

TEST (EditorFxTabs, ClickSelectsAndTheTickFollowsAnOrderChangedElsewhere)
{
    EditorRig rig;
    auto& a = rig.access;
    a.fxTab (5).onClick();
    EXPECT_EQ (a.selectedFxTab(), 5);

    const FxOrder reversed{6, 5, 4, 3, 2, 1, 0};
    rig.processor.setLayerFxOrder (0, reversed);
    // With unit 1 held mid-drag, the refresh must not take over the reversed order.
    a.fxTab (1).onDrag (200); // during a drag the tick leaves the tabs alone
    a.refreshFxTabOrder();
    EXPECT_NE (a.fxTabOrderShown(), reversed);
    // This release writes the dragged order, so reversed is stored again before the next refresh.
    a.fxTab (1).onDragEnd();

    rig.processor.setLayerFxOrder (0, reversed);
    a.refreshFxTabOrder();
    EXPECT_EQ (a.fxTabOrderShown(), reversed);
    // Unit 0 comes last in the reversed order, so its tab is in slot 6.
    EXPECT_EQ (tabSlot (a, 0), 6);
}

TEST (EditorFxPages, RowsSitInTheirPlacesAndTheShimmerRowFollowsTheMode)
{
    EditorRig rig;
    auto& a = rig.access;

    // A page never selected has no area yet.
    for (auto* c : a.fxPage (4))
        EXPECT_TRUE (c->getBounds().isEmpty());

    // Takes a plain mode value, converts it to the normalised range and refreshes the shimmer row
    // at once instead of waiting for a tick.
    const auto setReverbMode = [&] (float mode)
    {
        auto& p = rig.parameter ("reverb_mode");
        p.setValueNotifyingHost (p.convertTo0to1 (mode));
        a.refreshShimmerRow();
    };
    const auto xs = [&] (int unit)
    {
        std::vector<int> result;
        for (auto* c : a.fxPage (unit))
            if (c->isVisible())
                result.push_back (c->getX());
        return result;
    };

    struct Case
    {
        int unit;
        float reverbMode;
        std::vector<int> visibleX; // ON toggle first
    };
    // Unit 6 in mode 5 shows two more controls than in mode 0, and from the fifth control on
    // everything shifts right by 22 pixels (265 becomes 287). Modes 0 and 1 lay unit 6 out alike.
    const Case cases[] = {
        {5, 0.0f, {39, 81, 157, 211, 265, 319, 373, 427, 481, 535, 589, 643, 703, 779}},
        {6, 0.0f, {39, 81, 157, 211, 265, 319, 373, 427, 481, 535, 589, 643, 697, 751}},
        {6, 5.0f, {39, 81, 157, 211, 287, 341, 395, 449, 503, 557, 611, 665, 719, 773, 827, 881}},
        {6, 1.0f, {39, 81, 157, 211, 265, 319, 373, 427, 481, 535, 589, 643, 697, 751}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.unit) + " mode " + juce::String (c.reverbMode));
        // The tab is selected before the mode is set, so the page already has its area when the
        // shimmer row is refreshed.
        a.selectFxTab (c.unit);
        setReverbMode (c.reverbMode);
        EXPECT_EQ (xs (c.unit), c.visibleX);
        for (int other = 0; other < 7; ++other)
        {
            if (other != c.unit)
            {
                for (auto* comp : a.fxPage (other))
                    EXPECT_FALSE (comp->isVisible());
            }
        }
    }
}

TEST (EditorFxPages, ASelectionOutOfRangeShowsNoPageAndLightsNoTab)
{
    EditorRig rig;
    auto& a = rig.access;
    // The values lie above, below and just past the last unit; the selection keeps each one as
    // given, unclamped.
    for (int unit : {9, -1, 7})
    {
        a.selectFxTab (unit);
        EXPECT_EQ (a.selectedFxTab(), unit);
        for (int k = 0; k < 7; ++k)
        {
            EXPECT_EQ (a.fxTab (k).findColour (juce::TextButton::buttonColourId), juce::Colour (0xFF302C28));
            for (auto* c : a.fxPage (k))
                EXPECT_FALSE (c->isVisible());
        }
        // Runs with the out-of-range selection as well.
        a.refreshShimmerRow();
    }
    // An out-of-range unit has an empty page list.
    EXPECT_TRUE (a.fxPage (9).empty());
}
