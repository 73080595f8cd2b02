#include "processor/state/PresetFileForm.h"

#include "processor/state/LegacyStateMigration.h"
#include "processor/state/SafeFiles.h"

namespace PresetFileForm
{
juce::File fileFor (const juce::File& bankFolder, const juce::String& name)
{
    const auto budget = SafeFiles::maxNameBytes - extension.getNumBytesAsUTF8();
    const auto fileName =
        SafeFiles::cutToUtf8Bytes (juce::File::createLegalFileName (name), budget) + extension;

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

    auto copy = savedTree.createCopy();
    copy.removeProperty ("uiActiveLayer", nullptr);
    // A save is the user's own preset, never a shipped one, whatever the sound was loaded from.
    copy.removeProperty ("presetFactory", nullptr);

    auto xml = copy.createXml();

    if (xml == nullptr)
        return {};

    const auto bankName = bank.isEmpty() ? juce::String ("User") : bank;

    xml->setAttribute ("orvaneVersion", juce::String (LegacyState::currentVersion));
    xml->setAttribute ("presetName", name.isEmpty() ? target.getFileNameWithoutExtension() : name);
    xml->setAttribute ("presetBank", bankName);
    xml->setAttribute ("presetCategory", bankName);

    if (tags.isNotEmpty())
        xml->setAttribute ("presetTags", tags);

    xml->setAttribute ("presetDescription",
                       description.isEmpty() ? juce::String ("User preset.") : description);
    return xml;
}

bool write (const juce::XmlElement& xml, const juce::File& file)
{
    if (file == juce::File() || !file.getParentDirectory().createDirectory())
        return false;

    const auto text = xml.toString ({});
    return SafeFiles::replaceWithBytes (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
}
} // namespace PresetFileForm
