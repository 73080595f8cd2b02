#pragma once

// The helpers that more than one of the preset browser's sources needs: the button colours, the
// bank names as the browser shows them and the comparison of preset paths. For those sources only.

#include "processor/presets/OrvanePresetInfo.h"
#include "ui/controls/look/LookHintKeys.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>

namespace PresetBrowserShared
{
namespace Keys = LookHintKeys;

// Action and bank button colours: plain, accent (LOAD, the current bank).
inline const juce::Colour plainButtonFill{0xFF25221F};
inline const juce::Colour accentButtonFill{0xFF4F3E1C};
inline const juce::Colour accentText{0xFFD4A843};

inline const juce::String allBank{"All"};
inline const juce::String draftBank{"Draft"};

inline bool isDraftBank (const juce::String& bank)
{
    return bank.equalsIgnoreCase ("Draft") || bank.equalsIgnoreCase ("Demo");
}

// The bank a record shows under: Draft and Demo records both in "Draft".
inline juce::String shownBankOf (const OrvanePresetInfo& record)
{
    return isDraftBank (record.bank) ? draftBank : record.bank;
}

// A row's favourite cell, in the row's own coordinates: the rightmost 20 px of its content area
// (which starts 12 px from either edge), 1 px in from the top and bottom. The heart is drawn in it
// and a press anywhere in it toggles the favourite.
inline juce::Rectangle<int> favouriteCell (int rowWidth, int rowHeight)
{
    const int contentWidth = std::max (rowWidth - 24, 0);
    const int w = std::min (contentWidth, 20);
    return {12 + contentWidth - w, 1, w, std::max (rowHeight - 2, 0)};
}

inline bool samePath (const juce::String& a, const juce::String& b)
{
    return a.equalsIgnoreCase (b);
}

inline void setButtonColours (juce::TextButton& button, juce::Colour fill, juce::Colour text)
{
    button.setColour (juce::TextButton::buttonColourId, fill);
    button.setColour (juce::TextButton::textColourOffId, text);
    button.setColour (juce::TextButton::textColourOnId, accentText);
}
} // namespace PresetBrowserShared
