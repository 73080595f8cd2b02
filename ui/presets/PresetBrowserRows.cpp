/*
 * Paints the preset list's rows, answers the row count and whether a row is the loaded file, and
 * fills the detail pane. Each row is cut from its right end leftwards by RowCells: the heart, the
 * date (only when known), the layer count, the bank badge, the ARP badge (only with an arp), and
 * the name takes what is left. Both the row painter and the detail pane ask isLoaded, which
 * compares paths ignoring case. updateDetails runs on every selection change and disarms a pending
 * delete each time.
 */
#include "ui/presets/PresetBrowserComponent.h"

#include "processor/presets/PresetFile.h"
#include "ui/controls/look/OrvaneColors.h"
#include "ui/presets/PresetBrowserShared.h"

#include <algorithm>

using namespace PresetBrowserShared;

namespace
{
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

constexpr int shortPathLength = 66;

// The path with the home folder written "~", when the path is the home folder or lies below it.
juce::String shortenedPath (const juce::String& path)
{
    // Example: with home "/home/u", "/home/u/Presets/Pad.xml" becomes "~/Presets/Pad.xml", while
    // "/home/u2/Pad.xml" stays whole because the character after the home prefix must be '/' or
    // the end. A home ending in '/' is never shortened.
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName();
    auto display = path;

    if (home.isNotEmpty() && !home.endsWithChar ('/') && path.startsWith (home) &&
        (path.length() == home.length() || path[home.length()] == '/'))
        display = "~" + path.substring (home.length());

    // Keeps the first 25 and the last 38 characters around "...", so any longer path comes out at
    // exactly 66 characters.
    if (display.length() > shortPathLength)
        display = display.substring (0, 25) + "..." + display.substring (display.length() - 38);

    return display;
}

// Builds "Loaded / User / Pad / warm  |  2 layers  |  YYYY/MM/DD  |  ARP"; a category equal to the
// shown bank (ignoring case) is dropped, and with no head parts the line is the facts alone.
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

// Banks other than these four, "All" and kFavBank included, get the general message.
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
    // right is the x of the last cell cut and moves leftwards; left is the width still free,
    // measured from x 12.
    int right, left;

    // A request wider than what is left gets only what is left, so once the row is full later
    // cells have width 0. Example: width 300 gives cw 276 and right 288; the heart's take(20)
    // returns x 268, leaving 256.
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
    // The cell's y is ignored: every cell here starts at y 1, so y 7 is 6 px below it. Example:
    // row height 28 gives rh 26 and a 14 px high box.
    return juce::Rectangle<int> (cell.getX() + 2, 7, std::max (cell.getWidth() - 4, 0), std::max (rh - 12, 0))
        .toFloat();
}
} // namespace

//==============================================================================================
// Rows

void PresetBrowserComponent::paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height,
                                               bool rowIsSelected)
{
    // Rows outside filteredPresets are left blank.
    if (!juce::isPositiveAndBelow (rowNumber, filteredPresets.size()))
        return;

    const auto& r = filteredPresets.getReference (rowNumber);
    const bool loaded = isLoaded (r);
    // One pixel is kept free above and below each row.
    const int rh = std::max (height - 2, 0);
    const juce::Rectangle<float> background (4.0f, 1.0f, (float)std::max (width - 8, 0), (float)rh);

    g.setColour (rowIsSelected ? selectedRowFill : (rowNumber % 2 == 0 ? evenRowFill : oddRowFill));
    g.fillRoundedRectangle (background, 3.0f);

    // The selection bar takes precedence over the loaded outline; a selected loaded row still
    // shows LOADED in its badge.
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

    // The content area keeps 12 px free at each side; the heart's cell has to be the first cut so
    // that it lands where favouriteCell puts it.
    const int cw = std::max (width - 24, 0);
    RowCells cells{12 + cw, cw};

    static const juce::String heartFull = juce::String::fromUTF8 ("\xe2\x99\xa5");
    static const juce::String heartEmpty = juce::String::fromUTF8 ("\xe2\x99\xa1");
    g.setFont (juce::Font (12.0f, juce::Font::plain));
    g.setColour (r.isFavorite ? heartOn : heartOff);
    const auto heart = cells.take (20, 1, rh);
    // The FavouriteCover hit zone is computed by favouriteCell, so a drawn heart outside it would
    // not react to presses.
    jassert (heart == favouriteCell (width, height));
    g.drawText (r.isFavorite ? heartFull : heartEmpty, heart, juce::Justification::centred, false);

    g.setFont (juce::Font (8.5f, juce::Font::plain));
    g.setColour (OrvaneColors::TEXT_DARK_SECONDARY);
    // Without a time no cell is taken, so the layer count moves right into the date's place.
    if (r.modificationTimeMs > 0)
    {
        const juce::Time time (r.modificationTimeMs);
        // juce::Time counts months from 0, hence the +1; the row shows month/day without the year.
        g.drawText (juce::String (time.getMonth() + 1) + "/" + juce::String (time.getDayOfMonth()),
                    cells.take (34, 1, rh), juce::Justification::centredRight, false);
    }
    g.drawText (juce::String (r.numLayers) + "L", cells.take (22, 1, rh), juce::Justification::centredRight,
                false);

    const auto bankBadge = badgeBox (cells.take (54, 1, rh), rh);
    g.setColour (badgeFill);
    g.fillRoundedRectangle (bankBadge, bankBadge.getHeight() / 2.0f);
    // A loaded row shows "LOADED" in place of its bank name.
    g.setColour (loaded ? loadedBadgeText : accentText);
    g.setFont (juce::Font (7.2f, juce::Font::bold));
    g.drawText (loaded ? juce::String ("LOADED") : shownBankOf (r).toUpperCase(), bankBadge,
                juce::Justification::centred, false);

    if (r.hasArp)
    {
        // Cut after the bank badge, so it sits to the bank badge's left.
        const auto arpBadge = badgeBox (cells.take (38, 1, rh), rh);
        g.setColour (arpOutline);
        g.drawRoundedRectangle (arpBadge.getX() + 0.5f, arpBadge.getY() + 0.5f, arpBadge.getWidth() - 1.0f,
                                arpBadge.getHeight() - 1.0f, arpBadge.getHeight() / 2.0f, 1.0f);
        g.setColour (accentText);
        g.setFont (juce::Font (7.0f, juce::Font::bold));
        g.drawText ("ARP", arpBadge, juce::Justification::centred, false);
    }

    // Both choices end the name 6 px short of the leftmost badge: 14 + (left - 8) and 18 + (left -
    // 12) both reach left + 6; the selected row starts further right to clear the 3 px bar.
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

bool PresetBrowserComponent::isLoaded (const OrvanePresetInfo& row) const
{
    // An empty loadedPresetPath means nothing is loaded, and the Init record, whose path is empty,
    // is never shown as loaded.
    return loadedPresetPath.isNotEmpty() && samePath (loadedPresetPath, row.file.getFullPathName());
}

//==============================================================================================
// Detail pane

void PresetBrowserComponent::updateDetails()
{
    const bool hasRow = hasValidRow();
    loadButton.setEnabled (hasRow);
    // Every selection change or rebuild cancels a pending DELETE? confirmation and its timer.
    armDelete (false);

    if (!hasRow)
    {
        deleteButton.setEnabled (false);
        // A search of only spaces counts as no search.
        const auto q = searchText.trim();
        // Example: bank "User" gives "No User presets"; "All" gives "No presets".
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

    // Enabled only when readStatus reports a regular file and the record is neither Init nor
    // factory.
    deleteButton.setEnabled (!r.isInit && !r.isFactory && PresetFile::readStatus (r.file).isRegularFile);
    nameLabel.setText (r.name, juce::dontSendNotification);
    metaLabel.setText (metaLineOf (r, isLoaded (r)), juce::dontSendNotification);

    auto description = r.description;
    // Records in the Draft or Demo bank get the draft text instead of the generic one.
    if (description.isEmpty())
        description = isDraftBank (r.bank)
                          ? "Temporary draft preset. It is separated from Factory/User banks "
                            "until the sound set is finalized."
                          : "No description yet.";
    descriptionLabel.setText (description, juce::dontSendNotification);

    // The label shows the shortened path and its tooltip keeps the full one.
    pathLabel.setText (shortenedPath (path), juce::dontSendNotification);
    pathLabel.setTooltip (path);
}
