#pragma once

#include "processor/presets/OrvanePresetInfo.h"
#include "processor/presets/PresetFile.h"

#include <cstddef>
#include <cstdint>
#include <map>

// The records of preset files already read, keyed by file and scanned root, so that a rescan
// parses only the files that changed. A record is valid while its file's stamp is unchanged; the
// cache is bounded by emptying it completely when it reaches a size limit. Message thread only.
class PresetInfoCache
{
public:
    struct CachedPreset
    {
        std::int64_t stamp = 0;
        OrvanePresetInfo info;
    };

    // A store into a cache that holds this many entries or more first empties it.
    static constexpr std::size_t clearingSize = 4001;

    // The process-wide cache that makePresetInfo uses by default.
    static PresetInfoCache& shared();

    // The file's full path, a line feed, and the root's full path.
    static juce::String keyFor (const juce::File& file, const juce::File& root);

    // Modification time in ms x 1000 + size modulo 1000; 0 when the status could not be read.
    static std::int64_t stampOf (const PresetFile::Status& status) noexcept;

    // The cached record under `key` when its stamp equals `stamp`, else nullptr.
    const OrvanePresetInfo* find (const juce::String& key, std::int64_t stamp) const;

    void store (const juce::String& key, std::int64_t stamp, const OrvanePresetInfo& info);
    void clear() noexcept { entries.clear(); }
    std::size_t size() const noexcept { return entries.size(); }

private:
    std::map<juce::String, CachedPreset> entries;
};
