/*
 * fileFor turns a preset name into a path inside a bank folder, create builds the root element
 * from a copy of the saved tree, and write puts that element on disk through SafeFiles'
 * temporary-file replacement. A save hands fileFor's result to create as its target and to write
 * as its file. An empty File from fileFor makes write fail with the message for ENOENT.
 */
#include "processor/state/PresetFileForm.h"

#include "processor/state/LegacyStateMigration.h"
#include "processor/state/SafeFiles.h"

#include <cerrno>

namespace
{
// mkdir(2) says only "File exists" when a file stands where a folder of the path should be; the
// write into that path would say "Not a directory", which is what the user needs to hear.
juce::Result folderFailure (const juce::File& folder, const juce::Result& made)
{
    // Climbs from the folder toward the root, and the first ancestor that exists decides. For
    // "/home/u/Presets/Pads", where "Presets" is a regular file, "Pads" is missing and "Presets"
    // is no directory, so the result is "Not a directory". The loop ends at the root, whose parent
    // is itself.
    for (auto f = folder;; f = f.getParentDirectory())
    {
        if (f.exists())
            return f.isDirectory() ? made : SafeFiles::systemFailure (ENOTDIR);
        if (f == f.getParentDirectory())
            return made;
    }
}
} // namespace

namespace PresetFileForm
{
bool makesFileName (const juce::String& name)
{
    return juce::File::createLegalFileName (name).trim().isNotEmpty();
}

juce::File fileFor (const juce::File& bankFolder, const juce::String& name)
{
    if (!makesFileName (name))
        return {};

    // 255 minus the 7 bytes of ".orvane" leaves 248 bytes for the name.
    const auto budget = SafeFiles::maxNameBytes - extension.getNumBytesAsUTF8();
    const auto fileName =
        SafeFiles::cutToUtf8Bytes (juce::File::createLegalFileName (name), budget) + extension;

    // Saving "pad" over an existing "Pad.orvane" reaches that file instead of creating a second
    // one.
    if (auto existing = SafeFiles::matchingEntry (bankFolder, fileName, SafeFiles::EntryKind::regularFile);
        existing != juce::File())
        return existing;

    return SafeFiles::childOf (bankFolder, fileName);
}

std::unique_ptr<juce::XmlElement> create (const juce::ValueTree& savedTree, const juce::File& target,
                                          const juce::String& name, const juce::String& bank,
                                          const juce::String& tags, const juce::String& description)
{
    if (!savedTree.isValid())
        return {};

    // Works on a copy, so the caller's tree keeps both removed properties.
    auto copy = savedTree.createCopy();
    copy.removeProperty ("uiActiveLayer", nullptr);
    // A save is the user's own preset, never a shipped one, whatever the sound was loaded from.
    copy.removeProperty ("presetFactory", nullptr);

    auto xml = copy.createXml();

    if (xml == nullptr)
        return {};

    // The same value serves as both bank and category.
    const auto bankName = bank.isEmpty() ? juce::String ("User") : bank;

    xml->setAttribute ("orvaneVersion", juce::String (LegacyState::currentVersion));
    // target is consulted only for its name, and only when name is empty.
    xml->setAttribute ("presetName", name.isEmpty() ? target.getFileNameWithoutExtension() : name);
    xml->setAttribute ("presetBank", bankName);
    xml->setAttribute ("presetCategory", bankName);

    if (tags.isNotEmpty())
        xml->setAttribute ("presetTags", tags);

    xml->setAttribute ("presetDescription",
                       description.isEmpty() ? juce::String ("User preset.") : description);
    return xml;
}

juce::Result write (const juce::XmlElement& xml, const juce::File& file)
{
    if (file == juce::File())
        return SafeFiles::systemFailure (ENOENT);

    const auto folder = file.getParentDirectory();

    if (const auto made = folder.createDirectory(); made.failed())
        return folderFailure (folder, made);

    const auto text = xml.toString ({});
    return SafeFiles::replaceWithBytes (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
}
} // namespace PresetFileForm
