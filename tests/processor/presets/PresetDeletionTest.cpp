/*
 * Tests PresetDeletion::check, which returns a verdict for a file given the presets folder and the
 * legacy folder. The temporary home holds ordinary presets, a factory-marked file, one preset
 * named Init, def.orvane, a folder, a named pipe and two symbolic links. Each case pairs a path
 * with its expected verdict: allowed, refused, or gone when nothing exists there.
 */
#include "processor/presets/PresetDeletion.h"

#include "PresetTestFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace deletion_testing
{
using preset_testing::presetText;
using preset_testing::TempFolder;
using Verdict = PresetDeletion::Verdict;

TEST (PresetDeletionTest, OnlyAUserPresetFileOrLinkBelowAPresetsFolderMayMove)
{
    TempFolder home;
    const auto presets = home.root.getChildFile ("Presets");
    const auto legacy = home.root.getChildFile ("Legacy");
    const auto outside = home.write ("Elsewhere/Lead.orvane", presetText());

    home.write ("Presets/User/Pad.orvane", presetText ({{"presetName", "Pad"}}));
    home.write ("Presets/User/Upper.ORVANE", presetText());
    home.write ("Presets/User/Notes.txt", "text");
    // The presetFactory attribute makes a file refused even though it sits in the User bank.
    home.write ("Presets/User/Shipped.orvane", presetText ({{"presetFactory", "true"}}));
    home.write ("Presets/Factory/Bass.orvane", presetText());
    // A preset whose stored name is Init is refused.
    home.write ("Presets/User/Named.orvane", presetText ({{"presetName", "Init"}}));
    home.write ("Presets/def.orvane", presetText());
    home.write ("Legacy/Old/Keys.orvane", presetText());
    presets.getChildFile ("User/Folder.orvane").createDirectory();
    ::mkfifo (presets.getChildFile ("User/Pipe.orvane").getFullPathName().toRawUTF8(), 0600);
    ::symlink (outside.getFullPathName().toRawUTF8(),
               presets.getChildFile ("User/Link.orvane").getFullPathName().toRawUTF8());
    ::symlink ("/nowhere", presets.getChildFile ("User/Broken.orvane").getFullPathName().toRawUTF8());

    struct DeleteCase
    {
        const char* path; // relative to the temporary folder
        Verdict verdict;
    };

    // A link is judged by where the link itself lies: Link targets a file outside both folders and
    // Broken targets nothing, yet both are allowed, while that same outside file named directly is
    // refused. The upper-case extension is still allowed. The lower-case presets path is gone only
    // because nothing has been written there yet.
    for (const auto& c : {DeleteCase{"Presets/User/Pad.orvane", Verdict::allowed},
                          DeleteCase{"Presets/User/Upper.ORVANE", Verdict::allowed},
                          DeleteCase{"Legacy/Old/Keys.orvane", Verdict::allowed},
                          DeleteCase{"Presets/User/Link.orvane", Verdict::allowed},
                          DeleteCase{"Presets/User/Broken.orvane", Verdict::allowed},
                          DeleteCase{"Presets/User/Gone.orvane", Verdict::gone},
                          DeleteCase{"Presets/User/Notes.txt", Verdict::refused},
                          DeleteCase{"Presets/User/Shipped.orvane", Verdict::refused},
                          DeleteCase{"Presets/Factory/Bass.orvane", Verdict::refused},
                          DeleteCase{"Presets/User/Named.orvane", Verdict::refused},
                          DeleteCase{"Presets/def.orvane", Verdict::refused},
                          DeleteCase{"Presets/User/Folder.orvane", Verdict::refused},
                          DeleteCase{"Presets/User/Pipe.orvane", Verdict::refused},
                          DeleteCase{"Elsewhere/Lead.orvane", Verdict::refused},
                          DeleteCase{"presets/User/Pad.orvane", Verdict::gone}})
    {
        EXPECT_EQ (PresetDeletion::check (home.root.getChildFile (c.path), presets, legacy), c.verdict)
            << c.path;
    }

    // A folder whose path differs from the presets folder's only in letter case is another folder.
    home.write ("presets/User/Pad.orvane", presetText());
    // Once the file exists it is refused rather than allowed, so the folder comparison respects
    // letter case.
    EXPECT_EQ (PresetDeletion::check (home.root.getChildFile ("presets/User/Pad.orvane"), presets, legacy),
               Verdict::refused);
    // A default-constructed file counts as gone.
    EXPECT_EQ (PresetDeletion::check ({}, presets, legacy), Verdict::gone);
}
} // namespace deletion_testing
