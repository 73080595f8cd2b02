#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// The two serial forms of the state tree: the binary state chunk exchanged with the wrapper (the
// magic "VC2!", the length of the XML text, the text on one line, a 0 byte) and the XML text of
// preset files. Everything that comes from outside is parsed from text with a size cap; a
// document that holds a markup declaration ("<!DOCTYPE", "<!ENTITY" and their kin) outside a
// comment, nests deeper than a state ever does or is not valid UTF-8 is refused, so no external
// entity is ever resolved. So is a document cut short: its root element must end with "/>" or
// with its own complete closing tag, followed by nothing but white space and comments. This is
// the one reader of state and preset text.
namespace StateChunk
{
inline const juce::String rootType{"ORVANE_PARAMS"};

constexpr int headerBytes = 8;                // magic and length field
constexpr int minimumChunkBytes = 9;          // header and the final 0 byte
constexpr int maxTextBytes = 4 * 1024 * 1024; // far above any state the system writes
constexpr int maxNestingDepth = 64;           // a state nests three deep

// Replaces dest's content with the chunk of `xml`.
void write (const juce::XmlElement& xml, juce::MemoryBlock& dest);

// The root element of a chunk whose tag is the state type (compared ignoring case); nullptr for
// anything else: shorter than 9 bytes, another magic, a length field of 0 or less, text that does
// not parse or is refused, another root. A length field past the end reads the bytes present.
std::unique_ptr<juce::XmlElement> read (const void* data, int sizeInBytes);

// The root element of an XML document given as text, refused as described above; any root tag.
std::unique_ptr<juce::XmlElement> parseText (const juce::String& text);

// The root element of a preset file: a regular file of at most maxTextBytes (opened without
// blocking, and checked on the opened file), parsed as text; nullptr for a missing, unreadable,
// oversized, non-regular or refused file. Any root tag. A file that starts with a UTF-16
// byte-order mark (either byte order) is read as UTF-8 first; one that is not valid UTF-16 is
// refused. When given, checkedBytes receives the file's bytes that were parsed, for a caller
// that copies exactly what passed.
std::unique_ptr<juce::XmlElement> readFile (const juce::File& file,
                                            juce::MemoryBlock* checkedBytes = nullptr);

bool hasStateRoot (const juce::XmlElement& xml);
} // namespace StateChunk
