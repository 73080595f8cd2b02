#include "ui/presets/PresetBrowserComponent.h"

#include "processor/OrvaneProcessor.h"
#include "processor/presets/PresetFile.h"
#include "ui/controls/look/LookHintKeys.h"
#include "ui/controls/look/OrvaneColors.h"

#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>

namespace
{
namespace Keys = LookHintKeys;

// Action and bank button colours: plain, accent (LOAD, the current bank), armed DELETE.
const juce::Colour plainButtonFill{0xFF25221F};
const juce::Colour accentButtonFill{0xFF4F3E1C};
const juce::Colour accentText{0xFFD4A843};
const juce::Colour armedDeleteFill{0xFF6B2A22};
const juce::Colour armedDeleteText{0xFFF2DAD2};
const juce::Colour idleDeleteText{0xFFE8E2D8};

// Panel and list colours.
const juce::Colour dimFill{0xF2000000};
const juce::Colour panelFill{0xFF1A1714};
const juce::Colour panelOutline{0xFF4A443C};
const juce::Colour headerTop{0xFF26211C};
const juce::Colour headerBottom{0xFF161310};
const juce::Colour dividerColour{0xFF3A3530};
const juce::Colour listBackground{0xFF171512};
const juce::Colour searchFill{0xFF25221F};

// Row colours.
const juce::Colour selectedRowFill{0xFF45392A};
const juce::Colour evenRowFill{0xFF201D19};
const juce::Colour oddRowFill{0xFF1D1A16};
const juce::Colour selectionBar{0xFFE0B248};
const juce::Colour loadedOutline{0x8CD4A843};
const juce::Colour heartOn{0xFFD4A843};
const juce::Colour heartOff{0xFF57503F};
const juce::Colour badgeFill{0xFF302A23};
const juce::Colour loadedBadgeText{0xFFE4BC5C};
const juce::Colour arpOutline{0xFF96762C};
const juce::Colour selectedName{0xFFEADFC6};

constexpr int rowHeight = 28;
constexpr int favouriteZoneWidth = 26;
constexpr int deleteConfirmMs = 2500;
constexpr int shortPathLength = 66;

const juce::String allBank{"All"};
const juce::String draftBank{"Draft"};

bool isDraftBank (const juce::String& bank)
{
    return bank.equalsIgnoreCase ("Draft") || bank.equalsIgnoreCase ("Demo");
}

// The bank a record shows under: Draft and Demo records both in "Draft".
juce::String shownBankOf (const OrvanePresetInfo& record)
{
    return isDraftBank (record.bank) ? draftBank : record.bank;
}

bool samePath (const juce::String& a, const juce::String& b)
{
    return a.equalsIgnoreCase (b);
}

// Bank membership, the rules in their order.
bool belongsTo (const OrvanePresetInfo& record, const juce::String& bank)
{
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
        appendFolded (needle, query);
        haystack.reserve (256);
    }

    bool isEmpty() const { return needle.empty(); }

    bool matches (const OrvanePresetInfo& r)
    {
        haystack.clear();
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
            byBank[bank.toUpperCase()] += count;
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
        return it == byBank.end() ? 0 : it->second;
    }

    int all = 0, favourites = 0, drafts = 0;
    std::unordered_map<juce::String, int> byBank;
};

void setButtonColours (juce::TextButton& button, juce::Colour fill, juce::Colour text)
{
    button.setColour (juce::TextButton::buttonColourId, fill);
    button.setColour (juce::TextButton::textColourOffId, text);
    button.setColour (juce::TextButton::textColourOnId, accentText);
}

void setupLabel (juce::Label& label, float height, bool bold, juce::Colour colour)
{
    label.setFont (juce::Font (height, bold ? juce::Font::bold : juce::Font::plain));
    label.setColour (juce::Label::textColourId, colour);
}

// The path with the home folder written "~", when the path is the home folder or lies below it.
juce::String shortenedPath (const juce::String& path)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName();
    auto display = path;

    if (home.isNotEmpty() && !home.endsWithChar ('/') && path.startsWith (home) &&
        (path.length() == home.length() || path[home.length()] == '/'))
        display = "~" + path.substring (home.length());

    if (display.length() > shortPathLength)
        display = display.substring (0, 25) + "..." + display.substring (display.length() - 38);

    return display;
}

juce::String metaLineOf (const OrvanePresetInfo& r, bool loaded)
{
    juce::StringArray head;
    if (loaded)
        head.add ("Loaded");

    const auto bankText = shownBankOf (r);
    if (bankText.isNotEmpty())
        head.add (bankText);
    if (r.category.isNotEmpty() && !r.category.equalsIgnoreCase (bankText))
        head.add (r.category);
    if (r.tags.isNotEmpty())
        head.add (r.tags);

    auto facts = juce::String (r.numLayers) + (r.numLayers == 1 ? " layer" : " layers");
    if (r.modificationTimeMs > 0)
        facts << "  |  " << juce::Time (r.modificationTimeMs).formatted ("%Y/%m/%d");
    if (r.hasArp)
        facts << "  |  ARP";

    return head.isEmpty() ? facts : head.joinIntoString (" / ") + "  |  " + facts;
}

juce::String emptyBankMessage (const juce::String& bank)
{
    if (bank.equalsIgnoreCase ("Factory"))
        return "No factory presets are installed yet.";
    if (bank.equalsIgnoreCase ("User"))
        return "No user presets yet. Save a patch to create one.";
    if (bank.equalsIgnoreCase ("Draft"))
        return "No draft presets are available.";
    if (bank.equalsIgnoreCase ("Init"))
        return "No init preset was found.";
    return "No presets are available.";
}

// A cell cut from the right end of what is left of a row's content area.
struct RowCells
{
    int right, left;

    juce::Rectangle<int> take (int width, int y, int height)
    {
        const auto w = std::min (left, width);
        right -= w;
        left -= w;
        return {right, y, w, height};
    }
};

// A badge's box: its cell less 2 px at the sides and 6 px at the top and bottom.
juce::Rectangle<float> badgeBox (juce::Rectangle<int> cell, int rh)
{
    return juce::Rectangle<int> (cell.getX() + 2, 7, std::max (cell.getWidth() - 4, 0), std::max (rh - 12, 0))
        .toFloat();
}
} // namespace

//==============================================================================================
// Construction

PresetBrowserComponent::PresetBrowserComponent()
{
    setInterceptsMouseClicks (true, true);
    setAlwaysOnTop (true);

    titleLabel.setText ("PRESET BROWSER", juce::dontSendNotification);
    setupLabel (titleLabel, 15.0f, true, OrvaneColors::TEXT_DARK_PRIMARY);

    subtitleLabel.setText ("Banks follow the preset folders.", juce::dontSendNotification);
    setupLabel (subtitleLabel, 10.0f, false, OrvaneColors::TEXT_DARK_SECONDARY);

    setupActionButton (sortButton, "NEW", false);

    searchBox.setTextToShowWhenEmpty ("Search presets", OrvaneColors::TEXT_DARK_DISABLED);
    searchBox.setColour (juce::TextEditor::backgroundColourId, searchFill);
    searchBox.setColour (juce::TextEditor::textColourId, OrvaneColors::TEXT_DARK_PRIMARY);
    searchBox.setColour (juce::TextEditor::outlineColourId, panelOutline);
    searchBox.setColour (juce::TextEditor::focusedOutlineColourId, accentText);

    listBox.setModel (this);
    listBox.setRowHeight (rowHeight);
    listBox.setColour (juce::ListBox::backgroundColourId, listBackground);

    setupLabel (nameLabel, 14.0f, true, OrvaneColors::TEXT_DARK_PRIMARY);
    setupLabel (metaLabel, 10.0f, false, OrvaneColors::TEXT_DARK_SECONDARY);
    setupLabel (descriptionLabel, 10.0f, false, OrvaneColors::TEXT_DARK_PRIMARY);
    descriptionLabel.setJustificationType (juce::Justification::topLeft);
    setupLabel (pathLabel, 8.5f, false, OrvaneColors::TEXT_DARK_SECONDARY);
    pathLabel.setJustificationType (juce::Justification::bottomLeft);

    setupActionButton (loadButton, "LOAD", true);
    setupActionButton (importButton, "IMPORT...", false);
    setupActionButton (deleteButton, "DELETE", false);
    deleteButton.setComponentID ("DELETE_PRESET");
    setupActionButton (cancelButton, "CANCEL", false);
    setupActionButton (closeButton, "X", false);

    for (auto* child : std::initializer_list<juce::Component*>{
             &titleLabel, &subtitleLabel, &sortButton, &searchBox, &listBox, &nameLabel, &metaLabel,
             &descriptionLabel, &pathLabel, &loadButton, &importButton, &deleteButton, &cancelButton,
             &closeButton})
        addAndMakeVisible (child);

    searchBox.onTextChange = [this] { rebuildFilter(); };
    searchBox.onReturnKey = [this]
    {
        if (hasValidRow() && onLoad)
            onLoad (filteredPresets[selectedRow]);
    };
    searchBox.onEscapeKey = [this] { hideThen (onCancel); };
    sortButton.onClick = [this] { sortPressed(); };
    loadButton.onClick = [this]
    {
        if (hasValidRow() && onLoad)
            onLoad (filteredPresets[selectedRow]);
    };
    importButton.onClick = [this]
    {
        if (onImport)
            onImport();
    };
    deleteButton.onClick = [this] { deletePressed(); };
    cancelButton.onClick = [this] { hideThen (onCancel); };
    closeButton.onClick = [this] { hideThen (onClose); };

    updateBankButtons();
    updateDetails();
}

PresetBrowserComponent::~PresetBrowserComponent() = default;

void PresetBrowserComponent::setupActionButton (juce::TextButton& button, const juce::String& text,
                                                bool accent)
{
    button.setButtonText (text);
    Keys::dark.set (button, true);
    if (accent)
        setButtonColours (button, accentButtonFill, accentText);
    else
        setButtonColours (button, plainButtonFill, OrvaneColors::TEXT_DARK_PRIMARY);
}

//==============================================================================================
// Layout and drawing

void PresetBrowserComponent::resized()
{
    const int W = getWidth(), H = getHeight();
    const int pw = W < 352 ? 320 : std::min (W, 944) - 32;
    const int ph = H < 332 ? 300 : std::min (H, 580) - 32;
    const int px = (W - pw) / 2, py = (H - ph) / 2;
    panelBounds = {px, py, pw, ph};

    const int left = px + 18;
    const int innerW = std::max (pw - 36, 0);
    const int innerH = ph - 36;
    const int bodyTop = py + 72;
    const int bodyH = std::max (innerH - 96, 0);

    closeButton.setBounds (px + pw - 40, py + 13, 22, 22);
    titleLabel.setBounds (left, py + 17, 260, 20);
    subtitleLabel.setBounds (left, py + 40, 500, 16);

    // The five columns, cut from the inner width left to right.
    int rest = innerW;
    const auto cut = [&rest] (int wanted)
    {
        const auto w = std::min (rest, wanted);
        rest -= w;
        return w;
    };
    const int bankW = cut (126);
    const int g1 = cut (14);
    const int listW = cut (std::max (302, rest - 303));
    const int g2 = cut (18);
    const int detailW = rest;
    const int listX = left + bankW + g1;
    const int detailX = listX + listW + g2;
    listDividerX = listX - 8;
    detailDividerX = detailX - 9;

    // Bank buttons: 6 px gaps that shrink to 2 px, then buttons that shrink to 12 px.
    const int n = std::max (bankButtons.size(), 1);
    int h = juce::jlimit (15, 25, (bodyH - 6 * (n - 1)) / n);
    int gap = 6;
    if (n * h + 6 * (n - 1) > bodyH)
    {
        gap = (bodyH - n * h) / std::max (n - 1, 1);
        if (gap < 3)
            gap = 2;
    }
    if (n * h + gap * (n - 1) > bodyH)
    {
        h = (bodyH - gap * (n - 1)) / n;
        if (h < 13)
            h = 12;
    }
    for (int i = 0; i < bankButtons.size(); ++i)
        bankButtons[i]->setBounds (left, bodyTop + i * (h + gap), bankW, h);

    searchBox.setBounds (listX, bodyTop, listW - 66, 24);
    sortButton.setBounds (listX + listW - 60, bodyTop, 60, 24);
    listBox.setBounds (listX, py + 104, listW, std::max (innerH - 128, 0));

    nameLabel.setBounds (detailX, bodyTop, detailW, 24);
    metaLabel.setBounds (detailX, py + 97, detailW, 18);
    descriptionLabel.setBounds (detailX, py + 128, detailW, 132);
    pathLabel.setBounds (detailX, bodyTop + bodyH - 52, detailW - 96, 48);
    deleteButton.setBounds (left + innerW - 84, bodyTop + bodyH - 26, 84, 24);

    const int bottomY = py + 18 + std::max (std::max (ph - 36, 0) - 28, 0);
    importButton.setBounds (left, bottomY, 92, 24);
    cancelButton.setBounds (left + innerW - 72, bottomY, 72, 24);
    loadButton.setBounds (cancelButton.getX() - 78, bottomY, 68, 24);
}

void PresetBrowserComponent::paint (juce::Graphics& g)
{
    g.fillAll (dimFill);

    const auto panel = panelBounds.toFloat();
    g.setColour (panelFill);
    g.fillRoundedRectangle (panel, 6.0f);
    g.setColour (panelOutline);
    g.drawRoundedRectangle (panel, 6.0f, 1.0f);

    const int px = panelBounds.getX(), py = panelBounds.getY();
    const int pw = panelBounds.getWidth(), ph = panelBounds.getHeight();
    const int hh = std::min (ph, 54);
    g.setGradientFill (juce::ColourGradient (headerTop, (float)px, (float)py, headerBottom, (float)px,
                                             (float)(py + hh), false));
    g.fillRoundedRectangle ((float)(px + 1), (float)(py + 1), (float)std::max (pw - 2, 0),
                            (float)std::max (hh - 2, 0), 5.0f);

    g.setColour (dividerColour);
    if (py + ph - 18 > py + 60)
        for (const int x : {listDividerX, detailDividerX})
            g.fillRect (x, py + 60, 1, ph - 78);
}

void PresetBrowserComponent::paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height,
                                               bool rowIsSelected)
{
    if (!juce::isPositiveAndBelow (rowNumber, filteredPresets.size()))
        return;

    const auto& r = filteredPresets.getReference (rowNumber);
    const bool loaded = isLoaded (r);
    const int rh = std::max (height - 2, 0);
    const juce::Rectangle<float> background (4.0f, 1.0f, (float)std::max (width - 8, 0), (float)rh);

    g.setColour (rowIsSelected ? selectedRowFill : (rowNumber % 2 == 0 ? evenRowFill : oddRowFill));
    g.fillRoundedRectangle (background, 3.0f);

    if (rowIsSelected)
    {
        g.setColour (selectionBar);
        g.fillRect (4, 1, 3, rh);
    }
    else if (loaded)
    {
        g.setColour (loadedOutline);
        g.drawRoundedRectangle (background, 3.0f, 0.8f);
    }

    const int cw = std::max (width - 24, 0);
    RowCells cells{12 + cw, cw};

    static const juce::String heartFull = juce::String::fromUTF8 ("\xe2\x99\xa5");
    static const juce::String heartEmpty = juce::String::fromUTF8 ("\xe2\x99\xa1");
    g.setFont (juce::Font (12.0f, juce::Font::plain));
    g.setColour (r.isFavorite ? heartOn : heartOff);
    g.drawText (r.isFavorite ? heartFull : heartEmpty, cells.take (20, 1, rh), juce::Justification::centred,
                false);

    g.setFont (juce::Font (8.5f, juce::Font::plain));
    g.setColour (OrvaneColors::TEXT_DARK_SECONDARY);
    if (r.modificationTimeMs > 0)
    {
        const juce::Time time (r.modificationTimeMs);
        g.drawText (juce::String (time.getMonth() + 1) + "/" + juce::String (time.getDayOfMonth()),
                    cells.take (34, 1, rh), juce::Justification::centredRight, false);
    }
    g.drawText (juce::String (r.numLayers) + "L", cells.take (22, 1, rh), juce::Justification::centredRight,
                false);

    const auto bankBadge = badgeBox (cells.take (54, 1, rh), rh);
    g.setColour (badgeFill);
    g.fillRoundedRectangle (bankBadge, bankBadge.getHeight() / 2.0f);
    g.setColour (loaded ? loadedBadgeText : accentText);
    g.setFont (juce::Font (7.2f, juce::Font::bold));
    g.drawText (loaded ? juce::String ("LOADED") : shownBankOf (r).toUpperCase(), bankBadge,
                juce::Justification::centred, false);

    if (r.hasArp)
    {
        const auto arpBadge = badgeBox (cells.take (38, 1, rh), rh);
        g.setColour (arpOutline);
        g.drawRoundedRectangle (arpBadge.getX() + 0.5f, arpBadge.getY() + 0.5f, arpBadge.getWidth() - 1.0f,
                                arpBadge.getHeight() - 1.0f, arpBadge.getHeight() / 2.0f, 1.0f);
        g.setColour (accentText);
        g.setFont (juce::Font (7.0f, juce::Font::bold));
        g.drawText ("ARP", arpBadge, juce::Justification::centred, false);
    }

    const int nameX = rowIsSelected ? 18 : 14;
    const int nameW = std::max (cells.left - (rowIsSelected ? 12 : 8), 0);
    g.setColour (rowIsSelected ? selectedName : OrvaneColors::TEXT_DARK_PRIMARY);
    g.setFont (juce::Font (11.0f, juce::Font::bold));
    g.drawText (r.name, nameX, 1, nameW, rh, juce::Justification::centredLeft, true);
}

int PresetBrowserComponent::getNumRows()
{
    return filteredPresets.size();
}

//==============================================================================================
// Detail pane

void PresetBrowserComponent::updateDetails()
{
    const bool hasRow = hasValidRow();
    loadButton.setEnabled (hasRow);
    armDelete (false);

    if (!hasRow)
    {
        deleteButton.setEnabled (false);
        const auto q = searchBox.getText().trim();
        nameLabel.setText (currentBank.equalsIgnoreCase (allBank) ? juce::String ("No presets")
                                                                  : "No " + currentBank + " presets",
                           juce::dontSendNotification);
        metaLabel.setText (q.isEmpty() ? currentBank : "Search: " + q, juce::dontSendNotification);
        descriptionLabel.setText (
            q.isNotEmpty() ? juce::String ("No presets match this search. Clear the search field or choose "
                                           "another bank.")
                           : emptyBankMessage (currentBank),
            juce::dontSendNotification);
        pathLabel.setText ({}, juce::dontSendNotification);
        pathLabel.setTooltip ({});
        return;
    }

    const auto& r = filteredPresets.getReference (selectedRow);
    const auto path = r.file.getFullPathName();

    deleteButton.setEnabled (!r.isInit && !r.isFactory && PresetFile::readStatus (r.file).isRegularFile);
    nameLabel.setText (r.name, juce::dontSendNotification);
    metaLabel.setText (metaLineOf (r, isLoaded (r)), juce::dontSendNotification);

    auto description = r.description;
    if (description.isEmpty())
        description = isDraftBank (r.bank)
                          ? "Temporary draft preset. It is separated from Factory/User banks "
                            "until the sound set is finalized."
                          : "No description yet.";
    descriptionLabel.setText (description, juce::dontSendNotification);

    pathLabel.setText (shortenedPath (path), juce::dontSendNotification);
    pathLabel.setTooltip (path);
}

//==============================================================================================
// Selection, audition, delete, keys

void PresetBrowserComponent::selectedRowsChanged (int lastRowSelected)
{
    selectedRow = lastRowSelected;
    updateDetails();
    auditionSelected();
}

void PresetBrowserComponent::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    selectedRow = row;
    listBox.selectRow (row);
    updateDetails();

    const int width = e.eventComponent != nullptr ? e.eventComponent->getWidth() : listBox.getWidth();
    if (e.x >= width - favouriteZoneWidth)
        toggleFavorite (row);
    else
        auditionSelected();
}

void PresetBrowserComponent::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    returnKeyPressed (row);
}

void PresetBrowserComponent::returnKeyPressed (int lastRowSelected)
{
    selectedRow = lastRowSelected;
    if (hasValidRow() && onLoad)
        onLoad (filteredPresets[selectedRow]);
}

void PresetBrowserComponent::auditionSelected()
{
    if (suppressAudition || !isVisible() || !hasValidRow())
        return;

    const auto row = filteredPresets[selectedRow];
    const auto path = row.file.getFullPathName();
    if (path.isNotEmpty() && path == loadedPresetPath)
        return;

    if (onAudition)
        onAudition (row);
}

void PresetBrowserComponent::armDelete (bool armed)
{
    if (deleteArmed == armed)
        return;

    deleteArmed = armed;
    deleteButton.setButtonText (armed ? "DELETE?" : "DELETE");
    if (armed)
    {
        deleteButton.setColour (juce::TextButton::buttonColourId, armedDeleteFill);
        deleteButton.setColour (juce::TextButton::textColourOffId, armedDeleteText);
    }
    else
    {
        deleteButton.setColour (juce::TextButton::buttonColourId, plainButtonFill);
        deleteButton.setColour (juce::TextButton::textColourOffId, idleDeleteText);
        stopTimer();
    }
}

void PresetBrowserComponent::deletePressed()
{
    if (!hasValidRow())
        return;

    if (deleteArmed)
    {
        const auto row = filteredPresets[selectedRow];
        armDelete (false);
        if (onDelete)
            onDelete (row);
        return;
    }

    armDelete (true);
    startTimer (deleteConfirmMs);
}

void PresetBrowserComponent::timerCallback()
{
    armDelete (false);
}

bool PresetBrowserComponent::keyPressed (const juce::KeyPress& key)
{
    if (key.getModifiers().isAnyModifierKeyDown())
        return false;

    if (key.isKeyCode (juce::KeyPress::rightKey))
    {
        moveBank (+1);
        return true;
    }
    if (key.isKeyCode (juce::KeyPress::leftKey))
    {
        moveBank (-1);
        return true;
    }
    if (key.isKeyCode (juce::KeyPress::escapeKey))
    {
        hideThen (onCancel);
        return true;
    }
    return false;
}

void PresetBrowserComponent::sortPressed()
{
    sortNewestFirst = !sortNewestFirst;
    sortButton.setButtonText (sortNewestFirst ? "NEW" : "NAME");
    rebuildFilter();
}

void PresetBrowserComponent::mouseDown (const juce::MouseEvent& e)
{
    if (panelBounds.contains (e.position.toInt()))
        return;

    hideThen (onClose);
}

void PresetBrowserComponent::hideThen (const std::function<void()>& callback)
{
    setVisible (false);
    if (callback)
        callback();
}

bool PresetBrowserComponent::isLoaded (const OrvanePresetInfo& row) const
{
    return loadedPresetPath.isNotEmpty() && samePath (loadedPresetPath, row.file.getFullPathName());
}

//==============================================================================================
// Banks, filter, sort order, favourites

int PresetBrowserComponent::RowSorter::compareElements (const OrvanePresetInfo& a,
                                                        const OrvanePresetInfo& b) const
{
    if (a.isInit != b.isInit)
        return a.isInit ? -1 : 1;
    if (newestFirst && a.modificationTimeMs != b.modificationTimeMs)
        return a.modificationTimeMs > b.modificationTimeMs ? -1 : 1;
    return a.name.compareIgnoreCase (b.name);
}

void PresetBrowserComponent::refreshBankButtons()
{
    juce::StringArray found;
    const auto addFound = [&found] (const juce::String& name)
    {
        if (!found.contains (name, true))
            found.add (name);
    };
    for (const auto& r : presets)
        addFound (shownBankOf (r));
    for (const auto& folder : bankFolders)
        addFound (folder);
    found.sort (true);

    juce::StringArray order{allBank, kFavBank};
    for (const char* standard : {"Init", "Factory", "User"})
        if (found.contains (standard, true))
            order.add (standard);
    for (const auto& name : found)
        if (!order.contains (name, true))
            order.add (name);

    if (!order.contains (currentBank, true))
        currentBank = allBank;

    bankNames = order;

    bankButtons.clear();
    for (const auto& name : bankNames)
    {
        auto* button = bankButtons.add (std::make_unique<juce::TextButton>());
        Keys::dark.set (*button, true);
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

    const BankCounts counts (presets);

    for (int i = 0; i < bankButtons.size(); ++i)
    {
        auto& button = *bankButtons[i];
        const auto name = bankNames[i];
        const auto caption = name.toUpperCase().replace ("&", "&&") + " " + juce::String (counts.of (name));
        if (button.getButtonText() != caption)
            button.setButtonText (caption);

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
    const int j = ((std::max (i, 0) + delta) % n + n) % n;
    currentBank = bankNames[j];
    rebuildFilter();
    updateBankButtons();
}

void PresetBrowserComponent::rebuildFilter()
{
    const auto keepPath =
        hasValidRow() ? filteredPresets.getReference (selectedRow).file.getFullPathName() : loadedPresetPath;

    filteredPresets.clear();
    SearchQuery query (searchBox.getText().trim());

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

    int row = indexOfPath (keepPath);
    if (row < 0)
        row = indexOfPath (loadedPresetPath);
    if (row < 0 && !filteredPresets.isEmpty())
        row = 0;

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
    if (!juce::isPositiveAndBelow (row, filteredPresets.size()))
        return;

    auto& shown = filteredPresets.getReference (row);
    const auto path = shown.file.getFullPathName();
    if (path.isEmpty())
        return;

    const bool old = shown.isFavorite;
    shown.isFavorite = !old;
    for (auto& r : presets)
        if (samePath (r.file.getFullPathName(), path))
            r.isFavorite = !old;

    if (onFavoriteChanged)
        onFavoriteChanged (OrvanePresetInfo (shown), !old);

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
    for (const auto& entry : juce::RangedDirectoryIterator (OrvaneProcessor::getPresetsDirectory(), false,
                                                            "*", juce::File::findDirectories))
        names.add (entry.getFile().getFileName());
    return names;
}
