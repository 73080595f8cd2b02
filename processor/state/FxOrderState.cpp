/*
 * Moves effect orders between PackedFxOrder words and "FxOrder" children of a state tree. Saving
 * removes the matching children and appends one only for a non-default order. Restoring resets the
 * word to the default, then parses the last matching child. Parsed text goes through storeOrder,
 * which accepts only permutations, so the word holds either the default or a checked permutation.
 */
#include "processor/state/FxOrderState.h"

#include "processor/state/StateNumbers.h"

#include <functional>

namespace
{
const juce::Identifier orderType{"FxOrder"};
const juce::Identifier layerProperty{"layer"};
const juce::Identifier orderProperty{"order"};

void removeMatching (juce::ValueTree& state, const std::function<bool (const juce::ValueTree&)>& matches)
{
    // Walks from the last child down, so removing one does not shift the children still to be
    // checked.
    for (int i = state.getNumChildren(); --i >= 0;)
        if (matches (state.getChild (i)))
            state.removeChild (i, nullptr);
}

void restoreFromLast (const juce::ValueTree& state, PackedFxOrder& order,
                      const std::function<bool (const juce::ValueTree&)>& matches)
{
    // The default is stored first. A state with no matching child, or whose last matching child
    // does not parse, keeps the default order.
    order.exchange (PackedFxOrder::defaultOrder);

    // Searching from the end makes the last matching child win. Earlier children are ignored even
    // when the last one fails to parse.
    for (int i = state.getNumChildren(); --i >= 0;)
    {
        const auto child = state.getChild (i);

        if (matches (child))
        {
            FxOrderState::storeParsed (child.getProperty (orderProperty).toString(), order);
            return;
        }
    }
}
} // namespace

namespace FxOrderState
{
juce::String toText (std::uint32_t word)
{
    juce::StringArray digits;

    for (auto unit : PackedFxOrder::fields (word))
        digits.add (juce::String (unit));

    return digits.joinIntoString (",");
}

bool storeParsed (const juce::String& text, PackedFxOrder& order)
{
    // Example: "3,0,1,2,4,5,6" gives seven pieces and the units 3, 0, 1, 2, 4, 5, 6. "3,0,1" is
    // refused here for its count, and "0,0,1,2,3,4,5" is refused by storeOrder.
    const auto pieces = juce::StringArray::fromTokens (text, ",", "");

    if (pieces.size() != PackedFxOrder::numUnits)
        return false;

    PackedFxOrder::Order units{};

    for (int k = 0; k < PackedFxOrder::numUnits; ++k)
        units[(size_t)k] = StateNumbers::leadingInt (pieces[k]);

    return storeOrder (order, units);
}

bool childMatchesLayer (const juce::ValueTree& child, int layerIndex)
{
    // A child without a "layer" property reads as 1 and so belongs to layer index 0; "3" matches
    // index 2.
    return child.hasType (orderType) &&
           StateNumbers::leadingInt (child.getProperty (layerProperty), 1) == layerIndex + 1;
}

bool childIsMaster (const juce::ValueTree& child)
{
    return child.hasType (orderType) && child.getProperty (layerProperty).toString() == "m";
}

void replaceChild (juce::ValueTree& state, std::uint32_t word, int layerIndex)
{
    removeMatching (state, [layerIndex] (const juce::ValueTree& child)
                    { return childMatchesLayer (child, layerIndex); });

    if (word == PackedFxOrder::defaultOrder)
        return;

    juce::ValueTree child (orderType);

    // Layer index 0 gets no "layer" property, and childMatchesLayer reads that back as layer 1.
    if (layerIndex >= 1 && layerIndex <= 3)
        child.setProperty (layerProperty, layerIndex + 1, nullptr);

    child.setProperty (orderProperty, toText (word), nullptr);
    state.appendChild (child, nullptr);
}

void replaceMasterChild (juce::ValueTree& state, std::uint32_t word)
{
    removeMatching (state, childIsMaster);

    if (word == PackedFxOrder::defaultOrder)
        return;

    juce::ValueTree child (orderType);
    child.setProperty (layerProperty, "m", nullptr);
    child.setProperty (orderProperty, toText (word), nullptr);
    state.appendChild (child, nullptr);
}

void restore (const juce::ValueTree& state, PackedFxOrder& order, int layerIndex)
{
    restoreFromLast (state, order,
                     [layerIndex] (const juce::ValueTree& child)
                     { return childMatchesLayer (child, layerIndex); });
}

void restoreMaster (const juce::ValueTree& state, PackedFxOrder& order)
{
    restoreFromLast (state, order, childIsMaster);
}

bool storeOrder (PackedFxOrder& order, const PackedFxOrder::Order& units)
{
    if (!PackedFxOrder::isPermutation (units))
        return false;

    // The units are encoded first and stored with a single exchange, so the word never holds half
    // of an order.
    order.exchange (PackedFxOrder::encode (units));
    return true;
}
} // namespace FxOrderState
