/*
 * Tests KnobCalibration. parse turns lines of the form ID=x,y into a map of points, and lookUp
 * finds an entry by exact ID. loadText returns a file's text only for an absolute path to a
 * regular file no larger than maxFileBytes; otherwise it returns an empty string. Each parse case
 * lists its expected entries in the map's own order, in which "A" comes before "B" and before "a".
 */
#include "ui/controls/look/KnobCalibration.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <sys/stat.h>

namespace
{
using Entries = std::vector<std::pair<juce::String, juce::Point<float>>>;

// Copies the map into a vector of pairs so that a whole parse result can be compared with a single
// EXPECT_EQ.
Entries entriesOf (const KnobCalibration::Map& map)
{
    return {map.begin(), map.end()};
}
} // namespace

TEST (KnobCalibrationTest, ParsesEntriesByTheLineRules)
{
    struct Case
    {
        const char* name;
        const char* text;
        Entries expected;
    };
    // As the cases show, a number is read from its leading numeric part and the rest is ignored,
    // so 12px gives 12. An exponent marker with no digits is dropped, so 2e gives 2. nan, inf and
    // values beyond float range read as 0. Lines with nothing before the first = or nothing after
    // it add no entry. # starts a comment, and A=B=5 gives A a value with no number in it.
    const Case cases[] = {
        {"x and y", "CUTOFF=1.5,-2", {{"CUTOFF", {1.5f, -2.0f}}}},
        {"x only gives y 0", "RES=3", {{"RES", {3.0f, 0.0f}}}},
        {"third number ignored", "A=1,2,3", {{"A", {1.0f, 2.0f}}}},
        {"leading comma gives x 0", "A=,4", {{"A", {0.0f, 4.0f}}}},
        {"blanks around ID and numbers", "  A B  =  1.5 ,  -2e1  ", {{"A B", {1.5f, -20.0f}}}},
        {"lenient numbers", "A=12px,.5e1x", {{"A", {12.0f, 5.0f}}}},
        {"exponent without digits is not part of the number", "A=2e,3E+", {{"A", {2.0f, 3.0f}}}},
        {"no number reads 0", "A=abc,-", {{"A", {0.0f, 0.0f}}}},
        {"nan and inf read 0", "A=nan,inf", {{"A", {0.0f, 0.0f}}}},
        {"overflowing exponent reads 0", "A=1e999,-1e39", {{"A", {0.0f, 0.0f}}}},
        {"starts with =", "=1,2", {}},
        {"no =", "A 1,2", {}},
        {"nothing after =", "A=   ", {}},
        {"= inside a comment", "A # =1,2", {}},
        {"comment cut", "A=1 # ,2\n# B=3", {{"A", {1.0f, 0.0f}}}},
        {"later entry wins", "A=1,1\nB=2\nA=3", {{"A", {3.0f, 0.0f}}, {"B", {2.0f, 0.0f}}}},
        {"LF, CR LF and CR end lines",
         "A=1\r\nB=2\rC=3\n\nD=4",
         {{"A", {1.0f, 0.0f}}, {"B", {2.0f, 0.0f}}, {"C", {3.0f, 0.0f}}, {"D", {4.0f, 0.0f}}}},
        {"first = splits", "A=B=5", {{"A", {0.0f, 0.0f}}}},
        {"IDs keep their case", "a=1\nA=2", {{"A", {2.0f, 0.0f}}, {"a", {1.0f, 0.0f}}}},
    };

    for (const auto& c : cases)
        EXPECT_EQ (entriesOf (KnobCalibration::parse (c.text)), c.expected) << c.name;
}

TEST (KnobCalibrationTest, LookUpIsExactAndNeverMatchesAnEmptyID)
{
    // The map holds an entry under the empty ID, yet a lookup of "" still finds nothing.
    const KnobCalibration::Map map{{"CUTOFF", {1.0f, 2.0f}}, {"", {3.0f, 3.0f}}};

    EXPECT_EQ (KnobCalibration::lookUp (map, "CUTOFF"), std::optional (juce::Point<float> (1.0f, 2.0f)));
    EXPECT_FALSE (KnobCalibration::lookUp (map, "cutoff").has_value());
    EXPECT_FALSE (KnobCalibration::lookUp (map, "CUTOFF ").has_value());
    EXPECT_FALSE (KnobCalibration::lookUp (map, "").has_value());
    EXPECT_FALSE (KnobCalibration::lookUp ({}, "CUTOFF").has_value());
}

TEST (KnobCalibrationTest, LoaderReadsOnlyASmallRegularFileAtAnAbsolutePath)
{
    // The temporary file's path is used as a new folder, which is deleted with its contents at the
    // end.
    juce::TemporaryFile folder;
    const auto root = folder.getFile();
    ASSERT_TRUE (root.createDirectory());

    const auto good = root.getChildFile ("calib.txt");
    ASSERT_TRUE (good.replaceWithText ("CUTOFF=1,2\n", false, false, nullptr));
    EXPECT_EQ (KnobCalibration::loadText (good.getFullPathName()), "CUTOFF=1,2\n");

    const auto atLimit = root.getChildFile ("limit.txt");
    ASSERT_TRUE (
        atLimit.replaceWithText (juce::String::repeatedString ("#", (int)KnobCalibration::maxFileBytes)));
    // A file of exactly maxFileBytes is read whole, so the limit is inclusive.
    EXPECT_EQ (KnobCalibration::loadText (atLimit.getFullPathName()).length(), KnobCalibration::maxFileBytes);

    const auto big = root.getChildFile ("big.txt");
    // At 65 KiB the file is over the limit, so nothing is read.
    ASSERT_TRUE (big.replaceWithText (juce::String::repeatedString ("#", 65 * 1024)));
    EXPECT_TRUE (KnobCalibration::loadText (big.getFullPathName()).isEmpty()) << "65 KiB";

    EXPECT_TRUE (KnobCalibration::loadText (root.getFullPathName()).isEmpty()) << "a folder";
    EXPECT_TRUE (KnobCalibration::loadText ("calib.txt").isEmpty()) << "a relative path";
    EXPECT_TRUE (KnobCalibration::loadText ("").isEmpty());
    EXPECT_TRUE (KnobCalibration::loadText (root.getChildFile ("missing").getFullPathName()).isEmpty());

    // A named pipe with no writer would block a plain read for good.
    const auto pipe = root.getChildFile ("pipe");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    // The read runs on its own thread, so a blocking open fails the 5-second wait instead of
    // hanging the test run.
    auto pending = std::async (std::launch::async,
                               [path = pipe.getFullPathName()] { return KnobCalibration::loadText (path); });
    ASSERT_EQ (pending.wait_for (std::chrono::seconds (5)), std::future_status::ready) << "blocked on a pipe";
    EXPECT_TRUE (pending.get().isEmpty());

    EXPECT_TRUE (root.deleteRecursively());
}
