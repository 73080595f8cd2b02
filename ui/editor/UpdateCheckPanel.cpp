/*
 * Clicks, keys and the checker's result drive the overlay. A click on the update button either
 * hands a known download address to the policy's launcher or starts one check through the checker.
 * The result comes back on the message thread through applyResult, which sets the status text, the
 * found address and the button's caption. The `checking` flag and the disabled button keep a
 * second check from starting while one runs. Layout and painting both work from boxBounds, so the
 * box stays centred at any panel size.
 */
#include "ui/editor/UpdateCheckPanel.h"

#include "ui/controls/look/LookHintKeys.h"
#include "ui/controls/look/OverlayBox.h"

namespace
{
const juce::Colour updateQuietText{0xFF8A857C};
const juce::Colour updateFoundText{0xFFD4A843};
const juce::Colour updateButtonFill{0xFF3A3630};
const juce::Colour updateButtonText{0xFFD8D2C8};

// Both buttons share one dark look, and the caption keeps the same colour whether the button is
// toggled on or off.
void styleUpdatePanelButton (juce::TextButton& button)
{
    LookHintKeys::dark.set (button, true);
    button.setColour (juce::TextButton::buttonColourId, updateButtonFill);
    button.setColour (juce::TextButton::textColourOffId, updateButtonText);
    button.setColour (juce::TextButton::textColourOnId, updateButtonText);
}
} // namespace

UpdateCheckPanel::UpdateCheckPanel()
    : UpdateCheckPanel (orvane::update::productEndpoint(), orvane::update::productPolicy())
{
}

UpdateCheckPanel::UpdateCheckPanel (juce::String endpoint, orvane::update::Policy policy)
    : checker (std::move (endpoint), std::move (policy))
{
    styleUpdatePanelButton (closeButton);
    closeButton.onClick = [this] { setVisible (false); };

    updateButton.setComponentID ("CHECK_UPDATES");
    styleUpdatePanelButton (updateButton);
    updateButton.onClick = [this] { onUpdateButton(); };

    addAndMakeVisible (closeButton);
    addAndMakeVisible (updateButton);

    setAlwaysOnTop (true);
    setWantsKeyboardFocus (true);
}

UpdateCheckPanel::~UpdateCheckPanel() = default;

juce::Rectangle<int> UpdateCheckPanel::boxBounds() const
{
    // Example: a 600 x 400 panel gives a box at (90, 117), since (600 - 420) / 2 = 90 and (400 -
    // 166) / 2 = 117.
    return {(getWidth() - boxWidth) / 2, (getHeight() - boxHeight) / 2, boxWidth, boxHeight};
}

void UpdateCheckPanel::mouseDown (const juce::MouseEvent& e)
{
    if (!boxBounds().contains (e.getPosition()))
        setVisible (false);
}

void UpdateCheckPanel::visibilityChanged()
{
    // Focus is taken on showing so that Escape reaches keyPressed without a click first.
    if (isShowing())
        grabKeyboardFocus();

    if (auto* parent = getParentComponent())
        parent->repaint();
}

void UpdateCheckPanel::paint (juce::Graphics& g)
{
    const auto box = boxBounds();
    const int x0 = box.getX(), y0 = box.getY();

    OverlayBox::paint (g, box.toFloat());

    g.setColour (updateQuietText);
    g.setFont (juce::Font (8.5f, juce::Font::plain));
    g.drawText ("ORVANE  v" + juce::String (orvane::update::appVersion), x0 + 20, y0 + 14, 380, 12,
                juce::Justification::centredLeft, true);

    if (statusText.isNotEmpty())
    {
        g.setColour (updateAvailable ? updateFoundText : updateQuietText);
        g.setFont (juce::Font (9.5f, juce::Font::plain));
        // The text may wrap to two lines and is squeezed to fit 380 x 28, because the server's
        // notes can make it long.
        g.drawFittedText (statusText, x0 + 20, y0 + 90, 380, 28, juce::Justification::centredLeft, 2);
    }
}

bool UpdateCheckPanel::keyPressed (const juce::KeyPress& key)
{
    // Any other key, and Escape with a modifier held, returns false so the key goes on to other
    // handlers.
    if (key.getKeyCode() != juce::KeyPress::escapeKey || key.getModifiers().isAnyModifierKeyDown())
        return false;

    setVisible (false);
    return true;
}

void UpdateCheckPanel::resized()
{
    const auto box = boxBounds();
    closeButton.setBounds (box.getX() + 89, box.getY() + 120, 96, 30);
    updateButton.setBounds (box.getX() + 195, box.getY() + 120, 136, 30);
}

void UpdateCheckPanel::onUpdateButton()
{
    // Once a newer version with an address is known, the button opens that address instead of
    // checking again. The address is checked with isOpenableUrl once more, and nothing happens
    // without a launcher.
    if (updateAvailable && updateUrl.isNotEmpty())
    {
        if (orvane::update::isOpenableUrl (updateUrl) && checker.getPolicy().launch)
            checker.getPolicy().launch ({"xdg-open", updateUrl});
        return;
    }

    if (checking)
        return;

    checking = true;
    statusText = "Checking for updates...";
    updateButton.setEnabled (false);
    repaint();

    // The result reaches the panel only through a SafePointer, so a callback that comes after the
    // panel is gone does nothing.
    juce::Component::SafePointer<UpdateCheckPanel> panel (this);
    checker.checkAsync (
        [panel] (orvane::update::Info info)
        {
            if (auto* p = panel.getComponent())
                p->applyResult (info);
        },
        connectionTimeoutMs);
}

void UpdateCheckPanel::applyResult (const orvane::update::Info& info)
{
    checking = false;
    updateAvailable = info.status == 1;
    // The address is kept only for status 1, so a later failed check forgets an earlier found
    // page.
    updateUrl = updateAvailable ? info.url : juce::String();

    switch (info.status)
    {
        case 0: statusText = "You have the latest version (" + juce::String (orvane::update::appVersion) + ")."; break;
        case 1:
            statusText = "Version " + info.version + " is available.";
            if (info.notes.isNotEmpty())
                statusText << "  " << info.notes;
            break;
        case 2: statusText = "Could not reach the update server. Check your connection and try again."; break;
        case 3: statusText = "The update server sent an unexpected reply. Please try again later."; break;
        // An unknown status leaves the previous status text as it was.
        default: break;
    }

    // Example: status 1 with an empty url still shows "CHECK FOR UPDATES", so the next click runs
    // another check.
    updateButton.setButtonText (updateAvailable && updateUrl.isNotEmpty() ? "OPEN WEBSITE" : "CHECK FOR UPDATES");
    updateButton.setEnabled (true);
    repaint();
}

UpdateHitArea::UpdateHitArea() : juce::Button ("updateHitArea")
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}
