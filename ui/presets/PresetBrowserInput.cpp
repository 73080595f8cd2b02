#include "ui/presets/PresetBrowserComponent.h"

#include "ui/presets/PresetBrowserShared.h"

using namespace PresetBrowserShared;

namespace
{
// The armed DELETE colours, and the idle text it returns to.
const juce::Colour armedDeleteFill{0xFF6B2A22};
const juce::Colour armedDeleteText{0xFFF2DAD2};
const juce::Colour idleDeleteText{0xFFE8E2D8};

constexpr int deleteConfirmMs = 2500;
} // namespace

//==============================================================================================
// Selection, audition, delete, keys

void PresetBrowserComponent::selectedRowsChanged (int lastRowSelected)
{
    selectedRow = lastRowSelected;
    updateDetails();
    auditionSelected();
}

// The cover of a row's favourite zone: it lies over the whole row, but only the zone hits, so any
// other press goes through to the list's own row. The zone is the heart's cell and the margin
// right of it, the row's full height.
class PresetBrowserComponent::FavouriteCover : public juce::Component
{
public:
    explicit FavouriteCover (PresetBrowserComponent& ownerToUse)
        : owner (ownerToUse)
    {
        setWantsKeyboardFocus (false);
    }

    bool hitTest (int x, int y) override
    {
        return x >= favouriteCell (getWidth(), getHeight()).getX() && x < getWidth() && y >= 0 &&
               y < getHeight();
    }

    void mouseDown (const juce::MouseEvent&) override { owner.toggleFavorite (row); }

    int row = -1;

private:
    PresetBrowserComponent& owner;
};

juce::Component* PresetBrowserComponent::refreshComponentForRow (int rowNumber, bool,
                                                                 juce::Component* existingComponentToUpdate)
{
    std::unique_ptr<juce::Component> existing (existingComponentToUpdate);
    if (!juce::isPositiveAndBelow (rowNumber, filteredPresets.size()))
        return nullptr;

    auto* cover = dynamic_cast<FavouriteCover*> (existing.get());
    if (cover == nullptr)
        existing = std::make_unique<FavouriteCover> (*this);
    static_cast<FavouriteCover&> (*existing).row = rowNumber;
    return existing.release();
}

void PresetBrowserComponent::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    // Presses on the favourite zone never come here: its cover takes them.
    selectedRow = row;
    listBox.selectRow (row);
    updateDetails();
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
    // A press on a row that is not selected yet reaches here twice (the selection change, then the
    // click): a row the owner just failed to load is not tried a second time, which would report
    // the failure twice. Moving to another row forgets it.
    const auto path =
        hasValidRow() ? filteredPresets.getReference (selectedRow).file.getFullPathName() : juce::String();
    if (path != failedAuditionPath)
        failedAuditionPath.clear();

    if (suppressAudition || !isVisible() || !hasValidRow())
        return;
    if (path.isNotEmpty() && (path == loadedPresetPath || path == failedAuditionPath))
        return;

    if (onAudition)
    {
        onAudition (filteredPresets[selectedRow]); // a copy: the owner rebuilds the rows
        // The owner shows a loaded preset in loadedPresetPath; a failed load changes nothing.
        if (path.isNotEmpty() && path != loadedPresetPath)
            failedAuditionPath = path;
    }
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
