/*
 * Constructs, lays out and paints the preset browser overlay. The constructor styles the labels,
 * buttons and list, and routes clicks to `sortPressed`, `deletePressed`, `hideThen` and the
 * `on...` callbacks. The search field exists only while the browser is shown: `visibilityChanged`
 * makes it, and on hiding it is destroyed asynchronously, with `searchText` holding the text in
 * between. `resized` computes a centred panel and its columns, storing `panelBounds`, the divider
 * positions and `searchBounds`, which `paint` and the search field use later. The component is its
 * own list box model.
 */
#include "ui/presets/PresetBrowserComponent.h"

#include "ui/controls/look/OrvaneColors.h"
#include "ui/presets/PresetBrowserShared.h"

#include <algorithm>

using namespace PresetBrowserShared;

namespace
{
// Panel and list colours.
const juce::Colour dimFill{0xF2000000};
const juce::Colour panelFill{0xFF1A1714};
const juce::Colour panelOutline{0xFF4A443C};
const juce::Colour headerTop{0xFF26211C};
const juce::Colour headerBottom{0xFF161310};
const juce::Colour dividerColour{0xFF3A3530};
const juce::Colour listBackground{0xFF171512};
const juce::Colour searchFill{0xFF25221F};

// The height of each list row in pixels, set on the list box.
constexpr int rowHeight = 28;

void setupLabel (juce::Label& label, float height, bool bold, juce::Colour colour)
{
    label.setFont (juce::Font (height, bold ? juce::Font::bold : juce::Font::plain));
    label.setColour (juce::Label::textColourId, colour);
}
} // namespace

//==============================================================================================
// Construction

PresetBrowserComponent::PresetBrowserComponent()
{
    // The browser takes clicks itself, so presses on the dimmed area do not reach what lies
    // beneath it.
    setInterceptsMouseClicks (true, true);
    setAlwaysOnTop (true);

    titleLabel.setText ("PRESET BROWSER", juce::dontSendNotification);
    setupLabel (titleLabel, 15.0f, true, OrvaneColors::TEXT_DARK_PRIMARY);

    subtitleLabel.setText ("Banks follow the preset folders.", juce::dontSendNotification);
    setupLabel (subtitleLabel, 10.0f, false, OrvaneColors::TEXT_DARK_SECONDARY);

    setupActionButton (sortButton, "NEW", false);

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
    // Gives the delete button a component ID so it can be found by that ID.
    deleteButton.setComponentID ("DELETE_PRESET");
    setupActionButton (cancelButton, "CANCEL", false);
    setupActionButton (closeButton, "X", false);

    for (auto* child : std::initializer_list<juce::Component*>{
             &titleLabel, &subtitleLabel, &sortButton, &listBox, &nameLabel, &metaLabel, &descriptionLabel,
             &pathLabel, &loadButton, &importButton, &deleteButton, &cancelButton, &closeButton})
        addAndMakeVisible (child);

    sortButton.onClick = [this] { sortPressed(); };
    loadButton.onClick = [this]
    {
        // Loads nothing without a valid selected row.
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

    // No bank buttons exist yet, so updateBankButtons returns at once; the details are shown for
    // the empty list.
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

void PresetBrowserComponent::setSearchText (const juce::String& text, bool notify)
{
    searchText = text;
    // While hidden there is no field; its text is kept in searchText and applied when the field is
    // made.
    if (searchBox != nullptr)
        searchBox->setText (text, false);
    // The field gets the text without a change notification, so the list is rebuilt only when
    // notify asks for it.
    if (notify)
        rebuildFilter();
}

void PresetBrowserComponent::visibilityChanged()
{
    // A text box keeps the desktop's pointer poll (ten wake-ups a second) running for as long as
    // it exists, so the search field lives only while the browser is shown; its text stays. It
    // goes after the event that hid the browser has been handled (Escape in the field itself).
    if (!isVisible())
    {
        failedAuditionPath.clear(); // the next opening tries every row again
        juce::MessageManager::callAsync (
            [browser = juce::Component::SafePointer<PresetBrowserComponent> (this)]
            {
                // The browser may have been deleted, or shown again, before this runs.
                if (browser != nullptr && !browser->isVisible())
                    browser->searchBox.reset();
            });
        return;
    }
    // Shown again before the asynchronous reset ran: the existing field is kept.
    if (searchBox != nullptr)
        return;

    searchBox = std::make_unique<FocusCaretTextEditor>();
    auto& box = *searchBox;
    box.setTextToShowWhenEmpty ("Search presets", OrvaneColors::TEXT_DARK_DISABLED);
    box.setColour (juce::TextEditor::backgroundColourId, searchFill);
    box.setColour (juce::TextEditor::textColourId, OrvaneColors::TEXT_DARK_PRIMARY);
    box.setColour (juce::TextEditor::outlineColourId, panelOutline);
    box.setColour (juce::TextEditor::focusedOutlineColourId, accentText);
    // Restores the kept text without triggering onTextChange.
    box.setText (searchText, false);
    box.onTextChange = [this]
    {
        searchText = searchBox->getText();
        rebuildFilter();
    };
    box.onReturnKey = [this]
    {
        if (hasValidRow() && onLoad)
            onLoad (filteredPresets[selectedRow]);
    };
    box.onEscapeKey = [this] { hideThen (onCancel); };
    // Uses the bounds from the last resized, which computes them even while no field exists.
    box.setBounds (searchBounds);
    addAndMakeVisible (box, getIndexOfChildComponent (&listBox)); // before the list, as first built
}

void PresetBrowserComponent::resized()
{
    const int W = getWidth(), H = getHeight();
    // Below 352 wide the panel is a fixed 320, even if that overflows; otherwise it gets 16 px
    // margins and a cap of 912. For example, W 1000 gives 912 and H 400 gives 368.
    const int pw = W < 352 ? 320 : std::min (W, 944) - 32;
    const int ph = H < 332 ? 300 : std::min (H, 580) - 32;
    // Centred; negative when the component is smaller than the fixed minimum.
    const int px = (W - pw) / 2, py = (H - ph) / 2;
    panelBounds = {px, py, pw, ph};

    const int left = px + 18;
    const int innerW = std::max (pw - 36, 0);
    const int innerH = ph - 36;
    const int bodyTop = py + 72;
    // The body is what lies below the header and above the bottom button row.
    const int bodyH = std::max (innerH - 96, 0);

    closeButton.setBounds (px + pw - 40, py + 13, 22, 22);
    titleLabel.setBounds (left, py + 17, 260, 20);
    subtitleLabel.setBounds (left, py + 40, 500, 16);

    // The five columns, cut from the inner width left to right.
    int rest = innerW;
    // Each call takes up to the wanted width from what is left, so late columns shrink first.
    const auto cut = [&rest] (int wanted)
    {
        const auto w = std::min (rest, wanted);
        rest -= w;
        return w;
    };
    const int bankW = cut (126);
    const int g1 = cut (14);
    // With innerW 876: bank 126 and gap 14 leave 736, the list takes max(302, 433) = 433, and
    // after the 18 px gap the details get 285.
    const int listW = cut (std::max (302, rest - 303));
    const int g2 = cut (18);
    const int detailW = rest;
    const int listX = left + bankW + g1;
    const int detailX = listX + listW + g2;
    listDividerX = listX - 8;
    detailDividerX = detailX - 9;

    // Bank buttons: 6 px gaps that shrink to 2 px, then buttons that shrink to 12 px.
    const int n = std::max (bankButtons.size(), 1);
    // First try: buttons 15 to 25 px high with 6 px gaps.
    int h = juce::jlimit (15, 25, (bodyH - 6 * (n - 1)) / n);
    int gap = 6;
    if (n * h + 6 * (n - 1) > bodyH)
    {
        // Then the gaps shrink to what fits, and any gap under 3 becomes 2.
        gap = (bodyH - n * h) / std::max (n - 1, 1);
        if (gap < 3)
            gap = 2;
    }
    if (n * h + gap * (n - 1) > bodyH)
    {
        // Last, the buttons shrink; under 13 they stay at 12 even if the column overflows.
        h = (bodyH - gap * (n - 1)) / n;
        if (h < 13)
            h = 12;
    }
    for (int i = 0; i < bankButtons.size(); ++i)
        bankButtons[i]->setBounds (left, bodyTop + i * (h + gap), bankW, h);

    // Leaves 66 px at the right for the 60 px sort button and a 6 px gap.
    searchBounds = {listX, bodyTop, listW - 66, 24};
    if (searchBox != nullptr)
        searchBox->setBounds (searchBounds);
    sortButton.setBounds (listX + listW - 60, bodyTop, 60, 24);
    listBox.setBounds (listX, py + 104, listW, std::max (innerH - 128, 0));

    nameLabel.setBounds (detailX, bodyTop, detailW, 24);
    metaLabel.setBounds (detailX, py + 97, detailW, 18);
    descriptionLabel.setBounds (detailX, py + 128, detailW, 132);
    pathLabel.setBounds (detailX, bodyTop + bodyH - 52, detailW - 96, 48);
    deleteButton.setBounds (left + innerW - 84, bodyTop + bodyH - 26, 84, 24);

    // The bottom row sits 28 px above the inner bottom edge, clamped so it never rises above the
    // inner top.
    const int bottomY = py + 18 + std::max (std::max (ph - 36, 0) - 28, 0);
    importButton.setBounds (left, bottomY, 92, 24);
    cancelButton.setBounds (left + innerW - 72, bottomY, 72, 24);
    // LOAD sits 10 px to the left of CANCEL.
    loadButton.setBounds (cancelButton.getX() - 78, bottomY, 68, 24);
}

void PresetBrowserComponent::paint (juce::Graphics& g)
{
    // Dims the whole component behind the panel.
    g.fillAll (dimFill);

    const auto panel = panelBounds.toFloat();
    g.setColour (panelFill);
    g.fillRoundedRectangle (panel, 6.0f);
    g.setColour (panelOutline);
    g.drawRoundedRectangle (panel, 6.0f, 1.0f);

    const int px = panelBounds.getX(), py = panelBounds.getY();
    const int pw = panelBounds.getWidth(), ph = panelBounds.getHeight();
    // The header gradient is 54 px high, or the panel's height when that is less.
    const int hh = std::min (ph, 54);
    g.setGradientFill (juce::ColourGradient (headerTop, (float)px, (float)py, headerBottom, (float)px,
                                             (float)(py + hh), false));
    g.fillRoundedRectangle ((float)(px + 1), (float)(py + 1), (float)std::max (pw - 2, 0),
                            (float)std::max (hh - 2, 0), 5.0f);

    g.setColour (dividerColour);
    // The dividers are drawn only when the panel is taller than 78 px, so their height ph - 78
    // stays positive.
    if (py + ph - 18 > py + 60)
        for (const int x : {listDividerX, detailDividerX})
            g.fillRect (x, py + 60, 1, ph - 78);
}
