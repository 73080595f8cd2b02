#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <initializer_list>
#include <ostream>
#include <utility>

// Readable failure messages for the framework's file and string-list types.
namespace juce
{
inline void PrintTo (const File& file, std::ostream* os)
{
    *os << '"' << file.getFullPathName() << '"';
}

inline void PrintTo (const StringArray& lines, std::ostream* os)
{
    *os << "{ \"" << lines.joinIntoString ("\", \"") << "\" }";
}
} // namespace juce

namespace preset_testing
{
// A fresh folder below the system's temporary folder, deleted with everything in it (without
// following symbolic links) when the test ends.
struct TempFolder
{
    TempFolder() { root.createDirectory(); }
    ~TempFolder() { root.deleteRecursively (false); }

    juce::File write (const juce::String& relativePath, const juce::String& text) const
    {
        auto file = root.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text);
        return file;
    }

    // Tests run in parallel processes: the name carries a random part so no two pick the same one.
    const juce::File root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getNonexistentChildFile (
                                    "orvane-presets-test-" + juce::String::toHexString (
                                                                 juce::Random::getSystemRandom().nextInt64()),
                                    {}, false);
};

// Points HOME at a temporary folder for the test's lifetime, so that the user application-data
// folder (~/.config) lies inside it.
struct ScopedHome
{
    ScopedHome()
    {
        if (const auto* previous = std::getenv ("HOME"))
            previousHome = previous;

        ::setenv ("HOME", folder.root.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedHome() { ::setenv ("HOME", previousHome.toRawUTF8(), 1); }

    juce::File applicationData() const { return folder.root.getChildFile (".config"); }

    TempFolder folder;
    juce::String previousHome;
};

// A preset file's text: the root element with the given attributes and one PARAM per (id, value).
inline juce::String presetText (std::initializer_list<std::pair<const char*, const char*>> attributes = {},
                                std::initializer_list<std::pair<const char*, const char*>> params = {},
                                const char* rootTag = "ORVANE_PARAMS")
{
    juce::XmlElement root (rootTag);

    for (const auto& [name, value] : attributes)
        root.setAttribute (name, value);

    for (const auto& [id, value] : params)
    {
        auto* param = root.createNewChildElement ("PARAM");
        param->setAttribute ("id", id);
        param->setAttribute ("value", value);
    }

    return root.toString();
}
} // namespace preset_testing
