// The editor's preset actions, driven through the browser's callbacks, the top bar's buttons and the
// panels' callbacks, on small preset trees in a temporary home folder.

#include "processor/presets/PresetFolders.h"
#include "processor/presets/PresetTestFolder.h"
#include "support/PendingMessages.h"
#include "ui/controls/ControlsTestSupport.h"
#include "ui/editor/EditorTestAccess.h"
#include "ui/editor/PresetActionsRig.h"
#include "ui/presets/DesktopTrash.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
using preset_actions_testing::boxText;
using preset_actions_testing::PresetActionsRig;
using preset_actions_testing::soundOf;
using preset_testing::presetText;
} // namespace

// The list [built-in Init, A, B damaged, C of another root, D], all of the User bank.
struct EditorPresetLoadTest : ::testing::Test
{
    // Writes the four User presets A, B, C and D, then builds the editor. The assertion fixes the
    // row order every test in this fixture relies on: Init at 0, A at 1, B at 2, C at 3 and D at
    // 4. B and C still get rows although neither can load, so listing a file does not prove that
    // it parses.
    void SetUp() override
    {
        rig.writePreset ("User", "A", "0.1");
        // B's text stops inside an unclosed PARAM element, so parsing it fails.
        rig.write ("User/B.orvane", "<ORVANE_PARAMS presetName=\"B\"><PARAM id=\"character\"");
        // C is well-formed XML, but its root element is not the preset root, so a load must reject
        // it on the root check and not on parsing.
        rig.write ("User/C.orvane", presetText ({{"presetName", "C"}}, {{"character", "0.3"}}, "OTHER_ROOT"));
        rig.writePreset ("User", "D", "0.9");
        rig.make();
        // ASSERT rather than EXPECT: every later index, such as D at 4, depends on this order.
        ASSERT_EQ (rowNames(), juce::StringArray ({"Init", "A", "B", "C", "D"}));
    }

    // Collects the row names in the order of the editor's list, so the SetUp assertion can compare
    // them to the expected order.
    juce::StringArray rowNames()
    {
        juce::StringArray names;
        for (const auto& row : rig.access().presets())
            names.add (row.name);
        return names;
    }

    // gtest builds a new fixture for each test, so each test gets its own rig and temporary home
    // folder.
    PresetActionsRig rig;
};

TEST_F (EditorPresetLoadTest, AuditionLoadsGoodRowsAndAFailureChangesNothing)
{
    auto& a = rig.access();
    // Gives the browser the editor's rows, so the rows passed to its callbacks match what it
    // shows.
    a.presetBrowser().presets = a.presets();

    // A good audition updates every place the current preset shows: the parameter (0.9), the
    // current file, index 4, the baseline name, the name label and the browser's loaded path. No
    // error box is raised.
    a.presetBrowser().onAudition (rig.row ("D"));
    EXPECT_NEAR (rig.character(), 0.9f, 1e-6f);
    EXPECT_EQ (a.currentPresetFile(), rig.row ("D").file);
    EXPECT_EQ (a.currentPresetIndex(), 4);
    EXPECT_EQ (a.baselineName(), "D");
    EXPECT_EQ (a.presetNameLabel().getText(), "D");
    EXPECT_EQ (a.presetBrowser().loadedPresetPath, rig.row ("D").file.getFullPathName());
    EXPECT_TRUE (rig.errors.empty());

    // Snapshots the sound and the undo depth, so the failed loads below can be shown to change
    // neither.
    const auto sound = soundOf (rig.processor());
    const auto undoSteps = rig.processor().undoHistory.undoStack.size();
    // B fails on parsing and C fails on its root element. Each must raise exactly one "load" box
    // that names the file and "Not a preset file.". The index, baseline and browser highlight must
    // stay on D.
    for (const auto* name : {"B", "C"})
    {
        SCOPED_TRACE (name);
        rig.errors.clear();
        a.presetBrowser().onAudition (rig.row (name));
        ASSERT_EQ (rig.errors.size(), 1u);
        EXPECT_EQ (rig.errors[0].operation, "load");
        EXPECT_EQ (rig.errors[0].path, rig.row (name).file.getFullPathName());
        EXPECT_EQ (rig.errors[0].message, boxText (rig.errors[0].path, "Not a preset file."));
        EXPECT_EQ (soundOf (rig.processor()), sound);
        EXPECT_EQ (rig.processor().undoHistory.undoStack.size(), undoSteps);
        EXPECT_EQ (a.currentPresetIndex(), 4);
        EXPECT_EQ (a.baselineName(), "D");
        EXPECT_EQ (a.presetBrowser().loadedPresetPath, rig.row ("D").file.getFullPathName());
    }

    // The built-in row loads the Init patch and needs no file; the load hides the browser.
    a.presetBrowser().setVisible (true);
    // onLoad, unlike onAudition, also hides the browser. The Init row has an empty file, and
    // loading it gives the built state, where character is 0.5.
    a.presetBrowser().onLoad (rig.row ("Init"));
    EXPECT_NEAR (rig.character(), 0.5f, 1e-6f);
    EXPECT_EQ (a.currentPresetFile(), juce::File());
    EXPECT_EQ (a.currentPresetIndex(), 0);
    EXPECT_EQ (a.baselineName(), "Init");
    EXPECT_FALSE (a.presetBrowser().isVisible());
}

// A step starts at the current file's row and moves one way through the list. It skips rows whose
// load fails and wraps at either end. For example, A +1 tries B (fails), then C (fails), then
// lands on D at index 4. D +1 wraps to Init at index 0.
TEST_F (EditorPresetLoadTest, StepButtonsSkipRowsThatDoNotLoadAndWrapAround)
{
    auto& a = rig.access();
    // Gone.orvane is never written, so it has no row and the step has no starting index in the
    // list.
    const juce::File notListed = rig.presetsFolder().getChildFile ("User/Gone.orvane");

    struct Case
    {
        const char* from; // a row's name, or nullptr for a file not in the list
        int direction;
        const char* expected;
    };
    // "B +1" lands on D: starting from a row that cannot load still steps past C. "C -1" skips B
    // and lands on A. With a file that is not listed, +1 goes to the first row (Init) and -1 goes
    // to the last row (D).
    const Case cases[] = {
        {"Init", +1, "A"}, {"A", +1, "D"},    {"D", +1, "Init"}, {"B", +1, "D"},        {"Init", -1, "D"},
        {"D", -1, "A"},    {"A", -1, "Init"}, {"C", -1, "A"},    {nullptr, +1, "Init"}, {nullptr, -1, "D"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.from != nullptr ? c.from : "(not listed)") + " " +
                      juce::String (c.direction));
        // Sets the current file directly, without loading it, so only the step logic runs and the
        // starting row itself is never loaded.
        a.currentPresetFile() = c.from != nullptr ? rig.row (c.from).file : notListed;
        auto& button = c.direction < 0 ? a.prevPresetButton() : a.nextPresetButton();
        // Calls the button's onClick std::function directly, with no mouse event.
        button.onClick();
        EXPECT_EQ (a.baselineName(), c.expected);
        EXPECT_EQ (a.currentPresetIndex(), rig.rowNamed (c.expected));
    }
    // Rows skipped on the way to a row that loads raise no box, even though B and C each failed
    // along the way.
    EXPECT_TRUE (rig.errors.empty());
}

TEST (EditorPresetStepTest, WhenNoRowLoadsOneBoxNamesTheLastRowTried)
{
    PresetActionsRig rig;
    // A truncated def.orvane at the top of the presets folder. Together with a non-XML B, this
    // leaves the list with no row that can load.
    const auto def = rig.write ("def.orvane", "<ORVANE_PARAMS");
    rig.write ("User/B.orvane", "not xml");
    auto& editorRig = rig.make();
    auto& a = rig.access();
    ASSERT_EQ (a.presets().size(), 2); // the damaged def.orvane stands in for the built-in row
    ASSERT_EQ (a.presets()[0].file, def);

    const auto sound = soundOf (editorRig.processor);
    // From def, next tries B (fails), wraps back to def (fails) and stops. Both tries fail, yet
    // only one box is expected, and it names def, the last row tried. The index, current file and
    // sound stay as they were.
    a.currentPresetFile() = def;
    a.nextPresetButton().onClick();

    ASSERT_EQ (rig.errors.size(), 1u);
    EXPECT_EQ (rig.errors[0].operation, "load");
    EXPECT_EQ (rig.errors[0].path, def.getFullPathName());
    EXPECT_EQ (a.currentPresetIndex(), 0);
    EXPECT_EQ (a.currentPresetFile(), def);
    EXPECT_EQ (soundOf (editorRig.processor), sound);
}

TEST (EditorPresetBrowserTest, CancelRestoresTheSoundAtOpeningAsOneUndoStep)
{
    PresetActionsRig rig;
    rig.writePreset ("User", "A", "0.1");
    rig.writePreset ("User", "B", "0.2");
    rig.writePreset ("User", "C", "0.3");
    auto& editorRig = rig.make();
    auto& a = rig.access();

    // B becomes the current preset. The edits made after it are part of the sound when the browser
    // opens.
    a.presetBrowser().onLoad (rig.row ("B"));
    // Edited after the load: part of the sound at opening, which the cancel restores.
    editorRig.parameter ("character").setValueNotifyingHost (0.77f);
    // These edits reach beyond parameters: a step-sequencer velocity, a layer's FX order and the
    // master FX order. The comparison through soundOf covers them, so the cancel must restore them
    // too.
    editorRig.processor.stateStore.stepSequencer (2).steps[5].vel = 33;
    editorRig.processor.setLayerFxOrder (1, {6, 5, 4, 3, 2, 1, 0});
    editorRig.processor.masterFxOrder.store (PackedFxOrder::encode ({1, 0, 2, 3, 4, 5, 6}));
    const auto sound = soundOf (editorRig.processor);
    const auto bFile = rig.row ("B").file;

    // Opening the browser is the point whose sound a cancel goes back to. The browser opens on the
    // "All" bank.
    a.loadButton().onClick();
    EXPECT_TRUE (a.presetBrowser().isVisible());
    EXPECT_EQ (a.presetBrowser().currentBank, "All");

    // Three auditions change the sound. The ASSERT_NE proves the cancel below has something to
    // restore.
    for (const auto* name : {"A", "C", "Init"})
        a.presetBrowser().onAudition (rig.row (name));
    ASSERT_NE (soundOf (editorRig.processor), sound);

    // Deleting A while browsing moves B's row up.
    a.presetBrowser().onDelete (rig.row ("A"));
    // The undo depth is taken after the delete, so only the cancel's own steps are counted.
    const auto stepsBefore = editorRig.processor.undoHistory.undoStack.size();
    // The cancel must restore the sound in exactly one undo step. It must also find B again by its
    // file: removing A's row moves B from index 2 to index 1, so the old index would now point at
    // C.
    a.presetBrowser().onCancel();

    EXPECT_EQ (soundOf (editorRig.processor), sound);
    EXPECT_EQ (editorRig.processor.undoHistory.undoStack.size(), stepsBefore + 1);
    EXPECT_EQ (a.baselineName(), "B");
    EXPECT_EQ (a.currentPresetFile(), bFile);
    EXPECT_EQ (a.currentPresetIndex(), a.indexOfPresetFile (bFile));
    EXPECT_EQ (a.presets()[a.currentPresetIndex()].name, "B");
    EXPECT_TRUE (rig.errors.empty());
}

TEST (EditorPresetImportTest, ChosenFilesAreCheckedCopiedUnderAFreeNameAndLoaded)
{
    struct Case
    {
        const char* label;
        // Makes the file the chooser would hand over. Some cases write into the outside temporary
        // folder; others write into the presets folder or change it.
        std::function<juce::File (PresetActionsRig&, const juce::File& outside)> source;
        const char* expectedTarget;      // below the presets folder; nullptr: nothing imported
        const char* expectedError;       // nullptr: none
        const char* reason = "";         // the error box's line below the path
        // Set only where the box names the import's target instead of the chosen file, as when the
        // bank folder cannot take the copy.
        const char* errorPath = nullptr; // below the presets folder; nullptr: the chosen file
    };

    // Returns a source that writes text into the outside folder. The default text sets character
    // to 0.25, which the success branch reads back to prove the import also loaded the file.
    const auto outsideFile =
        [] (const char* name, juce::String text = presetText ({}, {{"character", "0.25"}}))
    {
        return [name, text] (PresetActionsRig&, const juce::File& outside)
        {
            // Joined by hand: getChildFile would read a leading "~" as the home folder.
            const juce::File file (outside.getFullPathName() + "/" + name);
            file.replaceWithText (text);
            return file;
        };
    };

    // Like outsideFile, but writes raw bytes for content that is not text.
    const auto outsideBytes = [] (const char* name, std::function<juce::MemoryBlock()> bytes)
    {
        return [name, bytes] (PresetActionsRig&, const juce::File& outside)
        {
            const auto file = outside.getChildFile (name);
            const auto data = bytes();
            file.replaceWithData (data.getData(), data.getSize());
            return file;
        };
    };
    // Random bytes, with seed 49 so every run is the same. 30 KB is under the 4 MB limit, so the
    // refusal must come from the content check and not from the size.
    const auto randomBytes = []
    {
        juce::Random random (49);
        juce::MemoryBlock bytes (30 * 1024);
        random.fillBitsRandomly (bytes.getData(), bytes.getSize());
        return bytes;
    };
    // A valid 16×16 PNG: a real file of another kind, renamed with the preset extension.
    const auto pngBytes = []
    {
        juce::Image picture (juce::Image::RGB, 16, 16, true);
        juce::MemoryOutputStream png;
        juce::PNGImageFormat().writeImageToStream (picture, png);
        return png.getMemoryBlock();
    };
    // A complete preset whose first half becomes the "cut short" case. Cutting it mid-document
    // leaves XML that does not parse.
    const auto fullPreset = presetText ({{"presetName", "Cut"}}, {{"character", "0.25"}, {"drive", "0.5"}});

    // Name collisions with the Pad files made below. Pad becomes Pad2. Pad1, which already ends in
    // a digit, becomes Pad1_2. "Pad (3)" becomes "Pad (4)". PAD becomes PAD2 because Pad and pad
    // already exist, so the free-name check ignores case. A file already inside a bank folder,
    // Keys/Rhodes, is expected to be used in place.
    const Case cases[] = {
        {"free name", outsideFile ("Lead.orvane"), "User/Lead.orvane", nullptr},
        {"Pad taken", outsideFile ("Pad.orvane"), "User/Pad2.orvane", nullptr},
        {"Pad1 taken", outsideFile ("Pad1.orvane"), "User/Pad1_2.orvane", nullptr},
        {"Pad (3) taken", outsideFile ("Pad (3).orvane"), "User/Pad (4).orvane", nullptr},
        {"pad taken in other case", outsideFile ("PAD.orvane"), "User/PAD2.orvane", nullptr},
        {"tilde", outsideFile ("~.orvane"), "User/~.orvane", nullptr},
        {"tilde user", outsideFile ("~alice.orvane"), "User/~alice.orvane", nullptr},
        {"in a bank folder",
         [] (PresetActionsRig& r, const juce::File&) { return r.writePreset ("Keys", "Rhodes", "0.25"); },
         "Keys/Rhodes.orvane", nullptr},
        {"folder differing in case",
         [] (PresetActionsRig&, const juce::File&)
         {
             // PRESETS sits beside the presets folder, and its path differs from it only in case.
             // It therefore counts as outside, and the file is copied into User instead of being
             // used where it lies.
             auto folder = PresetActionsRig::presetsFolder().getSiblingFile ("PRESETS");
             folder.createDirectory();
             auto file = folder.getChildFile ("Upper.orvane");
             file.replaceWithText (presetText ({}, {{"character", "0.25"}}));
             return file;
         },
         "User/Upper.orvane", nullptr},
        {"other root", outsideFile ("Other.orvane", presetText ({}, {}, "SOMETHING_ELSE")), nullptr, "import",
         "Not a preset file."},
        {"entity naming a sibling",
         outsideFile ("Doc.orvane",
                      "<!DOCTYPE r [<!ENTITY e SYSTEM \"secret.txt\">]><ORVANE_PARAMS presetName=\"&e;\"/>"),
         nullptr, "import", "Not a preset file."},
        {"cut short", outsideFile ("Cut.orvane", fullPreset.substring (0, fullPreset.length() / 2)), nullptr,
         "import", "Not a preset file."},
        {"random bytes", outsideBytes ("Noise.orvane", randomBytes), nullptr, "import", "Not a preset file."},
        {"a picture renamed", outsideBytes ("Picture.orvane", pngBytes), nullptr, "import",
         "Not a preset file."},
        {"300 MB",
         [] (PresetActionsRig&, const juce::File& outside)
         {
             // 300 MB made as a sparse file. The import must refuse it by size, with the 4 MB
             // message, before reading its content.
             const auto huge = outside.getChildFile ("Huge.orvane");
             huge.create();
             ::truncate (huge.getFullPathName().toRawUTF8(), 300 * 1024 * 1024); // sparse: no disk used
             return huge;
         },
         nullptr, "import", "Larger than the 4 MB a preset file may have."},
        {"gone",
         [] (PresetActionsRig&, const juce::File& outside) { return outside.getChildFile ("Gone.orvane"); },
         nullptr, "import", "No such file or directory"},
        {"unreadable: a link to itself",
         [] (PresetActionsRig&, const juce::File& outside)
         {
             // A symbolic link that points to itself: opening it fails, and the box carries the
             // system's text for too many levels of links.
             const auto loop = outside.getChildFile ("Loop.orvane");
             ::symlink (loop.getFullPathName().toRawUTF8(), loop.getFullPathName().toRawUTF8());
             return loop;
         },
         nullptr, "import", "Too many levels of symbolic links"},
        {"fifo",
         [] (PresetActionsRig&, const juce::File& outside)
         {
             // A FIFO is not a regular file. The import must refuse it with "Not a file." before
             // reading it.
             auto fifo = outside.getChildFile ("Pipe.orvane");
             ::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600);
             return fifo;
         },
         nullptr, "import", "Not a file."},
        {"a file where the User bank folder should be",
         [] (PresetActionsRig&, const juce::File& outside)
         {
             // Puts a plain file where the User bank folder goes, so the copy has nowhere to land.
             // The box then names the target User/Lead.orvane, not the chosen file.
             const auto user = PresetActionsRig::presetsFolder().getChildFile ("User");
             user.deleteRecursively();
             user.replaceWithText ("in the way");
             const auto file = outside.getChildFile ("Lead.orvane");
             file.replaceWithText (presetText ({}, {{"character", "0.25"}}));
             return file;
         },
         nullptr, "import", "Not a directory", "User/Lead.orvane"},
    };

    // Each case gets a fresh rig with Pad, Pad1, "Pad (3)" and pad already present, so the
    // free-name cases collide. It also gets an outside folder holding secret.txt, which the entity
    // case points at.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        PresetActionsRig rig;
        rig.writePreset ("User", "Pad", "0.6");
        rig.writePreset ("User", "Pad1", "0.6");
        rig.writePreset ("User", "Pad (3)", "0.6");
        rig.writePreset ("User", "pad", "0.6");
        preset_testing::TempFolder outside;
        outside.write ("secret.txt", "SECRET");
        auto& editorRig = rig.make();
        auto& a = rig.access();
        const auto source = c.source (rig, outside.root);
        // Counts the files recursively, so a failed import is seen to leave no partial or extra
        // file anywhere under the presets folder.
        const auto filesBefore = rig.presetsFolder().findChildFiles (juce::File::findFiles, true).size();
        const auto sound = soundOf (editorRig.processor);

        // Calls the import directly with the file, with no chooser involved.
        a.importFile (source);

        if (c.expectedError != nullptr)
        {
            ASSERT_EQ (rig.errors.size(), 1u);
            EXPECT_EQ (rig.errors[0].operation, c.expectedError);
            const auto path = c.errorPath != nullptr
                                  ? rig.presetsFolder().getChildFile (c.errorPath).getFullPathName()
                                  : source.getFullPathName();
            EXPECT_EQ (rig.errors[0].path, path);
            EXPECT_EQ (rig.errors[0].message, boxText (path, c.reason));
            EXPECT_EQ (rig.presetsFolder().findChildFiles (juce::File::findFiles, true).size(), filesBefore);
            EXPECT_EQ (soundOf (editorRig.processor), sound);
            // The sibling file's text must never reach the processor's state, so the external
            // entity in the "Doc" case was not expanded.
            EXPECT_FALSE (soundOf (editorRig.processor).contains ("SECRET"));
            continue;
        }

        // On success, the target must hold exactly the source's bytes, unchanged and not
        // re-serialized. It must also become the loaded, current row in both the editor's list and
        // the browser's list.
        const auto target = rig.presetsFolder().getChildFile (c.expectedTarget);
        EXPECT_TRUE (rig.errors.empty());
        ASSERT_TRUE (target.existsAsFile());
        juce::MemoryBlock sourceBytes, targetBytes;
        source.loadFileAsData (sourceBytes);
        target.loadFileAsData (targetBytes);
        EXPECT_EQ (targetBytes, sourceBytes);
        EXPECT_EQ (a.currentPresetFile(), target);
        EXPECT_EQ (a.currentPresetIndex(), a.indexOfPresetFile (target));
        EXPECT_GE (a.currentPresetIndex(), 0);
        EXPECT_NEAR (editorRig.parameter ("character").getValue(), 0.25f, 1e-6f);
        EXPECT_EQ (a.presetBrowser().loadedPresetPath, target.getFullPathName());
        // Equal sizes show the browser's rows were refreshed to include the new preset.
        EXPECT_EQ (a.presetBrowser().presets.size(), a.presets().size());
    }
}

TEST (EditorPresetImportTest, AChooserThatClosesAfterTheEditorIsGoneDoesNothing)
{
    PresetActionsRig rig;
    rig.make();
    // A SafePointer turns null once its component is deleted, which is how the callback below can
    // tell the editor is gone.
    juce::Component::SafePointer<OrvaneEditor> editor (rig.editorRig->editor.get());
    juce::FileChooser chooser ("Import Preset");
    // Resetting the rig's pointer destroys the editor while the chooser object still exists.
    rig.editorRig->editor.reset();
    ASSERT_EQ (editor.getComponent(), nullptr);
    // The chooser's close callback, given a null editor, must return without raising a box or
    // touching freed memory.
    EditorTestAccess::importChooserClosed (editor, chooser);
    EXPECT_TRUE (rig.errors.empty());
}

TEST (EditorPresetDeleteTest, DeletesGoToTheDesktopTrashAndRefusalsMoveNothing)
{
    PresetActionsRig rig;
    const auto lead = rig.writePreset ("User", "Lead", "0.4");
    const auto bass = rig.writePreset ("User", "Bass");
    const auto factory = rig.writePreset ("User", "Shipped", "0.5", {{"presetFactory", "true"}});
    auto& editorRig = rig.make();
    auto& a = rig.access();
    // The ASSERT guarantees the trash lies inside the rig's temporary home folder, so moved files
    // stay in the test's own folders.
    const auto trash = DesktopTrash::getTrashFolder();
    ASSERT_TRUE (trash.isAChildOf (rig.home.folder.root.getChildFile ("data")));

    // The loaded preset: the current file and row go, the sound and the name stay.
    a.presetBrowser().onLoad (rig.row ("Lead"));
    // The sound after loading Lead, which must survive the deletion of Lead's file.
    const auto sound = soundOf (editorRig.processor);
    // Deleting the loaded preset moves its file to the desktop trash layout: the file goes under
    // files/, with a matching .trashinfo under info/. The current file is cleared and the index
    // becomes -1, but the sound and the baseline name stay.
    a.presetBrowser().onDelete (rig.row ("Lead"));
    EXPECT_TRUE (rig.errors.empty());
    EXPECT_FALSE (lead.exists());
    EXPECT_TRUE (trash.getChildFile ("files/Lead.orvane").existsAsFile());
    EXPECT_TRUE (trash.getChildFile ("info/Lead.orvane.trashinfo").existsAsFile());
    EXPECT_EQ (a.currentPresetFile(), juce::File());
    EXPECT_EQ (a.currentPresetIndex(), -1);
    EXPECT_EQ (soundOf (editorRig.processor), sound);
    EXPECT_EQ (a.baselineName(), "Lead");
    EXPECT_EQ (rig.rowNamed ("Lead"), -1);
    EXPECT_EQ (a.presetBrowser().presets.size(), a.presets().size());

    // A row whose file has gone meanwhile: no box, the lists follow the disk.
    const auto bassRow = rig.row ("Bass");
    // The row is taken before its file is removed, so onDelete receives a stale row. A file that
    // is already gone raises no box, and the lists are rebuilt from the disk.
    bass.deleteFile();
    a.presetBrowser().onDelete (bassRow);
    EXPECT_TRUE (rig.errors.empty());
    EXPECT_EQ (rig.rowNamed ("Bass"), -1);

    // Refusals: nothing moves and no .trashinfo is left behind.
    const auto folder = rig.presetsFolder().getChildFile ("User/Folder.orvane");
    // A directory named with the preset extension, so it looks like a preset by name alone.
    folder.createDirectory();
    preset_testing::TempFolder elsewhere;
    // A valid preset outside the presets folder, reachable only through a row built by hand.
    const auto outside = elsewhere.write ("Outside.orvane", presetText());
    // Victim is a deletable user preset, so the two trash cases can fail only because of the trash
    // itself.
    const auto victim = rig.writePreset ("User", "Victim");

    struct Refusal
    {
        const char* label;
        juce::File file;
        std::function<void()> prepare;
        juce::String reason; // the error box's line below the path
    };
    // Finds a folder where the system refuses new entries, together with the system's wording for
    // that refusal. The last refusal cannot run without it, hence the ASSERT.
    const auto refusing = preset_actions_testing::findRefusingFolder();
    ASSERT_NE (refusing.folder, juce::File()) << "no folder that refuses new files";
    const Refusal refusals[] = {
        {"factory", factory, {}, "Factory presets cannot be deleted."},
        {"folder", folder, {}, "Not a preset file."},
        {"outside", outside, {}, "Only presets in the presets folder can be deleted."},
        {"trash occupied", victim,
         [trash]
         {
             // A plain file where the trash's files folder should be makes the move fail with the
             // system's "Not a directory".
             trash.getChildFile ("files").deleteRecursively();
             trash.getChildFile ("files").replaceWithText ("a plain file where the folder goes");
         },
         "Not a directory"},
        // The trash is made where the system refuses a new folder (its data folder in sysfs).
        {"trash where no folder can be made", victim,
         [&refusing] { ::setenv ("XDG_DATA_HOME", refusing.folder.getFullPathName().toRawUTF8(), 1); },
         refusing.folderReason},
    };
    // For each refusal, the .trashinfo files are counted before the delete. The delete must raise
    // one "delete" box naming the file, leave the file where it is and leave the info count
    // unchanged.
    for (const auto& r : refusals)
    {
        SCOPED_TRACE (r.label);
        rig.errors.clear();
        if (r.prepare)
            r.prepare();
        const auto infos = trash.getChildFile ("info").findChildFiles (juce::File::findFiles, false).size();
        // A row built by hand, so files that have no row in the list, such as the outside preset
        // or the directory, can still be passed to onDelete.
        OrvanePresetInfo row;
        row.file = r.file;
        row.name = r.file.getFileNameWithoutExtension();
        a.presetBrowser().onDelete (row);
        ASSERT_EQ (rig.errors.size(), 1u);
        EXPECT_EQ (rig.errors[0].operation, "delete");
        EXPECT_EQ (rig.errors[0].path, r.file.getFullPathName());
        EXPECT_EQ (rig.errors[0].message, boxText (r.file.getFullPathName(), r.reason));
        EXPECT_TRUE (r.file.exists());
        EXPECT_EQ (trash.getChildFile ("info").findChildFiles (juce::File::findFiles, false).size(), infos);
    }
}

// A bank folder that the file system keeps unchanged (the immutable flag, which holds for root
// too): a save into it and a delete from it fail, each with the system's words for the refusal.
TEST (EditorPresetDeleteTest, ASaveIntoAndADeleteFromAnUnchangeableBankFolderSayWhy)
{
    PresetActionsRig rig;
    const auto kept = rig.writePreset ("Locked", "Kept", "0.4");
    rig.make();
    auto& a = rig.access();
    // Sets the file system's immutable flag on the Locked bank folder for this scope. Where the
    // flag cannot be set, the test is skipped instead of failing.
    preset_actions_testing::ScopedUnchangeableFolder locked (kept.getParentDirectory());
    if (!locked.set)
        GTEST_SKIP() << "no immutable flag here (file system or capabilities)";

    // The save into Locked and the delete from Locked each raise a box, in call order, and neither
    // changes the folder.
    a.savePresetFile ("New", "Locked", "", "");
    a.presetBrowser().onDelete (rig.row ("Kept"));

    // The expected reason comes from the C library's strerror, so it matches the system's wording
    // for EPERM wherever the test runs.
    const juce::String refused (std::strerror (EPERM));
    ASSERT_EQ (rig.errors.size(), 2u);
    EXPECT_EQ (rig.errors[0].operation, "save");
    EXPECT_EQ (rig.errors[0].message,
               boxText (kept.getSiblingFile ("New.orvane").getFullPathName(), refused));
    EXPECT_EQ (rig.errors[1].operation, "delete");
    EXPECT_EQ (rig.errors[1].message, boxText (kept.getFullPathName(), refused));
    EXPECT_TRUE (kept.existsAsFile());
    EXPECT_FALSE (kept.getSiblingFile ("New.orvane").exists());
}

TEST (EditorPresetFavoritesTest, FavouriteChangesRewriteTheFileAndTheListReadsThemBack)
{
    PresetActionsRig rig;
    rig.writePreset ("User", "Lead");
    rig.writePreset ("User", "Bass");
    rig.make();
    auto& a = rig.access();
    // The favourites file lies at the top of the presets folder, with one entry per line.
    const auto favourites = rig.presetsFolder().getChildFile ("favorites.txt");
    // Reads the flag from the row in the current list, so it reflects the list as last read from
    // disk.
    const auto favourite = [&rig] (const char* name) { return rig.row (name).isFavorite; };

    // A preset inside the presets folder is stored by its path relative to that folder, with a
    // CRLF line end.
    a.presetBrowser().onFavoriteChanged (rig.row ("Lead"), true);
    EXPECT_EQ (favourites.loadFileAsString(), "User/Lead.orvane\r\n");

    // An old full-path line is replaced by the key; blank lines are dropped.
    favourites.replaceWithText ("\r\n" + rig.row ("Bass").file.getFullPathName() + "\n\nUser/Lead.orvane\r",
                                false, false, nullptr);
    // The file now holds a blank line, Bass's full path, another blank line and Lead's key ending
    // in a bare CR. Refreshing still reads Bass as a favourite through its full path.
    a.refreshPresetList();
    EXPECT_TRUE (favourite ("Bass"));
    // Saving rewrites every line as a key. Blank lines are dropped, Bass's full path becomes
    // "User/Bass.orvane", and the order stays Lead then Bass.
    a.presetBrowser().onFavoriteChanged (rig.row ("Bass"), true);
    EXPECT_EQ (favourites.loadFileAsString(), "User/Lead.orvane\r\nUser/Bass.orvane\r\n");

    a.presetBrowser().onFavoriteChanged (rig.row ("Lead"), false);
    a.presetBrowser().onFavoriteChanged (rig.row ("Bass"), false);
    // With no favourites left, the file keeps a single line break instead of being deleted or
    // emptied.
    EXPECT_EQ (favourites.loadFileAsString(), "\r\n");
    a.refreshPresetList();
    EXPECT_FALSE (favourite ("Lead"));

    // The built-in Init row writes nothing.
    favourites.deleteFile();
    // The Init row has no file, so marking it writes nothing and the deleted favourites file is
    // not re-created.
    a.presetBrowser().onFavoriteChanged (rig.row ("Init"), true);
    EXPECT_FALSE (favourites.exists());

    // A legacy-folder preset is kept by its full path.
    const auto legacy = PresetFolders::getLegacyPresetsDirectory().getChildFile ("Old/Legacy.orvane");
    // The legacy folder lies outside the presets folder, so its preset has no relative key and is
    // stored by its absolute path.
    legacy.getParentDirectory().createDirectory();
    legacy.replaceWithText (presetText ({{"presetName", "Legacy"}}));
    a.refreshPresetList();
    a.presetBrowser().onFavoriteChanged (rig.row ("Legacy"), true);
    EXPECT_EQ (favourites.loadFileAsString(), legacy.getFullPathName() + "\r\n");
    a.refreshPresetList();
    EXPECT_TRUE (favourite ("Legacy"));

    // A file too large to read whole is left as it is.
    const juce::String huge = juce::String::repeatedString ("User/Some.orvane\r\n", 70000);
    // 70000 lines of 18 bytes each is about 1.26 MB. After the change the file must match byte for
    // byte, with no box shown.
    favourites.replaceWithText (huge, false, false, nullptr);
    a.presetBrowser().onFavoriteChanged (rig.row ("Lead"), true);
    EXPECT_EQ (favourites.loadFileAsString(), huge);
    EXPECT_TRUE (rig.errors.empty());
}

TEST (EditorPresetSaveTest, SavesWriteTheFileTheNameAsksAboutAndRefuseWhatMustNotBeWritten)
{
    struct Case
    {
        const char* label;
        const char* name;
        const char* bank;
        const char* tags;
        const char* description;
        const char* expectedFile; // below the presets folder
        bool existsBefore;        // presetFileExists before the save
        bool refused;             // the "save" box, nothing written
        juce::String reason = {}; // the box's line below the path
    };
    const juce::String eAcute = juce::String::fromUTF8 ("\xc3\xa9");
    const auto manyE = juce::String::repeatedString (eAcute, 200);
    // Its refusal wording is the expected reason for the Locked case, whose bank folder links to
    // it.
    const auto refusing = preset_actions_testing::findRefusingFolder();
    ASSERT_NE (refusing.folder, juce::File()) << "no folder that refuses new files";
    // "My: Patch?" loses its reserved characters. ".." plus the extension makes "...orvane" inside
    // User. "pad" and the bank "user" resolve to the existing Pad.orvane and User folder
    // regardless of case. An empty bank means User. The refusals cover a bank that leaves the
    // folder, a factory target, a directory at the target, the Init name, the factory bank, names
    // that keep no character, a bank folder that refuses files and a plain file where the bank
    // folder goes.
    const Case cases[] = {
        {"legal name", "My: Patch?", "User", "warm", "", "User/My Patch.orvane", false, false},
        {"tilde", "~", "User", "", "d", "User/~.orvane", false, false},
        {"dots", "..", "User", "", "d", "User/...orvane", false, false},
        {"other case of a file", "pad", "User", "", "d", "User/Pad.orvane", true, false},
        {"other case of a bank", "New", "user", "", "d", "User/New.orvane", false, false},
        {"empty bank", "New", "", "", "d", "User/New.orvane", false, false},
        {"bank leaving the folder", "New", "../x", "", "d", nullptr, false, true,
         "\"../x\" cannot be the name of a bank folder."},
        {"factory target", "Shipped", "User", "", "d", "User/Shipped.orvane", true, true,
         "\"Shipped\" is a factory preset, which is never overwritten. Choose another name."},
        {"folder at the target", "Dir", "User", "", "d", "User/Dir.orvane", false, true, "Is a directory"},
        {"a name read as the Init patch", "init", "User", "", "d", "User/init.orvane", false, true,
         "\"init\" is the name of the Init patch. Choose another name."},
        {"a bank read as factory", "New", "factory", "", "d", "factory/New.orvane", false, true,
         "Presets in the bank \"factory\" are read-only. Choose another bank."},
        // Names that leave no file name: not the bare ".orvane" that lies in the bank folder.
        {"slashes only", "///", "User", "", "d", "User/.orvane", false, true,
         "\"///\" has no character that a preset's file name keeps. Choose another name."},
        {"reserved characters only", "*:<>", "User", "", "d", "User/.orvane", false, true,
         "\"*:<>\" has no character that a preset's file name keeps. Choose another name."},
        {"a bank folder where no file can be made", "New", "Locked", "", "d", "Locked/New.orvane", false,
         true, refusing.fileReason},
        {"a file where the bank folder should be", "New", "Plain", "", "d", "Plain/New.orvane", false, true,
         "Not a directory"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // Each case starts from the same tree: Pad; Shipped, flagged factory with the value "1"; a
        // hidden file named only by the extension; a Dir.orvane folder; Locked, linked to the
        // refusing folder; and a plain file named Plain.
        PresetActionsRig rig;
        const auto pad = rig.writePreset ("User", "Pad");
        const auto shipped = rig.writePreset ("User", "Shipped", "0.5", {{"presetFactory", "1"}});
        const auto hidden = rig.write ("User/.orvane", presetText ({{"presetName", "?"}}));
        rig.presetsFolder().getChildFile ("User/Dir.orvane").createDirectory();
        refusing.folder.createSymbolicLink (rig.presetsFolder().getChildFile ("Locked"), false);
        rig.write ("Plain", "a file where a bank folder could be");
        auto& editorRig = rig.make();
        auto& a = rig.access();
        // uiActiveLayer is put into the state to check that the saved file leaves it out, and
        // character is moved to 0.8 so the sound differs from the default.
        editorRig.processor.apvts.state.setProperty ("uiActiveLayer", 2, nullptr);
        editorRig.parameter ("character").setValueNotifyingHost (0.8f);

        // Before saving, presetFileExists reports whether the file that this name and bank resolve
        // to already exists. That is true only for pad, which resolves to Pad.orvane, and for
        // Shipped.
        EXPECT_EQ (a.presetFileExists (c.name, c.bank), c.existsBefore);
        juce::MemoryBlock shippedBefore, hiddenBefore;
        shipped.loadFileAsData (shippedBefore);
        hidden.loadFileAsData (hiddenBefore);
        // Counted recursively so a refused save is seen to add no file anywhere, including in a
        // new bank folder.
        const auto filesBefore = rig.presetsFolder().findChildFiles (juce::File::findFiles, true).size();
        const auto sound = soundOf (editorRig.processor);
        const auto currentBefore = a.currentPresetIndex();

        a.savePresetFile (c.name, c.bank, c.tags, c.description);

        // A refused save must change nothing. File count, factory and hidden file bytes, sound and
        // current index stay the same, and no "x" appears beside the presets folder.
        if (c.refused)
        {
            ASSERT_EQ (rig.errors.size(), 1u);
            EXPECT_EQ (rig.errors[0].operation, "save");
            // For the bank that leaves the folder there is no expected file, so the box's path is
            // not compared.
            if (c.expectedFile != nullptr)
            {
                EXPECT_EQ (rig.errors[0].path,
                           rig.presetsFolder().getChildFile (c.expectedFile).getFullPathName());
            }
            EXPECT_EQ (rig.errors[0].message, boxText (rig.errors[0].path, c.reason));
            EXPECT_EQ (rig.presetsFolder().findChildFiles (juce::File::findFiles, true).size(), filesBefore);
            juce::MemoryBlock shippedAfter, hiddenAfter;
            shipped.loadFileAsData (shippedAfter);
            hidden.loadFileAsData (hiddenAfter);
            EXPECT_EQ (shippedAfter, shippedBefore);
            EXPECT_EQ (hiddenAfter, hiddenBefore);
            EXPECT_EQ (soundOf (editorRig.processor), sound);
            EXPECT_EQ (a.currentPresetIndex(), currentBefore);
            EXPECT_FALSE (rig.presetsFolder().getParentDirectory().getChildFile ("x").exists());
            continue;
        }

        // On success the written XML carries the name as typed. The bank defaults to User and the
        // description to "User preset." when empty. presetTags appears only when tags were given,
        // and uiActiveLayer is never written.
        const auto file = rig.presetsFolder().getChildFile (c.expectedFile);
        EXPECT_TRUE (rig.errors.empty());
        auto xml = juce::parseXML (file);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getStringAttribute ("presetName"), c.name);
        EXPECT_EQ (xml->getStringAttribute ("presetBank"), juce::String (c.bank).isEmpty() ? "User" : c.bank);
        EXPECT_EQ (xml->getStringAttribute ("presetDescription"),
                   juce::String (c.description).isEmpty() ? "User preset." : c.description);
        EXPECT_EQ (xml->hasAttribute ("presetTags"), juce::String (c.tags).isNotEmpty());
        EXPECT_FALSE (xml->hasAttribute ("uiActiveLayer"));
        EXPECT_FALSE (pad.getSiblingFile ("pad.orvane").existsAsFile()); // no twin of Pad.orvane
        // User must have only Dir.orvane as a subfolder: a case-variant bank such as "user" made
        // no twin folder.
        EXPECT_EQ (rig.presetsFolder()
                       .getChildFile ("User")
                       .findChildFiles (juce::File::findDirectories, false)
                       .size(),
                   1); // only Dir.orvane: no twin bank folder, no folder outside

        // The processor's state takes the saved name and bank, presetCategory mirrors the bank,
        // and the saved file becomes the current row.
        auto& state = editorRig.processor.apvts.state;
        EXPECT_EQ (state["presetName"].toString(), c.name);
        EXPECT_EQ (state["presetBank"].toString(), xml->getStringAttribute ("presetBank"));
        EXPECT_EQ (state["presetCategory"].toString(), xml->getStringAttribute ("presetBank"));
        EXPECT_EQ (a.currentPresetFile(), file);
        EXPECT_GE (a.currentPresetIndex(), 0);
        EXPECT_EQ (a.presets()[a.currentPresetIndex()].file, file);
        EXPECT_EQ (a.baselineName(), c.name);
    }
}

TEST (EditorPresetSaveTest, CarriedMetadataNotificationLongNamesAndAFullRoundTrip)
{
    PresetActionsRig rig;
    rig.writePreset ("User", "Shipped", "0.5", {{"presetFactory", "true"}, {"presetTags", "old tags"}});
    auto& editorRig = rig.make();
    auto& a = rig.access();

    // Counts only the change notices flagged as non-parameter state changes; parameter changes are
    // ignored.
    struct HostListener : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            nonParameterChanges += details.nonParameterStateChanged ? 1 : 0;
        }
        int nonParameterChanges = 0;
    } host;

    // A factory preset's tags are carried into the copy, its factory flag is not: the copy is the
    // user's own, and a second save goes over it.
    a.presetBrowser().onLoad (rig.row ("Shipped"));
    // The listener is attached only around the save, so exactly one notice is expected from it.
    editorRig.processor.addListener (&host);
    a.savePresetFile ("Copy", "User", "", "");
    editorRig.processor.removeListener (&host);
    EXPECT_EQ (host.nonParameterChanges, 1);
    const auto copy = rig.presetsFolder().getChildFile ("User/Copy.orvane");
    auto xml = juce::parseXML (copy);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("presetTags"), "old tags");
    EXPECT_FALSE (xml->hasAttribute ("presetFactory"));
    EXPECT_FALSE (rig.row ("Copy").isFactory);
    // Copy carries no factory flag, so saving over it raises no box.
    a.savePresetFile ("Copy", "User", "", "");
    EXPECT_TRUE (rig.errors.empty());

    // Markup characters and non-ASCII text survive; a long multibyte name fits one file name.
    const auto special = juce::String::fromUTF8 ("A&B <\"x\"> 'y' \xc3\x84");
    // 200 two-byte characters, 400 bytes in UTF-8. The row must still keep the full 200-character
    // name.
    const auto longName = juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 200);
    // The same markup-laden text is used as name, tags and description. The row read back must
    // carry it unchanged in each field.
    a.savePresetFile (special, "User", special, special);
    a.savePresetFile (longName, "User", "", "");
    ASSERT_TRUE (rig.errors.empty());
    EXPECT_TRUE (a.presetFileExists (longName, "User"));
    EXPECT_EQ (a.presets()[a.currentPresetIndex()].name, longName);
    const auto specialRow = rig.row (special);
    EXPECT_EQ (specialRow.tags, special);
    EXPECT_EQ (specialRow.description, special);

    // The saved file loads into a fresh processor as the same sound.
    editorRig.parameter ("character").setValueNotifyingHost (0.31f);
    // l3_character is a layer parameter, so the round trip covers layer state as well as the
    // global character.
    editorRig.parameter ("l3_character").setValueNotifyingHost (0.62f);
    // Each layer gets a different step and velocity: for example, layer 2 sets steps[5].vel to 22.
    for (int layer = 0; layer < 4; ++layer)
        editorRig.processor.stateStore.stepSequencer (layer).steps[(size_t)layer + 3].vel =
            (std::uint8_t) (20 + layer);
    for (int layer = 0; layer < 4; ++layer)
        editorRig.processor.setLayerFxOrder (layer, {6, 5, 4, 3, 2, 1, 0});
    editorRig.processor.masterFxOrder.store (PackedFxOrder::encode ({3, 1, 2, 0, 4, 5, 6}));
    a.savePresetFile ("Round", "Trip", "", "");
    EXPECT_TRUE (rig.errors.empty());

    // A new processor loading the saved file must reach an equal soundOf, so everything soundOf
    // covers survives the save and load.
    OrvaneProcessor fresh;
    ASSERT_TRUE (fresh.loadPreset (rig.presetsFolder().getChildFile ("Trip/Round.orvane")));
    EXPECT_EQ (soundOf (fresh), soundOf (editorRig.processor));
}

TEST (EditorPresetPanelsTest, TheSavePanelOpensWithDefaultsFromTheCurrentRow)
{
    struct Case
    {
        const char* label;
        std::function<void (PresetActionsRig&)> files;
        const char* current; // a row's name, nullptr for none
        const char *name, *bank, *tags;
        juce::StringArray banks;
    };
    // Shared files: a preset in a Factory bank folder, a Keys preset with its own tags and an
    // Init.orvane in an Init bank folder. Init and Factory must never be offered as banks.
    const auto common = [] (PresetActionsRig& r)
    {
        r.writePreset ("Factory", "Bright", "0.5", {{"presetTags", "ft"}, {"presetDescription", "fd"}});
        r.writePreset ("Keys", "Rhodes", "0.5", {{"presetTags", "kt"}, {"presetDescription", "kd"}});
        r.write ("Init/Init.orvane", presetText ({{"presetName", "Init"}, {"presetBank", "Init"}}));
    };
    // The panel takes its name from the current row and its tags from that row's preset. Its bank
    // falls back to User when the row is the Init row, sits in the Factory bank or names a bank
    // with no folder. A bank differing only in case, "keys", is shown as the file wrote it. Where
    // only the default trees exist, User is the only bank offered.
    const Case cases[] = {
        {"built-in Init row", [] (PresetActionsRig&) {}, "Init", "Init", "User", "", {"User"}},
        {"factory preset", common, "Bright", "Bright", "User", "ft", {}},
        {"user preset in a bank folder", common, "Rhodes", "Rhodes", "Keys", "kt", {}},
        {"bank without folder",
         [] (PresetActionsRig& r)
         {
             r.write ("Keys/Lost.orvane",
                      presetText ({{"presetName", "Lost"}, {"presetBank", "Nowhere"}, {"presetTags", "lt"}}));
         },
         "Lost",
         "Lost",
         "User",
         "lt",
         {}},
        {"bank differing in case",
         [] (PresetActionsRig& r) {
             r.write ("Keys/Soft.orvane", presetText ({{"presetName", "Soft"}, {"presetBank", "keys"}}));
         },
         "Soft",
         "Soft",
         "keys",
         "",
         {}},
        {"no current row", [] (PresetActionsRig&) {}, nullptr, "Init", "User", "", {"User"}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        PresetActionsRig rig;
        c.files (rig);
        rig.make();
        auto& a = rig.access();
        // Index -1 means no current row, which must give the same defaults as the Init row.
        if (c.current != nullptr)
            a.presetBrowser().onLoad (rig.row (c.current));
        else
            a.currentPresetIndex() = -1;

        a.savePresetButton().onClick();
        auto& panel = *a.savePanel();
        EXPECT_TRUE (panel.isVisible());
        EXPECT_EQ (panel.nameEditor.getText(), c.name);
        EXPECT_EQ (panel.selectedBank, c.bank);
        EXPECT_EQ (panel.bankButton.getButtonText(), c.bank);
        EXPECT_EQ (panel.tagsEditor.getText(), c.tags);
        EXPECT_EQ (panel.saveButton.getButtonText(), "SAVE");
        // Whatever the tree, Init and Factory never appear among the banks offered.
        EXPECT_FALSE (panel.banks.contains ("Init") || panel.banks.contains ("Factory"));
        if (!c.banks.isEmpty())
        {
            EXPECT_EQ (panel.banks, c.banks);
        }
    }
}

TEST (EditorPresetPanelsTest, SaveCommitGoesThroughTheEditorAndInitConfirmRecordsDef)
{
    PresetActionsRig rig;
    rig.writePreset ("User", "Pad", "0.7");
    auto& editorRig = rig.make();
    auto& a = rig.access();

    // The panel's question and its save are the editor's.
    a.presetBrowser().onLoad (rig.row ("Pad"));
    // Pad already exists, so the first commit only turns the button into an overwrite question.
    // The second commit saves over Pad and closes the panel.
    a.savePresetButton().onClick();
    auto& panel = *a.savePanel();
    panel.commit();
    EXPECT_EQ (panel.saveButton.getButtonText(), "OVERWRITE?");
    panel.commit();
    EXPECT_FALSE (panel.isVisible());
    EXPECT_TRUE (rig.errors.empty());
    EXPECT_EQ (a.currentPresetFile(), rig.row ("Pad").file);

    // Init without def.orvane: the built Init state, and the built-in Init row is current.
    const auto def = rig.presetsFolder().getChildFile ("def.orvane");
    // The Init button opens a confirm panel. Confirming without def.orvane loads the built state,
    // character 0.5, and makes the built-in Init row current with no file.
    a.initButton().onClick();
    ASSERT_TRUE (a.initConfirmPanel()->isVisible());
    a.initConfirmPanel()->onConfirm();
    EXPECT_NEAR (editorRig.parameter ("character").getValue(), 0.5f, 1e-6f);
    EXPECT_EQ (a.currentPresetFile(), juce::File());
    EXPECT_EQ (a.currentPresetIndex(), rig.rowNamed ("Init"));
    EXPECT_GE (a.currentPresetIndex(), 0);
    EXPECT_EQ (a.baselineName(), "Init");
    EXPECT_EQ (a.presetNameLabel().getText(), "Init");

    // With def.orvane in the list: its row.
    rig.write ("def.orvane", presetText ({}, {{"character", "0.2"}}));
    // After def.orvane is written and the list refreshed, confirming loads it instead (character
    // 0.2), and its row becomes current.
    a.refreshPresetList();
    a.initConfirmPanel()->onConfirm();
    EXPECT_NEAR (editorRig.parameter ("character").getValue(), 0.2f, 1e-6f);
    EXPECT_EQ (a.currentPresetIndex(), a.indexOfPresetFile (def));
    EXPECT_GE (a.currentPresetIndex(), 0);
}

TEST (EditorPresetPanelsTest, OverlaysCoverTheEditorAndTheBrowserStaysInFront)
{
    PresetActionsRig rig;
    auto& editorRig = rig.make();
    auto& a = rig.access();
    auto& editor = *editorRig.editor;
    EXPECT_FALSE (a.presetBrowser().isVisible());
    // The save panel is created when it opens, so it is null before the first open.
    EXPECT_EQ (a.savePanel(), nullptr); // it exists only while it is open
    EXPECT_FALSE (a.initConfirmPanel()->isVisible());

    a.loadButton().onClick();
    a.savePresetButton().onClick();
    // Resizing after the overlays open forces them to lay out again. Each must then fill the
    // editor's bounds exactly.
    editor.setSize (1200, 900);
    for (juce::Component* c : {(juce::Component*)&a.presetBrowser(), (juce::Component*)a.savePanel(),
                               (juce::Component*)a.initConfirmPanel()})
        EXPECT_EQ (c->getBounds(), editor.getLocalBounds());
    // The browser must be the editor's last child, which puts it in front of the save panel that
    // opened after it.
    EXPECT_EQ (editor.getIndexOfChildComponent (&a.presetBrowser()), editor.getNumChildComponents() - 1);
}

TEST (EditorPresetErrorTest, TheBoxNamesTheOperationTheFileAndTheReason)
{
    EXPECT_EQ (OrvaneEditor::presetErrorTitle ("delete"), "Preset delete failed");
    // With no reason, the message is just the path. An empty File is named "built-in Init".
    EXPECT_EQ (OrvaneEditor::presetErrorMessage (juce::File ("/tmp/a b.orvane"), {}), "/tmp/a b.orvane");
    EXPECT_EQ (OrvaneEditor::presetErrorMessage (juce::File ("/tmp/a b.orvane"), "Not a preset file."),
               "/tmp/a b.orvane\n\nNot a preset file.");
    EXPECT_EQ (OrvaneEditor::presetErrorMessage (juce::File(), {}), "built-in Init");

    // Showing an alert window needs a display.
    ASSERT_TRUE (controls_testing::haveDisplay());
    // The hook shows its box asynchronously, so the messages are pumped until an AlertWindow
    // appears among the top-level windows.
    OrvaneEditor::presetErrorHook ("save", juce::File ("/tmp/x.orvane"), "Permission denied");
    juce::AlertWindow* box = nullptr;
    ASSERT_TRUE (test_support::dispatchUntil (
        [&box]
        {
            for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
                if (auto* w = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                    box = w;
            return box != nullptr;
        }));
    EXPECT_EQ (box->getName(), "Preset save failed");
    bool messageShown = false;
    // Expects a Label child whose text joins the title, the path and the reason.
    for (auto* child : box->getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            messageShown =
                messageShown || label->getText() == "Preset save failed. /tmp/x.orvane\n\nPermission denied";
    EXPECT_TRUE (messageShown);
    EXPECT_EQ (box->getNumButtons(), 1);
    // Closes the box and pumps the queue, so no window or pending message outlives the test.
    box->exitModalState (0);
    test_support::dispatchPendingMessages();
}
