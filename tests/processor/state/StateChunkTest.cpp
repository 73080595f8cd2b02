/*
 * Tests the processor's state chunk. A chunk is the "VC2!" magic, a little-endian text length, one
 * line of XML text and a final zero byte. chunkOfText builds chunks by hand, with the length field
 * off by a chosen amount and the zero optional, so malformed input can be fed to
 * StateStore::applyChunk. makeSound moves a host far from its defaults in parameters, step
 * patterns and effect orders, and expectSameSound compares two hosts in all three. The tests cover
 * the written format, round trips, refusal of bad input with state and undo history unchanged, the
 * text size cap, and how undoable and plain restores change the history.
 */
#include "StateTestHost.h"

#include "processor/state/StateChunk.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

using namespace state_testing;

namespace
{
// Writes the magic, the length field, the UTF-8 text and optionally a zero. lengthAdjust is added
// to the text's byte count: a 10-byte text with an adjust of 1 gets a field of 11, one byte past
// the text.
juce::MemoryBlock chunkOfText (const juce::String& text, int lengthAdjust = 0, bool finalZero = true)
{
    juce::MemoryBlock block;
    block.append ("VC2!", 4);
    const auto length = (std::int32_t)text.getNumBytesAsUTF8() + lengthAdjust;
    // The length field is stored little-endian whatever the host's byte order.
    const auto littleEndian = juce::ByteOrder::swapIfBigEndian ((juce::uint32)length);
    block.append (&littleEndian, 4);
    block.append (text.toRawUTF8(), text.getNumBytesAsUTF8());

    if (finalZero)
        block.append ("", 1);

    return block;
}

// The XML declaration and one space, which the tests expect at the start of every written text,
// directly before the root tag.
const juce::String header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";

// A sound far from the defaults, with its patterns and orders.
void makeSound (StateTestHost& host)
{
    host.setPlain ("character", 0.85f);
    host.setPlain ("filter_cutoff", 1234.5f);
    host.setPlain ("l3_voice_mode", 2.0f);
    host.setPlain ("m_delay_on", 1.0f);
    host.setPlain ("l4_eq_mid_freq", 4.0f);
    host.apvts.state.setProperty ("uiActiveLayer", 2, nullptr);
    host.apvts.state.setProperty ("presetName", "Glass", nullptr);

    // Each layer gets its own cycle length (5, 12, 19, 26) and step values that vary with both
    // step and layer, so a mix-up between layers or steps shows up in the comparison.
    for (int layer = 0; layer < 4; ++layer)
    {
        auto& seq = host.steps[(size_t)layer];
        seq.cycleLength.store (5 + layer * 7);

        for (int i = 0; i < StepSequencer::numSteps; ++i)
        {
            auto& step = seq.steps[(size_t)i];
            step.on.store ((std::uint8_t) ((i + layer) % 3 != 0));
            // Velocity is 1 plus a value mod 127, so it stays between 1 and 127.
            step.vel.store ((std::uint8_t) (1 + (i * 13 + layer * 31) % 127));
            step.len.store ((std::uint8_t) ((i + layer) % 4));
            step.tie.store ((std::uint8_t) ((i * layer) % 2));
            step.ch.store ((std::uint8_t) ((i + 1) % 2));
        }
    }

    // Every order differs from the others, so an order restored to the wrong layer or to the
    // master shows up.
    host.orders[0].store (PackedFxOrder::encode ({6, 0, 1, 2, 3, 4, 5}));
    host.orders[1].store (PackedFxOrder::encode ({0, 1, 2, 3, 4, 6, 5}));
    host.orders[2].store (PackedFxOrder::encode ({3, 2, 1, 0, 6, 5, 4}));
    host.orders[3].store (PackedFxOrder::encode ({1, 0, 2, 3, 4, 5, 6}));
    host.masterOrder.store (PackedFxOrder::encode ({5, 6, 4, 3, 2, 1, 0}));
}

// Compares normalized parameter values by index, then each layer's cycle length, the five fields
// of every step and the packed orders. The parameter ID in the failure message names a parameter
// that differs.
void expectSameSound (StateTestHost& a, StateTestHost& b)
{
    const auto& params = a.getParameters();

    for (int i = 0; i < params.size(); ++i)
        EXPECT_EQ (params[i]->getValue(), b.getParameters()[i]->getValue())
            << dynamic_cast<juce::RangedAudioParameter*> (params[i])->getParameterID();

    for (size_t layer = 0; layer < 4; ++layer)
    {
        // The layer number is streamed into each failure message.
        EXPECT_EQ (a.steps[layer].cycleLength.load(), b.steps[layer].cycleLength.load()) << layer;

        for (size_t i = 0; i < (size_t)StepSequencer::numSteps; ++i)
        {
            const auto &x = a.steps[layer].steps[i], &y = b.steps[layer].steps[i];
            EXPECT_TRUE (x.on == y.on && x.vel == y.vel && x.len == y.len && x.tie == y.tie && x.ch == y.ch)
                << "layer " << layer << " step " << i;
        }

        EXPECT_EQ (a.orders[layer].load(), b.orders[layer].load()) << layer;
    }

    EXPECT_EQ (a.masterOrder.load(), b.masterOrder.load());
}

// A chunk whose text ends in the lead byte of a three-byte sequence, with no final zero and a
// length field one past the end.
juce::MemoryBlock invalidUtf8Chunk()
{
    // The length field is one past the text, no zero is written, and then one byte is appended.
    // The field therefore covers exactly the text plus the lone lead byte, leaving the invalid
    // UTF-8 as the only fault.
    auto block = chunkOfText ("<ORVANE_PARAMS presetName=\"x\"/>", 1, false);
    const unsigned char lead = 0xE2;
    block.append (&lead, 1);
    return block;
}

juce::String textOf (const juce::MemoryBlock& chunk)
{
    // The text lies between the 8-byte header and the final zero, so its length is the size minus
    // 9.
    return juce::String::fromUTF8 (static_cast<const char*> (chunk.getData()) + 8, (int)chunk.getSize() - 9);
}
} // namespace

TEST (StateChunkTest, ChunkIsTheMagicTheLengthOneLineOfXmlAndAZero)
{
    StateTestHost host;
    host.apvts.state.setProperty ("uiActiveLayer", 3, nullptr);
    // The carried-over version property is set to "4" so the test can check the writer puts its
    // own value in its place.
    host.apvts.state.setProperty ("orvaneVersion", "4", nullptr);
    const auto chunk = host.chunk();
    const auto* bytes = static_cast<const unsigned char*> (chunk.getData());

    ASSERT_GT (chunk.getSize(), 9u);
    EXPECT_EQ (std::memcmp (bytes, "VC2!", 4), 0);
    // The length field equals the size minus 9: 4 bytes of magic, 4 of length and 1 zero.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32)chunk.getSize() - 9);
    EXPECT_EQ (bytes[chunk.getSize() - 1], 0);

    const auto text = textOf (chunk);
    EXPECT_TRUE (text.startsWith (header + "<ORVANE_PARAMS "));
    // The whole document is written on one line, with no trailing space.
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    EXPECT_FALSE (text.endsWithChar (' '));

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("orvaneVersion"), "7"); // the carried-over value replaced
    EXPECT_EQ (xml->getStringAttribute ("uiActiveLayer"), "3");
    // A whole number is written with ".0", as in "120.0".
    EXPECT_EQ (xml->getChildByAttribute ("id", "global_bpm")->getStringAttribute ("value"), "120.0");

    // Default patterns and orders: a pattern child per layer, no order child.
    int patterns = 0, orders = 0;

    for (auto* child : xml->getChildIterator())
    {
        patterns += child->hasTagName ("StepSequencer");
        orders += child->hasTagName ("FxOrder");
    }

    // Four pattern children, one per layer, are written even at the defaults, but no order child.
    EXPECT_EQ (patterns, 4);
    EXPECT_EQ (orders, 0);
}

TEST (StateChunkTest, ASavedStateRestoresTheSameSound)
{
    StateTestHost source;
    makeSound (source);
    const auto chunk = source.chunk();

    StateTestHost target;
    // Passing false makes the restore not undoable. The last test shows that this empties both
    // undo stacks.
    ASSERT_TRUE (target.store.applyChunk (chunk.getData(), (int)chunk.getSize(), false, target.history));
    expectSameSound (source, target);
    EXPECT_FLOAT_EQ (target.plain ("character"), 0.85f);
    EXPECT_EQ (target.apvts.state.getProperty ("uiActiveLayer").toString(), "2");
    EXPECT_EQ (target.apvts.state.getProperty ("presetName").toString(), "Glass");

    // Saved again, the restored state gives the same chunk.
    EXPECT_EQ (target.chunk(), chunk);
}

// Every bad chunk changes nothing: parameters, patterns, orders, the tree and both undo stacks.
TEST (StateChunkTest, BadInputChangesNothing)
{
    StateTestHost good;
    makeSound (good);
    const auto valid = textOf (good.chunk());
    // cutAt falls before the first pattern, and rootClose and innerClose at the last closing tags
    // of the root and of a pattern, so the cuts below can land inside those tags.
    const auto cutAt = valid.indexOf ("<StepSequencer");

    const auto rootClose = valid.lastIndexOf ("</ORVANE_PARAMS>");
    const auto innerClose = valid.lastIndexOf ("</StepSequencer>");

    // A short state whose text, rewritten with every '>' escaped as "&gt;", would pass the cap.
    const auto inflating = header + "<ORVANE_PARAMS orvaneVersion=\"7\"><Note text=\"" +
                           juce::String::repeatedString (">", StateChunk::maxTextBytes / 4) +
                           "\"/></ORVANE_PARAMS>";

    // 200000 nested opening tags with no closing ones. The table expects this text to be refused
    // like every other case.
    juce::MemoryOutputStream deepText;
    deepText << header;
    for (int i = 0; i < 200000; ++i)
        deepText << "<ORVANE_PARAMS>";
    const auto deep = deepText.toString();

    struct RejectCase
    {
        const char* name;
        std::function<juce::MemoryBlock()> chunk;
    };

    // Each case builds its chunk only when it runs. The lambdas that capture by reference read
    // valid, cutAt, rootClose, innerClose, inflating and deep from above.
    const std::vector<RejectCase> table{
        {"empty", [] { return juce::MemoryBlock(); }},
        {"eight bytes", [] { return juce::MemoryBlock ("VC2!\x01\0\0\0", 8); }},
        {"another magic",
         [&]
         {
             auto b = chunkOfText (valid);
             // Byte 3 is the last byte of the magic, giving "VC2?".
             static_cast<char*> (b.getData())[3] = '?';
             return b;
         }},
        {"length field 0", [&] { return chunkOfText (valid, -(int)valid.getNumBytesAsUTF8()); }},
        {"length field negative", [&] { return chunkOfText (valid, -(int)valid.getNumBytesAsUTF8() - 5); }},
        {"text starting with a zero byte",
         []
         {
             auto b = chunkOfText ("x<ORVANE_PARAMS/>");
             // Byte 8 is the first byte of the text.
             static_cast<char*> (b.getData())[8] = 0;
             return b;
         }},
        {"not XML", [] { return chunkOfText ("ORVANE_PARAMS value=1"); }},
        {"another root",
         [] {
             return chunkOfText (header +
                                 "<PLUGIN_STATE><PARAM id=\"character\" value=\"0.1\"/></PLUGIN_STATE>");
         }},
        {"cut short", [&] { return chunkOfText (valid.substring (0, cutAt)); }},
        {"length field past the end, XML cut off",
         [&]
         {
             // The length field is 1000 past the end and there is no zero, while the text stops
             // before the patterns. Compare the later test, where a length past the end is
             // accepted because the XML is complete.
             auto b = chunkOfText (valid.substring (0, cutAt), 1000, false);
             return b;
         }},
        {"a DOCTYPE",
         []
         {
             return chunkOfText ("<?xml version=\"1.0\"?><!DOCTYPE ORVANE_PARAMS><ORVANE_PARAMS><PARAM "
                                 "id=\"character\" value=\"0.1\"/></ORVANE_PARAMS>");
         }},
        {"an external entity",
         []
         {
             return chunkOfText ("<!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/hostname\">]><ORVANE_PARAMS "
                                 "presetName=\"&e;\"/>");
         }},
        {"nesting deeper than any state", [&] { return chunkOfText (deep); }},
        {"invalid UTF-8", [] { return invalidUtf8Chunk(); }},
        {"cut inside the root's closing tag",
         [&] { return chunkOfText (valid.substring (0, rootClose + 2)); }},
        {"cut inside an inner closing tag",
         [&] { return chunkOfText (valid.substring (0, innerClose + 6)); }},
        {"root closed by another tag",
         [&] { return chunkOfText (valid.substring (0, rootClose) + "</ORVANE_PARAM>"); }},
        {"an element after the root",
         [&] { return chunkOfText (valid + "<PARAM id=\"character\" value=\"0.1\"/>"); }},
        {"text after the root", [&] { return chunkOfText (valid + " x"); }},
        {"a closing tag after the root", [&] { return chunkOfText (valid + "</ORVANE_PARAMS>"); }},
        {"a state whose chunk would pass the cap", [&] { return chunkOfText (inflating); }},
    };

    for (const auto& c : table)
    {
        SCOPED_TRACE (c.name);
        StateTestHost host;
        // Each host has a sound, and two drags followed by one undo leave one step on each stack.
        // Any push onto or clearing of the history by a refused chunk then shows up.
        makeSound (host);
        host.drag ("character", 0.2f);
        host.drag ("character", 0.3f);
        host.history.undo();
        const auto before = host.chunk();

        const auto bytes = c.chunk();
        EXPECT_FALSE (host.store.applyChunk (bytes.getData(), (int)bytes.getSize(), false, host.history));
        // Comparing whole chunks covers parameters, patterns, orders and tree properties in one
        // check.
        EXPECT_EQ (host.chunk(), before);
        EXPECT_EQ (host.history.undoStack.size(), 1u);
        EXPECT_EQ (host.history.redoStack.size(), 1u);
    }
}

// A chunk that lost its last bytes is refused, wherever the cut lands: in the last step, in the
// last pattern's closing tag or in the root's. Only the final zero may go.
TEST (StateChunkTest, AChunkCutShortIsRefusedUnlessOnlyTheZeroIsLost)
{
    StateTestHost source;
    makeSound (source);
    // Layer 4's and the master's orders at the default: the text ends in a pattern's closing tag.
    source.orders[3].store (PackedFxOrder::defaultOrder);
    source.masterOrder.store (PackedFxOrder::defaultOrder);
    const auto chunk = source.chunk();
    ASSERT_TRUE (textOf (chunk).endsWith ("</StepSequencer></ORVANE_PARAMS>"));

    StateTestHost target;
    target.drag ("character", 0.2f);
    target.drag ("character", 0.3f);
    target.history.undo();
    const auto before = target.chunk();

    // Cuts of 2 to 40 bytes drop the zero and 1 to 39 text bytes, reaching into the last step, the
    // last pattern's closing tag and the root's closing tag.
    for (int cut = 40; cut >= 2; --cut)
    {
        EXPECT_FALSE (
            target.store.applyChunk (chunk.getData(), (int)chunk.getSize() - cut, false, target.history))
            << cut;
        EXPECT_EQ (target.chunk(), before) << cut;
        EXPECT_EQ (target.history.undoStack.size(), 1u) << cut;
        EXPECT_EQ (target.history.redoStack.size(), 1u) << cut;
    }

    // Only the zero is missing here; the length field still matches the text, and the chunk
    // restores the same sound.
    ASSERT_TRUE (target.store.applyChunk (chunk.getData(), (int)chunk.getSize() - 1, false, target.history));
    expectSameSound (source, target);
    EXPECT_EQ (target.chunk(), chunk);

    // White space and comments after the root are no cut.
    const auto trailing = chunkOfText (textOf (chunk) + " \r\n<!-- saved --> ");
    StateTestHost other;
    ASSERT_TRUE (other.store.applyChunk (trailing.getData(), (int)trailing.getSize(), false, other.history));
    expectSameSound (source, other);
}

// A restore is refused when a chunk written from it could pass the reader's cap, so every chunk
// the processor writes reads back: here at the largest accepted state, edited afterwards to its
// longest written form.
TEST (StateChunkTest, TheLargestAcceptedStateIsWrittenAsAChunkThatReadsBack)
{
    StateTestHost source;
    makeSound (source);
    const auto text = textOf (source.chunk());
    const auto padAt = text.indexOf ("<StepSequencer");

    // Inserts an unknown Pad child, whose data attribute holds padBytes x's, just before the first
    // pattern, so only the pad's size changes between calls.
    const auto withPad = [&] (int padBytes)
    {
        return text.substring (0, padAt) + "<Pad data=\"" + juce::String::repeatedString ("x", padBytes) +
               "\"/>" + text.substring (padAt);
    };

    const auto carriedWithoutPad = [&]
    {
        auto tree = juce::ValueTree::fromXml (*juce::parseXML (withPad (0)));
        // carriedTextBytes is the store's own measure of the tree. Measuring without the pad lets
        // the pad size be worked out exactly.
        return (int)source.store.carriedTextBytes (tree);
    }();
    // The largest pad leaves writerAllowance bytes of room under maxTextBytes for the writer's
    // longer forms.
    const auto largestPad = StateChunk::maxTextBytes - (int)StateStore::writerAllowance - carriedWithoutPad;

    {
        StateTestHost host;
        const auto before = host.chunk();
        // One byte more pad than the largest is refused and leaves the host as it was.
        const auto tooLarge = chunkOfText (withPad (largestPad + 1));
        EXPECT_FALSE (
            host.store.applyChunk (tooLarge.getData(), (int)tooLarge.getSize(), false, host.history));
        EXPECT_EQ (host.chunk(), before);
    }

    StateTestHost host;
    const auto largest = chunkOfText (withPad (largestPad));
    ASSERT_TRUE (host.store.applyChunk (largest.getData(), (int)largest.getSize(), false, host.history));
    EXPECT_EQ (host.chunk(), largest); // the same text, the pad included

    // The longest the writer makes of it: every value in long form, three-digit velocities, the
    // longest cycle, five order children and the editor's layer.
    for (auto* parameter : host.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        // Converting 1/3 to a plain value and back gives a normalized value that the parameter's
        // range can hold, so every parameter is set to a value between its ends.
        ranged->setValueNotifyingHost (ranged->convertTo0to1 (ranged->convertFrom0to1 (1.0f / 3.0f)));
    }

    for (auto& seq : host.steps)
    {
        // 32 is the largest cycle length kept (the repair test clamps 40 to 32), and 127 gives
        // three-digit velocities in all 128 steps.
        seq.cycleLength.store (32);

        for (auto& step : seq.steps)
            step.vel.store (127);
    }

    for (auto& order : host.orders)
        order.store (PackedFxOrder::encode ({6, 5, 4, 3, 2, 1, 0}));

    host.masterOrder.store (PackedFxOrder::encode ({6, 5, 4, 3, 2, 1, 0}));
    host.apvts.state.setProperty ("uiActiveLayer", 3, nullptr);

    const auto written = host.chunk();
    // The edited state's text still fits under the cap even though its chunk grew beyond the
    // padded one, so the allowance covered the growth.
    EXPECT_LE ((int)written.getSize() - 9, StateChunk::maxTextBytes);
    EXPECT_GT (written.getSize(), largest.getSize());

    StateTestHost reader;
    ASSERT_TRUE (reader.store.applyChunk (written.getData(), (int)written.getSize(), false, reader.history));
    expectSameSound (host, reader);
    EXPECT_EQ (reader.chunk(), written);

    // A document at the cap itself is read: its white space is not written again.
    const auto atCap = text.replaceFirstOccurrenceOf (
        "<ORVANE_PARAMS ",
        "<ORVANE_PARAMS " +
            juce::String::repeatedString (" ", StateChunk::maxTextBytes - (int)text.getNumBytesAsUTF8()));
    // The spaces are inserted inside the root's opening tag, which brings the text to exactly
    // maxTextBytes bytes.
    ASSERT_EQ ((int)atCap.getNumBytesAsUTF8(), StateChunk::maxTextBytes);
    const auto atCapChunk = chunkOfText (atCap);
    StateTestHost spaced;
    ASSERT_TRUE (
        spaced.store.applyChunk (atCapChunk.getData(), (int)atCapChunk.getSize(), false, spaced.history));
    // The restored sound matches the source, since the padding was only white space.
    expectSameSound (source, spaced);
}

TEST (StateChunkTest, LengthFieldPastTheEndRestoresCompleteXml)
{
    StateTestHost source;
    makeSound (source);
    const auto text = textOf (source.chunk());

    for (const bool finalZero : {true, false})
    {
        // The length field is 5000 past the text, once with the zero and once without. The
        // complete XML is read in both cases.
        const auto chunk = chunkOfText (text, 5000, finalZero);
        StateTestHost target;
        ASSERT_TRUE (target.store.applyChunk (chunk.getData(), (int)chunk.getSize(), false, target.history));
        expectSameSound (source, target);
    }
}

TEST (StateChunkTest, RootTagIsComparedIgnoringCaseAndInstalledUnderItsOwnType)
{
    StateTestHost host;
    const auto chunk = chunkOfText (
        header +
        "<orvane_params orvaneVersion=\"7\"><PARAM id=\"character\" value=\"0.7\"/></orvane_params>");
    // The lowercase root is accepted. The tree is then held with the upper-case type, so the next
    // chunk writes "<ORVANE_PARAMS ".
    ASSERT_TRUE (host.store.applyChunk (chunk.getData(), (int)chunk.getSize(), false, host.history));
    EXPECT_FLOAT_EQ (host.plain ("character"), 0.7f);
    EXPECT_TRUE (host.apvts.state.hasType ("ORVANE_PARAMS"));
    EXPECT_TRUE (textOf (host.chunk()).contains ("<ORVANE_PARAMS "));
}

TEST (StateChunkTest, UndoableRestoresPushOneStepOthersEmptyTheHistory)
{
    StateTestHost host;
    host.drag ("character", 0.2f);
    host.drag ("character", 0.3f);
    host.history.undo();
    // Two drags then one undo: character is at 0.2, with one undo step and one redo step.
    const auto current = host.chunk();

    // The current state again, undoable: nothing changed, so no step and the redo step stays.
    ASSERT_TRUE (host.store.applyChunk (current.getData(), (int)current.getSize(), true, host.history));
    EXPECT_EQ (host.history.undoStack.size(), 1u);
    EXPECT_EQ (host.history.redoStack.size(), 1u);

    // The same, not undoable: both stacks are emptied even though nothing changed.
    ASSERT_TRUE (host.store.applyChunk (current.getData(), (int)current.getSize(), false, host.history));
    EXPECT_TRUE (host.history.undoStack.empty());
    EXPECT_TRUE (host.history.redoStack.empty());

    // Another sound, undoable: one step with every changed parameter, reverted by one undo; the
    // patterns and orders stay as restored.
    StateTestHost other;
    makeSound (other);
    const auto otherChunk = other.chunk();
    ASSERT_TRUE (host.store.applyChunk (otherChunk.getData(), (int)otherChunk.getSize(), true, host.history));
    ASSERT_EQ (host.history.undoStack.size(), 1u);
    // The five changes are the five parameters makeSound sets. Tree properties, patterns and
    // orders are not part of the step.
    EXPECT_EQ (host.history.undoStack[0].changes.size(), 5u);

    host.history.undo();
    // Undo brings character back to 0.2, its value before the restore, since the drag to 0.3 had
    // already been undone.
    EXPECT_FLOAT_EQ (host.plain ("character"), 0.2f);
    EXPECT_FLOAT_EQ (
        host.plain ("filter_cutoff"),
        host.param ("filter_cutoff").convertFrom0to1 (host.param ("filter_cutoff").getDefaultValue()));
    // Patterns and orders keep the restored values after the undo.
    EXPECT_EQ (host.masterOrder.load(), other.masterOrder.load());
    EXPECT_EQ (host.steps[1].cycleLength.load(), other.steps[1].cycleLength.load());
}
