// OrvaneEditor: the preset actions behind LOAD, the two step buttons, SAVE and INIT, the preset
// browser's callbacks and the save and Init-confirm panels. They are the only code that turns a
// browser or panel event into calls on the processor, and every failed file operation among them
// is reported through presetErrorHook.

#include "ui/editor/OrvaneEditor.h"

#include "processor/OrvaneProcessor.h"
#include "processor/presets/InitPatch.h"
#include "processor/presets/PresetDeletion.h"
#include "processor/presets/PresetFile.h"
#include "processor/presets/PresetFolders.h"
#include "processor/presets/PresetImport.h"
#include "processor/presets/PresetInfoReader.h"
#include "processor/state/FavoritesFile.h"
#include "processor/state/PresetFileForm.h"
#include "ui/presets/DesktopTrash.h"

namespace
{
// The warning box of a failed preset operation; returns at once.
void showPresetError (const juce::String& operation, const juce::File& file, const juce::String& reason)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon,
                                            OrvaneEditor::presetErrorTitle (operation),
                                            OrvaneEditor::presetErrorMessage (file, reason));
}

void reportPresetError (const juce::String& operation, const juce::File& file, const juce::String& reason)
{
    if (OrvaneEditor::presetErrorHook)
        OrvaneEditor::presetErrorHook (operation, file, reason);
}

// Why a preset file did not load: what is wrong with it, or, for a file that reads as a preset
// now (it changed meanwhile), the plain fact.
juce::String loadFailureReason (const juce::File& file)
{
    const auto reason = PresetFile::refusalReason (file);
    return reason.isNotEmpty() ? reason : juce::String ("The preset could not be loaded.");
}

juce::String quoted (const juce::String& text)
{
    return "\"" + text + "\"";
}

// The reasons a save is refused before anything is written, for the save panel and the save.
juce::String noFileNameReason (const juce::String& name)
{
    return quoted (name) + " has no character that a preset's file name keeps. Choose another name.";
}

juce::String readOnlyReason (const juce::String& name, const juce::String& bank)
{
    if (name.equalsIgnoreCase ("Init"))
        return quoted (name) + " is the name of the Init patch. Choose another name.";
    return "Presets in the bank " + quoted (bank) + " are read-only. Choose another bank.";
}

// A path that is not empty, where something exists that is not a folder.
bool existsAsFile (const juce::File& file)
{
    return file.getFullPathName().isNotEmpty() && file.exists() && !file.isDirectory();
}

// Whether a row can be loaded: an Init row without a file loads the built Init patch, any other
// row needs a file whose root tag is the state tree's.
bool isLoadable (const OrvanePresetInfo& row)
{
    if (row.isInit && !existsAsFile (row.file))
        return true;
    return PresetFile::readStateXml (row.file) != nullptr;
}
} // namespace

std::function<void (const juce::String&, const juce::File&, const juce::String&)>
    OrvaneEditor::presetErrorHook = showPresetError;

juce::String OrvaneEditor::presetErrorTitle (const juce::String& operation)
{
    return "Preset " + operation + " failed";
}

juce::String OrvaneEditor::presetErrorMessage (const juce::File& file, const juce::String& reason)
{
    const auto path = file.getFullPathName();
    const auto shown = path.isEmpty() ? juce::String ("built-in Init") : path;
    // A blank line between them: a long path wraps, and the reason must not read as its end.
    return reason.isEmpty() ? shown : shown + "\n\n" + reason;
}

void OrvaneEditor::setUpPresetBrowser()
{
    refreshPresetList();
    baseline.name = processorRef.getCurrentPresetName();
    currentPresetFile = juce::File();
    currentPresetIndex = -1;
    for (int i = 0; i < presets.size(); ++i)
    {
        if (presets.getReference (i).name.equalsIgnoreCase (baseline.name))
        {
            currentPresetFile = presets.getReference (i).file;
            currentPresetIndex = i;
            break;
        }
    }

    presetBrowser.onLoad = [this] (const OrvanePresetInfo& info) { loadPresetInfo (info, true); };
    presetBrowser.onAudition = [this] (const OrvanePresetInfo& info) { loadPresetInfo (info, false); };
    presetBrowser.onFavoriteChanged = [this] (const OrvanePresetInfo& info, bool favourite)
    { writeFavorites (info, favourite); };
    presetBrowser.onCancel = [this] { cancelBrowser(); };
    presetBrowser.onImport = [this] { importPresetFromFile(); };
    presetBrowser.onDelete = [this] (const OrvanePresetInfo& info) { deletePreset (info); };

    showLoadedInBrowser (currentPresetFile);
    syncBrowserPresets();
}

void OrvaneEditor::createPresetPanels()
{
    initConfirmPanel = std::make_unique<InitConfirmPanel>();
    initConfirmPanel->onConfirm = [this] { confirmInit(); };
    addChildComponent (*initConfirmPanel);
}

void OrvaneEditor::createSavePanel()
{
    savePanel = std::make_unique<SavePresetPanel>();
    savePanel->exists = [this] (const juce::String& name, const juce::String& bank)
    { return presetFileExists (name, bank); };
    savePanel->refusal = [this] (const juce::String& name, const juce::String& bank)
    { return saveRefusal (name, bank); };
    savePanel->onSave = [this] (const juce::String& name, const juce::String& bank, const juce::String& tags,
                                const juce::String& description)
    { savePresetFile (name, bank, tags, description); };
    savePanel->onHidden = [this] { dropSavePanelOnceHidden(); };
    savePanel->setBounds (getLocalBounds());
    addChildComponent (*savePanel);
}

void OrvaneEditor::dropSavePanelOnceHidden()
{
    // Every text box keeps the desktop's pointer poll (ten wake-ups a second) running for as long
    // as it exists, so the panel lives only while it is open; each opening fills it anew. It goes
    // after the event that hid it has been handled.
    juce::MessageManager::callAsync (
        [editor = juce::Component::SafePointer<OrvaneEditor> (this)]
        {
            if (editor != nullptr && editor->savePanel != nullptr && !editor->savePanel->isVisible())
                editor->savePanel.reset();
        });
}

void OrvaneEditor::refreshPresetList()
{
    presets = processorRef.getPresetList();
}

int OrvaneEditor::indexOfPresetFile (const juce::File& file) const
{
    const auto path = file.getFullPathName();
    for (int i = 0; i < presets.size(); ++i)
        if (presets.getReference (i).file.getFullPathName().equalsIgnoreCase (path))
            return i;
    return -1;
}

bool OrvaneEditor::hasCurrentRow() const
{
    // Without a file the current preset is the built-in Init row, unless there is none at all
    // (after its file was deleted, or a start on a name the list does not hold).
    return currentPresetFile.getFullPathName().isNotEmpty() || currentPresetIndex >= 0;
}

void OrvaneEditor::relocateCurrentPreset()
{
    if (currentPresetIndex >= 0)
        currentPresetIndex = indexOfPresetFile (currentPresetFile);
}

void OrvaneEditor::showLoadedInBrowser (const juce::File& file)
{
    presetBrowser.loadedPresetPath = file.getFullPathName();
    if (!presetBrowser.presets.isEmpty())
        presetBrowser.rebuildFilter();
}

void OrvaneEditor::syncBrowserPresets()
{
    presetBrowser.presets = presets;
    presetBrowser.bankFolders = collectBankFolders (processorRef);
    presetBrowser.refreshBankButtons();
    presetBrowser.rebuildFilter();
}

void OrvaneEditor::loadPresetInfo (const OrvanePresetInfo& info, bool closeBrowser)
{
    const auto row = info; // the caller's record may live in a list that the refresh replaces

    if (row.isInit && !existsAsFile (row.file))
    {
        processorRef.loadInitPreset();
    }
    else if (PresetFile::readStateXml (row.file) == nullptr || !processorRef.loadPreset (row.file))
    {
        reportPresetError ("load", row.file, loadFailureReason (row.file));
        return;
    }

    refreshPresetList();
    currentPresetFile = row.file;
    currentPresetIndex = indexOfPresetFile (row.file);
    capturePresetBaseline (row.name);

    if (closeBrowser)
        presetBrowser.setVisible (false);
    else
        showLoadedInBrowser (row.file);
    repaint();
}

void OrvaneEditor::loadPresetAtIndex (int index)
{
    if (juce::isPositiveAndBelow (index, presets.size()))
        loadPresetInfo (OrvanePresetInfo (presets.getReference (index)), true);
}

void OrvaneEditor::stepPreset (int direction)
{
    refreshPresetList();
    const int n = presets.size();
    if (n == 0)
        return;

    const bool previous = direction < 0;
    currentPresetIndex = hasCurrentRow() ? indexOfPresetFile (currentPresetFile) : -1;
    if (currentPresetIndex < 0)
        currentPresetIndex = previous ? 0 : -1;

    for (int tries = 0; tries < n; ++tries)
    {
        currentPresetIndex = previous ? (currentPresetIndex + n - 1) % n : (currentPresetIndex + 1) % n;
        if (isLoadable (presets.getReference (currentPresetIndex)))
        {
            loadPresetAtIndex (currentPresetIndex);
            return;
        }
    }

    const auto lastTried = presets.getReference (currentPresetIndex).file;
    reportPresetError ("load", lastTried, loadFailureReason (lastTried));
}

void OrvaneEditor::openPresetBrowser()
{
    processorRef.getStateInformation (revertState);
    revertFile = currentPresetFile;
    revertIndex = currentPresetIndex;
    revertBaseline = baseline;
    revertFailedSave = failedSave;

    refreshPresetList();
    showLoadedInBrowser (currentPresetFile);
    syncBrowserPresets();

    presetBrowser.armDelete (false);
    presetBrowser.currentBank = "All";
    presetBrowser.setSearchText ({}, false);
    // Each opening selects the loaded preset, not the row the last one left selected (an audition
    // cancelled since, a preset stepped away from while the browser was hidden).
    presetBrowser.selectedRow = -1;

    const bool suppressed = presetBrowser.suppressAudition;
    presetBrowser.suppressAudition = true;
    presetBrowser.rebuildFilter();
    presetBrowser.suppressAudition = suppressed;

    presetBrowser.updateBankButtons();
    presetBrowser.setVisible (true);
    presetBrowser.toFront (false);
    if (presetBrowser.isShowing())
        presetBrowser.listBox.grabKeyboardFocus();
    repaint();
}

void OrvaneEditor::cancelBrowser()
{
    if (!revertState.isEmpty())
        processorRef.applyStateBlob (revertState.getData(), (int)revertState.getSize(), true);

    currentPresetFile = revertFile;
    currentPresetIndex = revertIndex;
    // The baseline of the moment the browser opened, not one taken from the restored sound: an
    // edited sound stays marked as modified.
    baseline = revertBaseline;
    failedSave = revertFailedSave;
    presetModified = differsFromBaseline();
    refreshPresetNameDisplay();
    refreshPresetList();
    // A delete or import while browsing may have moved the rows: the row follows the file.
    relocateCurrentPreset();
    repaint();
}

void OrvaneEditor::importPresetFromFile()
{
    auto chooser = std::make_shared<juce::FileChooser> (
        "Import Preset", OrvaneProcessor::getPresetsDirectory(), "*.orvane", true);
    juce::Component::SafePointer<OrvaneEditor> editor (this);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [editor, chooser] (const juce::FileChooser& closed)
                          { importChooserClosed (editor, closed); });
}

void OrvaneEditor::importChooserClosed (juce::Component::SafePointer<OrvaneEditor> editor,
                                        const juce::FileChooser& chooser)
{
    if (auto* e = editor.getComponent())
        e->importChosenFile (chooser);
}

void OrvaneEditor::importChosenFile (const juce::FileChooser& chooser)
{
    importFile (chooser.getResult());
}

void OrvaneEditor::importFile (const juce::File& source)
{
    if (source.getFullPathName().isEmpty())
        return; // the dialog was cancelled

    juce::MemoryBlock checkedBytes;
    if (PresetFile::readStateXml (source, &checkedBytes) == nullptr)
    {
        reportPresetError ("import", source, loadFailureReason (source));
        return;
    }

    // Below the presets folder (compared as the file system does, letter case included) the file
    // is loaded where it is; anything else is copied in, exactly the bytes that passed the check.
    auto target = source;
    if (!source.isAChildOf (OrvaneProcessor::getPresetsDirectory()))
    {
        const auto userBank = OrvaneProcessor::getPresetBankDirectory (PresetFolders::defaultBank);
        const auto copy =
            PresetImport::copyInto (userBank, source.getFileNameWithoutExtension(), checkedBytes);
        if (!copy.created)
        {
            reportPresetError ("import", copy.target.getFullPathName().isNotEmpty() ? copy.target : userBank,
                               copy.failure);
            return;
        }
        target = copy.target;
    }

    refreshPresetList();
    const int row = indexOfPresetFile (target);
    if (row >= 0)
    {
        loadPresetAtIndex (row);
    }
    else
    {
        if (!processorRef.loadPreset (target))
        {
            reportPresetError ("load", target, loadFailureReason (target));
            return;
        }
        currentPresetFile = target;
        currentPresetIndex = indexOfPresetFile (target);
        capturePresetBaseline (target.getFileNameWithoutExtension());
    }

    showLoadedInBrowser (currentPresetFile);
    syncBrowserPresets();
}

void OrvaneEditor::deletePreset (const OrvanePresetInfo& info)
{
    const auto file = info.file;

    // Decided on the disk as it is now: the row may be older than the file at its path.
    if (file.getFullPathName().isNotEmpty())
    {
        juce::String refusal;
        switch (PresetDeletion::check (file, OrvaneProcessor::getPresetsDirectory(),
                                       PresetFolders::getLegacyPresetsDirectory(), &refusal))
        {
            case PresetDeletion::Verdict::refused:
                reportPresetError ("delete", file, refusal);
                return;
            case PresetDeletion::Verdict::allowed:
                if (const auto moved = DesktopTrash::moveToTrash (file); moved.failed())
                {
                    reportPresetError ("delete", file, moved.getErrorMessage());
                    return;
                }
                break;
            case PresetDeletion::Verdict::gone:
                break;
        }
    }

    if (currentPresetFile.getFullPathName().equalsIgnoreCase (file.getFullPathName()))
    {
        currentPresetFile = juce::File();
        currentPresetIndex = -1;
    }

    refreshPresetList();
    relocateCurrentPreset();
    syncBrowserPresets();
}

void OrvaneEditor::writeFavorites (const OrvanePresetInfo& info, bool favourite)
{
    // A failed write is not reported; the list follows at the next refresh.
    FavoritesFile (OrvaneProcessor::getPresetsDirectory()).setFavorite (info.file, favourite);
}

void OrvaneEditor::showSavePanel()
{
    if (savePanel == nullptr)
        createSavePanel();

    juce::String name (baseline.name), bank (PresetFolders::defaultBank), tags, description;
    if (failedSave.has_value())
    {
        name = failedSave->name;
        bank = failedSave->bank;
        tags = failedSave->tags;
        description = failedSave->description;
    }
    else if (juce::isPositiveAndBelow (currentPresetIndex, presets.size()))
    {
        const auto& row = presets.getReference (currentPresetIndex);
        if (!row.isFactory)
            bank = row.bank;
        if (!row.isInit)
        {
            tags = row.tags;
            description = row.description;
        }
    }

    auto& panel = *savePanel;
    panel.banks.clear();
    for (const auto& folder : collectBankFolders (processorRef))
        if (folder != "Init" && folder != "Factory")
            panel.banks.add (folder);
    if (panel.banks.isEmpty())
        panel.banks.add (PresetFolders::defaultBank);

    panel.selectedBank = panel.banks.contains (bank, true) ? bank : juce::String (PresetFolders::defaultBank);
    panel.bankButton.setButtonText (panel.selectedBank);

    for (auto [editor, text] : {std::pair{&panel.nameEditor, name}, std::pair{&panel.tagsEditor, tags},
                                std::pair{&panel.descriptionEditor, description}})
    {
        editor->setText (text, false);
        editor->setCaretPosition (0);
    }

    panel.askAgain();

    panel.setVisible (true);
    panel.toFront (false);
    if (panel.isShowing())
        panel.nameEditor.grabKeyboardFocus();
    panel.nameEditor.selectAll();
}

bool OrvaneEditor::presetFileExists (const juce::String& name, const juce::String& bank)
{
    return existsAsFile (PresetFolders::getPresetFileFor (name, bank));
}

std::unique_ptr<juce::XmlElement>
OrvaneEditor::presetFileFormFor (const juce::File& file, const juce::String& name, const juce::String& bank,
                                 const juce::String& tags, const juce::String& description)
{
    return PresetFileForm::create (processorRef.stateStore.createSavedTree(), file, name, bank, tags,
                                   description);
}

bool OrvaneEditor::readsAsReadOnly (const juce::File& file, const juce::XmlElement& form)
{
    const auto record = describePreset (file, OrvaneProcessor::getPresetsDirectory(), &form);
    return record.isInit || record.isFactory;
}

juce::String OrvaneEditor::saveRefusal (const juce::String& name, const juce::String& bank)
{
    if (!PresetFileForm::makesFileName (name))
        return noFileNameReason (name);

    // The file as the save would write it, read as the preset list would read it: a preset that
    // the list takes for the Init patch or for a factory preset could be neither deleted nor saved
    // over again, so it is never written.
    const auto file = PresetFolders::getPresetFileFor (name, bank);
    if (file.getFullPathName().isEmpty())
        return {}; // a bank that is no folder name: the save reports it
    const auto form = presetFileFormFor (file, name, bank, {}, {});
    if (form == nullptr || !readsAsReadOnly (file, *form))
        return {};

    return readOnlyReason (name, bank);
}

void OrvaneEditor::savePresetFile (const juce::String& name, const juce::String& bank,
                                   const juce::String& tags, const juce::String& description)
{
    const auto presetsFolder = OrvaneProcessor::getPresetsDirectory();
    const auto file = PresetFolders::getPresetFileFor (name, bank);
    const auto fail = [&] (const juce::File& shown, const juce::String& reason)
    {
        failedSave = SaveFields{name, bank, tags, description};
        reportPresetError ("save", shown, reason);
    };

    if (file.getFullPathName().isEmpty())
    {
        // A name that makes no file name, or a bank that is no folder name ("..", "a/b"): reported
        // with the path it would have meant.
        const auto bankFolder = PresetFolders::saveBankDirectoryIn (presetsFolder, bank);
        const auto folderPath = bankFolder != juce::File() ? bankFolder.getFullPathName()
                                                           : presetsFolder.getFullPathName() + "/" + bank;
        fail (juce::File (folderPath + "/" + juce::File::createLegalFileName (name) +
                          PresetFileForm::extension),
              PresetFileForm::makesFileName (name) ? quoted (bank) + " cannot be the name of a bank folder."
                                                   : noFileNameReason (name));
        return;
    }

    const auto xml = presetFileFormFor (file, name, bank, tags, description);
    juce::String refusal;
    if (xml == nullptr)
        refusal = "The sound could not be copied for saving.";
    else if (readsAsReadOnly (file, *xml))
        refusal = readOnlyReason (name, bank);
    else if (existsAsFile (file) && makePresetInfo (file, presetsFolder).isFactory)
        refusal = quoted (file.getFileNameWithoutExtension()) +
                  " is a factory preset, which is never overwritten. Choose another name.";
    else if (const auto written = PresetFileForm::write (*xml, file); written.failed())
        refusal = written.getErrorMessage();

    if (refusal.isNotEmpty())
    {
        fail (file, refusal);
        return;
    }

    auto& state = processorRef.apvts.state;
    for (auto* attribute : {"presetName", "presetBank", "presetCategory"})
        state.setProperty (attribute, xml->getStringAttribute (attribute), nullptr);
    processorRef.updateHostDisplay (
        juce::AudioProcessor::ChangeDetails().withNonParameterStateChanged (true));

    refreshPresetList();
    currentPresetFile = file;
    currentPresetIndex = indexOfPresetFile (file);
    capturePresetBaseline (name);
}

void OrvaneEditor::showInitConfirm()
{
    if (initConfirmPanel == nullptr)
        return;

    initConfirmPanel->setVisible (true);
    initConfirmPanel->toFront (true);
}

void OrvaneEditor::confirmInit()
{
    processorRef.loadInitPreset();

    // The current row is the Init row: the row of "def.orvane" when the list holds one, else the
    // built-in row, whose file is empty (as after loading that row from the browser).
    currentPresetFile = InitPatch::fileIn (OrvaneProcessor::getPresetsDirectory());
    currentPresetIndex = indexOfPresetFile (currentPresetFile);
    if (currentPresetIndex < 0)
    {
        currentPresetFile = juce::File();
        currentPresetIndex = indexOfPresetFile (currentPresetFile);
    }
    capturePresetBaseline ("Init");
}
