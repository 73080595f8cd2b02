#pragma once

#include "processor/state/StateChunk.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>

// Reading preset files safely. A preset file comes from outside (shared banks, imports), so it is
// read as text with a size cap and parsed without ever resolving a document type or an entity
// against other files; anything that is not a plain regular file (a folder, a pipe, a device) is
// never opened. The reading itself is the state reader's (StateChunk::parseText and readFile),
// so a file the library lists and a file the processor loads pass the same refusals.
namespace PresetFile
{
// Files larger than this are not parsed: a preset of all 911 parameters is about 60 KiB.
constexpr std::int64_t maxBytes = StateChunk::maxTextBytes;

// The root tag of a state tree and of every preset file (compared ignoring case).
inline constexpr const char* stateRootTag = "ORVANE_PARAMS";

struct Status
{
    bool exists = false;
    bool isRegularFile = false; // after following symbolic links
    std::int64_t sizeBytes = 0;
    std::int64_t modificationTimeMs = 0; // to the millisecond; 0 when it cannot be read
};

// One status read of the path, following symbolic links.
Status readStatus (const juce::File& file);

// Parses a whole XML document from text (StateChunk::parseText). Refuses (nullptr) a document
// with a markup declaration outside a comment, one nested deeper than StateChunk::maxNestingDepth,
// text that is not XML, and a document cut short (its root not ended by "/>" or its own complete
// closing tag, or followed by anything but white space and comments).
std::unique_ptr<juce::XmlElement> parseXmlText (const juce::String& text);

// The document element of a regular file of at most maxBytes (StateChunk::readFile); nullptr for
// a missing, unreadable, oversized or non-regular file, for text that is not valid UTF-8 (or, after
// a UTF-16 byte-order mark, not valid UTF-16) and for text that parseXmlText refuses.
std::unique_ptr<juce::XmlElement> readXml (const juce::File& file);

// readXml, and the root tag must be the state tree's ("ORVANE_PARAMS", ignoring case). This is the
// check the editor makes before a load and the parse that starts a preset load. When given,
// checkedBytes receives the bytes of the file that passed (an import copies exactly these).
std::unique_ptr<juce::XmlElement> readStateXml (const juce::File& file,
                                                juce::MemoryBlock* checkedBytes = nullptr);

// Why readStateXml refuses the file as it is now, in one line for the user: the system's words
// when it cannot be opened or read ("No such file or directory", "Permission denied"...), or
// "Not a file." (a folder, pipe or device), "Larger than the 4 MB a preset file may have." or
// "Not a preset file." (text that is not a state tree, cut short, or no text at all). Empty when
// the file passes. Reads the file again: meant for the message after a refusal.
juce::String refusalReason (const juce::File& file);
} // namespace PresetFile
