/*
 * Checks PresetLibrary, which gathers records from a presets folder and a legacy folder through
 * the cache, marks favourites, and walks folders for preset files. listPresets puts an Init record
 * first, built in when no file is an Init patch, and keeps one record per relative path compared
 * without case, preferring the presets folder. Favourites match keys relative to the presets
 * folder or full paths. findPresetFiles returns sorted relative paths of regular .orvane files,
 * and getPresetList does the same work for the user's own folders.
 */
#include "processor/presets/PresetLibrary.h"
#include "processor/presets/PresetFolders.h"

#include "PresetTestFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace preset_testing;

namespace
{
// One line per record: bank/name, then " (built-in)" for a record without a file, " *" for a
// favourite, and " @" with the full path for a file outside root. The expected lines therefore
// show where each record came from.
juce::StringArray describe (const juce::Array<OrvanePresetInfo>& list, const juce::File& root)
{
    juce::StringArray lines;

    for (const auto& info : list)
    {
        const bool builtIn = info.file == juce::File();
        lines.add (info.bank + "/" + info.name + (builtIn ? " (built-in)" : "") +
                   (info.isFavorite ? " *" : "") +
                   (builtIn || info.file.isAChildOf (root) ? "" : " @" + info.file.getFullPathName()));
    }

    return lines;
}

juce::StringArray lines (std::initializer_list<juce::String> items)
{
    juce::StringArray result;

    for (const auto& item : items)
        result.add (item);

    return result;
}

// Returns the first record with exactly that name, or nullptr; the pointer is only valid while
// list lives.
const OrvanePresetInfo* findByName (const juce::Array<OrvanePresetInfo>& list, const juce::String& name)
{
    for (const auto& info : list)
        if (info.name == name)
            return &info;

    return nullptr;
}
} // namespace

// The legacy folder does not exist here. The expected order puts Init first and the User bank
// before Ambient.
TEST (PresetLibraryTest, BuiltInInitIsAddedOnlyWhenNoFileIsAnInitPatch)
{
    TempFolder folder;
    PresetInfoCache cache;
    const auto presets = folder.root.getChildFile ("Presets");
    const auto legacy = folder.root.getChildFile ("Legacy");
    folder.write ("Presets/User/Lead.orvane", presetText());
    folder.write ("Presets/Ambient/Pad.orvane", presetText());

    auto list = PresetLibrary::listPresets (presets, legacy, {}, cache);
    EXPECT_EQ (describe (list, presets), lines ({"Init/Init (built-in)", "User/Lead", "Ambient/Pad"}));
    const auto& builtIn = list.getReference (0);
    EXPECT_TRUE (builtIn.isInit && builtIn.isFactory);
    EXPECT_EQ (builtIn.description, "Built-in initialization patch.");
    EXPECT_EQ (builtIn.numLayers, 1);

    folder.write ("Presets/def.orvane", presetText());
    list = PresetLibrary::listPresets (presets, legacy, {}, cache);
    EXPECT_EQ (describe (list, presets), lines ({"Init/Init", "User/Lead", "Ambient/Pad"}));
    EXPECT_EQ (list.getReference (0).file, presets.getChildFile ("def.orvane"));
}

// User/Lead.orvane and user/LEAD.orvane in the presets folder, and both legacy copies, share one
// relative path ignoring case, so only "Lead new" is kept. The legacy def.orvane still becomes the
// Init record, because no presets file has that path.
TEST (PresetLibraryTest, EachRelativePathIsListedOnceAndThePresetsFolderWins)
{
    TempFolder folder;
    PresetInfoCache cache;
    const auto presets = folder.root.getChildFile ("Presets");
    const auto legacy = folder.root.getChildFile ("Legacy");
    folder.write ("Presets/User/Lead.orvane", presetText ({{"presetName", "Lead new"}}));
    folder.write ("Presets/user/LEAD.orvane", presetText ({{"presetName", "Lead lower"}}));
    folder.write ("Legacy/User/Lead.orvane", presetText ({{"presetName", "Lead old"}}));
    folder.write ("Legacy/USER/lead.ORVANE", presetText ({{"presetName", "Lead older"}}));
    const auto oldOnly = folder.write ("Legacy/Keys/Piano.orvane", presetText());
    folder.write ("Legacy/def.orvane", presetText ({{"presetName", "Old Init"}}));

    const auto list = PresetLibrary::listPresets (presets, legacy, {}, cache);
    EXPECT_EQ (describe (list, presets),
               lines ({"Init/Old Init @" + legacy.getChildFile ("def.orvane").getFullPathName(),
                       "User/Lead new", "Keys/Piano @" + oldOnly.getFullPathName()}));

    // The same folder given twice (ignoring case) is scanned once.
    EXPECT_EQ (
        PresetLibrary::listPresets (presets, juce::File (presets.getFullPathName().toUpperCase()), {}, cache)
            .size(),
        2);
}

TEST (PresetLibraryTest, FavouriteEntriesMarkByKeyOrFullPathAndBlankEntriesMarkNothing)
{
    TempFolder folder;
    PresetInfoCache cache;
    const auto presets = folder.root.getChildFile ("Presets");
    const auto legacy = folder.root.getChildFile ("Legacy");
    const auto pad = folder.write ("Presets/Pads/Pad.orvane", presetText());
    folder.write ("Presets/User/Lead.orvane", presetText());
    folder.write ("Presets/User/Bass.orvane", presetText());
    const auto old = folder.write ("Legacy/Keys/Piano.orvane", presetText());
    folder.write ("Legacy/Keys/Organ.orvane", presetText());

    // The lines as a favourites file written with CR LF yields them: an empty entry after the
    // last line break, and a blank line in between.
    const auto entries = lines ({"User/Lead.orvane", "", "   ", old.getFullPathName(), pad.getFullPathName(),
                                 "user/bass.orvane", "Keys/Organ.orvane", ""});

    // "user/bass.orvane" marks nothing, so keys are matched with case. "Keys/Organ.orvane" marks
    // nothing either, since keys are relative to the presets folder and the legacy Organ could
    // only match by its full path. Pad is marked by its full path even though it lies in the
    // presets folder.
    const auto list = PresetLibrary::listPresets (presets, legacy, entries, cache);
    EXPECT_EQ (describe (list, presets),
               lines ({"Init/Init (built-in)", "User/Bass", "User/Lead *",
                       "Keys/Organ @" + legacy.getChildFile ("Keys/Organ.orvane").getFullPathName(),
                       "Keys/Piano * @" + old.getFullPathName(), "Pads/Pad *"}));

    // A file under the presets folder gets its relative path as key, and any other file its full
    // path.
    EXPECT_EQ (PresetLibrary::favouriteKeyFor (pad, presets), "Pads/Pad.orvane");
    EXPECT_EQ (PresetLibrary::favouriteKeyFor (old, presets), old.getFullPathName());
}

TEST (PresetLibraryTest, WalkIsSortedSkipsNonRegularFilesAndEndsOnLinkCycles)
{
    TempFolder folder;
    PresetInfoCache cache;
    const auto presets = folder.root.getChildFile ("Presets");
    folder.write ("Presets/b/Two.orvane", presetText());
    folder.write ("Presets/a/One.orvane", presetText());
    folder.write ("Presets/a/deep/er/Three.Orvane", presetText());
    folder.write ("Presets/.hidden/Four.orvane", presetText());
    folder.write ("Presets/a/notes.txt", "not a preset");
    folder.write ("Presets/a/Pad.orvane.bak", presetText());
    presets.getChildFile ("Folder.orvane").createDirectory();

    const auto link = [] (const juce::File& target, const juce::File& at)
    { ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), at.getFullPathName().toRawUTF8()), 0); };
    link (presets, presets.getChildFile ("a/deep/up"));                    // a cycle back to the root
    link (presets.getChildFile ("a"), presets.getChildFile ("b/a-again")); // the same folder twice
    link (presets.getChildFile ("b/Two.orvane"), presets.getChildFile ("c-Linked.orvane"));
    link (presets.getChildFile ("gone.orvane"), presets.getChildFile ("d-Broken.orvane"));
    ASSERT_EQ (::mkfifo (presets.getChildFile ("e-Pipe.orvane").getFullPathName().toRawUTF8(), 0600), 0);

    juce::StringArray found;

    for (const auto& entry : PresetLibrary::findPresetFiles (presets))
        found.add (entry.relativePath);

    // Sorted paths include the hidden folder and the mixed-case extension. The text file, the .bak
    // file, the folder named Folder.orvane, the broken link and the pipe are left out. The link to
    // a file is followed, while the cycle and b/a-again add no second copies of a's files.
    EXPECT_EQ (found, lines ({".hidden/Four.orvane", "a/One.orvane", "a/deep/er/Three.Orvane", "b/Two.orvane",
                              "c-Linked.orvane"}));

    // A missing folder, a regular file and a default File each give no entries.
    EXPECT_TRUE (PresetLibrary::findPresetFiles (presets.getChildFile ("missing")).empty());
    EXPECT_TRUE (PresetLibrary::findPresetFiles (presets.getChildFile ("b/Two.orvane")).empty());
    EXPECT_TRUE (PresetLibrary::findPresetFiles (juce::File()).empty());
}

// getPresetList finds both folders through PresetFolders. The empty files are still listed, named
// from their place: Init comes first, Lead is marked by its key, and Piano takes bank Keys from
// the legacy folder.
TEST (PresetLibraryTest, GetPresetListScansTheUsersFolders)
{
    ScopedHome home;
    const auto presets = PresetFolders::getPresetsDirectory();
    presets.getChildFile ("User/Lead.orvane").create();
    PresetFolders::getLegacyPresetsDirectory().getChildFile ("Keys/Piano.orvane").create();

    const auto list = PresetLibrary::getPresetList ({"User/Lead.orvane"});
    ASSERT_EQ (list.size(), 3);
    EXPECT_TRUE (list.getReference (0).isInit);
    ASSERT_NE (findByName (list, "Lead"), nullptr);
    EXPECT_TRUE (findByName (list, "Lead")->isFavorite);
    ASSERT_NE (findByName (list, "Piano"), nullptr);
    EXPECT_EQ (findByName (list, "Piano")->bank, "Keys");
}
