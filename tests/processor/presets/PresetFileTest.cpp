/*
 * Tests PresetFile's readers against files written with chosen bytes. readXml must return a
 * document only for a whole, well-formed file with no document type or entity declaration, and
 * readStateXml additionally requires an ORVANE_PARAMS root in any letter case. The helpers produce
 * UTF-8 bytes, or UTF-16 bytes after a byte-order mark in either byte order, followed by raw bytes
 * that make malformed endings. One table of cases drives both readers. A second test covers the
 * size cap, folders, missing files, an empty File, a named pipe and readStatus.
 */
#include "processor/presets/PresetFile.h"

#include "PresetTestFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <vector>

using namespace preset_testing;

namespace
{
// Copies the text's UTF-8 bytes without a terminating zero, since getNumBytesAsUTF8 excludes it.
juce::MemoryBlock utf8Bytes (const juce::String& text)
{
    return {text.toRawUTF8(), text.getNumBytesAsUTF8()};
}

// The text in UTF-16 after its byte-order mark, followed by `extraBytes` as they stand.
juce::MemoryBlock utf16Bytes (const juce::String& text, bool bigEndian,
                              std::vector<unsigned char> extraBytes = {})
{
    juce::MemoryBlock bytes;
    // Writes one 16-bit unit in the chosen byte order. For example, 0xFEFF becomes FE FF
    // big-endian and FF FE little-endian.
    const auto appendUnit = [&] (juce::uint16 unit)
    {
        const unsigned char pair[2] = {(unsigned char)(bigEndian ? unit >> 8 : unit & 0xFF),
                                       (unsigned char)(bigEndian ? unit & 0xFF : unit >> 8)};
        bytes.append (pair, 2);
    };

    appendUnit (0xFEFF);

    // Stepping a UTF-16 pointer yields whole code points, so characters above 0xFFFF are split
    // again here. For example, 0x1F600 gives 0xD800 + (0xF600 >> 10) = 0xD83D and 0xDC00 + 0x200 =
    // 0xDE00.
    for (auto p = text.toUTF16(); !p.isEmpty(); ++p)
    {
        const auto c = (juce::uint32)*p;

        if (c >= 0x10000)
        {
            appendUnit ((juce::uint16) (0xD800 + ((c - 0x10000) >> 10)));
            appendUnit ((juce::uint16) (0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
        else
        {
            appendUnit ((juce::uint16)c);
        }
    }

    // The extra bytes go after the encoded text unchanged, so they can form half units or lone
    // surrogates.
    bytes.append (extraBytes.data(), extraBytes.size());
    return bytes;
}
} // namespace

TEST (PresetFileTest, ReadsOnlyWholeSafeDocumentsFromRegularFiles)
{
    TempFolder folder;
    const auto valid = presetText ({{"presetName", "Pad"}}, {{"layer_enable", "1.0"}});
    const auto rootClose = valid.lastIndexOf ("</ORVANE_PARAMS>");
    // The name includes a character beyond 16 bits, so the UTF-16 cases contain a surrogate pair.
    const auto wideName = juce::String::fromUTF8 ("Caf\xC3\xA9 \xE2\x99\xA5 \xF0\x9D\x84\x9E");
    const auto wide = valid.replace ("\"Pad\"", "\"" + wideName + "\"");

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        bool parses;
        bool isState;
    };

    // The zero-unit case parses, so reading stops at a zero unit and ignores the D800 unit after
    // it, whereas a lone D800 at the very end is refused. The root's closing tag is 16 characters
    // long, so cutting at rootClose + 15 drops only its final '>'. The lower-case root passes
    // readStateXml, so the root name is compared without regard to case. A document type or entity
    // declaration is refused wherever it stands, yet the same words inside comments are accepted.
    const Case cases[] = {
        {"valid", utf8Bytes (valid), true, true},
        {"UTF-16, little-endian", utf16Bytes (wide, false), true, true},
        {"UTF-16, big-endian", utf16Bytes (wide, true), true, true},
        {"UTF-16 ending at a zero", utf16Bytes (wide, true, {0, 0, 0xD8, 0}), true, true},
        {"UTF-16 with a lone surrogate", utf16Bytes (wide, false, {0x00, 0xD8}), false, false},
        {"UTF-16 with an odd byte", utf16Bytes (wide, false, {0x20}), false, false},
        {"white space and comments after the root", utf8Bytes (valid + "\r\n<!-- saved -->\r\n"), true, true},
        {"cut inside the root's closing tag", utf8Bytes (valid.substring (0, rootClose + 15)), false, false},
        {"cut inside an inner closing tag",
         utf8Bytes ("<ORVANE_PARAMS><StepSequencer><Step i=\"0\"/></StepSeq"), false, false},
        {"root closed by another tag", utf8Bytes (valid.substring (0, rootClose) + "</OTHER>"), false, false},
        {"an element after the root", utf8Bytes (valid + "<PARAM id=\"x\"/>"), false, false},
        {"text after the root", utf8Bytes (valid + "x"), false, false},
        {"lower-case root", utf8Bytes (presetText ({}, {}, "orvane_params")), true, true},
        {"other root", utf8Bytes (presetText ({}, {}, "SOMETHING_ELSE")), true, false},
        {"with BOM", utf8Bytes (juce::String::fromUTF8 ("\xEF\xBB\xBF") + valid), true, true},
        {"cut short", utf8Bytes (valid.dropLastCharacters (20)), false, false},
        {"not XML", utf8Bytes ("just some words"), false, false},
        {"empty", {}, false, false},
        {"document type with an external entity",
         utf8Bytes ("<?xml version=\"1.0\"?><!DOCTYPE ORVANE_PARAMS [<!ENTITY x SYSTEM \"secret.txt\">]>"
                    "<ORVANE_PARAMS presetName=\"&x;\"/>"),
         false, false},
        {"entity declaration alone", utf8Bytes ("<!ENTITY x \"y\"><ORVANE_PARAMS/>"), false, false},
        {"document type after a comment",
         utf8Bytes ("<?xml version=\"1.0\"?>\n<!-- c -->\n<!doctype x><ORVANE_PARAMS/>"), false, false},
        {"comments around the root",
         utf8Bytes (
             "<?xml version=\"1.0\"?><!-- <!DOCTYPE --><ORVANE_PARAMS><!-- <!ENTITY --></ORVANE_PARAMS>"),
         true, true},
    };

    for (const auto& c : cases)
    {
        const auto file = folder.root.getChildFile (juce::String (c.name) + ".orvane");
        // An empty file is made with create() because JUCE's replaceWithData deletes the file when
        // given zero bytes.
        ASSERT_TRUE (c.bytes.isEmpty() ? file.create().wasOk()
                                       : file.replaceWithData (c.bytes.getData(), c.bytes.getSize()))
            << c.name;
        EXPECT_EQ (PresetFile::readXml (file) != nullptr, c.parses) << c.name;
        EXPECT_EQ (PresetFile::readStateXml (file) != nullptr, c.isState) << c.name;
    }

    const auto xml = PresetFile::readStateXml (folder.root.getChildFile ("valid.orvane"));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "Pad");
    // The single child is the one layer_enable parameter passed to presetText.
    EXPECT_EQ (xml->getNumChildElements(), 1);

    // The pair of surrogates is one character.
    const auto wideXml = PresetFile::readStateXml (folder.root.getChildFile ("UTF-16, big-endian.orvane"));
    ASSERT_NE (wideXml, nullptr);
    EXPECT_EQ (wideXml->getStringAttribute ("presetName"), wideName);
}

TEST (PresetFileTest, RefusesWhatIsNotASmallRegularFile)
{
    TempFolder folder;
    const auto valid = presetText ({{"presetName", "Pad"}});

    // A valid document padded past the cap with white space inside the root element.
    auto large = presetText ({{"presetName", "Big"}});
    // Adding maxBytes spaces inside the root tag keeps the XML valid but pushes the file past the
    // cap, so the refusal comes from size alone. The small file beside it shows the same content
    // is accepted when under the cap.
    large = large.replace ("/>", juce::String::repeatedString (" ", (int)PresetFile::maxBytes) + "/>");
    EXPECT_EQ (PresetFile::readXml (folder.write ("big.orvane", large)), nullptr);
    EXPECT_NE (PresetFile::readXml (folder.write ("small.orvane", valid)), nullptr);

    const auto folderNamedLikeAPreset = folder.root.getChildFile ("Folder.orvane");
    folderNamedLikeAPreset.createDirectory();
    EXPECT_EQ (PresetFile::readXml (folderNamedLikeAPreset), nullptr);
    EXPECT_EQ (PresetFile::readXml (folder.root.getChildFile ("missing.orvane")), nullptr);
    EXPECT_EQ (PresetFile::readXml (juce::File()), nullptr);

    // Opening a pipe for reading would wait for a writer forever.
    const auto pipe = folder.root.getChildFile ("pipe.orvane");
    // mkfifo returns 0 on success. The assertion makes sure a real pipe is tested.
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_EQ (PresetFile::readXml (pipe), nullptr);

    // The pipe exists but is not a regular file, and readXml refuses it on that basis.
    const auto status = PresetFile::readStatus (pipe);
    EXPECT_TRUE (status.exists);
    EXPECT_FALSE (status.isRegularFile);
}
