#include "ui/editor/OrvaneEditor.h"

#include "effects/FxUnitNames.h"
#include "ui/controls/ControlsTestSupport.h"

#include <gtest/gtest.h>

using namespace controls_testing;

namespace
{
struct DragResult
{
    std::vector<int> drags;
    int dragEnds = 0, clicks = 0;
};

// A tab on its parent, judged without the real pointer: a press counts as over the tab while its
// position lies within the tab's bounds. Every path starts at the same press point.
class TabRig
{
public:
    static constexpr float pressX = 150.0f, pressY = 50.0f;

    TabRig()
    {
        parent.setBounds (50, 50, 900, 100);
        tab.setButtonText (fxUnitName (FxUnitId::CHORUS));
        tab.setBounds (100, 40, 121, 20);
        parent.addAndMakeVisible (tab);
        tab.pressIsOver = [this] (const juce::MouseEvent& e)
        { return tab.getLocalBounds().toFloat().contains (e.position); };
    }

    // One press at the press point, drags along the path (parent coordinates) and the release at
    // its last point. Events reach the tab in its coordinates at the time of each event, as the
    // framework builds them; onDrag may move the tab.
    DragResult run (const std::vector<juce::Point<float>>& path, bool ownerMovesTab = false)
    {
        tab.setTopLeftPosition (100, 40);
        DragResult result;
        tab.onDrag = [&] (int dx)
        {
            result.drags.push_back (dx);
            if (ownerMovesTab)
                tab.setTopLeftPosition (100 + dx, 40);
        };
        tab.onDragEnd = [&] { ++result.dragEnds; };
        tab.onClick = [&] { ++result.clicks; };

        const juce::Point<float> press (pressX, pressY);
        auto eventAt = [&] (juce::Point<float> inParent, bool dragged)
        {
            return mouseEvent (tab, tab.getLocalPoint (&parent, inParent),
                               juce::ModifierKeys::leftButtonModifier, 1, tab.getLocalPoint (&parent, press),
                               dragged);
        };

        tab.mouseDown (eventAt (press, false));
        EXPECT_FALSE (tab.dragging);
        for (const auto& point : path)
            tab.mouseDrag (eventAt (point, true));
        tab.mouseUp (eventAt (path.empty() ? press : path.back(), !path.empty()));

        EXPECT_FALSE (tab.dragging);
        if (!result.drags.empty())
        {
            EXPECT_EQ (tab.getState(), juce::Button::buttonNormal) << "put back after a drag";
        }
        EXPECT_NE (tab.getState(), juce::Button::buttonDown);
        return result;
    }

    juce::Component parent;
    OrvaneEditor::DraggableFxTab tab;
};
} // namespace

TEST (DraggableFxTabTest, EightPixelsSidewaysMakeADragThatNeverClicks)
{
    struct Case
    {
        const char* name;
        std::vector<juce::Point<float>> path;
        std::vector<int> drags;
        int dragEnds, clicks;
    };
    const Case cases[] = {
        {"7 px right", {{157, 50}}, {}, 0, 1},
        {"7 px left", {{143, 50}}, {}, 0, 1},
        {"8 px right", {{158, 50}}, {8}, 1, 0},
        {"8 px left", {{142, 50}}, {-8}, 1, 0},
        {"then back under the threshold", {{160, 50}, {153, 50}}, {10, 3}, 1, 0},
        {"vertical travel", {{151, 44}, {152, 55}}, {}, 0, 1},
        {"7.4 px rounds down", {{157.4f, 50}}, {}, 0, 1},
        {"released below the tab", {{151, 70}}, {}, 0, 0},
        {"off the tab and back", {{151, 70}, {152, 50}}, {}, 0, 1},
    };

    TabRig rig;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto r = rig.run (c.path);
        EXPECT_EQ (r.drags, c.drags);
        EXPECT_EQ (r.dragEnds, c.dragEnds);
        EXPECT_EQ (r.clicks, c.clicks);
    }
}

TEST (DraggableFxTabTest, DistanceIsFromThePressEvenWhenTheOwnerMovesTheTab)
{
    TabRig rig;
    const auto r = rig.run ({{160, 50}, {175, 50}, {130, 50}}, true);
    EXPECT_EQ (r.drags, (std::vector<int>{10, 25, -20}));
    EXPECT_EQ (r.dragEnds, 1);
    EXPECT_EQ (r.clicks, 0);
}

TEST (DraggableFxTabTest, CaptionsComeInUnitOrder)
{
    const char* expected[] = {"EQ", "OD", "DIST", "CHORUS", "VINYL", "DELAY", "REVERB"};
    for (int u = 0; u < PackedFxOrder::numUnits; ++u)
        EXPECT_STREQ (fxUnitName (static_cast<FxUnitId> (u)), expected[u]);
}
