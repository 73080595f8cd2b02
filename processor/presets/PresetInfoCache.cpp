/*
 * Keeps preset records in a map keyed by the file and root paths. Each record is checked against a
 * stamp built from the file's modification time and size.
 */
#include "processor/presets/PresetInfoCache.h"

PresetInfoCache& PresetInfoCache::shared()
{
    static PresetInfoCache cache;
    return cache;
}

juce::String PresetInfoCache::keyFor (const juce::File& file, const juce::File& root)
{
    return file.getFullPathName() + "\n" + root.getFullPathName();
}

std::int64_t PresetInfoCache::stampOf (const PresetFile::Status& status) noexcept
{
    if (!status.exists)
        return 0;

    // For example, 5000 ms and 61234 bytes give 5000234. Sizes that differ by a multiple of 1000
    // at the same millisecond give the same stamp.
    return status.modificationTimeMs * 1000 + status.sizeBytes % 1000;
}

const OrvanePresetInfo* PresetInfoCache::find (const juce::String& key, std::int64_t stamp) const
{
    const auto found = entries.find (key);
    return found != entries.end() && found->second.stamp == stamp ? &found->second.info : nullptr;
}

void PresetInfoCache::store (const juce::String& key, std::int64_t stamp, const OrvanePresetInfo& info)
{
    // Emptying the map instead of evicting entries keeps it bounded, and the new entry is then the
    // only one.
    if (entries.size() >= clearingSize)
        entries.clear();

    entries[key] = CachedPreset{stamp, info};
}
