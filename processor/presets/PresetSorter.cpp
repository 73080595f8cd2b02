#include "processor/presets/PresetSorter.h"

int PresetSorter::bankRank (const juce::String& bank)
{
    if (bank.equalsIgnoreCase ("Init"))
        return 0;

    if (bank.equalsIgnoreCase ("Factory"))
        return 1;

    if (bank.equalsIgnoreCase ("User"))
        return 2;

    if (bank.equalsIgnoreCase ("Draft") || bank.equalsIgnoreCase ("Demo"))
        return 3;

    return 4;
}

int PresetSorter::compareIgnoringCase (const juce::String& a, const juce::String& b)
{
    auto pa = a.getCharPointer();
    auto pb = b.getCharPointer();

    for (;;)
    {
        const auto ca = juce::CharacterFunctions::toUpperCase (pa.getAndAdvance());
        const auto cb = juce::CharacterFunctions::toUpperCase (pb.getAndAdvance());

        if (ca != cb)
            return ca < cb ? -1 : 1;

        if (ca == 0)
            return 0;
    }
}

bool PresetSorter::operator() (const OrvanePresetInfo& a, const OrvanePresetInfo& b) const
{
    const auto rankA = bankRank (a.bank);
    const auto rankB = bankRank (b.bank);

    if (rankA != rankB)
        return rankA < rankB;

    for (const auto difference :
         {compareIgnoringCase (a.bank, b.bank), compareIgnoringCase (a.category, b.category),
          compareIgnoringCase (a.name, b.name)})
        if (difference != 0)
            return difference < 0;

    return false;
}
