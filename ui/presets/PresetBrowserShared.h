#pragma once

// The helpers that more than one of the preset browser's sources needs: the button colours, the
// bank names as the browser shows them and the comparison of preset paths. For those sources only.

#include "processor/presets/OrvanePresetInfo.h"
#include "ui/controls/look/LookHintKeys.h"

#include <juce_gui_basics/juce_gui_basics.h>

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
