/*
 * Tests the repairs made to a loaded state before it is used. addMissingParameterDefaults fixes
 * and fills in PARAM children, StepSequenceState loads, clamps and writes step patterns per layer,
 * and FxOrderState parses, restores and writes effect orders, keeping only permutations. treeOf
 * turns XML text into a ValueTree, or an invalid tree when parsing fails. firstWithId finds the
 * first child with a given id. The tables record edge cases: unreadable numbers, out-of-range
 * values, duplicates, unknown children and missing attributes.
 */
#include "StateTestHost.h"

#include "processor/state/FxOrderState.h"
#include "processor/state/ParameterRepair.h"
#include "processor/state/StepSequenceState.h"

#include <gtest/gtest.h>

#include <vector>

using namespace state_testing;

namespace
{
juce::ValueTree treeOf (const juce::String& xmlText)
{
    auto xml = juce::parseXML (xmlText);
    // Text that fails to parse gives an invalid tree, which the load tests use to check that
    // nothing changes.
    return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
}

juce::ValueTree firstWithId (const juce::ValueTree& tree, const juce::String& id)
{
    // getChildWithProperty returns the first match, so of duplicate ids only the first is found.
    return tree.getChildWithProperty ("id", id);
}
} // namespace

TEST (StateRepairTest, MissingNonFiniteAndOutOfRangeValuesAreRepaired)
{
    struct RepairCase
    {
        const char* name;
        const char* element; // the PARAM child as stored
        const char* id;
        const char* expected; // "value" after repair; nullptr: still no value
    };

    // As these rows show, the cutoff range runs from 20 to 20000: 50000 clamps to 20000, and
    // "loud", which reads as 0, clamps to 20. A value already in range keeps its exact text, so
    // "0.850" stays. A child is matched by id whatever its type, so the OLD child's 2 is clamped
    // to 1.0.
    const std::vector<RepairCase> table{
        {"nan becomes the default", R"(<PARAM id="filter_cutoff" value="nan"/>)", "filter_cutoff",
         "9456.2998046875"},
        {"inf becomes the default", R"(<PARAM id="filter_cutoff" value="-inf"/>)", "filter_cutoff",
         "9456.2998046875"},
        {"above the range is clamped", R"(<PARAM id="filter_cutoff" value="50000"/>)", "filter_cutoff",
         "20000.0"},
        {"below the range is clamped", R"(<PARAM id="transpose" value="-40"/>)", "transpose", "-12.0"},
        {"text that is not a number reads 0, clamped", R"(<PARAM id="filter_cutoff" value="loud"/>)",
         "filter_cutoff", "20.0"},
        {"no value, 0 outside the range: the range start", R"(<PARAM id="filter_cutoff"/>)", "filter_cutoff",
         "20.0"},
        {"no value, 0 inside the range: left without", R"(<PARAM id="character"/>)", "character", nullptr},
        {"in range keeps its text", R"(<PARAM id="character" value="0.850"/>)", "character", "0.850"},
        {"a child of another type counts", R"(<OLD id="character" value="2"/>)", "character", "1.0"},
    };

    StateTestHost host;

    for (const auto& c : table)
    {
        SCOPED_TRACE (c.name);
        auto tree = treeOf (juce::String ("<ORVANE_PARAMS>") + c.element + "</ORVANE_PARAMS>");
        addMissingParameterDefaults (tree, host.getParameters());

        // The one stored child matches a parameter, and the repair appends a child for each of the
        // other 910, giving 911.
        EXPECT_EQ (tree.getNumChildren(), 911); // the one stored, 910 added
        const auto child = firstWithId (tree, c.id);
        ASSERT_TRUE (child.isValid());

        if (c.expected == nullptr)
            EXPECT_FALSE (child.hasProperty ("value"));
        else
            EXPECT_EQ (child.getProperty ("value").toString(), c.expected);
    }
}

TEST (StateRepairTest, MissingParametersGetTheirDefaultsAndOnlyTheFirstDuplicateCounts)
{
    StateTestHost host;
    auto tree = treeOf (R"(<ORVANE_PARAMS>
        <PARAM id="l2_layer_level" value="7"/><PARAM id="l2_layer_level" value="9"/>
        <PARAM id="reverb_old_size" value="3"/></ORVANE_PARAMS>)");
    addMissingParameterDefaults (tree, host.getParameters());

    // The three stored children plus the 910 added children make 913. Neither the duplicate nor
    // the unknown id is removed.
    EXPECT_EQ (tree.getNumChildren(), 913); // 910 added, the duplicate and the unknown id stay
    // Only the first duplicate is repaired: 7 clamps to 1.0, while the second keeps its 9.
    EXPECT_EQ (tree.getChild (0).getProperty ("value").toString(), "1.0");
    EXPECT_EQ (tree.getChild (1).getProperty ("value").toString(), "9");
    EXPECT_EQ (firstWithId (tree, "reverb_old_size").getProperty ("value").toString(), "3");

    // An added child has type PARAM and the parameter's default: 0 for l4_layer_enable, 120 for
    // global_bpm.
    const auto added = firstWithId (tree, "l4_layer_enable");
    EXPECT_TRUE (added.hasType ("PARAM"));
    EXPECT_EQ ((double)added.getProperty ("value"), 0.0);
    EXPECT_EQ ((double)firstWithId (tree, "global_bpm").getProperty ("value"), 120.0);

    // Restored, a PARAM without a value gives the parameter its default.
    StateTestHost restored;
    restored.setPlain ("character", 0.1f);
    // applyXml takes parsed XML directly. The PARAM without a value sets character to its default,
    // 0.5, over the 0.1 set before.
    ASSERT_TRUE (restored.store.applyXml (
        juce::parseXML (R"(<ORVANE_PARAMS orvaneVersion="7"><PARAM id="character"/></ORVANE_PARAMS>)"), false,
        restored.history));
    EXPECT_FLOAT_EQ (restored.plain ("character"), 0.5f);
}

TEST (StateRepairTest, StepValuesAreClampedAndUnnamedStepsKeepTheirCells)
{
    StepSequencer seq;
    // Step 5 gets velocity 42 before the load, to show that a step named by no child is left
    // alone.
    seq.steps[5].vel.store (42);

    StepSequenceState::load (seq, treeOf (R"(<StepSequencer cycleLength="40">
        <Step i="0" on="0" vel="0" len="7" tie="5" ch="2"/>
        <Step i="1" vel="300" len="-2"/>
        <Step i="2"/>
        <Step i="3" on="x" vel="64abc"/>
        <Step i="32" vel="1"/><Step i="-1" vel="1"/><Step vel="1"/>
        <Other i="4" vel="9"/>
        <Step i="6" vel="10"/><Step i="6" vel="20"/></StepSequencer>)"));

    const auto cell = [&seq] (int i)
    {
        const auto& s = seq.steps[(size_t)i];
        // Packs step i's five fields into one vector for a single comparison.
        return std::vector<int>{s.on, s.vel, s.len, s.tie, s.ch};
    };

    // A cycleLength of 40 is clamped to 32.
    EXPECT_EQ (seq.cycleLength.load(), 32);
    // Step 0: velocity 0 clamps up to 1, len 7 down to 3, and tie 5 and ch 2 down to 1.
    EXPECT_EQ (cell (0), (std::vector<int>{0, 1, 3, 1, 1}));
    // Velocity 300 clamps to 127 and len -2 to 0. Fields with no attribute read as on 1, velocity
    // 100, len 3, tie 0 and ch 0 in this fresh sequencer, as step 2 shows.
    EXPECT_EQ (cell (1), (std::vector<int>{1, 127, 0, 0, 0}));
    EXPECT_EQ (cell (2), (std::vector<int>{1, 100, 3, 0, 0}));
    // on="x" reads as 0, and vel="64abc" reads its leading 64.
    EXPECT_EQ (cell (3), (std::vector<int>{0, 64, 3, 0, 0}));
    EXPECT_EQ (cell (4), (std::vector<int>{1, 9, 3, 0, 0})); // a child of any type
    EXPECT_EQ (seq.steps[5].vel.load(), 42);                 // named by no child
    EXPECT_EQ (seq.steps[6].vel.load(), 20);                 // the later child wins
    EXPECT_EQ (seq.steps[31].vel.load(), 100);               // index 32, -1 and none ignored

    // "0" and the unreadable "abc" give 1, "40" gives 32, and 7 is kept.
    const std::vector<std::pair<const char*, int>> cycles{{"0", 1}, {"40", 32}, {"abc", 1}, {"7", 7}};

    for (const auto& [text, expected] : cycles)
    {
        StepSequenceState::load (seq,
                                 treeOf (juce::String ("<StepSequencer cycleLength=\"") + text + "\"/>"));
        EXPECT_EQ (seq.cycleLength.load(), expected) << text;
    }

    StepSequenceState::load (seq, treeOf ("<StepSequencer/>"));
    // With no cycleLength attribute, the length becomes 16.
    EXPECT_EQ (seq.cycleLength.load(), 16);

    // Another type, or an invalid tree, changes nothing.
    StepSequenceState::load (seq, treeOf (R"(<Steps cycleLength="3"><Step i="5" vel="1"/></Steps>)"));
    StepSequenceState::load (seq, {});
    // The earlier 16 and step 5's 42 are both still in place after the two refused loads.
    EXPECT_EQ (seq.cycleLength.load(), 16);
    EXPECT_EQ (seq.steps[5].vel.load(), 42);
}

TEST (StateRepairTest, PatternChildrenAreMatchedByLayerAndTheLastOneCounts)
{
    auto state = treeOf (R"(<ORVANE_PARAMS>
        <StepSequencer layer="2" cycleLength="3"/>
        <StepSequencer cycleLength="5"/>
        <StepSequencer layer="2" cycleLength="7"><Step i="0" vel="11"/></StepSequencer>
        <StepSequencer layer="0" cycleLength="9"/></ORVANE_PARAMS>)");

    std::array<StepSequencer, 4> seqs;
    seqs[3].steps[0].vel.store (55);

    for (int layer = 0; layer < 4; ++layer)
        StepSequenceState::restore (state, seqs[(size_t)layer], layer);

    // The layer attribute counts from 1, and a child with none counts as layer 1, so seqs[0] takes
    // cycle 5. seqs[1] takes the later layer-2 child, and layer="0" matches no sequencer.
    EXPECT_EQ (seqs[0].cycleLength.load(), 5);
    EXPECT_EQ (seqs[1].cycleLength.load(), 7);
    EXPECT_EQ (seqs[1].steps[0].vel.load(), 11);
    EXPECT_EQ (seqs[3].cycleLength.load(), 16); // no child: reset to the default
    // The 55 set earlier becomes 100, because a layer with no child is reset in full.
    EXPECT_EQ (seqs[3].steps[0].vel.load(), 100);

    // Writing layer 2 removes both of its children and appends one, with the layer after the length.
    StepSequenceState::replaceChild (state, seqs[1], 1);
    // Index 1 is layer 2. Both of its children are removed, leaving 2 of 4, and the new child is
    // appended, making 3.
    EXPECT_EQ (state.getNumChildren(), 3);
    const auto written = state.getChild (2);
    EXPECT_EQ (written.getPropertyName (0).toString(), "cycleLength");
    EXPECT_EQ (written.getPropertyName (1).toString(), "layer");
    // All 32 steps are written, each with all six attributes, in the order shown by the last step.
    EXPECT_EQ (written.getNumChildren(), 32);

    const auto xml = written.getChild (31).createXml();
    EXPECT_EQ (xml->toString (juce::XmlElement::TextFormat().withoutHeader().singleLine()),
               R"(<Step i="31" on="1" vel="100" len="3" tie="0" ch="0"/>)");
}

TEST (StateRepairTest, OrderTextIsParsedOnlyWhenItIsAPermutation)
{
    const auto reversedReverb = PackedFxOrder::encode ({6, 0, 1, 2, 3, 4, 5});

    const std::vector<std::pair<const char*, bool>> table{
        {"6,0,1,2,3,4,5", true},   {" 6, 0,1,2,3,4,5", true}, // blanks before a digit are skipped
        {"6,0,1,2,3,4,5x", true},                             // the leading integer of each piece
        {"6,0,1,2,3,4", false},                               // six pieces
        {"6,0,1,2,3,4,5,", false},                            // a trailing "," adds an empty eighth piece
        {"6,0,1,2,3,4,7", false},                             // a unit that does not exist
        {"6,0,1,2,3,4,4", false},                             // a repeated unit
        {"6,0,1,-2,3,4,5", false}, {"6;0;1;2;3;4;5", false},  {"", false},
        {"6,a,1,2,3,4,5", true}, // a piece that is not a number reads 0
    };

    for (const auto& [text, valid] : table)
    {
        // Each row starts from another order, so a refused parse can be seen leaving the order
        // unchanged.
        PackedFxOrder order (PackedFxOrder::encode ({1, 0, 2, 3, 4, 5, 6}));
        const auto previous = order.load();
        EXPECT_EQ (FxOrderState::storeParsed (text, order), valid) << text;
        EXPECT_EQ (order.load(), valid ? reversedReverb : previous) << text;
    }

    // toText writes the units separated by commas, with no spaces.
    EXPECT_EQ (FxOrderState::toText (reversedReverb), "6,0,1,2,3,4,5");
}

TEST (StateRepairTest, OrderChildrenAreMatchedByLayerOrMasterAndDefaultsAreLeftOut)
{
    auto state = treeOf (R"(<ORVANE_PARAMS>
        <FxOrder layer="1" order="1,0,2,3,4,5,6"/>
        <FxOrder layer="0" order="2,0,1,3,4,5,6"/>
        <FxOrder layer="5" order="2,0,1,3,4,5,6"/>
        <FxOrder layer="3" order="0,1,2,3,4,5,5"/>
        <FxOrder layer="m" order="6,5,4,3,2,1,0"/>
        <FxOrder layer="M" order="0,1,2,3,4,6,5"/></ORVANE_PARAMS>)");

    std::array<PackedFxOrder, 4> orders;
    PackedFxOrder master;

    for (auto& order : orders)
        order.store (PackedFxOrder::encode ({3, 0, 1, 2, 4, 5, 6}));

    for (int layer = 0; layer < 4; ++layer)
        FxOrderState::restore (state, orders[(size_t)layer], layer);

    // The master reads the child with layer="m". The "M" child is not the master's, as the listing
    // below shows it surviving the master write.
    FxOrderState::restoreMaster (state, master);

    EXPECT_EQ (orders[0].loadOrder(), (PackedFxOrder::Order{1, 0, 2, 3, 4, 5, 6}));
    // Layers 2 and 4 have no child, so they are reset to the default over the order stored before.
    EXPECT_EQ (orders[1].load(), PackedFxOrder::defaultOrder);
    EXPECT_EQ (orders[2].load(), PackedFxOrder::defaultOrder); // an invalid order: the default
    EXPECT_EQ (orders[3].load(), PackedFxOrder::defaultOrder);
    EXPECT_EQ (master.loadOrder(), (PackedFxOrder::Order{6, 5, 4, 3, 2, 1, 0}));

    // Writing: the default order removes the layer's child; another order replaces it.
    FxOrderState::replaceChild (state, PackedFxOrder::defaultOrder, 0);
    FxOrderState::replaceChild (state, PackedFxOrder::encode ({0, 1, 2, 3, 4, 6, 5}), 3);
    FxOrderState::replaceMasterChild (state, PackedFxOrder::defaultOrder);

    juce::StringArray remaining;

    for (const auto& child : state)
        remaining.add (child.getProperty ("layer").toString() + ":" + child.getProperty ("order").toString());

    // Children the writes do not touch keep their place and text, including layer 3's invalid
    // order and the one marked "M".
    EXPECT_EQ (remaining.joinIntoString (" "),
               "0:2,0,1,3,4,5,6 5:2,0,1,3,4,5,6 3:0,1,2,3,4,5,5 M:0,1,2,3,4,6,5 4:0,1,2,3,4,6,5");
}

TEST (StateRepairTest, LayerOrdersAreSetAndReadAsPermutations)
{
    StateTestHost host;

    // setLayerFxOrder takes a layer index from 0. It returns false for an order that is not a
    // permutation of 0 to 6, and the stored order stays.
    EXPECT_TRUE (host.store.setLayerFxOrder (2, {6, 5, 4, 3, 2, 1, 0}));
    EXPECT_EQ (host.store.getLayerFxOrder (2), (PackedFxOrder::Order{6, 5, 4, 3, 2, 1, 0}));

    for (const PackedFxOrder::Order& bad :
         {PackedFxOrder::Order{0, 0, 1, 2, 3, 4, 5}, PackedFxOrder::Order{7, 0, 1, 2, 3, 4, 5},
          PackedFxOrder::Order{-1, 0, 1, 2, 3, 4, 5}})
    {
        EXPECT_FALSE (host.store.setLayerFxOrder (2, bad));
        EXPECT_EQ (host.store.getLayerFxOrder (2), (PackedFxOrder::Order{6, 5, 4, 3, 2, 1, 0}));
    }

    host.orders[0].store (PackedFxOrder::encode ({1, 0, 2, 3, 4, 5, 6}));
    host.orders[3].store (PackedFxOrder::encode ({2, 1, 0, 3, 4, 5, 6}));
    // Indexes out of range are clamped: -5 reads index 0 and 9 reads index 3.
    EXPECT_EQ (host.store.getLayerFxOrder (-5), host.orders[0].loadOrder());
    EXPECT_EQ (host.store.getLayerFxOrder (9), host.orders[3].loadOrder());

    // A write with index 9 also goes to index 3.
    EXPECT_TRUE (host.store.setLayerFxOrder (9, {0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ (host.orders[3].load(), PackedFxOrder::defaultOrder);

    // Words with a field of 7 or a unit named twice read as the default order.
    host.masterOrder.store (0x1AC688u | 7u);
    EXPECT_EQ (host.store.getMasterFxOrder(), PackedFxOrder::identity());
    host.masterOrder.store (PackedFxOrder::encode ({0, 0, 1, 2, 3, 4, 5}));
    EXPECT_EQ (host.store.getMasterFxOrder(), PackedFxOrder::identity());
}
