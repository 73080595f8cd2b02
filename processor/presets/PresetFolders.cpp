/*
 * Turns an application-data folder into the presets and legacy folders, and a bank name into a
 * folder inside the presets folder that cannot lie outside it. The ...In forms only compute paths;
 * the get... forms apply them to the user's folder and create folders. Saves go through
 * saveBankDirectoryIn, then PresetFileForm::fileFor.
 */
#include "processor/presets/PresetFolders.h"

#include "processor/state/PresetFileForm.h"
#include "processor/state/SafeFiles.h"

namespace
{
juce::File applicationDataDirectory()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}
} // namespace

juce::File PresetFolders::presetsDirectoryIn (const juce::File& applicationData)
{
    auto base = applicationData;

    // For example, "/x/Application Support" gives "/x/Application Support/ORVANE/Presets", while
    // "/x/.config" gives "/x/.config/Application Support/ORVANE/Presets".
    if (!base.getFileName().equalsIgnoreCase ("Application Support"))
        base = base.getChildFile ("Application Support");

    return base.getChildFile ("ORVANE").getChildFile ("Presets");
}

juce::File PresetFolders::legacyPresetsDirectoryIn (const juce::File& applicationData)
{
    return applicationData.getChildFile ("ORVANE").getChildFile ("Presets");
}

juce::File PresetFolders::getPresetsDirectory()
{
    auto folder = presetsDirectoryIn (applicationDataDirectory());
    folder.createDirectory();
    return folder;
}

juce::File PresetFolders::getLegacyPresetsDirectory()
{
    return legacyPresetsDirectoryIn (applicationDataDirectory());
}

bool PresetFolders::isUsableBankName (const juce::String& bank)
{
    return bank.isNotEmpty() && bank != "." && bank != ".." && !bank.containsAnyOf ("/\\");
}

juce::File PresetFolders::bankDirectoryIn (const juce::File& presetsFolder, const juce::String& bank)
{
    const auto name = isUsableBankName (bank) ? bank : juce::String (defaultBank);

    // Joined by hand: the framework reads a child name that starts with "~" as the home folder.
    const juce::File folder (presetsFolder.getFullPathName() + juce::File::getSeparatorString() + name);

    // Both tests must hold: the parent is the presets folder itself and the path lies below it.
    // Any other result falls back to the User folder.
    if (folder.getParentDirectory() == presetsFolder && folder.isAChildOf (presetsFolder))
        return folder;

    return presetsFolder.getChildFile (defaultBank);
}

juce::File PresetFolders::getPresetBankDirectory (const juce::String& bank)
{
    auto folder = bankDirectoryIn (getPresetsDirectory(), bank);
    folder.createDirectory();
    return folder;
}

juce::File PresetFolders::saveBankDirectoryIn (const juce::File& presetsFolder, const juce::String& bank)
{
    // Unlike bankDirectoryIn, only an empty name becomes User. Any other refused name yields an
    // empty file.
    const auto name = bank.isEmpty() ? juce::String (defaultBank) : bank;

    if (!isUsableBankName (name))
        return {};

    // An existing folder is reused, even one that matches only ignoring case, so a save joins the
    // bank the list already shows.
    if (auto existing = SafeFiles::matchingEntry (presetsFolder, name, SafeFiles::EntryKind::folder);
        existing != juce::File())
        return existing;

    return SafeFiles::childOf (presetsFolder, name);
}

juce::File PresetFolders::presetFileIn (const juce::File& presetsFolder, const juce::String& name,
                                        const juce::String& bank)
{
    const auto folder = saveBankDirectoryIn (presetsFolder, bank);

    if (folder == juce::File())
        return {};

    // The folder is created before the file name is formed, and a failure to create it is not
    // checked here.
    folder.createDirectory();
    return PresetFileForm::fileFor (folder, name);
}

juce::File PresetFolders::getPresetFileFor (const juce::String& name, const juce::String& bank)
{
    return presetFileIn (getPresetsDirectory(), name, bank);
}
