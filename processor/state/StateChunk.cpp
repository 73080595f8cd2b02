#include "processor/state/StateChunk.h"

#include "processor/state/SafeFiles.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstring>
#include <sys/stat.h>

namespace
{
constexpr char magic[4] = {'V', 'C', '2', '!'};

struct MarkupScan
{
    int nestingBound = 0;        // an upper bound of the element nesting the parser would reach
    bool declaresMarkup = false; // a "<!" that opens neither a comment nor CDATA, anywhere
    bool rootClosed = false;     // the root ends with "/>" or its own closing tag, and only white
                                 // space and whole comments follow it
};

bool isNameCharacter (juce::juce_wchar c) noexcept
{
    return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' || c == '.';
}

// One pass over the text, skipping comments, processing instructions and CDATA as the
// framework's recursive parser skips them. Any other "<!" ("<!DOCTYPE", "<!ENTITY" and their kin,
// before the root or after it) is a markup declaration. Anything that is not clearly a
// self-closing or closing tag counts as an opening, so the nesting bound never falls below the
// parser's depth.
//
// The framework's parser ends an element at any "</", whatever name follows and whether or not a
// '>' does, and ignores everything after the root. So a document cut inside a closing tag parses
// as a whole one, silently losing what came after the cut. The scan therefore also follows the
// root: its closing tag must be complete and carry the root's own name, and nothing but white
// space and whole comments may follow it.
MarkupScan scanMarkup (const juce::String& text)
{
    MarkupScan scan;
    auto p = text.getCharPointer();
    int depth = 0, deepest = 0;
    juce::String rootName;
    bool rootOpened = false, rootEnded = false, malformed = false;

    const auto skipPast = [&p] (const char* terminator) -> bool
    {
        const auto at = p.indexOf (juce::CharPointer_ASCII (terminator));

        if (at < 0)
            return false;

        p += at + (int)std::strlen (terminator);
        return true;
    };

    while (!p.isEmpty() && !malformed)
    {
        if (*p != '<')
        {
            malformed = rootEnded && !juce::CharacterFunctions::isWhitespace (*p);
            ++p;
            continue;
        }

        if (p.compareUpTo (juce::CharPointer_ASCII ("<!--"), 4) == 0)
        {
            p += 4;
            malformed = !skipPast ("-->");
        }
        else if (p[1] == '?')
        {
            p += 2;
            malformed = rootEnded || !skipPast ("?>");
        }
        else if (p.compareUpTo (juce::CharPointer_ASCII ("<![CDATA["), 9) == 0)
        {
            p += 9;
            malformed = rootEnded || !skipPast ("]]>");
        }
        else if (p[1] == '!')
        {
            scan.declaresMarkup = true;
            break;
        }
        else if (p[1] == '/')
        {
            p += 2;
            const auto nameStart = p;

            if (!skipPast (">") || rootEnded || depth == 0)
            {
                malformed = true; // cut short, or a closing tag with no element open
            }
            else if (--depth == 0)
            {
                rootEnded = true;
                malformed = juce::String (nameStart, p - 1).trim() != rootName;
            }
        }
        else
        {
            if (rootEnded)
            {
                malformed = true; // a second element after the root
                break;
            }

            // A start tag: runs to '>' (an opening) or "/>" (self-closing). Quoted attribute values
            // are skipped, but a '<' always starts a new tag and the current one counts as opened.
            ++p;

            if (!rootOpened)
            {
                rootOpened = true;
                auto nameEnd = p.findEndOfWhitespace();
                const auto nameStart = nameEnd;

                while (isNameCharacter (*nameEnd))
                    ++nameEnd;

                rootName = juce::String (nameStart, nameEnd);
            }

            bool selfClosing = false;
            juce::juce_wchar quote = 0;

            for (; !p.isEmpty() && *p != '<'; ++p)
            {
                const auto c = *p;

                if (quote != 0)
                {
                    if (c == quote)
                        quote = 0;
                }
                else if (c == '"' || c == '\'')
                {
                    quote = c;
                }
                else if (c == '/' && p[1] == '>')
                {
                    selfClosing = true;
                    p += 2;
                    break;
                }
                else if (c == '>')
                {
                    ++p;
                    break;
                }
            }

            if (!selfClosing)
                deepest = juce::jmax (deepest, ++depth);
            else if (depth == 0)
                rootEnded = true;
        }
    }

    scan.nestingBound = deepest;
    scan.rootClosed = rootEnded && !malformed;
    return scan;
}

// The text after a UTF-16 byte-order mark (`bigEndian` as the mark says), up to its first zero
// unit, re-encoded as UTF-8 into `utf8`. False for a text that is not valid UTF-16: a surrogate
// that is not part of a pair, or an odd byte at the end.
bool utf16ToUtf8 (const unsigned char* bytes, size_t size, bool bigEndian, juce::MemoryBlock& utf8)
{
    juce::MemoryOutputStream out (utf8, false);
    size_t i = 0;

    const auto unitAt = [&] (size_t at) -> juce::uint32
    {
        return bigEndian ? (juce::uint32) ((bytes[at] << 8) | bytes[at + 1])
                         : (juce::uint32) (bytes[at] | (bytes[at + 1] << 8));
    };

    for (; i + 1 < size; i += 2)
    {
        auto c = unitAt (i);

        if (c == 0)
            return true;

        if (c >= 0xDC00 && c <= 0xDFFF)
            return false;

        if (c >= 0xD800 && c <= 0xDBFF)
        {
            if (i + 3 >= size)
                return false;

            const auto low = unitAt (i + 2);

            if (low < 0xDC00 || low > 0xDFFF)
                return false;

            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        }

        out.appendUTF8Char ((juce::juce_wchar)c);
    }

    return i == size;
}
} // namespace

namespace StateChunk
{
void write (const juce::XmlElement& xml, juce::MemoryBlock& dest)
{
    juce::AudioProcessor::copyXmlToBinary (xml, dest);
}

std::unique_ptr<juce::XmlElement> parseText (const juce::String& text)
{
    if (text.getNumBytesAsUTF8() > (size_t)maxTextBytes)
        return {};

    const auto scan = scanMarkup (text);

    if (scan.declaresMarkup || scan.nestingBound > maxNestingDepth || !scan.rootClosed)
        return {};

    return juce::XmlDocument (text).getDocumentElement();
}

std::unique_ptr<juce::XmlElement> read (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes < minimumChunkBytes || std::memcmp (data, magic, sizeof (magic)) != 0)
        return {};

    const auto* bytes = static_cast<const char*> (data);
    const auto declaredLength = (std::int32_t)juce::ByteOrder::littleEndianInt (bytes + 4);

    if (declaredLength < 1)
        return {};

    auto length = juce::jmin (declaredLength, sizeInBytes - headerBytes);

    if (length > maxTextBytes)
        return {};

    const auto* text = bytes + headerBytes;

    if (const auto* end = static_cast<const char*> (std::memchr (text, 0, (size_t)length)))
        length = (int)(end - text);

    if (length == 0 || !juce::CharPointer_UTF8::isValidString (text, length))
        return {};

    auto xml = parseText (juce::String::fromUTF8 (text, length));

    if (xml == nullptr || !hasStateRoot (*xml))
        return {};

    return xml;
}

std::unique_ptr<juce::XmlElement> readFile (const juce::File& file, juce::MemoryBlock* checkedBytes)
{
    // Opened without blocking and checked on the open descriptor: a pipe or device is refused at
    // once, and the file checked is the file read.
    auto read = SafeFiles::readRegularFile (file, maxTextBytes);
    const auto& content = read.bytes;

    if (read.status != SafeFiles::ReadStatus::ok || content.isEmpty()) // an empty block has no data pointer
        return {};

    const auto* text = static_cast<const char*> (content.getData());
    auto length = (int)content.getSize();
    juce::MemoryBlock converted;

    if (length >= 2 && (std::memcmp (text, "\xFF\xFE", 2) == 0 || std::memcmp (text, "\xFE\xFF", 2) == 0))
    {
        // UTF-16 with a byte-order mark: read as the same text in UTF-8.
        if (!utf16ToUtf8 (reinterpret_cast<const unsigned char*> (text) + 2, (size_t)length - 2,
                          text[0] == '\xFE', converted) ||
            converted.isEmpty())
            return {};

        text = static_cast<const char*> (converted.getData());
        length = (int)converted.getSize();
    }
    else if (length >= 3 && std::memcmp (text, "\xEF\xBB\xBF", 3) == 0) // a UTF-8 byte-order mark
    {
        text += 3;
        length -= 3;
    }

    if (const auto* end = static_cast<const char*> (std::memchr (text, 0, (size_t)length)))
        length = (int)(end - text);

    if (length == 0 || !juce::CharPointer_UTF8::isValidString (text, length))
        return {};

    auto xml = parseText (juce::String::fromUTF8 (text, length));

    if (xml != nullptr && checkedBytes != nullptr)
        *checkedBytes = content;

    return xml;
}

bool hasStateRoot (const juce::XmlElement& xml)
{
    return xml.getTagName().equalsIgnoreCase (rootType);
}
} // namespace StateChunk
