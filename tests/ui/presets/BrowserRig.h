#pragma once

#include "PointerInput.h"
#include "processor/presets/PresetTestFolder.h"
#include "support/PendingMessages.h"
#include "ui/controls/ControlsTestSupport.h"
#include "ui/presets/PresetBrowserComponent.h"

#include <gtest/gtest.h>

#include <vector>

namespace browser_testing
{
// A local-time stamp, so that dates read the same in every time zone.
inline std::int64_t localTime (int year, int month, int day, int hour = 12)
{
    return juce::Time (year, month - 1, day, hour, 0, 0, 0, true).toMilliseconds();
}

// A preset record built in code: name and bank, a path below /presets/<bank>/ unless given.
struct Record
{
    OrvanePresetInfo info;

    Record (const juce::String& name, const juce::String& bank)
    {
        info.name = name;
        info.bank = bank;
        info.category = bank;
        info.file = juce::File ("/presets/" + bank + "/" + name + ".orvane");
    }

    Record& path (const juce::String& p)
    {
        info.file = p.isEmpty() ? juce::File() : juce::File (p);
        return *this;
    }
    Record& file (const juce::File& f)
    {
        info.file = f;
        return *this;
    }
    Record& category (const juce::String& c)
    {
        info.category = c;
        return *this;
    }
    Record& tags (const juce::String& t)
    {
        info.tags = t;
        return *this;
    }
    Record& author (const juce::String& a)
    {
        info.author = a;
        return *this;
    }
    Record& description (const juce::String& d)
    {
        info.description = d;
        return *this;
    }
    Record& time (std::int64_t ms)
    {
        info.modificationTimeMs = ms;
        return *this;
    }
    Record& layers (int n)
    {
        info.numLayers = n;
        return *this;
    }
    Record& favourite (bool f = true)
    {
        info.isFavorite = f;
        return *this;
    }
    Record& arp()
    {
        info.hasArp = true;
        return *this;
    }
    Record& factory()
    {
        info.isFactory = true;
        return *this;
    }

    operator OrvanePresetInfo() const { return info; }
};

// The built-in Init record: no file.
inline Record initRecord()
{
    Record r ("Init", "Init");
    r.info.file = juce::File();
    r.info.isInit = r.info.isFactory = true;
    return r;
}

// A browser at the design size, opened by its owner's sequence, with its callbacks counted.
class BrowserTest : public ::testing::Test
{
public:
    BrowserTest()
    {
        browser.setSize (1064, 798);
        browser.onAudition = [this] (const OrvanePresetInfo& r) { auditioned.add (r.name); };
        browser.onLoad = [this] (const OrvanePresetInfo& r) { loaded.add (r.name); };
        browser.onDelete = [this] (const OrvanePresetInfo& r) { deleted.add (r.name); };
        browser.onImport = [this] { ++imports; };
        browser.onCancel = [this] { ++cancels; };
        browser.onClose = [this] { ++closes; };
        browser.onFavoriteChanged = [this] (const OrvanePresetInfo& r, bool now)
        { favouriteReports.add (r.name + (now ? " on" : " off")); };
    }

    ~BrowserTest() override { test_support::dispatchPendingMessages(); }

    // The owner's sequence before showing the browser.
    void open (const std::vector<Record>& records, const juce::StringArray& folders = {},
               const juce::String& loadedPath = {})
    {
        browser.loadedPresetPath = loadedPath;
        browser.presets.clearQuick();
        for (const auto& r : records)
            browser.presets.add (r);
        browser.bankFolders = folders;
        browser.refreshBankButtons();
        browser.rebuildFilter();
        browser.armDelete (false);
        browser.currentBank = "All";
        browser.setSearchText ({}, false);
        const bool previous = browser.suppressAudition;
        browser.suppressAudition = true;
        browser.rebuildFilter();
        browser.suppressAudition = previous;
        browser.updateBankButtons();
        browser.setVisible (true);
    }

    // Typing into the search box: the text, then its change handler (posted by the editor).
    void search (const juce::String& text)
    {
        browser.searchBox->setText (text, true);
        test_support::dispatchPendingMessages();
    }

    void chooseBank (const juce::String& bank)
    {
        const auto i = browser.bankNames.indexOf (bank);
        ASSERT_GE (i, 0) << bank;
        controls_testing::clickButton (*browser.bankButtons[i]);
    }

    // Selects a row as a refilter does, without auditioning.
    void selectQuietly (int row)
    {
        browser.suppressAudition = true;
        browser.listBox.selectRow (row);
        browser.suppressAudition = false;
    }

    int rowOf (const juce::String& name) const
    {
        for (int i = 0; i < browser.filteredPresets.size(); ++i)
            if (browser.filteredPresets[i].name == name)
                return i;
        return -1;
    }

    juce::StringArray shownNames() const
    {
        juce::StringArray names;
        for (const auto& r : browser.filteredPresets)
            names.add (r.name);
        return names;
    }

    juce::StringArray captions() const
    {
        juce::StringArray texts;
        for (auto* b : browser.bankButtons)
            texts.add (b->getButtonText());
        return texts;
    }

    juce::String selectedName() const
    {
        return juce::isPositiveAndBelow (browser.selectedRow, browser.filteredPresets.size())
                   ? browser.filteredPresets[browser.selectedRow].name
                   : juce::String ("<none>");
    }

    // The list's own component of a row (the list draws its rows through the model).
    juce::Component* rowComponent (int row)
    {
        for (auto* child : browser.listBox.getViewport()->getViewedComponent()->getChildren())
            if (browser.listBox.getRowNumberOfComponent (child) == row)
                return child;
        return nullptr;
    }

    // A press and release on a row as the list delivers them, `fromRight` pixels from the row's
    // right edge; two clicks make a double-click.
    void pressRow (int row, int fromRight = 200, int clicks = 1)
    {
        auto* target = rowComponent (row);
        ASSERT_NE (target, nullptr) << "row " << row << " is not on screen";
        const juce::Point<float> at ((float)(target->getWidth() - fromRight), 14.0f);
        for (int click = 1; click <= clicks; ++click)
        {
            const auto e =
                controls_testing::mouseEvent (*target, at, juce::ModifierKeys::leftButtonModifier, click);
            target->mouseDown (e);
            target->mouseUp (e);
            if (click == 2)
                target->mouseDoubleClick (e);
        }
    }

    // The browser as a window of its own, so that clicks reach it through hit testing.
    void putOnDesktop()
    {
        browser.setTopLeftPosition (0, 0);
        browser.addToDesktop (0);
        browser.setVisible (true);
    }

    // A click on a row through the window, `fromRight` pixels from the row's right edge.
    void clickRow (int row, int fromRight = 200)
    {
        auto* target = rowComponent (row);
        ASSERT_NE (target, nullptr) << "row " << row << " is not on screen";
        pointer_testing::click (*target, {target->getWidth() - fromRight, 14});
    }

    PresetBrowserComponent browser;
    juce::StringArray auditioned, loaded, deleted, favouriteReports;
    int imports = 0, cancels = 0, closes = 0;
};
} // namespace browser_testing
