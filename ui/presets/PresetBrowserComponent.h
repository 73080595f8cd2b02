#pragma once

#include "processor/presets/OrvanePresetInfo.h"
#include "ui/controls/plain/FocusCaretTextEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class OrvaneProcessor;

// The preset browser overlay: a centred panel with a column of bank buttons, a search row with
// the sort toggle, the list of presets, a detail pane for the selected row and the action
// buttons, over a dimmed fill of the whole component.
//
// The browser works on copies of the records its owner hands over in `presets` and never touches
// a preset file: loading, auditioning, importing, deleting, cancelling and favourite changes all
// leave through the callbacks below, and an empty callback is skipped. The only outside facts it
// reads are whether a row's file is a regular file and where the home folder is (detail pane).
//
// A preset's identity is the full path of its file, compared ignoring case; the built-in Init
// record has an empty path and can be neither a favourite nor deleted. Only auditionSelected
// compares the path with `loadedPresetPath` case-sensitively.
//
// Every callback receives a copy of its row: owners rebuild the browser's lists from inside the
// callbacks (after an audition, after a delete).
//
// The owner's sequence before showing it: set `loadedPresetPath`, `presets` and `bankFolders`
// (collectBankFolders), refreshBankButtons and rebuildFilter, armDelete (false), `currentBank` =
// "All", clear the search box without notification, rebuildFilter with `suppressAudition` set
// around the call, updateBankButtons, then show it, bring it to the front and focus `listBox`.
// Hiding clears nothing.
//
// The member functions are spread over files by job: construction, layout and the panel's
// painting (PresetBrowserComponent.cpp); the list rows, isLoaded and the detail pane
// (PresetBrowserRows.cpp); selection, audition, the two-press delete, keys and mouse
// (PresetBrowserInput.cpp); banks, the filter with its search and sort order, favourites and
// collectBankFolders (PresetBrowserBanks.cpp). The helpers more than one of them needs are in
// PresetBrowserShared.h.
//
// Message thread only.
class PresetBrowserComponent : public juce::Component, public juce::ListBoxModel, public juce::Timer
{
public:
    using RowCallback = std::function<void (const OrvanePresetInfo&)>;

    // The favourites pseudo-bank, "★ Fav"; always compared case-sensitively. Inline, so that it is
    // made before any static of a source that includes this header.
    static inline const juce::String kFavBank = juce::String::fromUTF8 ("\xe2\x98\x85 Fav");

    // The comparator of rebuildFilter: the Init record first, then (newest-first mode) the later
    // modification time, then the name ignoring case. Rows equal under these rules keep the
    // owner's order.
    struct RowSorter
    {
        bool newestFirst = true;
        int compareElements (const OrvanePresetInfo& a, const OrvanePresetInfo& b) const;
    };

    PresetBrowserComponent();
    ~PresetBrowserComponent() override;

    // Component
    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    // Builds the search field when shown and drops it when hidden (see searchBox).
    void visibilityChanged() override;
    // The search text, shown in the field when there is one; notify rebuilds the filtered list.
    void setSearchText (const juce::String& text, bool notify);

    // ListBoxModel
    int getNumRows() override;
    void paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height,
                           bool rowIsSelected) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent& e) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent& e) override;
    void returnKeyPressed (int lastRowSelected) override;
    // Each row gets a transparent cover that takes only the presses on its favourite zone (the
    // heart's cell and the row's margin right of it), so that a press on the heart toggles the
    // favourite and neither selects nor auditions the row.
    juce::Component* refreshComponentForRow (int rowNumber, bool isRowSelected,
                                             juce::Component* existingComponentToUpdate) override;

    // Timer: closes the delete confirmation window.
    void timerCallback() override;

    // Rebuilds the shown rows from `presets` by the current bank, the search text and the sort
    // mode, and restores the selection (the kept row, else the loaded one, else row 0) without
    // auditioning; then the bank captions and the detail pane.
    void rebuildFilter();

    // Rebuilds `bankNames` and the bank buttons from the banks of `presets` and `bankFolders`:
    // "All", kFavBank, then Init, Factory and User when present, then the others by name. A
    // current bank that is no longer offered falls back to "All".
    void refreshBankButtons();

    // The bank captions (upper case, "&" doubled, the bank's count) and the current bank's colours.
    void updateBankButtons();

    // Arms (first DELETE press) or disarms the two-press delete; disarming stops the timer.
    void armDelete (bool armed);

    // The detail pane for the selected row, or the empty state of the bank and search text; LOAD
    // and DELETE enabled by the row. Disarms the delete.
    void updateDetails();

    // Calls onAudition with the selected row, unless suppressed, hidden, without a valid row, or
    // when the row is the loaded file or the file whose audition failed last while it stayed
    // selected (the paths compared case-sensitively).
    void auditionSelected();

    // Flips a row's favourite flag, in the row and in every record of the same file, and reports it.
    void toggleFavorite (int row);

    // Moves the current bank by delta through `bankNames`, wrapping at both ends.
    void moveBank (int delta);

    // Caption, the "dark" style and the plain or accent colours of an action button.
    void setupActionButton (juce::TextButton& button, const juce::String& text, bool accent);

    // Members, in the order the owner and the layout meet them. The owner reads and writes them
    // directly.
    RowCallback onLoad;
    RowCallback onDelete;
    std::function<void()> onImport;
    std::function<void()> onClose;
    RowCallback onAudition;
    std::function<void()> onCancel;
    bool suppressAudition = false;
    bool sortNewestFirst = true;
    std::function<void (const OrvanePresetInfo&, bool)> onFavoriteChanged;

    juce::Rectangle<int> panelBounds;
    int listDividerX = 0;
    int detailDividerX = 0;

    juce::Label titleLabel;
    juce::Label subtitleLabel;
    // The search field exists only while the browser is visible: a text box keeps the desktop's
    // pointer poll running for as long as it exists. searchText holds its text meanwhile.
    std::unique_ptr<FocusCaretTextEditor> searchBox;
    juce::String searchText;
    juce::Rectangle<int> searchBounds;
    juce::OwnedArray<juce::TextButton> bankButtons;
    juce::StringArray bankNames;
    juce::StringArray bankFolders;
    juce::ListBox listBox;
    juce::Label nameLabel;
    juce::Label metaLabel;
    juce::Label descriptionLabel;
    juce::Label pathLabel;
    juce::TextButton loadButton;
    juce::TextButton importButton;
    juce::TextButton cancelButton;
    juce::TextButton closeButton;
    juce::TextButton sortButton;
    juce::TextButton deleteButton;

    bool deleteArmed = false;
    juce::Array<OrvanePresetInfo> presets;
    juce::Array<OrvanePresetInfo> filteredPresets;
    juce::String currentBank{"All"};
    juce::String loadedPresetPath;
    int selectedRow = -1;

private:
    class FavouriteCover;

    // The selected row's file when its audition left loadedPresetPath unchanged (the load failed);
    // empty once another row is selected or the browser is hidden.
    juce::String failedAuditionPath;

    bool hasValidRow() const { return juce::isPositiveAndBelow (selectedRow, filteredPresets.size()); }
    bool isLoaded (const OrvanePresetInfo& row) const;
    void hideThen (const std::function<void()>& callback);
    void deletePressed();
    void sortPressed();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowserComponent)
};

// The names of the immediate subfolders of the presets folder (hidden ones included), in the
// order the directory listing gives them, unsorted. The processor is not otherwise used.
juce::StringArray collectBankFolders (OrvaneProcessor& processor);
