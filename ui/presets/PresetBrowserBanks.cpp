/*
 * Gives the preset browser its banks, search filter, sort order and favourites. The local helpers
 * decide bank membership, match the search text and count records per bank. `refreshBankButtons`
 * rebuilds the bank list and its buttons from the records and folders, and `updateBankButtons`
 * sets their captions and highlight. `rebuildFilter` copies the matching records into
 * `filteredPresets`, sorts them and restores a selection without auditioning it. `moveBank`,
 * `sortPressed` and `toggleFavorite` change state and then go through these two methods.
 */
#include "ui/presets/PresetBrowserComponent.h"

#include "processor/OrvaneProcessor.h"
#include "ui/controls/look/OrvaneColors.h"
#include "ui/presets/PresetBrowserShared.h"

#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>

using namespace PresetBrowserShared;

namespace
{
// Bank membership, the rules in their order.
bool belongsTo (const OrvanePresetInfo& record, const juce::String& bank)
{
    // The favourites bank is matched exactly, while the other names ignore case. Because of this
    // order, a record whose own bank is named like the all or draft bank never reaches the last
    // rule.
    if (bank == PresetBrowserComponent::kFavBank)
        return record.isFavorite;
    if (bank.equalsIgnoreCase (allBank))
        return true;
    if (bank.equalsIgnoreCase (draftBank))
        return isDraftBank (record.bank);
    return record.bank.equalsIgnoreCase (bank);
}

// The upper-case form of a character, as the framework compares ignoring case: two characters are
// equal ignoring case when their upper-case forms are equal. ASCII comes from a table made once
// with the same function.
juce::juce_wchar foldCase (juce::juce_wchar c)
{
    // The table is filled on the first call only, as a function-local static.
    static const auto ascii = []
    {
        std::array<juce::juce_wchar, 128> table{};
        for (int i = 0; i < 128; ++i)
            table[(size_t)i] = juce::CharacterFunctions::toUpperCase ((juce::juce_wchar)i);
        return table;
    }();
    return c >= 0 && c < 128 ? ascii[(size_t)c] : juce::CharacterFunctions::toUpperCase (c);
}

void appendFolded (std::u32string& out, const juce::String& text)
{
    // Decodes the text into UTF-32 one character at a time, folding each one.
    for (auto p = text.getCharPointer(); !p.isEmpty();)
        out.push_back ((char32_t)foldCase (p.getAndAdvance()));
}

// The search: whether name, bank, category, tags, author and description, joined with single
// blanks, contain the query ignoring case. The join is folded into one reused buffer rather than
// built as a new string for every record.
class SearchQuery
{
public:
    explicit SearchQuery (const juce::String& query)
    {
        // The query is folded once per filter rebuild rather than once per record.
        appendFolded (needle, query);
        haystack.reserve (256);
    }

    bool isEmpty() const { return needle.empty(); }

    bool matches (const OrvanePresetInfo& r)
    {
        haystack.clear();
        // The blank between fields lets a query match across a field boundary only through that
        // blank. For example, "pad factory" matches a name ending in "Pad" followed by the bank
        // "Factory".
        for (const auto* field : {&r.name, &r.bank, &r.category, &r.tags, &r.author, &r.description})
        {
            if (field != &r.name)
                haystack.push_back (U' ');
            appendFolded (haystack, *field);
        }
        return haystack.find (needle) != std::u32string::npos;
    }

private:
    std::u32string needle, haystack;
};

// The number of records in each bank, counted in one pass. Banks are counted by their exact text
// first; only the distinct names are then folded to their upper-case form, which is how the
// framework compares ignoring case.
struct BankCounts
{
    explicit BankCounts (const juce::Array<OrvanePresetInfo>& records)
    {
        // Keyed by exact text so that toUpperCase runs once per distinct bank instead of once per
        // record.
        std::unordered_map<juce::String, int> exact;
        for (const auto& r : records)
        {
            ++all;
            if (r.isFavorite)
                ++favourites;
            ++exact[r.bank];
        }
        for (const auto& [bank, count] : exact)
        {
            // "pads" and "Pads" both add to "PADS".
            byBank[bank.toUpperCase()] += count;
            // Draft status is judged per exact bank name, and all its records are added at once.
            if (isDraftBank (bank))
                drafts += count;
        }
    }

    int of (const juce::String& bank) const
    {
        if (bank == PresetBrowserComponent::kFavBank)
            return favourites;
        if (bank.equalsIgnoreCase (allBank))
            return all;
        if (bank.equalsIgnoreCase (draftBank))
            return drafts;
        const auto it = byBank.find (bank.toUpperCase());
        // A bank with no records, such as an empty folder, counts 0.
        return it == byBank.end() ? 0 : it->second;
    }

    int all = 0, favourites = 0, drafts = 0;
    std::unordered_map<juce::String, int> byBank;
};
} // namespace

//==============================================================================================
// Banks, filter, sort order, favourites

int PresetBrowserComponent::RowSorter::compareElements (const OrvanePresetInfo& a,
                                                        const OrvanePresetInfo& b) const
{
    // Init records always come first. Then, in newest-first mode, the later modification time
    // wins; equal times, or name mode, fall back to the name ignoring case.
    if (a.isInit != b.isInit)
        return a.isInit ? -1 : 1;
    if (newestFirst && a.modificationTimeMs != b.modificationTimeMs)
        return a.modificationTimeMs > b.modificationTimeMs ? -1 : 1;
    return a.name.compareIgnoreCase (b.name);
}

void PresetBrowserComponent::sortPressed()
{
    sortNewestFirst = !sortNewestFirst;
    // The caption names the mode now in force.
    sortButton.setButtonText (sortNewestFirst ? "NEW" : "NAME");
    rebuildFilter();
}

void PresetBrowserComponent::refreshBankButtons()
{
    juce::StringArray found;
    const auto addFound = [&found] (const juce::String& name)
    {
        // Case-insensitive, so the first spelling seen is kept, and record banks are seen before
        // folder names.
        if (!found.contains (name, true))
            found.add (name);
    };
    for (const auto& r : presets)
        addFound (shownBankOf (r));
    for (const auto& folder : bankFolders)
        addFound (folder);
    found.sort (true);

    // The order is the all bank, then favourites, then Init, Factory and User when present, then
    // the rest as sorted.
    juce::StringArray order{allBank, kFavBank};
    for (const char* standard : {"Init", "Factory", "User"})
        if (found.contains (standard, true))
            order.add (standard);
    for (const auto& name : found)
        if (!order.contains (name, true))
            order.add (name);

    // A current bank that no longer exists falls back to the all bank.
    if (!order.contains (currentBank, true))
        currentBank = allBank;

    bankNames = order;

    bankButtons.clear();
    for (const auto& name : bankNames)
    {
        auto* button = bankButtons.add (std::make_unique<juce::TextButton>());
        Keys::dark.set (*button, true);
        // The name is captured by value, so each button keeps its own bank even as bankNames
        // changes.
        button->onClick = [this, name]
        {
            currentBank = name;
            rebuildFilter();
            updateBankButtons();
        };
        addAndMakeVisible (button);
    }

    updateBankButtons();
    resized();
}

void PresetBrowserComponent::updateBankButtons()
{
    if (bankButtons.isEmpty())
        return;

    // Counted over all presets, not the filtered rows, so the numbers do not change with the
    // search.
    const BankCounts counts (presets);

    for (int i = 0; i < bankButtons.size(); ++i)
    {
        auto& button = *bankButtons[i];
        const auto name = bankNames[i];
        // Gives captions such as "USER 12".
        const auto caption = name.toUpperCase().replace ("&", "&&") + " " + juce::String (counts.of (name));
        if (button.getButtonText() != caption)
            button.setButtonText (caption);

        // Compares ignoring case, as bank selection does everywhere else here.
        if (currentBank.equalsIgnoreCase (name))
            setButtonColours (button, accentButtonFill, accentText);
        else
            setButtonColours (button, plainButtonFill, OrvaneColors::TEXT_DARK_PRIMARY);
    }
}

void PresetBrowserComponent::moveBank (int delta)
{
    const int n = bankNames.size();
    if (n == 0)
        return;

    const int i = bankNames.indexOf (currentBank, false);
    // An unknown current bank (-1) counts as index 0. The double modulo wraps negative steps: with
    // n 5, i 0 and delta -1 it gives (-1 % 5 + 5) % 5, which is 4, the last bank.
    const int j = ((std::max (i, 0) + delta) % n + n) % n;
    currentBank = bankNames[j];
    rebuildFilter();
    updateBankButtons();
}

void PresetBrowserComponent::rebuildFilter()
{
    // Read before the rows are cleared: the selected row's file, or else the loaded preset.
    const auto keepPath =
        hasValidRow() ? filteredPresets.getReference (selectedRow).file.getFullPathName() : loadedPresetPath;

    filteredPresets.clear();
    // Leading and trailing blanks in the search are ignored.
    SearchQuery query (searchText.trim());

    for (const auto& r : presets)
        if (belongsTo (r, currentBank) && (query.isEmpty() || query.matches (r)))
            filteredPresets.add (r);

    // An order-keeping sort, so that tied rows keep the owner's order from one keystroke to the
    // next. The framework's Array::sort would pass every record to the comparator by value.
    if (filteredPresets.size() >= 2)
    {
        const RowSorter sorter{sortNewestFirst};
        std::stable_sort (filteredPresets.begin(), filteredPresets.end(),
                          [&sorter] (const OrvanePresetInfo& a, const OrvanePresetInfo& b)
                          { return sorter.compareElements (a, b) < 0; });
    }

    listBox.updateContent();

    const auto indexOfPath = [this] (const juce::String& path)
    {
        if (path.isNotEmpty())
            for (int i = 0; i < filteredPresets.size(); ++i)
                if (samePath (filteredPresets.getReference (i).file.getFullPathName(), path))
                    return i;
        return -1;
    };

    // The selection tries the kept path, then the loaded preset, then the first row; with no rows
    // nothing is selected.
    int row = indexOfPath (keepPath);
    if (row < 0)
        row = indexOfPath (loadedPresetPath);
    if (row < 0 && !filteredPresets.isEmpty())
        row = 0;

    // Auditioning is suppressed while the list selection is set from code, and the previous flag
    // is restored so an outer caller's suppression survives.
    const bool previousSuppress = suppressAudition;
    suppressAudition = true;
    selectedRow = row;
    if (row >= 0)
        listBox.selectRow (row);
    else
        listBox.deselectAllRows();
    suppressAudition = previousSuppress;

    updateBankButtons();
    updateDetails();
    repaint();
}

void PresetBrowserComponent::toggleFavorite (int row)
{
    // Out-of-range rows, including -1, are ignored.
    if (!juce::isPositiveAndBelow (row, filteredPresets.size()))
        return;

    auto& shown = filteredPresets.getReference (row);
    const auto path = shown.file.getFullPathName();
    if (path.isEmpty())
        return;

    const bool old = shown.isFavorite;
    shown.isFavorite = !old;
    // filteredPresets holds copies, so the owning records are found by path and updated too.
    for (auto& r : presets)
        if (samePath (r.file.getFullPathName(), path))
            r.isFavorite = !old;

    if (onFavoriteChanged)
        onFavoriteChanged (OrvanePresetInfo (shown), !old);

    // Unfavouriting a row inside the favourites bank removes it, so the whole list is rebuilt
    // instead of repainting one row.
    if (currentBank == kFavBank && old)
    {
        rebuildFilter();
        return;
    }

    listBox.repaintRow (row);
    updateBankButtons();
}

juce::StringArray collectBankFolders (OrvaneProcessor&)
{
    juce::StringArray names;
    // Lists only the direct subfolders of the presets folder (not recursive); each folder name
    // becomes a bank.
    for (const auto& entry : juce::RangedDirectoryIterator (OrvaneProcessor::getPresetsDirectory(), false,
                                                            "*", juce::File::findDirectories))
        names.add (entry.getFile().getFileName());
    return names;
}
