#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

// The source folders are laid out as their dependencies run: the shared DSP helpers at the bottom,
// the voice's parts and the effect units side by side above them, the layer above both, the
// processor above the layer, the interface on top and the application above all. This test reads
// every include of the sources and fails on one that runs up these layers.
namespace
{
// Each row puts a folder (a path ending in "/") or the files whose path starts with a given text
// into a room on a layer. A source file belongs to the row with the longest path that starts its
// own. A file may include the files of its own room and of rooms on lower layers; rooms on one
// layer stand side by side and include nothing of each other. To give a folder or a class a room
// of its own, add a row.
struct Row
{
    std::string_view path, room;
    int layer;
};

constexpr Row rows[] = {
    {"dsp/", "dsp", 0},                   // shared DSP helpers: clones, random draws, safe settings, note lengths
    {"params/", "params", 0},             // the parameter lists and the bound parameter
    {"voice/", "voice", 1},               // the voice, its parts and the modulation it reads
    {"effects/", "effects", 1},           // the effect units and their chain
    {"layer/", "layer", 2},               // the layer: engine, synthesiser, voice modes, arpeggiator
    {"processor/state/", "state", 3},     // the saved state and its restore
    {"processor/undo/", "undo", 4},       // undo history and the layer clipboard
    {"processor/presets/", "presets", 4}, // preset files and the library
    {"processor/", "processor", 5},       // the processor and its stages
    {"ui/", "ui", 6},                     // the interface
    {"app/", "app", 7},                   // the standalone application
};

// Includes that run up the layers by design: the processor creates its editor (createEditor).
struct Exception
{
    std::string_view from, included;
};
constexpr Exception upwardIncludes[] = {{"processor/OrvaneProcessor.cpp", "ui/editor/OrvaneEditor.h"}};

// The row of a path relative to the source root, or nullptr.
const Row* rowOf (std::string_view path)
{
    const Row* best = nullptr;
    for (const auto& row : rows)
        if (path.substr (0, row.path.size()) == row.path &&
            (best == nullptr || row.path.size() > best->path.size()))
            best = &row;
    return best;
}

bool isTopFolderOfARow (std::string_view folder)
{
    for (const auto& row : rows)
        if (row.path.substr (0, row.path.find ('/')) == folder)
            return true;
    return false;
}

// Why `from` may not include `included` (both relative to the source root), or "" when it may.
std::string upwardReason (std::string_view from, std::string_view included)
{
    for (const auto& exception : upwardIncludes)
        if (exception.from == from && exception.included == included)
            return {};

    const auto* fromRow = rowOf (from);
    const auto* includedRow = rowOf (included);
    if (fromRow == nullptr || includedRow == nullptr)
        return "a path in no room: add a row for its folder";
    if (fromRow->room == includedRow->room || includedRow->layer < fromRow->layer)
        return {};

    return "the room " + std::string (fromRow->room) + " (layer " + std::to_string (fromRow->layer) +
           ") includes the room " + std::string (includedRow->room) + " (layer " +
           std::to_string (includedRow->layer) + ")";
}

std::filesystem::path sourceRoot()
{
    return std::filesystem::path (ORVANE_TESTS_SOURCE_DIR).parent_path();
}
} // namespace

TEST (IncludeLayersTest, RuleAllowsOnlyIncludesDownTheLayers)
{
    struct Case
    {
        const char *from, *included;
        bool allowed;
    };
    const Case cases[] = {
        {"effects/units/OrvaneChorus.cpp", "dsp/SampleRandom.h", true},
        {"effects/units/OrvaneChorus.cpp", "effects/units/UnitMath.h", true},
        {"effects/EffectChain.cpp", "layer/LayerEngine.h", false},         // effects under the layer
        {"effects/units/OrvaneDelay.h", "voice/parts/VoiceMath.h", false}, // side by side
        {"voice/parts/DualFilter.cpp", "effects/units/UnitMath.h", false}, // side by side
        {"layer/LayerEngine.h", "effects/EffectChain.h", true},
        {"layer/EchoTail.h", "layer/LayerEngine.h", true}, // one layer, two rows
        {"dsp/NoteLengths.h", "params/ParameterLists.h", false},
        {"processor/undo/LayerClipboard.cpp", "processor/state/StateStore.h", true},
        {"processor/state/StateStore.cpp", "processor/undo/UndoHistory.h", false},
        {"processor/OrvaneProcessor.cpp", "ui/editor/OrvaneEditor.h", true}, // the one exception
        {"processor/OrvaneProcessor.h", "ui/editor/OrvaneEditor.h", false},
        {"ui/editor/OrvaneEditor.cpp", "processor/OrvaneProcessor.h", true},
        {"app/OrvaneApp.cpp", "processor/OrvaneProcessor.h", true},
        {"newfolder/Thing.cpp", "dsp/SampleRandom.h", false},
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.allowed, upwardReason (c.from, c.included).empty()) << c.from << " -> " << c.included;

    // The rows of one room sit on one layer.
    for (const auto& a : rows)
        for (const auto& b : rows)
            if (a.room == b.room)
            {
                EXPECT_EQ (a.layer, b.layer) << a.path << ", " << b.path;
            }
}

TEST (IncludeLayersTest, NoSourceIncludesUpTheLayers)
{
    const auto root = sourceRoot();
    ASSERT_TRUE (std::filesystem::is_directory (root / "layer")) << root;

    std::vector<std::string> folders;
    for (const auto& row : rows)
    {
        const auto folder = std::string (row.path.substr (0, row.path.find ('/')));
        if (std::find (folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back (folder);
    }

    int filesRead = 0;
    std::vector<std::string> faults;
    for (const auto& folder : folders)
    {
        if (!std::filesystem::is_directory (root / folder))
            continue;

        for (const auto& entry : std::filesystem::recursive_directory_iterator (root / folder))
        {
            const auto extension = entry.path().extension();
            if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp"))
                continue;

            const auto from = entry.path().lexically_relative (root).generic_string();
            std::ifstream file (entry.path());
            std::string line;
            ++filesRead;

            for (int number = 1; std::getline (file, line); ++number)
            {
                constexpr std::string_view directive = "#include \"";
                const auto at = line.find (directive);
                if (at == std::string::npos || line.find_first_not_of (" \t") != at)
                    continue;

                const auto start = at + directive.size();
                const auto end = line.find ('"', start);
                if (end == std::string::npos)
                    continue;

                const auto included = line.substr (start, end - start);
                const auto slash = included.find ('/');
                // A name without a folder, or one outside the source folders (generated code).
                if (slash == std::string::npos ||
                    (!isTopFolderOfARow (included.substr (0, slash)) &&
                     !std::filesystem::is_directory (root / included.substr (0, slash))))
                    continue;

                if (const auto reason = upwardReason (from, included); !reason.empty())
                    faults.push_back (from + ":" + std::to_string (number) + " includes " + included + ": " +
                                      reason);
            }
        }
    }

    EXPECT_GT (filesRead, 100);
    for (const auto& fault : faults)
        ADD_FAILURE() << fault;
}
