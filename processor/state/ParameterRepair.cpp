/*
 * Both functions treat the first child that carries an id as that parameter's own, so the child
 * the defaults step repairs is the one the duplicate step keeps. Each walks the processor's
 * parameters and skips any that is not a RangedAudioParameter. The defaults step edits children in
 * place through ValueTree handles that share their objects. The duplicate step collects the
 * children to keep and rebuilds the list only when something was dropped.
 */
#include "processor/state/ParameterRepair.h"

#include "processor/state/StateNumbers.h"

#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace
{
const juce::Identifier idProperty{"id"};
const juce::Identifier valueProperty{"value"};

// Lets juce::String key the standard unordered containers. It uses String::hash, so strings that
// compare exactly equal hash alike.
struct StringHash
{
    size_t operator() (const juce::String& s) const noexcept { return (size_t)s.hash(); }
};
} // namespace

void addMissingParameterDefaults (juce::ValueTree& tree,
                                  const juce::Array<juce::AudioProcessorParameter*>& parameters)
{
    // The first child per id, found in one pass.
    std::unordered_map<juce::String, juce::ValueTree, StringHash> firstChildById;
    // Sized for every child, so the map does not rehash during the pass.
    firstChildById.reserve ((size_t)tree.getNumChildren());

    // emplace leaves an existing key alone, so a later child with the same id never displaces the
    // first one stored.
    for (const auto& child : tree)
        if (child.hasProperty (idProperty))
            firstChildById.emplace (child.getProperty (idProperty).toString(), child);

    for (auto* parameter : parameters)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);

        if (ranged == nullptr)
            continue;

        const auto& range = ranged->getNormalisableRange();
        const auto start = (double)range.start;
        const auto end = (double)range.end;
        // The normalised default converted back to the parameter's own units, the form the state
        // stores.
        const auto defaultValue = (double)ranged->convertFrom0to1 (ranged->getDefaultValue());

        const auto found = firstChildById.find (ranged->getParameterID());

        if (found == firstChildById.end())
        {
            juce::ValueTree child ("PARAM");
            child.setProperty (idProperty, ranged->getParameterID(), nullptr);
            child.setProperty (valueProperty, defaultValue, nullptr);
            tree.appendChild (child, nullptr);
            continue;
        }

        // A handle sharing the child's object, so setting a property here changes the child inside
        // the tree.
        auto& child = found->second;
        const auto value = StateNumbers::toDouble (child.getProperty (valueProperty));

        // Example for a range of 0 to 1: a stored 1.5 becomes 1.0 and a stored -3 becomes 0. The
        // detour through float turns an end such as 0.1 into 0.10000000149011612, the value a
        // float parameter holds.
        if (!std::isfinite (value))
            child.setProperty (valueProperty, defaultValue, nullptr);
        else if (value < start || value > end)
            child.setProperty (valueProperty, (double)(float)(value < start ? start : end), nullptr);
    }
}

void removeLaterParameterDuplicates (juce::ValueTree& tree,
                                     const juce::Array<juce::AudioProcessorParameter*>& parameters)
{
    std::unordered_set<juce::String, StringHash> parameterIds, seen;
    parameterIds.reserve ((size_t)parameters.size());

    for (auto* parameter : parameters)
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            parameterIds.insert (ranged->getParameterID());

    std::vector<juce::ValueTree> kept;
    kept.reserve ((size_t)tree.getNumChildren());
    bool anyRemoved = false;

    for (const auto& child : tree)
    {
        if (child.hasProperty (idProperty))
        {
            const auto id = child.getProperty (idProperty).toString();

            // insert reports false for an id already seen, so the first child passes and every
            // later one is dropped. With children A (id x), B (id y) and C (id x), where x is a
            // parameter, A and B stay and C goes. Ids outside parameterIds never reach this test.
            if (parameterIds.count (id) != 0 && !seen.insert (id).second)
            {
                anyRemoved = true;
                continue;
            }
        }

        kept.push_back (child);
    }

    // With nothing dropped, the tree is never emptied and refilled.
    if (!anyRemoved)
        return;

    // Rebuilt in one pass: removing children one by one from a long list costs quadratic time.
    tree.removeAllChildren (nullptr);

    // The kept children return in their original relative order.
    for (auto& child : kept)
        tree.appendChild (child, nullptr);
}
