/*
 * Checks makePresetInfo, which turns a preset file and the root it was found under into a record,
 * and PresetInfoCache, which keeps those records. Name, bank and category come from non-empty file
 * attributes, otherwise from the file's place under the root. The Init and factory flags depend on
 * the place, the name and presetFactory. The layer count and arpeggiator use come from the
 * parameter children. A record is served from the cache while the file's size and modification
 * time are unchanged, and the cache empties itself once it is full.
 */
#include "processor/presets/PresetInfoReader.h"

#include "PresetTestFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

using namespace preset_testing;

TEST (PresetInfoReaderTest, PlaceAndAttributesGiveNameBankCategoryAndFlags)
{
    TempFolder folder;
    PresetInfoCache cache;
    const juce::String garbage = "not a preset";
    // Inserts maxBytes spaces before the closing "/>" so the file is past the size limit. Its case
    // expects bank "User" from the place, not "Pads" from the attribute.
    auto oversized = presetText ({{"presetName", "Big"}, {"presetBank", "Pads"}});
    oversized =
        oversized.replace ("/>", juce::String::repeatedString (" ", (int)PresetFile::maxBytes) + "/>");

    struct Case
    {
        const char* path;
        juce::String text;
        const char* name;
        const char* bank;
        const char* category;
        bool isInit;
        bool isFactory;
        const char* description;
    };

    // A file at the root gets bank "User"; one inside a folder gets that folder's name; def.orvane
    // in any case is Init. Directly under Factory a file is factory unless it sets its own
    // presetBank; in a subfolder it is not, unless presetFactory is " yes". Empty attributes fall
    // back to the place. User/Init is Init while the unreadable Other/Init is not, and Init/Odd is
    // Init and factory despite its other root.
    const Case cases[] = {
        {"def.orvane", presetText(), "Init", "Init", "Init", true, true, "Initialization patch."},
        {"Factory/DEF.orvane", presetText ({{"presetDescription", ""}}), "Init", "Init", "Init", true, true,
         ""},
        {"Pad.orvane", presetText(), "Pad", "User", "User", false, false, ""},
        {"Bass.orvane",
         presetText ({{"presetName", "Deep"}, {"presetBank", "Low"}, {"presetCategory", "Sub"}}), "Deep",
         "Low", "Sub", false, false, ""},
        {"Factory/Keys/Soft.orvane", presetText(), "Soft", "Keys", "Keys", false, false, ""},
        {"Factory/Keys/Hard.orvane", presetText ({{"presetFactory", " yes"}}), "Hard", "Keys", "Keys", false,
         true, ""},
        {"Factory/Lead.orvane", presetText(), "Lead", "Factory", "Factory", false, true, ""},
        {"Factory/Warm.orvane", presetText ({{"presetBank", "Pads"}}), "Warm", "Pads", "Factory", false,
         false, ""},
        {"Factory/Cold.orvane", presetText ({{"presetBank", "Pads"}, {"presetFactory", "0"}}), "Cold", "Pads",
         "Factory", false, false, ""},
        {"Factory/Broken.orvane", garbage, "Broken", "Factory", "Factory", false, true, ""},
        {"User/Init.orvane", presetText(), "Init", "User", "User", true, true, ""},
        {"Other/Init.orvane", garbage, "Init", "Other", "Other", false, false, ""},
        {"User/Empty.orvane", presetText ({{"presetName", ""}, {"presetBank", ""}, {"presetTags", ""}}),
         "Empty", "User", "User", false, false, ""},
        {"User/Named.orvane", presetText ({{"presetName", "init"}}), "init", "User", "User", true, true, ""},
        {"User/Big.orvane", oversized, "Big", "User", "User", false, false, ""},
        {"Init/Odd.orvane", presetText ({}, {}, "OTHER_ROOT"), "Odd", "Init", "Init", true, true, ""},
    };

    // Each path is different, so the shared cache never serves one case's record for another.
    for (const auto& c : cases)
    {
        const auto file = folder.write (c.path, c.text);
        const auto info = makePresetInfo (file, folder.root, cache);
        EXPECT_EQ (info.file, file) << c.path;
        EXPECT_EQ (info.name, c.name) << c.path;
        EXPECT_EQ (info.bank, c.bank) << c.path;
        EXPECT_EQ (info.category, c.category) << c.path;
        EXPECT_EQ (info.isInit, c.isInit) << c.path;
        EXPECT_EQ (info.isFactory, c.isFactory) << c.path;
        EXPECT_EQ (info.description, c.description) << c.path;
        // makePresetInfo takes no favourites, so no record comes back marked.
        EXPECT_FALSE (info.isFavorite) << c.path;
    }
}

TEST (PresetInfoReaderTest, LayerSwitchesGiveLayerCountAndArpeggiatorUse)
{
    TempFolder folder;
    PresetInfoCache cache;

    struct Case
    {
        std::initializer_list<std::pair<const char*, const char*>> params;
        int numLayers;
        bool hasArp;
    };

    // numLayers counts the enabled layers out of four, with the unprefixed layer on unless its
    // layer_enable is 0. hasArp comes only from an arp_on in an enabled layer. In the fifth row,
    // 1.0 and 0.7 switch on layers 2 and 4 beside the main layer, giving 3, while an l2 value of
    // 0.5 leaves the arpeggiator off. Ids must match in case.
    const Case cases[] = {
        {{}, 1, false},
        {{{"arp_on", "1"}}, 1, true},
        {{{"layer_enable", "0"}, {"l3_layer_enable", "1"}, {"l3_arp_on", "1"}}, 1, true},
        {{{"layer_enable", "0"}, {"arp_on", "1"}}, 1, false},
        {{{"l2_layer_enable", "1.0"}, {"l4_layer_enable", "0.7"}, {"l2_arp_on", "0.5"}}, 3, false},
        {{{"l2_layer_enable", "1"}, {"l2_layer_enable", "0"}, {"l2_arp_on", "1"}},
         1,
         false}, // later child wins
        {{{"L2_LAYER_ENABLE", "1"}, {"m_arp_on", "1"}, {"l2_arp_on", "oops"}}, 1, false},
    };

    int index = 0;

    for (const auto& c : cases)
    {
        const auto file =
            folder.write ("User/P" + juce::String (index) + ".orvane", presetText ({}, c.params));
        const auto info = makePresetInfo (file, folder.root, cache);
        EXPECT_EQ (info.numLayers, c.numLayers) << "case " << index;
        EXPECT_EQ (info.hasArp, c.hasArp) << "case " << index;
        ++index;
    }
}

TEST (PresetInfoReaderTest, CachedRecordIsServedUntilTheFileChanges)
{
    TempFolder folder;
    PresetInfoCache cache;
    const auto file = folder.write ("User/Lead.orvane", presetText ({{"presetName", "First"}}));
    const auto path = file.getFullPathName().toRawUTF8();

    struct stat before;
    ASSERT_EQ (::stat (path, &before), 0);

    const auto first = makePresetInfo (file, folder.root, cache);
    EXPECT_EQ (first.name, "First");
    // The time is stat's mtime in milliseconds: seconds times 1000 plus nanoseconds divided by
    // 1000000.
    EXPECT_EQ (first.modificationTimeMs,
               (juce::int64)before.st_mtim.tv_sec * 1000 + before.st_mtim.tv_nsec / 1000000);

    // Same size and the same modification time: the record comes from the cache, unread.
    file.replaceWithText (presetText ({{"presetName", "Other"}}));
    // "Other" has as many letters as "First", so after the old times are put back, both the size
    // and the time match the cached record.
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ (::utimensat (AT_FDCWD, path, times, 0), 0);
    EXPECT_EQ (makePresetInfo (file, folder.root, cache).name, "First");

    // A newer modification time gives a fresh record.
    const timespec later[2] = {before.st_atim, {before.st_mtim.tv_sec + 2, before.st_mtim.tv_nsec}};
    ASSERT_EQ (::utimensat (AT_FDCWD, path, later, 0), 0);
    EXPECT_EQ (makePresetInfo (file, folder.root, cache).name, "Other");

    // So does a different size with the time held.
    file.replaceWithText (presetText ({{"presetName", "Third one"}}));
    ASSERT_EQ (::utimensat (AT_FDCWD, path, later, 0), 0);
    EXPECT_EQ (makePresetInfo (file, folder.root, cache).name, "Third one");

    // The same file under another root is a record of its own, with the place that root gives.
    EXPECT_EQ (makePresetInfo (file, file.getParentDirectory(), cache).bank, "User");
    EXPECT_EQ (cache.size(), 2u);
}

// The first clearingSize - 1 stores plus one more fill the cache without clearing it. The next
// store, made into a full cache, empties it first, so only that record remains. find matches on
// both arguments: "0" stored with 1 is not found with 2.
TEST (PresetInfoCacheTest, EmptiesItselfBeforeStoringIntoAFullCache)
{
    PresetInfoCache cache;

    for (size_t i = 0; i < PresetInfoCache::clearingSize - 1; ++i)
        cache.store (juce::String ((int)i), 1, {});

    cache.store ("one more", 1, {});
    EXPECT_EQ (cache.size(), PresetInfoCache::clearingSize);
    EXPECT_NE (cache.find ("0", 1), nullptr);
    EXPECT_EQ (cache.find ("0", 2), nullptr);

    cache.store ("after the limit", 1, {});
    EXPECT_EQ (cache.size(), 1u);
    EXPECT_NE (cache.find ("after the limit", 1), nullptr);
}
