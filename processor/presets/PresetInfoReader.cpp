/*
 * Builds one record per preset file in three stages. First comes its place on disk: the name from
 * the file and the bank from its folder. Then the root attributes of its XML override these, and
 * the PARAM children give the layer count and arpeggiator use. makePresetInfo wraps this in the
 * cache, so a file whose stamp is unchanged is not parsed again.
 */
#include "processor/presets/PresetInfoReader.h"

#include "params/OrvaneParameters.h"

#include <array>

namespace
{
bool bankIs (const juce::String& bank, const char* name)
{
    return bank.equalsIgnoreCase (name);
}

// True when the first character after leading white space is 1, t, T, y or Y.
bool readsTrue (const juce::String& text)
{
    // An empty or all-blank text yields the terminating zero, which matches none of these
    // characters.
    const auto first = text.trimStart()[0];
    return first == '1' || first == 't' || first == 'T' || first == 'y' || first == 'Y';
}

void applyPlace (OrvanePresetInfo& info, const juce::File& file, const juce::File& root)
{
    const auto baseName = file.getFileNameWithoutExtension();
    const auto parent = file.getParentDirectory();

    // A file whose base name is def, in any letter case and at any depth, starts as the Init
    // patch.
    if (baseName.equalsIgnoreCase ("def"))
    {
        info.name = info.bank = info.category = "Init";
        info.isInit = info.isFactory = true;
        info.description = "Initialization patch.";
    }
    else if (parent.getFullPathName().equalsIgnoreCase (root.getFullPathName()))
    {
        info.bank = info.category = "User";
    }
    else
    {
        // Only the innermost folder names the bank, however deep the file lies.
        info.bank = info.category = parent.getFileName();
        // For example, root/Factory/Pads/x.orvane gets bank Pads and is not factory, while
        // root/factory/x.orvane is factory.
        info.isFactory = bankIs (info.bank, "Factory") || bankIs (info.bank, "Init");
    }
}

void applyAttributes (OrvanePresetInfo& info, const juce::XmlElement& xml)
{
    const auto replaceWhenNotEmpty = [&xml] (const char* attribute, juce::String& target)
    {
        const auto value = xml.getStringAttribute (attribute);

        if (value.isNotEmpty())
            target = value;
    };

    const auto replaceWhenPresent = [&xml] (const char* attribute, juce::String& target)
    {
        if (xml.hasAttribute (attribute))
            target = xml.getStringAttribute (attribute);
    };

    // Name, bank and category keep their place value when the attribute is empty. Tags, author and
    // description take even an empty attribute.
    replaceWhenNotEmpty ("presetName", info.name);
    replaceWhenNotEmpty ("presetBank", info.bank);
    replaceWhenNotEmpty ("presetCategory", info.category);
    replaceWhenPresent ("presetTags", info.tags);
    replaceWhenPresent ("presetAuthor", info.author);
    replaceWhenPresent ("presetDescription", info.description);

    // Both flags are worked out again from the merged values, so attributes can undo applyPlace.
    // For example, a def file whose presetName is "Foo" and presetBank is "Bar" is neither Init
    // nor factory unless presetFactory reads true.
    info.isInit = bankIs (info.bank, "Init") || info.name.equalsIgnoreCase ("Init");
    info.isFactory =
        info.isInit || bankIs (info.bank, "Factory") ||
        (xml.hasAttribute ("presetFactory") && readsTrue (xml.getStringAttribute ("presetFactory")));
}

// Which layers are switched on and which of them run the arpeggiator, from the PARAM children.
void applyLayerUse (OrvanePresetInfo& info, const juce::XmlElement& xml)
{
    constexpr auto numLayers = OrvaneParamLayout::numLayers;
    // Layer 0 counts as enabled unless its layer_enable PARAM reads off. Every other layer needs
    // one that reads on.
    std::array<bool, numLayers> enabled{true, false, false, false};
    std::array<bool, numLayers> arp{};
    std::array<juce::String, numLayers> enableIds, arpIds;

    for (int layer = 0; layer < numLayers; ++layer)
    {
        enableIds[(size_t)layer] = layerPrefixFor (layer) + "layer_enable";
        arpIds[(size_t)layer] = layerPrefixFor (layer) + "arp_on";
    }

    for (const auto* child : xml.getChildIterator())
    {
        if (!child->hasAttribute ("id"))
            continue;

        const auto id = child->getStringAttribute ("id");
        // A value above 0.5 is on. A missing or non-numeric value reads as 0 and so as off.
        const bool on =
            child->hasAttribute ("value") && child->getStringAttribute ("value").getDoubleValue() > 0.5;

        for (size_t layer = 0; layer < (size_t)numLayers; ++layer)
        {
            // When an id appears twice, the later child wins, since each match overwrites.
            if (id == enableIds[layer])
                enabled[layer] = on;
            else if (id == arpIds[layer])
                arp[layer] = on;
        }
    }

    info.numLayers = 0;
    info.hasArp = false;

    for (size_t layer = 0; layer < (size_t)numLayers; ++layer)
    {
        if (enabled[layer])
        {
            ++info.numLayers;
            info.hasArp = info.hasArp || arp[layer];
        }
    }

    // With no layer enabled the count is still 1, and hasArp stays false.
    info.numLayers = juce::jmax (1, info.numLayers);
}
} // namespace

OrvanePresetInfo makePresetInfo (const juce::File& file, const juce::File& root)
{
    return makePresetInfo (file, root, PresetInfoCache::shared());
}

OrvanePresetInfo makePresetInfo (const juce::File& file, const juce::File& root, PresetInfoCache& cache)
{
    const auto key = PresetInfoCache::keyFor (file, root);
    const auto status = PresetFile::readStatus (file);
    const auto stamp = PresetInfoCache::stampOf (status);

    // A file whose status cannot be read stamps 0 and is stored under that stamp as well, so later
    // lookups of the same missing file hit the cache.
    if (const auto* cached = cache.find (key, stamp))
        return *cached;

    // A null document (missing, oversized or refused) leaves a record built from the file's place
    // alone.
    const auto xml = PresetFile::readXml (file);
    auto info = describePreset (file, root, xml.get());
    // The time comes from the status read before the parse, the same read that gave the stamp.
    info.modificationTimeMs = status.modificationTimeMs;

    cache.store (key, stamp, info);
    return info;
}

OrvanePresetInfo describePreset (const juce::File& file, const juce::File& root, const juce::XmlElement* xml)
{
    OrvanePresetInfo info;
    info.file = file;
    info.name = file.getFileNameWithoutExtension();
    applyPlace (info, file, root);

    if (xml != nullptr)
    {
        applyAttributes (info, *xml);
        applyLayerUse (info, *xml);
    }

    // These fallbacks run after the attributes have been applied, and the category follows the
    // final bank.
    if (info.bank.isEmpty())
        info.bank = "Draft";

    if (info.category.isEmpty())
        info.category = info.bank;

    if (info.name.isEmpty())
        info.name = file.getFileNameWithoutExtension();

    return info;
}
